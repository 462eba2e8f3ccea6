/*
 * Runs one stereo voice chain per block. The input is copied into a two-channel work buffer, then
 * passes through a fixed order of gain, EQ, dynamics, pitch, distortion, glitch, modulation,
 * delay, panning and reverb stages. Audio from optional source hooks is mixed in along the way,
 * and the result is hard-clipped. Three tiers of stages are skipped once the time spent in the
 * block passes 60, 75 or 85 % of its budget. Each finished block is published to the scope through
 * a three-slot exchange, and its duration feeds the CPU load figure and an overload verdict.
 */
#include "Audio/FxEngine.h"

#include <cmath>

namespace tezmo
{

// Prepares the reverb and EQ, then sizes the scratch and scope storage for maxPreparedBlock, so
// blocks up to that length need no allocation.
FxEngine::FxEngine()
{
    reverb.prepare();
    eq.prepare();
    prepare (maxPreparedBlock);
}

FxEngine::~FxEngine() = default;

void FxEngine::prepare (int expectedBlockLength)
{
    // Never prepares for less than maxPreparedBlock. The buffers only grow here, so a shorter
    // expected length keeps the larger storage that later setSize calls reuse.
    const int frames = juce::jmax (expectedBlockLength, maxPreparedBlock);
    if (sideBuffer.getNumSamples() < frames)
    {
        sideBuffer.setSize (2, frames, false, true, false);
        pitchBuffer.setSize (2, frames, false, true, false);
    }
    for (auto& slot : scopeSlots)
    {
        // Reserving capacity lets publishScope resize these vectors up to this length without
        // allocating.
        slot.left.reserve ((size_t) frames);
        slot.right.reserve ((size_t) frames);
    }
    // A new stream starts a new history.
    leftRingWrite = 0;
    leftRingFilled = 0;
}

// The overload verdict keeps its last value until recordBlockTime has filled the history again.
void FxEngine::clearBlockHistory()
{
    historyCount = 0;
    historyStart = 0;
}

void FxEngine::setClockForTesting (std::function<double()> clockMs)
{
    testClock = std::move (clockMs);
}

void FxEngine::seedRandomGenerators (juce::int64 seed)
{
    juce::Random* generators[] = { &microFreezeRandom, &stutter.random, &shuffle.random, &scatter.random,
                                   &reverseBurst.random, &glitchGate.random, &vinylStop.random,
                                   &brokenDelay.random, &pitchJump.random };
    // Each generator gets its own consecutive seed (seed, seed + 1, ...), so one seed reproduces
    // every random effect without any two sharing a sequence.
    for (auto* g : generators)
        g->setSeed (seed++);
}

// Only differences between two calls are used, so the clock's origin does not matter.
double FxEngine::nowMs() const
{
    if (testClock)
        return testClock();
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()) * 1000.0;
}

// The buffer is cleared first, so a hook that writes nothing leaves it flagged as cleared, and
// every later add of it is skipped.
void FxEngine::takeSource (const SourceHook& hook, int n)
{
    sideBuffer.clear();
    hook (sideBuffer, n);
    if (sideBuffer.hasBeenCleared())
        return;

    // A source (speech, synth, soundboard, a mod) that hands over a non-finite sample must not
    // poison the stages it joins: that sample enters as silence.
    for (int c = 0; c < 2; ++c)
    {
        auto* x = sideBuffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }
}

void FxEngine::callSource (const SourceHook& hook, Buffer& work, int n)
{
    if (! hook)
        return;
    takeSource (hook, n);
    addSideBuffer (work, n);
}

void FxEngine::addSideBuffer (Buffer& work, int n, float gain)
{
    // Skipped when the hook left the buffer untouched, when the block is empty, or when the gain
    // is below 1e-6 in magnitude.
    if (sideBuffer.hasBeenCleared() || n <= 0 || std::abs (gain) < 1.0e-6f)
        return;
    for (int c = 0; c < 2; ++c)
        work.addFrom (c, 0, sideBuffer, c, 0, n, gain);
}

