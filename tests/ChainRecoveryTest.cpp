#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "Audio/FxEngine.h"
#include "Synth/SynthVoice.h"
#include "AllocationCounter.h"
#include "TestSignals.h"

using tezmo::FxEngine;
using tezmo::FxParams;
using Buffer = juce::AudioBuffer<float>;

namespace
{
    constexpr int blockLength = 512;
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    /** Every stage that keeps something from one block to the next, switched on the way a user
        would; the compressor is on by default, so the other cases switch it off to keep their
        stage alone in the chain. */
    struct Stage
    {
        const char* name;
        std::function<void (FxParams&)> switchOn;
    };

    const std::vector<Stage>& statefulStages()
    {
        static const std::vector<Stage> stages = {
            { "equaliser", [] (FxParams& p) { p.eqLo = 6.0f; p.eqMid = -3.0f; p.eqHi = 4.0f; } },
            { "compressor", [] (FxParams& p) { p.compRatio = 10.0f; p.compThreshold = 0.05f; } },
            { "pitch shifter", [] (FxParams& p) { p.pitch = 5.0f; } },
            { "vibrato", [] (FxParams& p) { p.vibratoDepth = 0.5f; } },
            { "ring modulator", [] (FxParams& p) { p.ringModMix = 0.5f; } },
            { "micro freeze", [] (FxParams& p) { p.microFreezeEnabled = true; p.microFreezeMix = 0.5f; p.microFreezeHoldMs = 40.0f; } },
            { "chorus", [] (FxParams& p) { p.chorusMix = 0.4f; } },
            { "phaser", [] (FxParams& p) { p.phaserMix = 0.5f; } },
            { "flanger", [] (FxParams& p) { p.flangerMix = 0.4f; p.flangerFeedback = 0.7f; } },
            { "auto-wah", [] (FxParams& p) { p.autoWahMix = 0.5f; } },
            { "telephone", [] (FxParams& p) { p.telephoneMix = 0.5f; } },
            { "doubler", [] (FxParams& p) { p.doublerMix = 0.5f; } },
            { "delay", [] (FxParams& p) { p.delayMix = 0.3f; p.delayFeedback = 0.5f; } },
            { "reverb", [] (FxParams& p) { p.reverbMix = 0.3f; } },
            { "auto-pan", [] (FxParams& p) { p.autoPanDepth = 0.5f; } },
            { "tremolo", [] (FxParams& p) { p.tremoloDepth = 0.5f; } },
        };
        return stages;
    }

    std::unique_ptr<FxEngine> engineWith (const Stage& stage)
    {
        auto engine = std::make_unique<FxEngine>();
        engine->seedRandomGenerators (77);
        engine->setClockForTesting ([] { return 0.0; });   // never late: every tier runs
        engine->params.compRatio = 1.0f;
        stage.switchOn (engine->params);
        return engine;
    }

    float blockRms (const Buffer& b)
    {
        return std::sqrt (0.5f * (b.getRMSLevel (0, 0, b.getNumSamples()) * b.getRMSLevel (0, 0, b.getNumSamples())
                                  + b.getRMSLevel (1, 0, b.getNumSamples()) * b.getRMSLevel (1, 0, b.getNumSamples())));
    }

    bool allFinite (const Buffer& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (c, i)))
                    return false;
        return true;
    }
}

