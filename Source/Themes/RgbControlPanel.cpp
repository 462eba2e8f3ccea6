#include "Themes/RgbControlPanel.h"

#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

namespace
{
    constexpr float dimmedAlpha = 0.4f;
    constexpr juce::uint32 fallbackStop = 0xffff69b4;
}

RgbControlPanel::RgbControlPanel (RgbEngine& engineToDrive)
    : engine (engineToDrive), working (engineToDrive.getSettings())
{
    markSeeThrough (*this);
    styleLabel (titleLabel, "RGB / Colour Cycling", juce::Font (18.0f, juce::Font::bold), TextRole::accent);
    styleLabel (descriptionLabel,
                "Animates the accent colour (buttons, sliders, highlights) on top of whatever theme is active. "
                "Pick a mode, dial in a speed, and for the gradient-based modes set your own colour stops below. "
                "Off leaves the theme exactly as Theme Creator left it.",
                juce::Font (12.0f), TextRole::textDim);
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    styleLabel (modeLabel, "Mode:", juce::Font (12.5f), TextRole::text);
    styleLabel (stopsHeaderLabel, "Custom Gradient Stops (Gradient Cycle & Chase):", juce::Font (13.0f, juce::Font::bold),
                TextRole::accent);
    styleLabel (footerLabel, "Off = the static theme colour, exactly as picked in Theme Creator.", juce::Font (11.5f),
                TextRole::textDim);

    for (juce::Label* label : { &titleLabel, static_cast<juce::Label*> (&descriptionLabel), &modeLabel })
        addAndMakeVisible (label);

    modeBox.addItemList (RgbSettings::getModeNames(), 1);
    if (working.mode >= 0 && working.mode < RgbSettings::numModes)
        modeBox.setSelectedItemIndex (working.mode, juce::dontSendNotification);
    modeBox.onChange = [this]
    {
        working.mode = modeBox.getSelectedItemIndex();
        updateControlAlphas();
        pushSettings();
    };
    addAndMakeVisible (modeBox);
    addAndMakeVisible (previewSwatch);

    addSliderRow (speedLabel, "Speed (cycles/sec)", speedSlider, 0.02, 5.0, working.speedHz,
                  [this] (float v) { working.speedHz = v; });
    addSliderRow (saturationLabel, "Saturation (Rainbow modes)", saturationSlider, 0.0, 1.0, working.saturation,
                  [this] (float v) { working.saturation = v; });
    addSliderRow (brightnessLabel, "Brightness", brightnessSlider, 0.1, 1.5, working.brightness,
                  [this] (float v) { working.brightness = v; });
    addSliderRow (strobeLabel, "Strobe On-Time", strobeSlider, 0.05, 0.95, working.strobeDuty,
                  [this] (float v) { working.strobeDuty = v; });

    tintToggle.setToggleState (working.applyToBackground, juce::dontSendNotification);
    tintToggle.onClick = [this]
    {
        working.applyToBackground = tintToggle.getToggleState();
        pushSettings();
    };
    addAndMakeVisible (tintToggle);

    addAndMakeVisible (stopsHeaderLabel);
    addStopButton.onClick = [this] { addStop(); };
    removeStopButton.onClick = [this] { removeStop(); };
    removeStopButton.getProperties().set ("danger", true);
    addAndMakeVisible (addStopButton);
    addAndMakeVisible (removeStopButton);
    addAndMakeVisible (footerLabel);

    rebuildStopRows();
    updateControlAlphas();
    startTimer (33);
}

RgbControlPanel::~RgbControlPanel()
{
    stopTimer();
    picker.close();
}

