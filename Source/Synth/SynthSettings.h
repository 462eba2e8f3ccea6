#pragma once

#include <atomic>

namespace tezmo
{

/** The synthesizer's patch: written by the message thread, read field by field by the render.
    Not saved; it starts at these defaults and resetToDefaults stores them again. */
struct SynthSettings
{
    std::atomic<float> toneFrequency { 440.0f };
    std::atomic<float> detuneCents { 0.0f };
    std::atomic<float> portamentoSeconds { 0.0f };
    std::atomic<float> arpBpm { 120.0f };
    std::atomic<bool> arpOn { false };
    std::atomic<float> transposeSemitones { 0.0f };
    std::atomic<int> arpPattern { 0 };
    std::atomic<int> arpOctaveRange { 1 };
    std::atomic<float> arpNoteLength { 0.5f };
    std::atomic<float> lfoRateHz { 5.0f };
    std::atomic<float> lfoDepth { 0.0f };
    std::atomic<int> lfoTarget { 0 };   // 0 none, 1 pitch, 2 amplitude, 3 filter, 4 osc 2 mix
    std::atomic<int> lfoShape { 0 };    // 0 sine, 1 triangle, 2 square, 3 sample & hold
    std::atomic<float> pan { 0.0f };
    std::atomic<int> unisonVoices { 1 };
    std::atomic<float> unisonDetuneCents { 10.0f };
    std::atomic<int> waveform { 0 };
    std::atomic<float> fmDepth { 0.0f };
    std::atomic<float> fmFrequencyHz { 440.0f };
    std::atomic<float> osc2Mix { 0.0f };
    std::atomic<float> osc2DetuneCents { 700.0f };
    std::atomic<int> osc2Waveform { 2 };
    std::atomic<float> subMix { 0.0f };
    std::atomic<float> noiseMix { 0.0f };
    std::atomic<float> attackSeconds { 0.05f };
    std::atomic<float> decaySeconds { 0.2f };
    std::atomic<float> sustainLevel { 0.7f };
    std::atomic<float> releaseSeconds { 0.3f };
    std::atomic<float> filterCutoff { 1.0f };
    std::atomic<int> filterType { 0 };  // 0 low-pass, 1 high-pass, 2 band-pass, 3 notch
    std::atomic<float> filterResonance { 0.0f };
    std::atomic<float> filterEnvAmount { 0.0f };
    std::atomic<float> velocitySensitivity { 0.0f };
    std::atomic<float> drive { 0.0f };
    std::atomic<float> distortion { 0.0f };
    std::atomic<float> bitcrushBits { 0.0f };
    std::atomic<float> chorusRateHz { 0.8f };
    std::atomic<float> chorusDepth { 0.0f };
    std::atomic<float> chorusMix { 0.0f };
    std::atomic<float> delayTimeMs { 280.0f };
    std::atomic<float> delayFeedback { 0.3f };
    std::atomic<float> delayMix { 0.0f };
    std::atomic<float> masterVolume { 0.5f };

    /** Stores every default again, one atomic store per field, in field order. */
    void resetToDefaults();
};

} // namespace tezmo