TEST (ChainRecovery, EveryStatefulStageSoundsAgainWithinTwoBlocksOfABadOne)
{
    // One bad block (not-a-number input, or a gain so high that its factor overflows to
    // infinity) must not leave a stage silent, nor stuck in another way: by the second block
    // after it, the output is finite and at the level of the stage that never saw the bad block
    // or of one started afresh after it (whose state starts empty, as a cleared one does).
    // Each stage gets the bad block itself: in the chain, the pitch shifter's own recovery
    // would keep it from the stages behind it.
    struct Rig
    {
        FxEngine engine;
        Buffer scratch { 2, blockLength };
        float filterLow = 0.0f, filterBand = 0.0f;
    };
    struct Case { const char* name; std::function<void (Rig&, Buffer&, int)> run; };
    const Case cases[] = {
        { "equaliser", [] (Rig& r, Buffer& b, int n) { r.engine.eq.process (b, n, 6.0f, -3.0f, 4.0f); } },
        { "compressor", [] (Rig& r, Buffer& b, int n) { r.engine.processCompressor (b, n, 0.05f, 10.0f, 0.01f, 0.1f); } },
        { "pitch shifter", [] (Rig& r, Buffer& b, int n)
          {
              r.engine.pitchShift.process (b, r.scratch, 5.0f, n);
              for (int c = 0; c < 2; ++c)
                  b.copyFrom (c, 0, r.scratch, c, 0, n);
          } },
        { "vibrato", [] (Rig& r, Buffer& b, int n) { r.engine.vibrato.process (b, 5.0f, 0.5f, n); } },
        { "ring modulator", [] (Rig& r, Buffer& b, int n) { r.engine.processRingMod (b, n, 100.0f, 0.5f); } },
        { "micro freeze", [] (Rig& r, Buffer& b, int n) { r.engine.processMicroFreeze (b, n, true, 40.0f, 0.5f, 0.5f); } },
        { "chorus", [] (Rig& r, Buffer& b, int n) { r.engine.chorus.process (b, 1.5f, 0.5f, 0.4f, n); } },
        { "phaser", [] (Rig& r, Buffer& b, int n) { r.engine.processPhaser (b, n, 0.5f, 0.7f, 0.5f); } },
        { "flanger", [] (Rig& r, Buffer& b, int n) { r.engine.flanger.process (b, 0.3f, 0.7f, 0.7f, 0.4f, n); } },
        { "auto-wah", [] (Rig& r, Buffer& b, int n) { r.engine.autoWah.process (b, 0.5f, 2.0f, 0.5f, 0.5f, n); } },
        { "telephone", [] (Rig& r, Buffer& b, int n) { r.engine.processTelephone (b, n, 0.5f); } },
        { "doubler", [] (Rig& r, Buffer& b, int n) { r.engine.doubler.process (b, 15.0f, 18.0f, 0.5f, n); } },
        { "delay", [] (Rig& r, Buffer& b, int n) { r.engine.delay.process (b, 0.3f, 0.35f, 0.5f, 0.3f, n); } },
        { "reverb", [] (Rig& r, Buffer& b, int n) { r.engine.reverb.process (b, 0.3f, 0.7f, n); } },
        { "auto-pan", [] (Rig& r, Buffer& b, int n) { r.engine.processAutoPan (b, n, 1.0f, 0.5f); } },
        { "synth voice filter", [] (Rig& r, Buffer& b, int n)
          {
              for (int c = 0; c < 2; ++c)
                  tezmo::processSynthFilter (b.getWritePointer (c), n, r.filterLow, r.filterBand, 0.05f, 0.3f, 0);
          } },
    };

    enum class Poison { notANumberInput, overflowingGain };
    const int bad = 6;
    for (const auto& stage : cases)
    {
        for (auto poison : { Poison::notANumberInput, Poison::overflowingGain })
        {
            SCOPED_TRACE (testing::Message() << stage.name << (poison == Poison::notANumberInput ? ", NaN input" : ", +1000 dB gain"));
            Rig rig, steady, fresh;
            for (auto* r : { &rig, &steady, &fresh })
                r->engine.seedRandomGenerators (77);
            Buffer out, steadyOut, freshOut;
            for (int b = 0; b <= bad + 2; ++b)
            {
                const auto input = tezmo::test::sine (2, blockLength, 300.0f, 0.3f, b * blockLength);
                steadyOut.makeCopyOf (input);
                stage.run (steady, steadyOut, blockLength);
                freshOut.makeCopyOf (input);
                if (b > bad)
                    stage.run (fresh, freshOut, blockLength);

                out.makeCopyOf (input);
                if (b == bad && poison == Poison::notANumberInput)
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::fill (out.getWritePointer (c), notANumber, blockLength);
                if (b == bad && poison == Poison::overflowingGain)
                    tezmo::applyGainDecibels (out, 1000.0f, blockLength);
                stage.run (rig, out, blockLength);
            }
            if (! allFinite (out))
            {
                ADD_FAILURE() << "still not finite two blocks later";
                continue;
            }
            // Not silent, and not louder either (a compressor whose envelope stuck would be).
            const float low = std::min (blockRms (steadyOut), blockRms (freshOut));
            const float high = std::max (blockRms (steadyOut), blockRms (freshOut));
            EXPECT_GT (blockRms (out), 0.5f * low) << "steady " << blockRms (steadyOut) << ", fresh " << blockRms (freshOut);
            EXPECT_LT (blockRms (out), 1.5f * high) << "steady " << blockRms (steadyOut) << ", fresh " << blockRms (freshOut);
        }
    }
}

