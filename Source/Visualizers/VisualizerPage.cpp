/*
 * StatsPanel formats four rows from live values each time it paints, and ModVizDisplay shows a
 * rendered mod picture or a placeholder. VisualizerPage fills the mode list, turns a list id into
 * a mode through choiceForItemId, and keeps only that mode's display visible. At each tick,
 * updateFromEngine copies one snapshot from the engine into reused buffers and feeds it to the
 * visible display only. The page's head writes the RezaVedur azimuth into the engine parameters
 * and mirrors it onto the Settings head.
 */
#include "Visualizers/VisualizerPage.h"

#include "UI/Compositor/KeptImages.h"
#include "UI/LookAndFeel.h"
#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"
#include "Visualizers/VisualizerFrame.h"

namespace tezmo::ui
{

//==============================================================================
const char* StatsPanel::getRowLabel (int row)
{
    // The order must match the cases of getRowValue.
    static const char* const labels[numRows] = { "CPU Load", "Sample Rate", "Buffer Size", "Block Latency" };
    return juce::isPositiveAndBelow (row, numRows) ? labels[row] : "";
}

juce::String StatsPanel::getRowValue (int row) const
{
    const int samples = bufferSize.load();
    switch (row)
    {
        // Truncated: 99.9 shows as 99%.
        case 0: return juce::String (source != nullptr ? (int) source->cpuLoadPercent.load() : 0) + "%";
        // The engine always runs at 44100 Hz; other device rates are resampled at the device.
        case 1: return juce::String ((int) engineSampleRate) + " Hz";
        case 2: return juce::String (samples) + " samples";
        // The engine rate is fixed, so samples divided by 44.1 is milliseconds: 512 samples show
        // as 11.6 ms, and 0 before the device is prepared shows as 0.0 ms.
        case 3: return juce::String ((double) samples / 44.1, 1) + " ms";
        default: return {};
    }
}

void StatsPanel::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    paintVisualizerFrame (g, getLocalBounds().toFloat());

    // Each text in its colour wherever that reads on the frame's colours (which colour cycling
    // may tint), else moved within its hue as far as it needs.
    const auto body = visualizerFrameFill();
    const auto labelColour = dimTextOn ({ body }, palette, plainTextContrast), valueColour = captionOnPanel (body, palette).caption;

    // 14 pixel side margins and 10 pixel top and bottom margins; jmax keeps a tiny panel from a
    // negative box.
    auto box = juce::Rectangle<int> (14, 10, juce::jmax (getWidth() - 28, 0), juce::jmax (getHeight() - 20, 0));
    g.setColour (textKeeping (readableContrast, juce::Colour (palette.accent), { body }));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // jmin never takes more than remains, so on a short panel the later rows get empty boxes and
    // draw nothing.
    g.drawText ("ENGINE STATS", box.removeFromTop (juce::jmin (20, box.getHeight())), juce::Justification::centredLeft, true);

