#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** One utterance for the system's speech synthesiser. */
struct SpeechRequest
{
    juce::String escapedText;   // the words, with '&', '<' and '>' already written as entities
    int voiceIndex = -1;        // position in getSpeechVoiceNames(); -1 (or unknown) for the default voice
    int rate = 0;               // -10..10: 0 is the voice's normal speed, +10 three times it, -10 a third
    int pitch = 0;              // -10..10 around the voice's normal pitch
};

/** Descriptions of the installed voices, the system's default voice first. Empty when the speech
    synthesiser cannot start. */
juce::StringArray getSpeechVoiceNames();

/** Speaks the request into the given (existing, empty) file as 16-bit mono PCM WAV. False when the
    synthesiser is unavailable, synthesis fails or the file cannot be written. Calls from any
    number of threads are serialised. */
bool speakToWavFile (const SpeechRequest& request, const juce::File& wavFile);

} // namespace tezmo::platform