void FxEngine::processBlock (const Buffer& input, Buffer& work, int n)
{
    // Flushes denormals for the whole block, so decaying filter and feedback tails do not fall
    // into slow subnormal arithmetic.
    juce::ScopedNoDenormals noDenormals;
    const double t0 = nowMs();
    const auto elapsed = [this, t0] { return nowMs() - t0; };

    // 2. The work buffer becomes a two-channel copy of the microphone block.
    n = juce::jmax (0, juce::jmin (n, input.getNumSamples()));
    // The resize keeps existing memory, and n is at most the input's length, so the copies below
    // stay in range.
    work.setSize (2, n, false, false, true);
    if (input.hasBeenCleared() || input.getNumChannels() == 0)
    {
        work.clear();
    }
    else
    {
        work.copyFrom (0, 0, input, 0, 0, n);
        // A mono input feeds both channels: the second channel reads input channel 1 when it
        // exists, and channel 0 otherwise.
        work.copyFrom (1, 0, input, juce::jmin (1, input.getNumChannels() - 1), 0, n);
    }

    // Each parameter is read once per block and that copy used, so a store from the message
    // thread between a test and its use can never hand a stage a value the test ruled out.
    auto& p = params;

    if (const float gate = p.noiseGate.load(); gate > 0.0f)
        processNoiseGate (work, n, gate);

    // 4. Scratch buffers keep their memory; they only reallocate for an unusually long block.
    sideBuffer.setSize (2, n, false, true, true);

    // The pre-effects source joins before gain and EQ, so it passes through every stage. The synth
    // joins only while isSynthActive reports true.
    callSource (preFxSource, work, n);

    if (isSynthActive && isSynthActive() && synthSource)
        callSource (synthSource, work, n);

    applyGainDecibels (work, p.gain.load(), n);
    eq.process (work, n, p.eqLo.load(), p.eqMid.load(), p.eqHi.load());

    // A ratio of 1 or less means no compression, so the stage is skipped.
    if (const float ratio = p.compRatio.load(); ratio > 1.0f)
        processCompressor (work, n, p.compThreshold.load(), ratio, p.compAttack.load(), p.compRelease.load());

    // 10. The pitch shifter always runs (its latency is part of the dry path).
    pitchBuffer.setSize (2, n, false, false, true);
    // The shifter needs separate input and output buffers, so it writes into pitchBuffer and the
    // result is copied back.
    pitchShift.process (work, pitchBuffer, p.pitch.load(), n);
    for (int c = 0; c < 2; ++c)
        work.copyFrom (c, 0, pitchBuffer, c, 0, n);

    if (const float depth = p.vibratoDepth.load(); depth > 0.0f)
        vibrato.process (work, p.vibratoRate.load(), depth, n);

    // 12. Budget: 80 % of the block's duration.
    const double budget = n / sampleRate * 1000.0 * 0.8;

    // Example of the budget above: a 10 ms block gives 8 ms. Tier 1 then runs only if less than
    // 4.8 ms has passed, the delay only below 6 ms, and the main reverb only below 6.8 ms.
    if (const float amount = p.distortion.load(); amount > 0.0f)
        processDistortion (work, n, amount);
    if (const float bits = p.bitcrush.load(); bits > 0.0f)
        processBitcrush (work, n, bits);
    if (const float depth = p.tremoloDepth.load(); depth > 0.0f)
        processTremolo (work, n, p.tremoloRate.load(), depth);

    // 16. Stutter decides from its own flag.
    stutter.process (work, p.stutterEnabled.load(), p.stutterType.load(), p.stutterRate.load(), p.stutterHoldMs.load(),
                     p.stutterRandomness.load(), p.stutterMix.load(), n);

    if (const float mix = p.ringModMix.load(); mix > 0.0f)
        processRingMod (work, n, p.ringModFreq.load(), mix);

    // 18. The repeats and glitch-buffer effects, each deciding from its own flag (scatter, pitch
    // jumps and backmask keep their history rings filled while off).
    escalatingRepeat.process (work, p.escRepeatEnabled.load(), p.escRepeatHoldMs.load(), p.escRepeatGrowth.load(), p.escRepeatMix.load(), n);
    acceleratingRepeat.process (work, p.accRepeatEnabled.load(), p.accRepeatHoldMs.load(), p.accRepeatSpeedGrowth.load(), p.accRepeatMix.load(), n);
    deceleratingRepeat.process (work, p.decRepeatEnabled.load(), p.decRepeatHoldMs.load(), p.decRepeatSpeedShrink.load(), p.decRepeatMix.load(), n);
    pitchDownRepeat.process (work, p.pitchDownRepeatEnabled.load(), p.pitchDownRepeatHoldMs.load(), p.pitchDownRepeatSemitones.load(), p.pitchDownRepeatMix.load(), n);
    scatter.process (work, p.scatterEnabled.load(), p.scatterGrainMs.load(), p.scatterMix.load(), n);
    reverseBurst.process (work, p.reverseBurstEnabled.load(), p.reverseBurstProbability.load(), p.reverseBurstMs.load(), p.reverseBurstMix.load(), n);
    glitchGate.process (work, p.glitchGateEnabled.load(), p.glitchGateStepMs.load(), p.glitchGateDensity.load(), p.glitchGateMix.load(), n);
    freeze.process (work, p.freezeEnabled.load(), p.freezeGrainMs.load(), p.freezeMix.load(), n);
    vinylStop.process (work, p.vinylStopEnabled.load(), p.vinylStopProbability.load(), p.vinylStopMs.load(), p.vinylStopMix.load(), n);
    brokenDelay.process (work, p.brokenDelayEnabled.load(), p.brokenDelayMs.load(), p.brokenDelayFeedback.load(),
                         p.brokenDelayJumpRate.load(), p.brokenDelayMix.load(), n);
    pitchJump.process (work, p.pitchJumpEnabled.load(), p.pitchJumpRate.load(), p.pitchJumpMs.load(), p.pitchJumpSemitones.load(),
                       p.pitchJumpMix.load(), n);
    backmask.process (work, p.backmaskEnabled.load(), p.backmaskSegmentMs.load(), p.backmaskMix.load(), n);

    // Micro-freeze runs inline on the engine, using microFreezeRandom, which is seeded along with
    // the other generators.
    processMicroFreeze (work, n, p.microFreezeEnabled.load(), p.microFreezeHoldMs.load(),
                        p.microFreezeDensity.load(), p.microFreezeMix.load());

    // 20. Buffer shuffle.
    shuffle.process (work, p.bufferShuffleEnabled.load(), p.bufferShuffleHoldMs.load(), p.bufferShuffleChunks.load(),
                     p.bufferShuffleMix.load(), n);

    // 21. Tier 1: the modulation effects, dropped first when the block runs late.
    if (elapsed() < 0.6 * budget)
    {
        // elapsed() is measured once for the whole tier, so all six stages are judged together,
        // and a stage already started always finishes.
        if (const float mix = p.chorusMix.load(); mix > 0.0f)
            chorus.process (work, p.chorusRate.load(), p.chorusDepth.load(), mix, n);
        if (const float mix = p.phaserMix.load(); mix > 0.0f)
            processPhaser (work, n, p.phaserRate.load(), p.phaserDepth.load(), mix);
        if (const float mix = p.flangerMix.load(); mix > 0.0f)
            flanger.process (work, p.flangerRate.load(), p.flangerDepth.load(), p.flangerFeedback.load(), mix, n);
        if (const float mix = p.autoWahMix.load(); mix > 0.0f)
            autoWah.process (work, p.autoWahSensitivity.load(), p.autoWahRate.load(), p.autoWahDepth.load(), mix, n);
        if (const float mix = p.telephoneMix.load(); mix > 0.0f)
            processTelephone (work, n, mix);
        if (const float mix = p.doublerMix.load(); mix > 0.0f)
            doubler.process (work, p.doublerDetuneCents.load(), p.doublerDelayMs.load(), mix, n);
    }

    // 22. Tier 2: the delay.
    if (const float mix = p.delayMix.load(); mix > 0.0f && elapsed() < 0.75 * budget)
        delay.process (work, p.delayTime.load(), p.delay2Time.load(), p.delayFeedback.load(), mix, n);

    // The limiter's settings serve both its halves: one read for the block.
    const bool loudMic = p.loudMicBypass.load();
    const float limiterThreshold = p.limiterThreshold.load();
    const float adaptiveHeadroom = p.adaptiveHeadroom.load();
    // The pre half of the loud-mic limiter runs before the mod processor and the late sources; the
    // post half runs after master gain.
    if (loudMic)
        processLoudMicPre (work, n, limiterThreshold, adaptiveHeadroom, p.preLimiterGain.load(), p.postLimiterGain.load());

    // The mod processor works on the work buffer in place, after the delay and before the
    // experimental effects.
    if (modProcessor)
        modProcessor (work, n);

    callSource (extraSource, work, n);

    // 26. The experimental voice effects.
    experimental.process (work, n,
                          p.expDeEsserEnabled.load(), p.expDeEsserAmount.load(),
                          p.expAutoLevelEnabled.load(), p.expAutoLevelAmount.load(),
                          p.expUnderwaterEnabled.load(), p.expUnderwaterAmount.load(),
                          p.expPresenceEnabled.load(), p.expPresenceAmount.load(),
                          p.expRadioSweepEnabled.load(), p.expRadioSweepRate.load(), p.expRadioSweepAmount.load(),
                          p.expPumpEnabled.load(), p.expPumpRate.load(), p.expPumpDepth.load());

    // 27. Soundboard voices, with their own level and reverb send.
    if (postFxSource)
    {
        // The same reverb object used by the main reverb below also processes the soundboard
        // buffer first, with half the send as its mix and a fixed 0.5 decay.
        takeSource (postFxSource, n);
        if (const float send = p.soundboardReverbSend.load(); send > 0.0f)
            reverb.process (sideBuffer, send * 0.5f, 0.5f, n);
        // A soundboard level near zero skips the add entirely.
        addSideBuffer (work, n, p.soundboardLevel.load());
    }

    // 28. Captured system audio.
    if (systemAudioSource)
    {
        takeSource (systemAudioSource, n);
        // Captured audio joins after the soundboard and before panning, so it is panned but gets
        // no reverb.
        addSideBuffer (work, n, p.browserAudioVol.load());
    }

    applyConstantPowerPan (work, p.pan.load(), n);

    if (const float depth = p.autoPanDepth.load(); depth > 0.0f)
        processAutoPan (work, n, p.autoPanRate.load(), depth);

    // 31. Stereo placement around the head.
    if (p.rezaVedurEnabled.load())
        rezaVedur.process (work, p.rezaVedurAzimuth.load(), p.rezaVedurWidth.load(), n);

    // 32. Tier 3: the main reverb.
    if (const float mix = p.reverbMix.load(); mix > 0.0f && elapsed() < 0.85 * budget)
        reverb.process (work, mix, p.reverbDecay.load(), n);

    // Master gain comes after the main reverb and before the loud-mic post stage, so the limiter
    // sees the final level.
    applyGainDecibels (work, p.masterOutGain.load(), n);

    if (loudMic)
        processLoudMicPost (work, n, limiterThreshold, adaptiveHeadroom);

    // 35. Hard clip; a non-finite sample never reaches the device.
    float peaks[2] = { 0.0f, 0.0f };
    // A buffer still flagged as cleared holds silence, so the clip loop is skipped and both peaks
    // stay 0.
    if (! work.hasBeenCleared())
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* x = work.getWritePointer (c);
            float peak = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                // The peak is taken after clipping, so it never exceeds 1.
                const float s = std::isfinite (x[i]) ? juce::jlimit (-1.0f, 1.0f, x[i]) : 0.0f;
                x[i] = s;
                peak = juce::jmax (peak, std::abs (s));
            }
            peaks[c] = peak;
        }
    }
    // Relaxed stores suffice here because each peak is a lone value with no other data ordered
    // against it.
    peakLeft.store (peaks[0], std::memory_order_relaxed);
    peakRight.store (peaks[1], std::memory_order_relaxed);

    publishScope (work, n);

    // Dividing the budget by 0.8 recovers the block's full duration. For n = 0 that duration is 0,
    // and the jmax keeps the division finite. For example, 6 ms spent in a 10 ms block reads 60 %,
    // clamped to 0..100.
    const double blockMs = budget / 0.8;
    const double e = elapsed();
    cpuLoadPercent.store ((float) juce::jlimit (0.0, 100.0, e / juce::jmax (blockMs, 0.001) * 100.0));
    recordBlockTime (e, budget);
}

