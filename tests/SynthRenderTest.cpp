/*
 * Tests the synth's block renderer end to end. A SynthEngine and its SynthSettings are rendered
 * either directly through renderSynthBlock or pulled by an FxEngine once installSynthHooks has
 * joined the two. Several tests wrap fx.synthSource in a counting lambda to check that the FX
 * engine pulls the synth only while the engine's active flag is set. Others record output with
 * test::recordSynth and measure pitch by zero crossings and level by RMS. Together they cover held
 * tones, glides, key voice allocation, output effects at their limits, non-finite settings,
 * degenerate tempos, allocation-free rendering, oversized blocks and edits from another thread
 * through engine.edit.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "AllocationCounter.h"
#include "Audio/FxEngine.h"
#include "Synth/SynthEngine.h"
#include "SynthTestHelpers.h"
#include "TestSignals.h"

using namespace tezmo;

namespace
{
// Poisoned setting values used by the robustness tables below.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Builds a two-step pattern with equal step lengths. Looping is on by default, so the sequencer
// keeps alternating between the two steps, which the tempo test relies on when it counts step
// changes.
ArpPattern twoNotes (const char* first, const char* second, float beats, bool loops = true)
{
    auto p = makeArpPattern ({ { first, beats }, { second, beats } }, 1.0f);
    p.loop = loops;
    return p;
}

// An empty vector counts as finite, because all_of over an empty range is true.
bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace

TEST (SynthRender, SilentEngineRendersNothingAndIsNotPulled)
{
    SynthEngine engine;
    SynthSettings s;
    juce::AudioBuffer<float> out (2, 256);
    // A non-zero sample is planted so the check below shows that the renderer cleared the buffer
    // rather than left it untouched.
    out.setSample (0, 3, 0.5f);
    renderSynthBlock (engine, s, out, 256);
    EXPECT_EQ (out.getSample (0, 3), 0.0f);
    EXPECT_FALSE (engine.active.load());

    FxEngine fx;
    installSynthHooks (fx, engine, s);
    int pulls = 0;
    // The installed source is kept and wrapped so each pull is counted before it is forwarded. The
    // lambda captures pulls and render by reference, so both must outlive fx's use of it.
    auto render = fx.synthSource;
    fx.synthSource = [&] (juce::AudioBuffer<float>& b, int n) { ++pulls; render (b, n); };

    const auto silence = test::constant (2, 256, 0.0f);
    juce::AudioBuffer<float> work (2, 256);
    fx.processBlock (silence, work, 256);
    // With nothing sounding, the FX engine must skip the synth entirely rather than render
    // silence.
    EXPECT_EQ (pulls, 0);
}

TEST (SynthRender, HeldToneSoundsThroughTheFxEngineUntilReleased)
{
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    s.masterVolume = 0.5f;
    FxEngine fx;
    installSynthHooks (fx, engine, s);
    int pulls = 0;
    auto render = fx.synthSource;
    fx.synthSource = [&] (juce::AudioBuffer<float>& b, int n) { ++pulls; render (b, n); };

    s.toneFrequency = 440.0f;
    engine.setHoldTone (true);

    // 441 samples is 10 ms at 44.1 kHz, so the 50 blocks below make half a second.
    const int block = 441;
    const auto silence = test::constant (2, block, 0.0f);
    juce::AudioBuffer<float> work (2, block);
    std::vector<float> heard;
    for (int b = 0; b < 50; ++b)
    {
        fx.processBlock (silence, work, block);
        heard.insert (heard.end(), work.getReadPointer (0), work.getReadPointer (0) + block);
    }
    EXPECT_EQ (pulls, 50);
    // Samples 8820 to 22050 (0.2 s to 0.5 s) skip the onset, so only the steady tone is measured.
    const int from = 20 * block, to = 50 * block;
    EXPECT_NEAR (test::zeroCrossingFrequency (heard.data(), from, to), 440.0, 3.0);
    double energy = 0.0;
    for (int i = from; i < to; ++i)
        energy += heard[(size_t) i] * heard[(size_t) i];
    // With masterVolume at 0.5, the threshold only asks that the tone is clearly audible, not that
    // it has an exact level.
    EXPECT_GT (std::sqrt (energy / (to - from)), 0.05);

    engine.setHoldTone (false);
    for (int b = 0; b < 10; ++b)
        fx.processBlock (silence, work, block);
    // Ten blocks (100 ms) are far longer than the plain patch's 1 ms release, so the flag must
    // have fallen by now.
    EXPECT_FALSE (engine.active.load());
    const int pullsWhenSilent = pulls;
    fx.processBlock (silence, work, block);
    // Once the flag is clear, the next block must not pull the synth at all.
    EXPECT_EQ (pulls, pullsWhenSilent);
}

TEST (SynthRender, HeldToneFollowsDetuneAndGlides)
{
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    s.toneFrequency = 330.0f;
    // +1200 cents is one octave, so the 330 Hz tone must sound at 660 Hz.
    s.detuneCents = 1200.0f;
    engine.setHoldTone (true);
    EXPECT_NEAR (test::recordSynth (engine, s, 0.3).frequencyBetween (0.05, 0.3), 660.0, 2.0);

    // Each block closes the gap by exp(-1 / (portamento in blocks)): after one glide time
    // (ten blocks of 10 ms) about 1/e of it is left.
    s.detuneCents = 0.0f;
    s.toneFrequency = 220.0f;
    s.portamentoSeconds = 0.1f;
    // The glide's starting point is forced through edit, so the 880 Hz target opens a known 660 Hz
    // gap.
    engine.edit ([] (SynthEngine& e) { e.monoVoice.currentFreq = 220.0f; });
    s.toneFrequency = 880.0f;
    // 0.1 s is exactly one portamento time.
    test::recordSynth (engine, s, 0.1);
    const float glided = engine.edit ([] (SynthEngine& e) { return e.monoVoice.currentFreq; });
    // 880 − 660·e⁻¹ ≈ 880 − 242.8 ≈ 637.2 Hz is expected after that one glide time.
    EXPECT_NEAR (glided, 880.0f - 660.0f * std::exp (-1.0f), 1.0f);
}

TEST (SynthRender, KeyVoicesStartStealAndFreeThemselves)
{
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    s.releaseSeconds = 0.05f;

    // Nine different notes while the first eight still sound: the ninth takes the oldest voice.
    for (int note = 60; note < 68; ++note)
        EXPECT_EQ (engine.startKeyVoice (note, (float) noteNameToHz ("C4")), note - 60);
    // Note 72 is new and all eight voices are busy, so the expected index is 0.
    EXPECT_EQ (engine.startKeyVoice (72, 523.25f), 0);
    // The same note again reuses its own voice.
    EXPECT_EQ (engine.startKeyVoice (65, 349.2f), 5);
    // The rest of the test uses a fresh engine, so voice indices start over.
    engine.releaseAll();

    SynthEngine solo;
    // The returned index is kept so that voice's own active flag can be inspected after its
    // release.
    const int v = solo.startKeyVoice (69, 440.0f);
    // recordSynth renders only while the active flag is set, so hearing 440 Hz here also shows
    // that startKeyVoice raised it.
    auto r = test::recordSynth (solo, s, 0.2);
    EXPECT_NEAR (r.frequencyBetween (0.02, 0.2), 440.0, 2.0);

    solo.releaseKeyVoice (69);
    // The release runs 50 ms: the voice renders it and then frees itself; the flag falls one
    // rendered block later.
    r = test::recordSynth (solo, s, 0.2);
    EXPECT_FALSE (solo.edit ([v] (SynthEngine& e) { return e.keyVoices[(size_t) v].active; }));
    // At 40 ms the 50 ms release is still running.
    EXPECT_TRUE (r.soundingAt (0.04));
    EXPECT_FALSE (r.soundingAt (0.19));
    EXPECT_GT (r.rmsBetween (0.0, 0.02), 0.1f);
    // Exactly zero, not just small: once the flag has fallen, recordSynth no longer calls the
    // renderer and keeps its cleared blocks.
    EXPECT_EQ (r.rmsBetween (0.07, 0.2), 0.0f);
}

TEST (SynthRender, OutputEffectsAtTheirEdges)
{
    SynthSettings s;
    test::plainSinePatch (s);
    s.toneFrequency = 100.0f;

    // Each call builds a fresh engine, so no effect state carries over between cases. It captures
    // s by reference, so a change to s before the call takes effect.
    const auto heldTone = [&] (double seconds)
    {
        SynthEngine engine;
        engine.setHoldTone (true);
        return test::recordSynth (engine, s, seconds);
    };

    // Pan: hard left, hard right, and just off centre (constant power); centre keeps unity gain.
    for (const auto& [pan, left, right] : { std::tuple { -1.0f, 1.0f, 0.0f }, std::tuple { 1.0f, 0.0f, 1.0f },
                                            std::tuple { 0.001f, 0.7071f, 0.7071f }, std::tuple { 0.0f, 1.0f, 1.0f } })
    {
        s.pan = pan;
        const auto r = heldTone (0.2);
        float peakL = 0.0f, peakR = 0.0f;
        // Peaks are taken from sample 4410 (0.1 s) onward to skip the onset.
        for (size_t i = 4410; i < r.left.size(); ++i)
        {
            peakL = std::max (peakL, std::abs (r.left[i]));
            peakR = std::max (peakR, std::abs (r.right[i]));
        }
        EXPECT_NEAR (peakL, left, 0.01f) << "pan " << pan;
        EXPECT_NEAR (peakR, right, 0.01f) << "pan " << pan;
    }
    s.pan = 0.0f;

    // Bitcrush below one bit acts as one bit: only multiples of 1/2 come out.
    s.bitcrushBits = 0.5f;
    for (const float y : heldTone (0.1).left)
        EXPECT_EQ (y * 2.0f, std::round (y * 2.0f));
    s.bitcrushBits = 0.0f;

    // A delay time of 0 ms is one sample: with full mix the output is the input one sample late.
    s.delayMix = 1.0f;
    // Feedback 0 leaves a single echo, so the wet signal is just the shifted input.
    s.delayFeedback = 0.0f;
    s.delayTimeMs = 0.0f;
    const auto delayed = heldTone (0.1);
    s.delayMix = 0.0f;
    // The dry reference comes from another fresh engine with the same tone, so both start at the
    // same phase and can be compared sample by sample.
    const auto dry = heldTone (0.1);
    for (size_t i = 1; i < dry.left.size(); ++i)
        ASSERT_FLOAT_EQ (delayed.left[i], dry.left[i - 1]) << i;
}

TEST (SynthRender, NonFiniteAndOutOfRangeValuesKeepTheRenderSafe)
{
    struct Case
    {
        const char* what;
        // Poisons one or more fields of a freshly made plain sine patch.
        std::function<void (SynthSettings&)> set;
    };
    const Case cases[] = {
        { "chorus rate NaN", [] (SynthSettings& s) { s.chorusMix = 0.5f; s.chorusRateHz = notANumber; s.chorusDepth = 1.0f; } },
        { "chorus rate infinite", [] (SynthSettings& s) { s.chorusMix = 0.5f; s.chorusRateHz = inf; s.chorusDepth = 1.0f; } },
        { "chorus rate huge", [] (SynthSettings& s) { s.chorusMix = 0.5f; s.chorusRateHz = 1.0e30f; s.chorusDepth = 1.0f; } },
        { "chorus depth NaN", [] (SynthSettings& s) { s.chorusMix = 0.5f; s.chorusDepth = notANumber; } },
        { "delay time NaN", [] (SynthSettings& s) { s.delayMix = 0.5f; s.delayTimeMs = notANumber; } },
        { "delay time infinite", [] (SynthSettings& s) { s.delayMix = 0.5f; s.delayTimeMs = inf; } },
        { "delay time negative", [] (SynthSettings& s) { s.delayMix = 0.5f; s.delayTimeMs = -1.0e9f; } },
        { "delay feedback NaN", [] (SynthSettings& s) { s.delayMix = 0.5f; s.delayFeedback = notANumber; } },
        { "bitcrush infinite", [] (SynthSettings& s) { s.bitcrushBits = inf; } },
        { "bitcrush huge", [] (SynthSettings& s) { s.bitcrushBits = 1.0e9f; } },
        { "LFO rate NaN, sample and hold", [] (SynthSettings& s) { s.lfoDepth = 1.0f; s.lfoTarget = 1; s.lfoShape = 3; s.lfoRateHz = notANumber; } },
        { "LFO rate huge, sample and hold", [] (SynthSettings& s) { s.lfoDepth = 1.0f; s.lfoTarget = 3; s.lfoShape = 3; s.lfoRateHz = 1.0e30f; } },
        { "filter cutoff NaN", [] (SynthSettings& s) { s.filterCutoff = notANumber; } },
        { "unison huge", [] (SynthSettings& s) { s.unisonVoices = 1000; } },
    };

    for (const auto& c : cases)
    {
        SynthSettings s;
        test::plainSinePatch (s);
        c.set (s);
        SynthEngine engine;
        engine.setHoldTone (true);
        // Half a second in 512-sample blocks. Each case gets fresh settings and a fresh engine, so
        // one poisoned value cannot leak into the next case.
        const auto r = test::recordSynth (engine, s, 0.5, 512);
        EXPECT_TRUE (allFinite (r.left) && allFinite (r.right)) << c.what;
    }
}

TEST (SynthRender, NoTempoOrStepLengthHoldsAStepForever)
{
    struct Case
    {
        float bpm, beats;
    };
    const Case cases[] = {
        { 0.0f, 0.25f }, { -120.0f, 0.25f }, { notANumber, 0.25f }, { inf, 0.25f }, { 1.0e-30f, 0.25f },
        { 120.0f, notANumber }, { 120.0f, inf },    { 120.0f, 0.0f }, { 120.0f, -3.0f },
    };
    for (const auto& c : cases)
    {
        SynthSettings s;
        test::plainSinePatch (s);
        s.arpBpm = c.bpm;
        SynthEngine engine;
        engine.startSequence (twoNotes ("A4", "A5", c.beats), false);

        // Within five seconds the sequencer has moved past its first step many times.
        int stepChanges = 0, lastStep = 0;
        juce::AudioBuffer<float> block (2, 512);
        // 430 blocks of 512 samples are about 4.99 s at 44.1 kHz.
        for (int b = 0; b < 430; ++b)
        {
            // Rendered directly, without recordSynth's check of the active flag, so the sequencer
            // is driven every block.
            renderSynthBlock (engine, s, block, 512);
            const int step = engine.edit ([] (SynthEngine& e) { return e.stepIndex; });
            // An ASSERT inside this loop ends the whole test on failure, not just the current
            // case.
            ASSERT_TRUE (step == 0 || step == 1) << "bpm " << c.bpm << " beats " << c.beats;
            stepChanges += step != lastStep ? 1 : 0;
            lastStep = step;
        }
        // Four changes mean at least two full A4–A5–A4 round trips.
        EXPECT_GE (stepChanges, 4) << "bpm " << c.bpm << " beats " << c.beats;
    }
}

TEST (SynthRender, ABusyPatchRendersWithoutAllocating)
{
    SynthEngine engine;
    SynthSettings s;
    s.unisonVoices = 7;
    s.osc2Mix = 0.3f;
    s.subMix = 0.2f;
    s.noiseMix = 0.1f;
    s.fmDepth = 1.0f;
    s.filterCutoff = 0.4f;
    s.filterType = 2;
    s.lfoDepth = 0.5f;
    s.lfoTarget = 3;
    s.drive = 0.5f;
    s.distortion = 0.5f;
    s.bitcrushBits = 8.0f;
    s.chorusMix = 0.5f;
    s.chorusDepth = 0.5f;
    s.delayMix = 0.4f;
    s.pan = 0.3f;

    for (int note = 60; note < 68; ++note)
        engine.startKeyVoice (note, (float) (440.0 * std::pow (2.0, (note - 69) / 12.0)));
    engine.startSequence (makeBuiltInSongs().at ("Chromatic Run"), true);

    juce::AudioBuffer<float> out (2, 1024);
    // This first render is done before counting, so any setup allocation it makes does not count.
    renderSynthBlock (engine, s, out, 1024);

    test::AllocationCounter allocations;
    for (int b = 0; b < 200; ++b)
        renderSynthBlock (engine, s, out, 1024);
    // Only allocations made after the counter was constructed are checked here.
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (SynthRender, BlocksLongerThanTheWorkBuffersAreRenderedWhole)
{
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    engine.setHoldTone (true);

    // Twice the chunk size plus 100 forces at least three chunks, the last of them partial.
    const int n = SynthEngine::maxChunk * 2 + 100;
    juce::AudioBuffer<float> out (2, n);
    renderSynthBlock (engine, s, out, n);
    std::vector<float> x (out.getReadPointer (0), out.getReadPointer (0) + n);
    EXPECT_NEAR (test::zeroCrossingFrequency (x.data(), 1000, n), 440.0, 1.0);
    // The test checks two samples near the end of the last partial chunk, so a single zero
    // crossing cannot fail it.
    EXPECT_GT (std::abs (x[(size_t) n - 50]) + std::abs (x[(size_t) n - 25]), 0.01f);
}

TEST (SynthRender, ChangesFromAnotherThreadReachTheRenderWhole)
{
    // The message thread replaces sequences of changing length, starts and releases voices while
    // the audio thread renders; the render must never see a half-replaced sequence.
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    // At 300 BPM a beat lasts 0.2 s, so a 0.01-beat step is 2 ms (about 88 samples). The sequence
    // therefore changes position several times in every 64-sample render.
    s.arpBpm = 300.0f;
    engine.startSequence (twoNotes ("C4", "E4", 0.01f), true);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 64);
        while (! stop.load())
        {
            // The flag is forced on before every block, so rendering continues even after a stop
            // or a release might have cleared it.
            engine.active.store (true);
            renderSynthBlock (engine, s, out, 64);
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (out.getSample (0, i)))
                    finite.store (false);
        }
    });

    const auto songs = makeBuiltInSongs();
    // 3000 edits cycle through six kinds: sequence starts, a zero-length one-step pattern, key
    // presses, stops, key releases and an empty pattern.
    for (int round = 0; round < 3000; ++round)
    {
        switch (round % 6)
        {
            // Case 0 comes up every 6 rounds, so the second argument alternates between true and
            // false.
            case 0: engine.startSequence (songs.at ("Chromatic Run"), round % 12 == 0); break;
            case 1: engine.loadPattern (makeArpPattern ({ { "A4", 0.0f } }, 1.0f)); break;
            case 2: engine.startKeyVoice (60 + round % 20, 300.0f); break;
            case 3: engine.stopSequence(); break;
            // The released note does not always match the one started two rounds earlier, so
            // releasing a note that is not held is exercised too.
            case 4: engine.releaseKeyVoice (60 + (round / 2) % 20); break;
            default: engine.startSequence (ArpPattern {}, false); break;
        }
    }
    stop.store (true);
    // The audio thread is joined before finite is read, so no result is read while it is still
    // rendering.
    audio.join();
    EXPECT_TRUE (finite.load());
}
