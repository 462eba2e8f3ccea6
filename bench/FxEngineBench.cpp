/*
 * Times the effect engine on 512-frame stereo noise in three setups: at its defaults, with
 * everything switched on and a synth sounding, and with that same load passed through the device
 * callback at 48000 Hz. runEngine holds the loop that the first two share.
 */
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "SoundingSynth.h"
#include "Audio/DeviceCallback.h"
#include "Audio/FxEngine.h"

namespace
{

void runEngine (benchmark::State& state, tezmo::FxEngine& engine)
{
    constexpr int frames = 512;
    juce::AudioBuffer<float> input (2, frames), work (2, frames);
    tezmo::bench::fillWithNoise (input, 7);
    for (auto _ : state)
    {
        // input is never written here, so every iteration gets the same noise. The result goes to
        // work, unlike the in-place delay and reverb benchmarks.
        engine.processBlock (input, work, frames);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    tezmo::bench::reportRealTimeFactor (state, frames);
}

void BM_FxEngineDefaults (benchmark::State& state)
{
    tezmo::FxEngine engine;
    runEngine (state, engine);
}

void BM_FxEngineEverythingOn (benchmark::State& state)
{
    tezmo::FxEngine engine;
    tezmo::bench::switchEverythingOn (engine);
    tezmo::bench::SoundingSynth synth (engine);
    runEngine (state, engine);
}

/** Everything on, behind a device at 48000 Hz: the device block goes to 44100 Hz, through the
    chain and back, as the device callback does it. */
void BM_DeviceAt48000EverythingOn (benchmark::State& state)
{
    constexpr int frames = 512;
    constexpr double rate = 48000.0;
    tezmo::FxEngine engine;
    tezmo::bench::switchEverythingOn (engine);
    tezmo::bench::SoundingSynth synth (engine);

    tezmo::DeviceRateBoundary boundary;
    boundary.prepare (rate, frames);
    // The engine and both buffers are sized for the largest block the boundary can hand over,
    // which after the change of rate need not be 512.
    engine.prepare (boundary.getMaxEngineBlock());
    juce::AudioBuffer<float> inputBuffer (2, boundary.getMaxEngineBlock()), workBuffer (2, boundary.getMaxEngineBlock());
    std::atomic<bool> running { true };
    tezmo::AudioThreadShared<juce::AudioBuffer<float>> startupSound;
    std::atomic<int> startupPosition { 0 };
    std::atomic<bool> startupPlaying { false };
    tezmo::DeviceBlockContext context { engine, inputBuffer, workBuffer, running, startupSound,
                                        startupPosition, startupPlaying, nullptr, 2, 2, &boundary };

    juce::AudioBuffer<float> microphone (2, frames), device (2, frames);
    tezmo::bench::fillWithNoise (microphone, 7);
    for (auto _ : state)
    {
        // device is refilled with the microphone noise at each iteration, since the call leaves
        // its output in the same buffer.
        device.makeCopyOf (microphone, true);
        tezmo::processDeviceBlock (context, juce::AudioSourceChannelInfo (&device, 0, frames));
        benchmark::DoNotOptimize (device.getReadPointer (0));
    }
    // The rate is passed as 48000, so the factor counts the device's seconds: 512 frames are about
    // 10.7 ms each.
    tezmo::bench::reportRealTimeFactor (state, frames, rate);
}

} // namespace

BENCHMARK (BM_FxEngineDefaults);
BENCHMARK (BM_FxEngineEverythingOn);
BENCHMARK (BM_DeviceAt48000EverythingOn);
