/*
 * Builds the text-to-speech page: a voice chooser, sliders that write the engine's atomic
 * parameters directly, a text box, and buttons to speak and stop. Speaking queues the typed text
 * on the engine. Stopping goes to the soundboard, which holds the speech voices.
 */
#include "Speech/TtsPage.h"

#include "UI/LookAndFeel.h"
#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

TtsPage::TtsPage (TtsEngine& e, SoundboardEngine& board, const juce::StringArray& voiceNames)
    : engine (e), soundboard (board)
{
    markSeeThrough (*this);
    // The page itself ignores clicks, while its child controls still receive them.
    setInterceptsMouseClicks (false, true);

    // Item 0 is the system default, so an installed voice at index i in voiceNames appears here at
    // i + 1.
    juce::StringArray voices { "Default (system)" };
    voices.addArray (voiceNames);

    auto* voice = addTtsSection ("Voice", "V");
    voiceCombo = voice->addChoice ("Voice", voices, 0, [this] (int index)
    {
        // The first item leaves the choice to the speech layer.
        engine.setVoiceName (index > 0 && voiceCombo != nullptr ? voiceCombo->getItemText (index) : juce::String());
    });

    auto* controls = addTtsSection ("Voice Controls", "P");
    // This range stays inside the 80 to 450 words per minute that synthRateFor accepts.
    speedSlider = controls->addSlider ("Speed (words/min)", 80, 400, 150, [this] (double v) { engine.rate.store ((int) v); }, 0);
    pitchSlider = controls->addSlider ("Pitch", 0, 99, 50, [this] (double v) { engine.pitch.store ((int) v); }, 0);
    volumeSlider = controls->addSlider ("Volume", 0, 2, 1.0, [this] (double v) { engine.volume.store ((float) v); }, 2);
    panSlider = controls->addSlider ("Pan", -1, 1, 0, [this] (double v) { engine.pan.store ((float) v); }, 2);

    addAndMakeVisible (titleLabel);
    titleLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    setTextRole (titleLabel, TextRole::textDim);

    addAndMakeVisible (textBox);
    textBox.setMultiLine (false);
    setPlaceholder (textBox, "Type something to speak...", TextRole::textDim);
    textBox.onReturnKey = [this] { speakTtsText(); };

    addAndMakeVisible (speakButton);
    speakButton.getProperties().set ("primary", true);
    speakButton.onClick = [this] { speakTtsText(); };

    addAndMakeVisible (stopTtsButton);
    stopTtsButton.onClick = [this] { stopSpeech(); };
}

TtsPage::~TtsPage() = default;

FxSection* TtsPage::addTtsSection (const juce::String& title, const juce::String& badge)
{
    ttsSections.push_back (std::make_unique<FxSection> (title, badge));
    addAndMakeVisible (*ttsSections.back());
    return ttsSections.back().get();
}

void TtsPage::layoutTtsPage (int width)
{
    const int w = juce::jmax (0, width);

    // The text controls sit below the stacked sections, starting at the y they return.
    const int y = stackSections (ttsSections, 0, w);

    const int inner = juce::jmax (0, w - 32);
    // For example, width 400 gives inner 368 and half 184. Speak then spans x 16 to 196 and Stop
    // spans x 204 to 384, with an 8-pixel gap between them.
    const int half = inner / 2;
    titleLabel.setBounds (16, y + 4, inner, 16);
    textBox.setBounds (16, y + 24, inner, 30);
    speakButton.setBounds (16, y + 60, juce::jmax (0, half - 4), 28);
    stopTtsButton.setBounds (half + 20, y + 60, juce::jmax (0, half - 4), 28);

    // The page sets its own height: the button row ends at y + 88, with a 12-pixel margin below
    // it.
    setBounds (getX(), getY(), w, y + 100);
}

void TtsPage::speakTtsText()
{
    engine.queueText (textBox.getText()); // trims, and queues nothing when blank
    // Selecting the text lets the next typing replace it.
    textBox.selectAll();
    textBox.repaint();
}

void TtsPage::stopSpeech()
{
    // Only the soundboard is told. This call does not remove texts still waiting in the engine's
    // queue.
    soundboard.stopSpeech();
}

} // namespace tezmo::ui