// Writes the block into the back slot, then swaps it into the middle slot with the fresh flag set.
// The reader takes slots only through that same middle exchange, so the writer never touches the
// slot the reader holds.
void FxEngine::publishScope (const Buffer& work, int n)
{
    auto& slot = scopeSlots[(size_t) scopeBack];
    // Because prepare reserved the capacity, this resize allocates only beyond that capacity.
    if ((int) slot.left.size() < n)
    {
        // Only a block longer than any prepared for grows the storage.
        slot.left.resize ((size_t) n);
        slot.right.resize ((size_t) n);
    }
    if (work.hasBeenCleared())
    {
        std::fill (slot.left.begin(), slot.left.begin() + n, 0.0f);
        std::fill (slot.right.begin(), slot.right.begin() + n, 0.0f);
    }
    else
    {
        std::copy (work.getReadPointer (0), work.getReadPointer (0) + n, slot.left.begin());
        std::copy (work.getReadPointer (1), work.getReadPointer (1) + n, slot.right.begin());
    }
    // Only the first length samples are valid, since the vectors may be longer from an earlier,
    // longer block.
    slot.length = n;

    appendLeftHistory (slot.left.data(), n);
    // Oldest first. Until the ring is full it starts at 0; then at the write position.
    if (leftRingFilled < scopeHistoryLength)
    {
        // Until the ring is full, its first leftRingFilled samples are already in oldest-first
        // order.
        std::copy (leftRing.begin(), leftRing.begin() + leftRingFilled, slot.leftHistory.begin());
    }
    else
    {
        // Once the ring is full, the oldest sample sits at the write position, so the tail from
        // there is copied first and the head after it.
        const auto split = leftRing.begin() + leftRingWrite;
        const auto rest = std::copy (split, leftRing.end(), slot.leftHistory.begin());
        std::copy (leftRing.begin(), split, rest);
    }
    slot.historyLength = leftRingFilled;
    // The old middle slot becomes the new back slot; the & 3 keeps only its index and drops any
    // fresh flag left on it.
    scopeBack = scopeMiddle.exchange (scopeBack | scopeFresh, std::memory_order_acq_rel) & 3;
}

