/*
 * Runs text-to-speech on a single worker thread that takes trimmed texts from a queue guarded by a
 * mutex. For each text it synthesises a temporary WAV file, decodes it and adds it to the
 * soundboard as a speech voice. The synthesiser function is shared with the test hook under the
 * same mutex, and the voice name has its own lock. Rate, pitch and volume are read from atomics
 * when each text starts.
 */
#include "Speech/TtsEngine.h"

#include "Platform/PrivateTempFile.h"

#include <chrono>
#include <cmath>
#include <system_error>

namespace tezmo
{

TtsEngine::TtsEngine (SoundboardEngine& soundboardToUse)
    : soundboard (soundboardToUse), synthesise (platform::speakToWavFile)
{
    formatManager.registerBasicFormats();
    // Set before the thread starts so the loop does not exit at once.
    running = true;
    try
    {
        worker = std::thread ([this] { workerLoop(); });
    }
    catch (const std::system_error&)
    {
        // Without a worker the program still runs; speech just stays silent.
        running = false;
    }
}

TtsEngine::~TtsEngine()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Cleared under the lock so a worker between its check and its wait cannot miss the
        // notify.
        running = false;
    }
    condition.notify_all();
    // Not joined when the destructor runs on the worker thread itself.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

void TtsEngine::setVoiceName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (voiceNameMutex);
    voiceName = name;
}

juce::String TtsEngine::getVoiceName() const
{
    const std::lock_guard<std::mutex> lock (voiceNameMutex);
    return voiceName;
}

void TtsEngine::setSynthesiserForTesting (Synthesiser replacement)
{
    const std::lock_guard<std::mutex> lock (mutex);
    synthesise = std::move (replacement);
}

bool TtsEngine::queueText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        queue.push_back (trimmed);
    }
    condition.notify_one();
    return true;
}

juce::StringArray TtsEngine::getVoiceNames()
{
    return platform::getSpeechVoiceNames();
}

int TtsEngine::synthRateFor (int wordsPerMinute)
{
    // For example, 300 wpm gives 6, 80 gives -2.8 and rounds to -3, and 450 gives 12, which is
    // clamped to 10.
    const double r = (juce::jlimit (80, 450, wordsPerMinute) - 150) / 25.0;
    return juce::jlimit (-10, 10, (int) std::lround (r));
}

int TtsEngine::synthPitchFor (int p)
{
    // For example, 99 gives 9.8 and rounds to 10, and 0 gives -10.
    const double r = (juce::jlimit (0, 99, p) - 50) / 5.0;
    return juce::jlimit (-10, 10, (int) std::lround (r));
}

juce::String TtsEngine::escapeText (const juce::String& text)
{
    // The ampersand is replaced first so the entities added afterwards are not escaped again.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;");
}

void TtsEngine::workerLoop()
{
    while (running)
    {
        juce::String text;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The wait wakes at least every 500 ms to check running again, and the inner loop
            // rides out spurious wakeups.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
            while (queue.empty() && running)
                if (condition.wait_until (lock, deadline) == std::cv_status::timeout)
                    break;

            if (! running)
                break;
            if (queue.empty())
                continue;
            // The text is taken under the lock, but it is spoken after the lock is released so
            // queueText never waits on synthesis.
            text = queue.front();
            queue.pop_front();
        }
        speak (text);
        if (onTextDone)
            onTextDone();
    }
}

int TtsEngine::chooseVoice() const
{
    const auto names = getVoiceNames();
    const auto wanted = getVoiceName();
    // An empty name means the first voice, or -1 when none is installed. Otherwise the first voice
    // whose description contains the name, in any case, is chosen.
    if (wanted.isEmpty())
        return names.isEmpty() ? -1 : 0;

    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (wanted) || names[i].containsIgnoreCase (wanted))
            return i;
    return -1;
}

void TtsEngine::speak (const juce::String& text)
{
    // A fresh file of our own: random name, created exclusively, in the user's private folder.
    const auto file = platform::createPrivateTempFile ("tezmo_tts_", ".wav");
    if (file == juce::File())
        return;

    platform::SpeechRequest request;
    request.escapedText = escapeText (text);
    request.voiceIndex = chooseVoice();
    request.rate = synthRateFor (rate.load());
    request.pitch = synthPitchFor (pitch.load());

    // A copy is taken under the lock so a replacement set meanwhile cannot change the function
    // while it runs.
    Synthesiser synth;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        synth = synthesise;
    }

    if (synth && synth (request, file) && file.existsAsFile() && file.getSize() > 0)
        if (auto clip = loadAudioFile44k (file, formatManager))
            soundboard.addSpeechVoice (std::move (clip), juce::jlimit (0.0f, 2.0f, volume.load()));

    // Reached on every path after the file was created, whether speech succeeded or not.
    file.deleteFile();
}

} // namespace tezmo