TEST (ChainRecovery, ANonFiniteSourceBlockLeavesTheChainSounding)
{
    // The synth, the soundboard (and speech through it) and an added source each hand one block
    // of not-a-number values to the chain, with the equaliser on: the voice keeps its level.
    struct Source { const char* name; std::function<FxEngine::SourceHook& (FxEngine&)> hook; };
    const Source sources[] = {
        { "before the effects", [] (FxEngine& e) -> FxEngine::SourceHook& { return e.preFxSource; } },
        { "synth", [] (FxEngine& e) -> FxEngine::SourceHook& { e.isSynthActive = [] { return true; }; return e.synthSource; } },
        { "soundboard", [] (FxEngine& e) -> FxEngine::SourceHook& { e.params.soundboardReverbSend = 0.5f; return e.postFxSource; } },
        { "extra", [] (FxEngine& e) -> FxEngine::SourceHook& { return e.extraSource; } },
        { "system audio", [] (FxEngine& e) -> FxEngine::SourceHook& { e.params.browserAudioVol = 1.0f; return e.systemAudioSource; } },
    };
    const Stage eq = statefulStages().front();
    for (const auto& source : sources)
    {
        SCOPED_TRACE (source.name);
        auto engine = engineWith (eq);
        auto reference = engineWith (eq);
        int block = 0;
        source.hook (*engine) = [&block] (Buffer& side, int n)
        {
            if (block == 3)
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (side.getWritePointer (c), notANumber, n);
        };
        Buffer out, referenceOut;
        for (block = 0; block < 6; ++block)
        {
            const auto input = tezmo::test::sine (2, blockLength, 300.0f, 0.3f, block * blockLength);
            engine->processBlock (input, out, blockLength);
            reference->processBlock (input, referenceOut, blockLength);
            ASSERT_TRUE (allFinite (out));
            if (block >= 4)
                EXPECT_NEAR (blockRms (out), blockRms (referenceOut), 0.05f * blockRms (referenceOut)) << "block " << block;
        }
    }
}

TEST (ChainRecovery, FirstBlockOfEachStageAllocatesNothing)
{
    // Each stage switched on in a running chain: its very first block takes no memory.
    for (const auto& stage : statefulStages())
    {
        auto engine = std::make_unique<FxEngine>();
        engine->setClockForTesting ([] { return 0.0; });
        const auto input = tezmo::test::noise (2, blockLength, 3, 0.3f);
        Buffer out (2, blockLength);
        for (int b = 0; b < 4; ++b)
            engine->processBlock (input, out, blockLength);

        stage.switchOn (engine->params);
        tezmo::test::AllocationCounter counter;
        engine->processBlock (input, out, blockLength);
        EXPECT_EQ (counter.count(), 0u) << stage.name;
    }
}