// Splits the copy at the ring's end. Example: with the write position three slots before the end
// and n = 5, three samples fill the end, two start again at slot 0, and the write position becomes
// 2.
void FxEngine::appendLeftHistory (const float* samples, int n)
{
    // Only the newest scopeHistoryLength samples of a long block can stay.
    if (n > scopeHistoryLength)
    {
        samples += n - scopeHistoryLength;
        n = scopeHistoryLength;
    }
    const int first = juce::jmin (n, scopeHistoryLength - leftRingWrite);
    std::copy (samples, samples + first, leftRing.begin() + leftRingWrite);
    std::copy (samples + first, samples + n, leftRing.begin());
    leftRingWrite = (leftRingWrite + n) % scopeHistoryLength;
    // The fill count saturates at the ring length, which is how publishScope tells a partial ring
    // from a full one.
    leftRingFilled = juce::jmin (scopeHistoryLength, leftRingFilled + n);
}

// Takes the middle slot only when it holds a block published since the last take, handing back the
// current front slot without the flag; otherwise the same front slot is read again.
void FxEngine::copyScopeSnapshot (std::vector<float>& left, std::vector<float>& right)
{
    if ((scopeMiddle.load (std::memory_order_acquire) & scopeFresh) != 0)
        scopeFront = scopeMiddle.exchange (scopeFront, std::memory_order_acq_rel) & 3;

    const auto& slot = scopeSlots[(size_t) scopeFront];
    left.assign (slot.left.begin(), slot.left.begin() + slot.length);
    right.assign (slot.right.begin(), slot.right.begin() + slot.length);
}

