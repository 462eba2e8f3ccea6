#include "Platform/SpeechSynth.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace tezmo::platform
{
namespace
{
// espeak-ng keeps global state and is not re-entrant: every call into it holds this lock.
std::mutex espeakLock;

struct Voice
{
    juce::String name;
    std::string identifier;
    bool english = false;
};

// Filled once when the library starts and never changed afterwards, so readers need no lock.
struct Synthesiser
{
    bool available = false;
    int sampleRate = 0;
    std::vector<Voice> voices;
};

std::vector<short>* collecting = nullptr;

int collectSamples (short* samples, int count, espeak_EVENT*)
{
    if (collecting != nullptr && samples != nullptr && count > 0)
        collecting->insert (collecting->end(), samples, samples + count);
    return 0;
}

const Synthesiser& synthesiser()
{
    static const Synthesiser instance = [] {
        Synthesiser s;
        const std::lock_guard<std::mutex> guard (espeakLock);

        // Synchronous output: synthesis runs in the caller's thread and hands every sample to the
        // callback before espeak_Synth returns; nothing is played on a device.
        s.sampleRate = espeak_Initialize (AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (s.sampleRate <= 0)
            return s;
        espeak_SetSynthCallback (collectSamples);

        if (const espeak_VOICE** list = espeak_ListVoices (nullptr))
        {
            for (int i = 0; list[i] != nullptr; ++i)
            {
                if (list[i]->name == nullptr || list[i]->identifier == nullptr)
                    continue;
                // The language list is a priority byte, then the name; the first entry is the main one.
                const char* languages = list[i]->languages;
                const bool english = languages != nullptr && languages[0] != 0 && std::strncmp (languages + 1, "en", 2) == 0;
                s.voices.push_back ({ juce::String::fromUTF8 (list[i]->name), list[i]->identifier, english });
            }
        }

        // The system's default voice leads, as it leads a Windows list: the library's own default
        // ("en"), else the first English voice, else the first voice.
        auto chosen = s.voices.end();
        if (espeak_SetVoiceByName ("en") == EE_OK)
            if (const espeak_VOICE* current = espeak_GetCurrentVoice(); current != nullptr && current->identifier != nullptr)
                chosen = std::find_if (s.voices.begin(), s.voices.end(),
                                       [current] (const Voice& v) { return v.identifier == current->identifier; });
        if (chosen == s.voices.end())
            chosen = std::find_if (s.voices.begin(), s.voices.end(), [] (const Voice& v) { return v.english; });
        if (chosen != s.voices.end())
            std::rotate (s.voices.begin(), chosen, chosen + 1);
        s.available = true;
        return s;
    }();
    return instance;
}

/** -10..10 onto words per minute: three times slower or faster at the ends, the library's normal
    speed in the middle, within what it accepts. */
int wordsPerMinuteFor (int rate)
{
    const double wpm = espeakRATE_NORMAL * std::pow (3.0, juce::jlimit (-10, 10, rate) / 10.0);
    return juce::jlimit (espeakRATE_MINIMUM, espeakRATE_MAXIMUM, (int) std::lround (wpm));
}

/** -10..10 onto the library's 0..100 base pitch, 50 being the voice's normal pitch. */
int basePitchFor (int pitch)
{
    return 50 + 5 * juce::jlimit (-10, 10, pitch);
}

bool writeWav (const std::vector<short>& samples, int sampleRate, const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    auto* rawStream = stream.release(); // the writer owns it now

    juce::AudioBuffer<float> block (1, 4096);
    for (size_t done = 0; done < samples.size();)
    {
        const int count = (int) std::min<size_t> (4096, samples.size() - done);
        for (int i = 0; i < count; ++i)
            block.setSample (0, i, samples[done + (size_t) i] / 32768.0f);
        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return false;
        done += (size_t) count;
    }
    writer->flush();
    const bool streamOk = rawStream->getStatus().wasOk();
    writer.reset(); // writes the final header
    return streamOk && file.getSize() >= 44 + (juce::int64) samples.size() * 2;
}
} // namespace

juce::StringArray getSpeechVoiceNames()
{
    juce::StringArray names;
    for (const auto& v : synthesiser().voices)
        names.add (v.name);
    return names;
}

bool speakToWavFile (const SpeechRequest& request, const juce::File& wavFile)
{
    const auto& synth = synthesiser();
    if (! synth.available)
        return false;

    std::vector<short> samples;
    {
        const std::lock_guard<std::mutex> guard (espeakLock);

        // An unknown voice keeps the library's default one.
        const bool chosen = request.voiceIndex >= 0 && request.voiceIndex < (int) synth.voices.size()
                            && espeak_SetVoiceByName (synth.voices[(size_t) request.voiceIndex].identifier.c_str()) == EE_OK;
        if (! chosen && espeak_SetVoiceByName ("en") != EE_OK)
            return false;

        espeak_SetParameter (espeakRATE, wordsPerMinuteFor (request.rate), 0);
        espeak_SetParameter (espeakPITCH, basePitchFor (request.pitch), 0);

        // The words arrive escaped, so inside this document they stay words: no markup of the
        // user's can reach the parser.
        const auto document = "<speak>" + request.escapedText + "</speak>";
        const char* utf8 = document.toRawUTF8();
        collecting = &samples;
        const auto result = espeak_Synth (utf8, std::strlen (utf8) + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
        collecting = nullptr;
        if (result != EE_OK)
            return false;
    }
    return writeWav (samples, synth.sampleRate, wavFile);
}

} // namespace tezmo::platform