void RgbControlPanel::addSliderRow (juce::Label& caption, const juce::String& text, juce::Slider& slider,
                                    double minimum, double maximum, float initialValue,
                                    std::function<void (float)> onValue)
{
    styleLabel (caption, text, juce::Font (12.5f), TextRole::text);
    addAndMakeVisible (caption);

    styleValueSlider (slider, minimum, maximum);
    // A stored value outside the range shows at the nearest end; working keeps it until moved.
    slider.setValue (initialValue, juce::dontSendNotification);
    slider.onValueChange = [this, &slider, onValue = std::move (onValue)]
    {
        onValue ((float) slider.getValue());
        pushSettings();
    };
    addAndMakeVisible (slider);
}

void RgbControlPanel::pushSettings()
{
    engine.applySettings (working);
    updateControlAlphas();
    if (onSettingsChanged)
        onSettingsChanged();
}

void RgbControlPanel::addStop()
{
    auto& stops = working.gradientStops;
    if ((int) stops.size() >= maxStops)
        return;

    const auto last = juce::Colour (stops.empty() ? fallbackStop : stops.back());
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    last.getHSB (hue, saturation, brightness);
    auto newHue = hue + 0.15f;
    if (newHue >= 1.0f)
        newHue -= 1.0f;

    stops.push_back (juce::Colour (newHue, saturation, brightness, last.getAlpha()).getARGB());
    rebuildStopRows();
    pushSettings();
}

void RgbControlPanel::removeStop()
{
    if ((int) working.gradientStops.size() <= minStops)
        return;

    working.gradientStops.pop_back();
    rebuildStopRows();
    pushSettings();
}

void RgbControlPanel::rebuildStopRows()
{
    // An open picker belongs to a row that is about to go.
    picker.close();
    pickerForStop = false;

    for (auto& row : stopRows)
    {
        // Removing a focused field would otherwise apply its text halfway through the rebuild.
        row->hexEditor.onFocusLost = nullptr;
        row->hexEditor.onReturnKey = nullptr;
        removeChildComponent (&row->swatchButton);
        removeChildComponent (&row->hexEditor);
    }
    stopRows.clear();

    for (size_t i = 0; i < working.gradientStops.size(); ++i)
    {
        auto row = std::make_unique<StopRow>();
        row->swatchButton.onClick = [this, i] { openStopPicker (i); };
        row->hexEditor.setFont (juce::Font (12.0f));
        row->hexEditor.setJustification (juce::Justification::centredLeft);
        auto& editor = row->hexEditor;
        editor.onReturnKey = [this, &editor, i] { applyStopHex (editor, i); };
        editor.onFocusLost = [this, &editor, i] { applyStopHex (editor, i); };
        addAndMakeVisible (row->swatchButton);
        addAndMakeVisible (row->hexEditor);
        stopRows.push_back (std::move (row));
        showStopColour (i);
    }

    resized();
    if (onPreferredHeightChanged)
        onPreferredHeightChanged();
    else if (auto* parent = getParentComponent())
        parent->resized();
}

void RgbControlPanel::showStopColour (size_t stopIndex)
{
    if (stopIndex >= stopRows.size() || stopIndex >= working.gradientStops.size())
        return;

    const auto colour = working.gradientStops[stopIndex];
    auto& row = *stopRows[stopIndex];
    row.swatchButton.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    row.hexEditor.setText (toRgbHexText (colour), juce::dontSendNotification);
}

void RgbControlPanel::updateControlAlphas()
{
    const int mode = working.mode;
    const float stopsAlpha = (mode == 2 || mode == 6) ? 1.0f : dimmedAlpha;
    for (auto& row : stopRows)
    {
        row->swatchButton.setAlpha (stopsAlpha);
        row->hexEditor.setAlpha (stopsAlpha);
    }
    addStopButton.setAlpha (stopsAlpha);
    removeStopButton.setAlpha (stopsAlpha);
    saturationSlider.setAlpha ((mode == 1 || mode == 5) ? 1.0f : dimmedAlpha);
    strobeSlider.setAlpha ((mode == 4 || mode == 5) ? 1.0f : dimmedAlpha);
}

