#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Platform/SpeechSynth.h"
#include "Soundboard/SoundboardEngine.h"

namespace tezmo
{

/** Turns typed text into speech clips that join the microphone before the voice effects.

    A worker thread takes texts from a queue, has the system synthesiser speak each into a private
    temporary WAV file, decodes it at 44100 Hz and appends it to the soundboard's speech voices.
    Parameters apply to the next text the worker starts; `pan` is read by the audio thread. */
class TtsEngine
{
public:
    explicit TtsEngine (SoundboardEngine& soundboard);
    ~TtsEngine();

    TtsEngine (const TtsEngine&) = delete;
    TtsEngine& operator= (const TtsEngine&) = delete;

    std::atomic<int> rate { 150 };        // words per minute
    std::atomic<int> pitch { 50 };        // 0..99, 50 the voice's normal pitch
    std::atomic<float> volume { 1.0f };   // linear gain of new clips, 0..2
    std::atomic<float> pan { 0.0f };      // -1..1, applied when the clips are mixed

    /** The chosen voice: empty for the first installed one, else a whole or partial description. */
    void setVoiceName (const juce::String& name);
    juce::String getVoiceName() const;

    /** Queues the text with white space trimmed from both ends; a blank text is not queued.
        Returns whether it was queued. */
    bool queueText (const juce::String& text);

    /** Descriptions of the installed voices, in the synthesiser's order. */
    static juce::StringArray getVoiceNames();

    /** The synthesiser's rate, -10..10, for a speaking rate in words per minute (150 is 0). */
    static int synthRateFor (int wordsPerMinute);

    /** The synthesiser's pitch, -10..10, for a pitch of 0..99 (50 is 0). */
    static int synthPitchFor (int pitch);

    /** The text with '&', '<' and '>' written as entities, in that order, so it can only be read out. */
    static juce::String escapeText (const juce::String& text);

    /** Replaces the synthesiser for tests of what happens when it fails; call before queueing. */
    using Synthesiser = std::function<bool (const platform::SpeechRequest&, const juce::File&)>;
    void setSynthesiserForTesting (Synthesiser replacement);

    /** Called on the worker thread after each text has been handled, spoken or not. Set it before
        the first text is queued. */
    std::function<void()> onTextDone;

    /** True while the worker thread runs (false if it could not be started). */
    bool isWorkerRunning() const noexcept { return running.load(); }

private:
    mutable std::mutex voiceNameMutex;    // the page writes the name while the worker may read it
    juce::String voiceName;
    SoundboardEngine& soundboard;
    juce::AudioFormatManager formatManager;
    std::deque<juce::String> queue;
    std::mutex mutex;                     // guards queue
    std::condition_variable condition;
    std::atomic<bool> running { false };
    Synthesiser synthesise;
    std::thread worker;

    void workerLoop();
    void speak (const juce::String& text);
    int chooseVoice() const;
};

} // namespace tezmo
