#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cstdint>

namespace tezmo
{

// The one table of live effect parameters. Every other place that needs the list (declaration,
// reset, JSON conversion, the rack's tests) is generated from it, so the keys can't drift apart.
//   F: float with a JSON key     N: float without a JSON key
//   B: flag with a JSON key      I: 32-bit integer with a JSON key
// Order is the record order; JSON writes floats, then flags, then integers, each in record order.
#define TEZMO_FX_PARAMS(F, N, B, I)                 \
    F (gain, 0.0f)                                  \
    F (pitch, 0.0f)                                 \
    F (pan, 0.0f)                                   \
    F (masterOutGain, 0.0f)                         \
    F (noiseGate, 0.0f)                             \
    N (soundboardLevel, 1.0f)                       \
    N (soundboardReverbSend, 0.0f)                  \
    F (distortion, 0.0f)                            \
    F (chorusRate, 1.0f)                            \
    F (chorusDepth, 0.5f)                           \
    F (chorusMix, 0.0f)                             \
    F (phaserRate, 1.0f)                            \
    F (phaserDepth, 0.5f)                           \
    F (phaserMix, 0.0f)                             \
    F (tremoloRate, 5.0f)                           \
    F (tremoloDepth, 0.0f)                          \
    F (delayTime, 0.3f)                             \
    F (delay2Time, 0.6f)                            \
    F (delayFeedback, 0.3f)                         \
    F (delayMix, 0.0f)                              \
    F (reverbMix, 0.0f)                             \
    F (reverbDecay, 0.5f)                           \
    F (compThreshold, 0.7f)                         \
    F (compRatio, 4.0f)                             \
    F (compAttack, 0.01f)                           \
    F (compRelease, 0.1f)                           \
    F (eqLo, 0.0f)                                  \
    F (eqMid, 0.0f)                                 \
    F (eqHi, 0.0f)                                  \
    F (bitcrush, 0.0f)                              \
    B (loudMicBypass, false)                        \
    F (limiterThreshold, 0.95f)                     \
    F (preLimiterGain, 1.0f)                        \
    F (postLimiterGain, 1.0f)                       \
    F (adaptiveHeadroom, 0.05f)                     \
    F (midiVol, 0.8f)                               \
    B (rezaVedurEnabled, false)                     \
    F (rezaVedurAzimuth, 0.0f)                      \
    F (rezaVedurWidth, 0.8f)                        \
    B (expDeEsserEnabled, false)                    \
    F (expDeEsserAmount, 0.5f)                      \
    B (expAutoLevelEnabled, false)                  \
    F (expAutoLevelAmount, 0.7f)                    \
    B (expUnderwaterEnabled, false)                 \
    F (expUnderwaterAmount, 0.7f)                   \
    B (expPresenceEnabled, false)                   \
    F (expPresenceAmount, 0.5f)                     \
    B (expRadioSweepEnabled, false)                 \
    F (expRadioSweepRate, 0.3f)                     \
    F (expRadioSweepAmount, 0.7f)                   \
    B (expPumpEnabled, false)                       \
    F (expPumpRate, 2.0f)                           \
    F (expPumpDepth, 0.6f)                          \
    B (stutterEnabled, false)                       \
    I (stutterType, 0)                              \
    F (stutterRate, 1.0f)                           \
    F (stutterHoldMs, 120.0f)                       \
    F (stutterRandomness, 0.5f)                     \
    F (stutterMix, 0.0f)                            \
    F (ringModFreq, 30.0f)                          \
    F (ringModMix, 0.0f)                            \
    B (escRepeatEnabled, false)                     \
    F (escRepeatHoldMs, 150.0f)                     \
    F (escRepeatGrowth, 1.3f)                       \
    F (escRepeatMix, 0.0f)                          \
    B (accRepeatEnabled, false)                     \
    F (accRepeatHoldMs, 200.0f)                     \
    F (accRepeatSpeedGrowth, 1.3f)                  \
    F (accRepeatMix, 0.0f)                          \
    B (decRepeatEnabled, false)                     \
    F (decRepeatHoldMs, 200.0f)                     \
    F (decRepeatSpeedShrink, 0.8f)                  \
    F (decRepeatMix, 0.0f)                          \
    B (pitchDownRepeatEnabled, false)               \
    F (pitchDownRepeatHoldMs, 200.0f)               \
    F (pitchDownRepeatSemitones, 2.0f)              \
    F (pitchDownRepeatMix, 0.0f)                    \
    B (scatterEnabled, false)                       \
    F (scatterGrainMs, 60.0f)                       \
    F (scatterMix, 0.0f)                            \
    B (reverseBurstEnabled, false)                  \
    F (reverseBurstProbability, 0.5f)               \
    F (reverseBurstMs, 200.0f)                      \
    F (reverseBurstMix, 0.0f)                       \
    B (glitchGateEnabled, false)                    \
    F (glitchGateStepMs, 80.0f)                     \
    F (glitchGateDensity, 0.4f)                     \
    F (glitchGateMix, 0.0f)                         \
    B (freezeEnabled, false)                        \
    F (freezeGrainMs, 150.0f)                       \
    F (freezeMix, 1.0f)                             \
    B (vinylStopEnabled, false)                     \
    F (vinylStopProbability, 0.3f)                  \
    F (vinylStopMs, 500.0f)                         \
    F (vinylStopMix, 0.0f)                          \
    B (brokenDelayEnabled, false)                   \
    F (brokenDelayMs, 300.0f)                       \
    F (brokenDelayFeedback, 0.35f)                  \
    F (brokenDelayJumpRate, 1.0f)                   \
    F (brokenDelayMix, 0.0f)                        \
    B (pitchJumpEnabled, false)                     \
    F (pitchJumpRate, 1.0f)                         \
    F (pitchJumpMs, 150.0f)                         \
    F (pitchJumpSemitones, 12.0f)                   \
    F (pitchJumpMix, 0.0f)                          \
    B (backmaskEnabled, false)                      \
    F (backmaskSegmentMs, 200.0f)                   \
    F (backmaskMix, 0.0f)                           \
    B (microFreezeEnabled, false)                   \
    F (microFreezeHoldMs, 8.0f)                     \
    F (microFreezeDensity, 0.4f)                    \
    F (microFreezeMix, 0.0f)                        \
    B (bufferShuffleEnabled, false)                 \
    F (bufferShuffleHoldMs, 500.0f)                 \
    I (bufferShuffleChunks, 8)                      \
    F (bufferShuffleMix, 0.0f)                      \
    F (flangerRate, 0.3f)                           \
    F (flangerDepth, 0.5f)                          \
    F (flangerFeedback, 0.3f)                       \
    F (flangerMix, 0.0f)                            \
    F (autoWahSensitivity, 1.0f)                    \
    F (autoWahRate, 0.5f)                           \
    F (autoWahDepth, 0.3f)                          \
    F (autoWahMix, 0.0f)                            \
    F (vibratoRate, 5.0f)                           \
    F (vibratoDepth, 0.0f)                          \
    F (autoPanRate, 0.5f)                           \
    F (autoPanDepth, 0.0f)                          \
    F (telephoneMix, 0.0f)                          \
    F (doublerDetuneCents, 12.0f)                   \
    F (doublerDelayMs, 18.0f)                       \
    F (doublerMix, 0.0f)                            \
    F (browserAudioVol, 0.8f)

#define TEZMO_FX_IGNORE(name, def)

/** The live effect settings: one lock-free atomic per parameter. Written by the message thread
    with one store per field, read by the audio thread at each block; no lock anywhere. */
struct FxParams
{
#define TEZMO_FX_DECLARE_FLOAT(name, def) std::atomic<float> name { def };
#define TEZMO_FX_DECLARE_FLAG(name, def)  std::atomic<bool> name { def };
#define TEZMO_FX_DECLARE_INT(name, def)   std::atomic<int32_t> name { def };
    TEZMO_FX_PARAMS (TEZMO_FX_DECLARE_FLOAT, TEZMO_FX_DECLARE_FLOAT, TEZMO_FX_DECLARE_FLAG, TEZMO_FX_DECLARE_INT)
#undef TEZMO_FX_DECLARE_FLOAT
#undef TEZMO_FX_DECLARE_FLAG
#undef TEZMO_FX_DECLARE_INT

    FxParams() = default;
    FxParams (const FxParams&) = delete;
    FxParams& operator= (const FxParams&) = delete;

    /** The 131 keyed fields as a new object: floats, then flags, then integers. */
    juce::var toVar() const;

    /** Reads the keys present in an object; anything that is not an object changes nothing.
        A non-finite number leaves its field as it was; integers saturate. */
    void fromVar (const juce::var& v);

    /** Stores every default, the two unkeyed fields included, one store per field. */
    void resetToDefaults();

    /** Look-ups by JSON key, for the pages and the App Mod queries; null for an unknown key. */
    std::atomic<float>* findFloat (const juce::String& key);
    std::atomic<bool>* findFlag (const juce::String& key);
    std::atomic<int32_t>* findInt (const juce::String& key);

    /** Every JSON key in toVar's order. */
    static const juce::StringArray& keys();
};

} // namespace tezmo
