#pragma once

#include <JuceHeader.h>
#include <memory>
#include <vector>

#include "Soundboard/SoundboardEngine.h"
#include "Speech/TtsEngine.h"
#include "UI/FxSection.h"

namespace tezmo::ui
{

/** The TTS tab's content: the voice choice, speed, pitch, volume and pan of the speech engine, a
    text box, "Speak" (or Return) and "Stop TTS". Every control writes straight into the engine;
    the page keeps no state of its own and nothing is saved. Message thread. */
class TtsPage : public juce::Component
{
public:
    /** voiceNames: the installed voices, listed after "Default (system)"; read once, here. */
    TtsPage (TtsEngine& engine, SoundboardEngine& soundboard, const juce::StringArray& voiceNames);
    ~TtsPage() override;

    /** Stacks the sections, then the label, text box and buttons, and sizes the page to them. */
    void layoutTtsPage (int width);

    /** Queues the box's text (trimmed; a blank text queues nothing) and selects the whole text so
        that typing replaces it. */
    void speakTtsText();

    /** Silences the speech clips now playing; the queue and the text being spoken go on. */
    void stopSpeech();

    std::vector<std::unique_ptr<FxSection>> ttsSections;
    juce::ComboBox* voiceCombo = nullptr;
    juce::Slider *speedSlider = nullptr, *pitchSlider = nullptr, *volumeSlider = nullptr, *panSlider = nullptr;
    juce::Label titleLabel { {}, "Text-to-Speech" };
    juce::TextEditor textBox;
    juce::TextButton speakButton { "Speak" }, stopTtsButton { "Stop TTS" };

private:
    FxSection* addTtsSection (const juce::String& title, const juce::String& badge);

    TtsEngine& engine;
    SoundboardEngine& soundboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TtsPage)
};

} // namespace tezmo::ui