void FxEngine::copyScopeSnapshot (std::vector<float>& left, std::vector<float>& right, std::vector<float>& leftHistory)
{
    // The history comes from the same front slot as left and right, so all three describe one
    // published block.
    copyScopeSnapshot (left, right);
    const auto& slot = scopeSlots[(size_t) scopeFront];
    leftHistory.assign (slot.leftHistory.begin(), slot.leftHistory.begin() + slot.historyLength);
}

// Keeps the last historyLength block times in a ring, appending until it is full and then
// overwriting the oldest entry at historyStart. No verdict is made until the ring is full.
void FxEngine::recordBlockTime (double elapsedMs, double budgetMs)
{
    if (historyCount < historyLength)
    {
        blockTimesMs[(size_t) ((historyStart + historyCount) % historyLength)] = elapsedMs;
        ++historyCount;
    }
    else
    {
        blockTimesMs[(size_t) historyStart] = elapsedMs;
        historyStart = (historyStart + 1) % historyLength;
    }

    if (historyCount < historyLength)
        return;

    double sum = 0.0;
    // With historyStart at the oldest entry, k from historyLength - 5 onward picks the five newest
    // times.
    for (int k = historyLength - 5; k < historyLength; ++k)
        sum += blockTimesMs[(size_t) ((historyStart + k) % historyLength)];

    // The block counts as overloaded when those five average above 90 % of the budget, which is 72
    // % of the block's duration; for example, an 8 ms budget trips above 7.2 ms.
    const bool verdict = sum / 5.0 > 0.9 * budgetMs;
    // The callback fires only when the verdict changes, not on every block.
    if (verdict != overloaded)
    {
        overloaded = verdict;
        if (onOverloadChanged)
            onOverloadChanged (verdict);
    }
}

} // namespace tezmo
