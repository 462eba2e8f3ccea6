/*
 * Tests the synth's voice-level parts. It covers synthOscillator's values at known phases,
 * SynthEngine::advanceEnvelope's stage changes, and processSynthFilter's stability and agreement
 * with a textbook state-variable filter. It also covers how renderVoice treats poisoned filter
 * state, unison counts and block boundaries. renderVoiceBlocks drives one SynthVoice through
 * engine.renderVoice block by block and collects engine.voiceBuffer, so the results depend on the
 * voice's state carrying over between calls.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Synth/SynthEngine.h"
#include "SynthTestHelpers.h"
#include "TestSignals.h"

using namespace tezmo;

namespace
{
constexpr float pi = 3.1415927f;

/** Renders one voice block by block and returns what the voice produced (its own buffer). */
std::vector<float> renderVoiceBlocks (SynthEngine& engine, SynthVoice& voice, const SynthSettings& s,
                                      float freq, int blocks, int blockSize)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        // The mix buffer is cleared before every block; the voice's own output is then read from
        // voiceBuffer rather than from the mix.
        std::fill (engine.mixBuffer.begin(), engine.mixBuffer.begin() + blockSize, 0.0f);
        engine.renderVoice (voice, blockSize, s, freq, 0.0f, 0, blockSize / 44100.0);
        out.insert (out.end(), engine.voiceBuffer.begin(), engine.voiceBuffer.begin() + blockSize);
    }
    return out;
}

/** The classic state-variable filter, as the reference for the response at low cutoffs. */
void classicStateVariable (float* x, int n, float c, float q, int type)
{
    // c is the cutoff as a fraction of the sample rate; for example c = 0.01 gives g =
    // 2·sin(0.0314) ≈ 0.0628.
    const float g = 2.0f * std::sin (pi * c);
    float low = 0.0f, band = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // low is updated from the previous band before high is formed, and band is updated after
        // it; this order defines the reference response.
        low += g * band;
        const float high = x[i] - low - q * band;
        band += g * high;
        // Type 3 is the notch output, low + high.
        x[i] = type == 0 ? low : type == 1 ? high : type == 2 ? band : low + high;
    }
}
} // namespace

