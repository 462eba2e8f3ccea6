#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "Soundboard/SoundboardEngine.h"

namespace
{

/** 32 voices at once, as a busy board would have them: a spread of speeds, some looping, some
    reversed, all long enough to keep playing for the whole run. */
void BM_SoundboardMix32Voices (benchmark::State& state)
{
    constexpr int frames = 512;
    tezmo::SoundboardEngine engine;
    auto sound = std::make_shared<juce::AudioBuffer<float>> (2, 44100 * 4);
    tezmo::bench::fillWithNoise (*sound, 3);

    for (int i = 0; i < 32; ++i)
    {
        tezmo::PlayingVoice v;
        v.buffer = sound;
        v.gain = 0.1f;
        v.speed = i % 4 == 0 ? 1.0f : 0.5f + 0.1f * (float) (i % 16);
        v.loop = true;
        v.reverse = i % 3 == 0;
        v.position = sound->getNumSamples() / 2;
        v.slot = i;
        engine.voices.push_back (v);
    }

    juce::AudioBuffer<float> out (2, frames);
    for (auto _ : state)
    {
        engine.render (out, frames, true, true);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

} // namespace

BENCHMARK (BM_SoundboardMix32Voices);