void RgbControlPanel::applyStopHex (juce::TextEditor& editor, size_t stopIndex)
{
    if (stopIndex >= working.gradientStops.size())
        return;

    if (const auto colour = parseEditorHex (editor.getText()))
    {
        working.gradientStops[stopIndex] = *colour;
        // The field shows the colour digits only; the alpha byte is kept in the stop.
        showStopColour (stopIndex);
        footerLabel.setText ({}, juce::dontSendNotification);
        pushSettings();
        return;
    }

    footerLabel.setText ("Invalid hex colour, use #RRGGBB", juce::dontSendNotification);
    setTextRole (footerLabel, TextRole::danger);
    editor.setText (toRgbHexText (working.gradientStops[stopIndex]), juce::dontSendNotification);
}

void RgbControlPanel::openStopPicker (size_t stopIndex)
{
    if (stopIndex >= stopRows.size())
        return;

    const auto colour = stopIndex < working.gradientStops.size() ? juce::Colour (working.gradientStops[stopIndex])
                                                                   : juce::Colours::white;
    picker.open (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders, 300, 360, colour,
                 stopRows[stopIndex]->swatchButton);
    activeStopIndex = stopIndex;
    pickerForStop = true;
}

void RgbControlPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! pickerForStop || ! picker.isOpenSelector (source) || activeStopIndex >= working.gradientStops.size())
        return;

    // The selector shows no alpha slider, so what it reports is always opaque.
    const auto colour = picker.getSelector()->getCurrentColour().withAlpha ((juce::uint8) 0xff).getARGB();
    working.gradientStops[activeStopIndex] = colour;
    showStopColour (activeStopIndex);
    pushSettings();
}

void RgbControlPanel::resized()
{
    auto area = getLocalBounds().reduced (4);
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    titleLabel.setBounds (take (28));
    descriptionLabel.setBounds (take (56));
    take (10);

    auto modeRow = take (28);
    modeLabel.setBounds (modeRow.removeFromLeft (juce::jmin (60, modeRow.getWidth())));
    previewSwatch.setBounds (modeRow.removeFromRight (juce::jmin (36, modeRow.getWidth())).reduced (2));
    modeRow.removeFromRight (juce::jmin (6, modeRow.getWidth()));
    modeBox.setBounds (modeRow);
    take (10);

    for (auto [caption, slider] : { std::pair { &speedLabel, &speedSlider }, std::pair { &saturationLabel, &saturationSlider },
                                    std::pair { &brightnessLabel, &brightnessSlider }, std::pair { &strobeLabel, &strobeSlider } })
    {
        auto row = take (30);
        caption->setBounds (row.removeFromLeft (juce::jmin (190, row.getWidth())));
        slider->setBounds (row);
        take (6);
    }

    tintToggle.setBounds (take (28));
    take (10);
    stopsHeaderLabel.setBounds (take (20));
    take (6);

    for (auto& stopRow : stopRows)
    {
        auto row = take (36);
        stopRow->swatchButton.setBounds (row.removeFromLeft (juce::jmin (48, row.getWidth())).reduced (2));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
        stopRow->hexEditor.setBounds (row.removeFromLeft (juce::jmin (140, row.getWidth())));
        take (6);
    }

    auto buttons = take (30);
    addStopButton.setBounds (buttons.removeFromLeft (juce::jlimit (0, buttons.getWidth(), buttons.getWidth() / 2 - 4)));
    buttons.removeFromLeft (juce::jmin (8, buttons.getWidth()));
    removeStopButton.setBounds (buttons);
    take (10);
    footerLabel.setBounds (take (18));
}

void RgbControlPanel::PreviewSwatch::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (palette.accent));
    g.fillRoundedRectangle (bounds, 6.0f);

    const auto outline = juce::Rectangle<float> (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                                 juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                                 juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    g.setColour (juce::Colour (palette.stroke));
    g.drawRoundedRectangle (outline, 6.0f, 1.0f);
}

} // namespace tezmo::ui
