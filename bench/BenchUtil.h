#pragma once

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "Audio/FxEngine.h"

namespace tezmo::bench
{

inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed)
{
    juce::Random random (seed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.6f - 0.3f);
}

/** Seconds of audio processed per second of CPU time, as a counter. */
inline void reportRealTimeFactor (benchmark::State& state, int framesPerIteration)
{
    state.counters["realtime_x"] = benchmark::Counter (
        (double) framesPerIteration / 44100.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}

/** Every stage of the chain that the engine has, switched on at a typical setting. */
inline void switchEverythingOn (tezmo::FxEngine& engine)
{
    auto& p = engine.params;
    p.gain = 3.0f;
    p.pitch = 4.0f;
    p.pan = 0.2f;
    p.masterOutGain = -2.0f;
    p.eqLo = 3.0f;
    p.eqMid = -2.0f;
    p.eqHi = 4.0f;
    p.noiseGate = 0.02f;
    p.compRatio = 4.0f;
    p.distortion = 0.3f;
    p.bitcrush = 12.0f;
    p.tremoloDepth = 0.5f;
    p.ringModMix = 0.3f;
    p.microFreezeEnabled = true;
    p.microFreezeMix = 0.3f;
    p.chorusMix = 0.4f;
    p.phaserMix = 0.4f;
    p.flangerMix = 0.4f;
    p.autoWahMix = 0.4f;
    p.telephoneMix = 0.3f;
    p.doublerMix = 0.4f;
    p.vibratoDepth = 0.3f;
    p.delayMix = 0.3f;
    p.reverbMix = 0.3f;
    p.loudMicBypass = true;
    p.autoPanDepth = 0.5f;
}

} // namespace tezmo::bench