TEST (SynthVoice, EachWaveformHasItsShapeAtKnownPhases)
{
    struct Case
    {
        int waveform;
        float phase, expected;
    };
    // Waveforms −1 and 99 lie outside the listed shapes. Their expected values, 1 at π/2 and 0.5
    // at π/6, equal the sine at those phases.
    const Case cases[] = {
        { 0, 0.0f, 0.0f },            { 0, pi / 2, 1.0f },          { 0, 3 * pi / 2, -1.0f },
        { 1, 0.0f, 1.0f },            { 1, pi / 2, 1.0f },          { 1, 3 * pi / 2, -1.0f },
        { 2, 0.0f, 0.0f },            { 2, pi / 2, 0.5f },          { 2, 3 * pi / 2, -0.5f },
        { 3, 0.0f, -1.0f },           { 3, pi / 2, 0.0f },          { 3, pi * 0.999f, 0.998f },
        { 4, 0.2f * twoPi, 1.0f },    { 4, 0.29f * twoPi, 1.0f },   { 4, 0.31f * twoPi, -1.0f },
        { 4, 1.2f * twoPi, 1.0f },    { 4, 0.7f * twoPi, -1.0f },
        { 5, pi / 2, 0.5f },          { 5, 0.0f, 0.0f },
        { 6, pi / 2, 0.35f },         { 6, pi / 4, 0.5f * 0.7071068f + 0.25f + 0.15f * 0.7071068f },
        { 7, pi / 2, -0.2f },         { 7, 3 * pi / 2, 0.2f },      { 7, 0.2f, 2.2f * std::sin (0.2f) },
        { 8, pi / 2, 1.0f },          { -1, pi / 2, 1.0f },         { 99, pi / 6, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (synthOscillator (c.phase, c.waveform), c.expected, 2e-4f)
            << "waveform " << c.waveform << " at phase " << c.phase;

    // The wavefolder folds as often as needed and never leaves -1..1.
    for (float p = 0.0f; p < twoPi; p += 0.01f)
        EXPECT_LE (std::abs (synthOscillator (p, 7)), 1.0f);
}

TEST (SynthVoice, EnvelopeRunsThroughItsStages)
{
    SynthSettings s;
    // Stage times that floats and doubles hold exactly, so each boundary falls on a step.
    s.attackSeconds = 0.125f;
    s.decaySeconds = 0.25f;
    s.sustainLevel = 0.5f;
    s.releaseSeconds = 0.5f;

    SynthVoice v;
    // An idle voice returns 0 and leaves its clock at 0.
    EXPECT_EQ (SynthEngine::advanceEnvelope (v, s, 0.05), 0.0f);
    EXPECT_EQ (v.envTime, 0.0); // an idle voice does not move

    v.start();
    struct Step
    {
        float level;
        int stage;
    };
    // Each step lasts 0.0625 s. The 0.125 s attack takes two steps (0.5, then 1.0 at the boundary,
    // where the decay starts). The 0.25 s decay takes four steps from 1 down to 0.5 (0.875, 0.75,
    // 0.625, 0.5), then sustain holds.
    const Step expected[] = {
        { 0.5f, SynthVoice::attack },   { 1.0f, SynthVoice::decay },   { 0.875f, SynthVoice::decay },
        { 0.75f, SynthVoice::decay },   { 0.625f, SynthVoice::decay }, { 0.5f, SynthVoice::sustain },
        { 0.5f, SynthVoice::sustain },  { 0.5f, SynthVoice::sustain },
    };
    for (const auto& e : expected)
    {
        EXPECT_NEAR (SynthEngine::advanceEnvelope (v, s, 0.0625), e.level, 1e-5f);
        EXPECT_EQ (v.envStage, e.stage);
    }

    // Release falls linearly from the level it started at, then the voice is idle.
    v.envLevel = 0.5f;
    v.beginRelease();
    for (const float level : { 0.375f, 0.25f, 0.125f })
        EXPECT_NEAR (SynthEngine::advanceEnvelope (v, s, 0.125), level, 1e-5f);
    EXPECT_EQ (v.envStage, SynthVoice::release);
    EXPECT_EQ (SynthEngine::advanceEnvelope (v, s, 0.125), 0.0f);
    EXPECT_EQ (v.envStage, SynthVoice::idle);

    // An attack shorter than one block gives full level at once and moves on to the decay.
    v.start();
    // The 0.2 s step is longer than the 0.125 s attack.
    EXPECT_EQ (SynthEngine::advanceEnvelope (v, s, 0.2), 1.0f);
    EXPECT_EQ (v.envStage, SynthVoice::decay);
}

TEST (SynthVoice, FilterStaysFiniteForEveryTypeCutoffAndResonance)
{
    // Ten seconds of seeded noise are run through every combination of type, cutoff and resonance.
    const int length = 10 * 44100;
    const auto noise = test::noise (1, length, 99);
    std::vector<float> x ((size_t) length);

    for (int type = 0; type < 4; ++type)
        for (const float cutoff : { 0.0f, 0.01f, 0.05f, 0.1f, 0.2f, 0.28f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 1.0f })
            for (const float resonance : { 0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
            {
                // The voice's own mapping from the settings.
                const float c = std::max (cutoff, 0.001f) * 0.499f;
                // Resonance 0 maps to a damping of 2 and resonance 1 to 2 − 1.85 = 0.15, clamped
                // to 0.08..2.
                const float q = juce::jlimit (0.08f, 2.0f, 2.0f - 1.85f * resonance);

                std::copy (noise.getReadPointer (0), noise.getReadPointer (0) + length, x.begin());
                float low = 0.0f, band = 0.0f;
                // The noise is processed in 512-sample pieces, so low and band must carry the
                // filter's state across calls.
                for (int pos = 0; pos < length; pos += 512)
                    processSynthFilter (x.data() + pos, std::min (512, length - pos), low, band, c, q, type);

                float peak = 0.0f;
                for (const float y : x)
                    peak = std::isfinite (y) ? std::max (peak, std::abs (y)) : std::numeric_limits<float>::infinity();
                EXPECT_LT (peak, 50.0f) << "type " << type << " cutoff " << cutoff << " resonance " << resonance;
                EXPECT_TRUE (std::isfinite (low) && std::isfinite (band));
            }
}

TEST (SynthVoice, FilterRespondsLikeTheClassicFilterAtLowCutoffs)
{
    const int length = 44100;
    for (int type = 0; type < 4; ++type)
        for (const float c : { 0.002f, 0.005f, 0.01f })
            for (const float q : { 2.0f, 1.0f, 0.3f })
                for (const float ratio : { 0.25f, 0.5f, 2.0f, 4.0f })
                {
                    // c is in cycles per sample, so c·44100·ratio is in Hz; for example c = 0.01
                    // at ratio 2 gives 882 Hz. The ratios probe below and above the cutoff.
                    const auto in = test::sine (1, length, c * 44100.0f * ratio, 1.0f);
                    auto ours = test::copyOf (in), classic = test::copyOf (in);
                    float low = 0.0f, band = 0.0f;
                    processSynthFilter (ours.getWritePointer (0), length, low, band, c, q, type);
                    classicStateVariable (classic.getWritePointer (0), length, c, q, type);

                    // Only the second half is compared, skipping the start-up transient.
                    const float a = test::rms (ours, 0, length / 2, length);
                    const float b = test::rms (classic, 0, length / 2, length);
                    // The tolerance is 0.02 plus 5% of the reference level.
                    EXPECT_NEAR (a, b, 0.02f + 0.05f * b)
                        << "type " << type << " cutoff " << c << " damping " << q << " at " << ratio << " x cutoff";
                }
}

TEST (SynthVoice, StartingAVoiceClearsAPoisonedFilter)
{
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    s.filterCutoff = 0.3f;

    SynthVoice v;
    // The filter state is poisoned before start; finite output afterwards shows that start reset
    // it.
    v.filterLow = std::numeric_limits<float>::quiet_NaN();
    v.filterBand = std::numeric_limits<float>::infinity();
    v.start();

    for (const float y : renderVoiceBlocks (engine, v, s, 440.0f, 4, 512))
        ASSERT_TRUE (std::isfinite (y));
}

TEST (SynthVoice, FilteredNoiseThroughAVoiceStaysFiniteUnderEnvelopeAndLfo)
{
    SynthEngine engine;
    // A fixed noise seed makes every run identical.
    engine.seedNoise (3);
    SynthSettings s;
    test::plainSinePatch (s);
    s.noiseMix = 1.0f;
    // Full resonance is combined with every filter type and envelope amount, the hardest case for
    // stability.
    s.filterResonance = 1.0f;

    for (int type = 0; type < 4; ++type)
        for (const float envAmount : { -1.0f, 0.0f, 1.0f })
        {
            s.filterType = type;
            s.filterEnvAmount = envAmount;
            SynthVoice v;
            v.start();
            float peak = 0.0f;
            // 200 blocks of 441 samples are 2 s of audio.
            for (const float y : renderVoiceBlocks (engine, v, s, 440.0f, 200, 441))
                peak = std::isfinite (y) ? std::max (peak, std::abs (y)) : 1.0e9f;
            EXPECT_LT (peak, 50.0f) << "type " << type << " envelope amount " << envAmount;
        }
}

TEST (SynthVoice, UnisonCountOutsideOneToSevenIsHeldToThatRange)
{
    SynthSettings s;
    test::plainSinePatch (s);
    s.unisonDetuneCents = 30.0f;

    // Each render uses a fresh engine and voice, so outputs can be compared exactly with ==.
    const auto renderWith = [&] (int unison)
    {
        SynthEngine engine;
        s.unisonVoices = unison;
        SynthVoice v;
        v.start();
        return renderVoiceBlocks (engine, v, s, 440.0f, 3, 512);
    };

    const auto one = renderWith (1);
    const auto seven = renderWith (7);
    // 1 and 7 must differ, or the clamping checks below would prove nothing.
    EXPECT_NE (one, seven);
    for (const int low : { 0, -5, std::numeric_limits<int>::min() })
        EXPECT_EQ (renderWith (low), one) << low;
    for (const int high : { 8, 100, std::numeric_limits<int>::max() })
        EXPECT_EQ (renderWith (high), seven) << high;

    // Two copies sit at -detune/2 and +detune/2: their sum beats at the difference frequency.
    s.unisonVoices = 2;
    SynthEngine engine;
    SynthVoice v;
    v.start();
    const auto two = renderVoiceBlocks (engine, v, s, 440.0f, 2, 441);
    for (int i = 0; i < 882; i += 37)
    {
        const double t = i / 44100.0;
        // A detune of 30 cents puts the copies at −15 and +15 cents, about 436.2 Hz and 443.8 Hz,
        // each at half amplitude. Their sum beats at roughly 7.6 Hz.
        const double expected = 0.5 * (std::sin (2 * juce::MathConstants<double>::pi * 440.0 * std::pow (2.0, -15.0 / 1200.0) * t)
                                       + std::sin (2 * juce::MathConstants<double>::pi * 440.0 * std::pow (2.0, 15.0 / 1200.0) * t));
        EXPECT_NEAR (two[(size_t) i], expected, 2e-3) << i;
    }
}

TEST (SynthVoice, SubOscillatorAndFmModulatorsRunOnAcrossBlocks)
{
    // Both are compared with the same tone computed in one piece: any jump at a block boundary
    // shows as a mismatch there.
    SynthSettings s;
    test::plainSinePatch (s);
    const double dpi = juce::MathConstants<double>::pi;
    const int blockSize = 300, blocks = 40;

    {
        s.subMix = 1.0f;
        SynthEngine engine;
        SynthVoice v;
        v.start();
        const auto y = renderVoiceBlocks (engine, v, s, 440.0f, blocks, blockSize);
        for (int i = 0; i < blockSize * blocks; ++i)
            ASSERT_NEAR (y[(size_t) i], std::sin (i * dpi * 440.0 / 44100.0), 3e-3) << "sample " << i;
        s.subMix = 0.0f;
    }
    {
        s.fmDepth = 2.0f;
        s.fmFrequencyHz = 300.0f;
        SynthEngine engine;
        SynthVoice v;
        v.start();
        const auto y = renderVoiceBlocks (engine, v, s, 440.0f, blocks, blockSize);
        for (int i = 0; i < blockSize * blocks; ++i)
        {
            // Expected output is a 440 Hz carrier phase-modulated by a 300 Hz sine with index 2.
            const double expected = std::sin (2 * dpi * 440.0 * i / 44100.0 + 2.0 * std::sin (2 * dpi * 300.0 * i / 44100.0));
            ASSERT_NEAR (y[(size_t) i], expected, 3e-3) << "sample " << i;
        }
    }
    {
        // Two unison copies at one pitch (no spread) that start at different phases: each copy's
        // modulator starts at that copy's own phase and then runs on.
        s.unisonVoices = 2;
        s.unisonDetuneCents = 0.0f;
        // Starting phases of 0 and 2 radians; each copy contributes half the amplitude.
        const double phases[] = { 0.0, 2.0 };
        SynthEngine engine;
        SynthVoice v;
        v.unisonPhases[0] = (float) phases[0];
        v.unisonPhases[1] = (float) phases[1];
        // The phases are set before start(), and the expected signal assumes that start keeps
        // them.
        v.start();
        const auto y = renderVoiceBlocks (engine, v, s, 440.0f, blocks, blockSize);
        for (int i = 0; i < blockSize * blocks; ++i)
        {
            double expected = 0.0;
            for (const double phase : phases)
                expected += 0.5 * std::sin (2 * dpi * 440.0 * i / 44100.0 + phase + 2.0 * std::sin (2 * dpi * 300.0 * i / 44100.0 + phase));
            ASSERT_NEAR (y[(size_t) i], expected, 3e-3) << "sample " << i;
        }
    }
}