    for (int row = 0; row < numRows; ++row)
    {
        auto line = box.removeFromTop (juce::jmin (20, box.getHeight()));
        g.setColour (labelColour);
        g.setFont (juce::Font (12.0f));
        // A 140 pixel label column; the value takes the rest of the line.
        g.drawText (getRowLabel (row), line.removeFromLeft (juce::jmin (140, line.getWidth())), juce::Justification::centredLeft, true);
        g.setColour (valueColour);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (getRowValue (row), line, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void ModVizDisplay::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const auto bounds = getLocalBounds().toFloat();

    // A flat darkened panel colour rather than the frame gradient, which the placeholder colour is
    // then chosen against.
    const auto body = juce::Colour (palette.panel).darker (0.1f);
    g.setColour (body);
    g.fillRoundedRectangle (bounds, style.cornerRadius);

    if (image.isValid())
    {
        // Stretched to the display, whatever the picture's own proportions.
        g.drawImage (image, juce::Rectangle<float> (2.0f, 2.0f, juce::jmax (bounds.getWidth() - 4.0f, 0.0f),
                                                    juce::jmax (bounds.getHeight() - 4.0f, 0.0f)),
                     juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.setColour (dimTextOn ({ body }, palette, plainTextContrast));
        g.setFont (juce::Font (13.0f));
        g.drawText (placeholder, getLocalBounds(), juce::Justification::centred);
    }

    g.setColour (juce::Colour (palette.stroke));
    g.drawRoundedRectangle (bounds.reduced (0.5f), style.cornerRadius, style.borderWidth);
}

//==============================================================================
const std::array<VisualizerPage::ModeItem, 6>& VisualizerPage::modeItems()
{
    // Ids 1 to 6 follow the list order, which differs from the mode values: "Virtual Head" is id 4
    // but headMode (5), and "VU Meters" is id 5 but vuMetersMode (3).
    static const std::array<ModeItem, 6> items { {
        { "Waveform", 1, waveformMode },
        { "Spectrum", 2, spectrumMode },
        { "Goniometer", 3, goniometerMode },
        { "Virtual Head", 4, headMode },
        { "VU Meters", 5, vuMetersMode },
        { "Radial Spectrum", 6, radialMode },
    } };
    return items;
}

std::optional<VisualizerPage::Choice> VisualizerPage::choiceForItemId (int itemId)
{
    // Any id from 100 up counts as a mod: id 103 gives modMode with position 3.
    if (itemId >= firstModItemId)
        return Choice { modMode, itemId - firstModItemId };
    for (const auto& item : modeItems())
        if (item.itemId == itemId)
            return Choice { item.mode, -1 };
    // Id 0, which the combo reports when it has no selection (as after clear), and ids 7 to 99
    // give nothing.
    return std::nullopt;
}

VisualizerPage::VisualizerPage (FxEngine& fxEngine)
    : engine (fxEngine)
{
    markSeeThrough (*this);
    // The page lets clicks through to its children only.
    setInterceptsMouseClicks (false, true);

    titleLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    setTextRole (titleLabel, TextRole::accent);
    addAndMakeVisible (titleLabel);

    addAndMakeVisible (modeCombo);
    // Only the six fixed items for now; mod items come from a later call with the mod list.
    refreshVisualizerModes();
    modeCombo.onChange = [this] { handleModeChoice (modeCombo.getSelectedId()); };

    // The displays and the stats are drawn anew at every UI tick.
    addAndMakeVisible (waveform);
    markDrawnLive (waveform);
    addAndMakeVisible (head);
    // The head is fed by dragging only; updateFromEngine never touches it.
    head.onAzimuthChanged = [this] (float degrees) { headMoved (degrees); };

    for (juce::Component* c : { (juce::Component*) &statsPanel, (juce::Component*) &spectrum, (juce::Component*) &goniometer,
                                (juce::Component*) &vuMeters, (juce::Component*) &radialSpectrum, (juce::Component*) &modDisplay })
    {
        addAndMakeVisible (c);
        markDrawnLive (*c);
    }
    statsPanel.source = &engine;
    // Shows the waveform and hides the rest. The page may still be 0 by 0 here, so
    // showVisualizerMode falls back on fallbackSize when it is set.
    showVisualizerMode();
}

VisualizerPage::~VisualizerPage()
{
    // Drops the callbacks that capture this before the members are destroyed.
    head.onAzimuthChanged = nullptr;
    modeCombo.onChange = nullptr;
}

juce::Component& VisualizerPage::displayForMode (int mode)
{
    // The array index is the Mode value, so this order must follow the enum.
    const std::array<juce::Component*, numModes> displays { &waveform, &spectrum, &goniometer, &vuMeters,
                                                            &radialSpectrum, &head, &modDisplay };
    // Out-of-range modes are clamped: -1 gives the waveform, 9 the mod picture.
    return *displays[(size_t) juce::jlimit (0, numModes - 1, mode)];
}

void VisualizerPage::refreshVisualizerModes (const std::vector<ModItem>& mods)
{
    modeCombo.clear (juce::sendNotificationAsync);
    for (const auto& item : modeItems())
        modeCombo.addItem (item.text, item.itemId);
    for (const auto& mod : mods)
        modeCombo.addItem ("Mod: " + mod.name, firstModItemId + mod.position);
    // No notification, so handleModeChoice does not run: visualizerMode and the shown display stay
    // as they were.
    modeCombo.setSelectedId (1, juce::dontSendNotification);
}

void VisualizerPage::showVisualizerMode()
{
    // All displays share the same bounds, so hiding the others is what leaves exactly one showing.
    for (int mode = 0; mode < numModes; ++mode)
        displayForMode (mode).setVisible (mode == visualizerMode);

    auto size = juce::Point<int> (getWidth(), getHeight());
    // If either side is not positive and no fallback is set, the layout runs with that size
    // anyway.
    if ((size.x <= 0 || size.y <= 0) && fallbackSize)
        size = fallbackSize();
    layoutVisualizerPage (size.x, size.y);
}

void VisualizerPage::handleModeChoice (int itemId)
{
    if (const auto choice = choiceForItemId (itemId))
    {
        visualizerMode = choice->mode;
        if (choice->mode == modMode)
            selectedVisualizerMod = choice->modIndex;
    }
    // Runs even when the id chose nothing (e.g. 0), re-showing the current mode.
    showVisualizerMode();
    if (onModeChanged)
        onModeChanged();
}

void VisualizerPage::layoutVisualizerPage (int width, int height)
{
    width = juce::jmax (0, width);
    // Example: a height of 600 gives displays of 386, stats from 440 to 590, and the page stays
    // 600. A height of 400 gives 260, stats from 314 to 464, and the page grows to 464.
    const int displayHeight = juce::jmax (height - 214, 260);

    titleLabel.setBounds (0, 0, juce::jmax (0, width - 220), 30);
    // The combo is fixed at 200 wide on the right; the title stops 20 pixels short of it.
    modeCombo.setBounds (width - 200, 0, 200, 30);
    for (int mode = 0; mode < numModes; ++mode)
        displayForMode (mode).setBounds (0, 40, width, displayHeight);
    statsPanel.setBounds (0, 40 + displayHeight + 14, width, 150);

    setSize (width, juce::jmax (height, displayHeight + 204));
}

void VisualizerPage::headMoved (float degrees)
{
    // Written on the message thread into an atomic parameter the engine reads.
    engine.params.rezaVedurAzimuth.store (degrees);
    if (settingsHead != nullptr)
    {
        settingsHead->azimuthDegrees = degrees;
        // Setting the field does not repaint the Settings head by itself.
        settingsHead->repaint();
    }
}

void VisualizerPage::updateFromEngine()
{
    // Repainted every tick because its values are read only when it paints.
    statsPanel.repaint();
    // Fills the reused buffers: both channels' newest block, plus a left history that the spectra
    // analyse.
    engine.copyScopeSnapshot (scopeLeft, scopeRight, scopeLeftHistory);

    switch (visualizerMode)
    {
        case waveformMode: waveform.pushBlock (scopeLeft); break;
        // The spectra analyse the newest 1024 samples across blocks, so device blocks shorter
        // than that still move them.
        case spectrumMode: spectrum.pushBlock (scopeLeftHistory); break;
        case goniometerMode: goniometer.pushBlock (scopeLeft, scopeRight); break;
        case vuMetersMode:
            // Channel 0 is left and 1 is right; the meter ignores any other channel.
            vuMeters.pushLevels (scopeLeft, 0);
            vuMeters.pushLevels (scopeRight, 1);
            break;
        case radialMode: radialSpectrum.pushBlock (scopeLeftHistory); break;
        case modMode:
            // A display without area gets no frame (a zero-height buffer must not reach a mod).
            if (selectedVisualizerMod < 0 || modDisplay.getWidth() <= 0 || modDisplay.getHeight() <= 0)
                break;
            // Without renderMod, or when it returns an invalid picture, the placeholder text
            // shows.
            modDisplay.image = renderMod ? renderMod (selectedVisualizerMod, modDisplay.getWidth(), modDisplay.getHeight(),
                                                      scopeLeft, scopeRight)
                                         : juce::Image();
            modDisplay.repaint();
            break;
        default: break; // the head moves only when dragged
    }
}

} // namespace tezmo::ui
