/*
 * Implements the synthesizer's message-thread controls and its per-voice rendering. Each control
 * method takes stateLock, stores a few fields and returns. Sequences are built as step and
 * frequency lists before locking, swapped in under the lock, and the old lists are freed after it
 * is released. Key voices are chosen by note, then by a free slot, then by age. renderVoice builds
 * one voice's block in voiceBuffer in a fixed order: oscillators, osc2 and sub crossfades, noise,
 * one envelope gain, filter and drive. It then adds the result to mixBuffer.
 */
#include "Synth/SynthEngine.h"
#include "Audio/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace tezmo
{

namespace
{
/** Velocities come from files unchecked; the render only ever uses 0..1. */
float usableVelocity (float v) noexcept
{
    // Clamps finite values to 0..1; NaN and -inf become 0 and +inf becomes 1. For example, 1.7
    // becomes 1 and -0.2 becomes 0.
    return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : (v > 0.0f ? 1.0f : 0.0f);
}
} // namespace

SynthEngine::SynthEngine()
    : noiseGenerator (std::random_device{}())
{
    // Current and target start equal, so the mono voice has a defined pitch before any tone or
    // step sets one.
    monoVoice.currentFreq = 440.0f;
    monoVoice.targetFreq = 440.0f;

    // Sized up front so the audio thread never allocates; the lines hold silence until used.
    mixBuffer.assign ((size_t) maxChunk, 0.0f);
    voiceBuffer.assign ((size_t) maxChunk, 0.0f);
    chorusLine.assign ((size_t) chorusLength, 0.0f);
    delayLine.assign ((size_t) delayLength, 0.0f);
}

// Taken under stateLock because the render reads testClock while holding the same lock.
void SynthEngine::setClockForTesting (std::function<double()> clockMs)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    testClock = std::move (clockMs);
}

//==============================================================================
// Message thread

namespace
{
/** The step list and the frequency of each step, built before any lock is taken. */
void buildSequence (const ArpPattern& pattern, std::vector<ArpStep>& steps, std::vector<double>& hz)
{
    // hz ends up with one entry per step at the same index, which beginStep relies on when it
    // reads sequenceHz[index].
    steps = pattern.steps;
    hz.clear();
    hz.reserve (steps.size());
    for (const auto& s : steps)
        hz.push_back (noteNameToHz (s.note));
}
} // namespace

void SynthEngine::swapInSequence (std::vector<ArpStep>& steps, std::vector<double>& hz, bool loops)
{
    // Lock held. Swapping hands the old lists back to the caller, who frees them after unlocking.
    sequence.swap (steps);
    sequenceHz.swap (hz);
    loop = loops;
    stepIndex = 0;
    stepElapsed = 0.0;
    sequencePlaying = ! sequence.empty();
    endTailActive = false;

    // The first step sounds from the next block rather than after the whole sequence has wrapped.
    if (sequencePlaying)
        beginStep (0);
    else
        stepNoteOn = false;
}

// index must be below sequence.size(). A rest leaves stepFreq at the previous note's pitch and
// only silences the step through stepNoteOn and a zero velocity.
void SynthEngine::beginStep (int index)
{
    const auto& step = sequence[(size_t) index];
    if (step.rest)
    {
        stepNoteOn = false;
        stepVelocity = 0.0f;
    }
    else
    {
        stepFreq = sequenceHz[(size_t) index];
        stepVelocity = usableVelocity (step.vel);
        stepNoteOn = true;
    }
}

// Unlike startSequence, this neither starts the mono voice nor sets the sounding flag. A pattern
// loaded this way is heard only if something else has the voice sounding.
void SynthEngine::loadPattern (const ArpPattern& pattern)
{
    std::vector<ArpStep> steps;
    std::vector<double> hz;
    buildSequence (pattern, steps, hz);

    const std::lock_guard<std::mutex> lock (stateLock);
    swapInSequence (steps, hz, pattern.loop);
}

void SynthEngine::startSequence (const ArpPattern& pattern, bool restartVoice)
{
    std::vector<ArpStep> steps;
    std::vector<double> hz;
    buildSequence (pattern, steps, hz);

    const std::lock_guard<std::mutex> lock (stateLock);
    swapInSequence (steps, hz, pattern.loop);

    // An empty sequence has nothing to play; starting the voice would only drone the held tone.
    if (! sequencePlaying)
        return;

    const auto stage = monoVoice.envStage;
    // A voice still in attack, decay or sustain keeps its envelope, so a new song on a sounding
    // voice goes on without a new attack.
    if (restartVoice || stage == SynthVoice::idle || stage == SynthVoice::release)
        monoVoice.start();
    active.store (true);
}

// noteSounding is captured before the flags are cleared, because the tail pitch depends on whether
// the last step was a note or a rest.
void SynthEngine::finishSequence()
{
    // Lock held (message thread) or inside the render.
    const bool noteSounding = sequencePlaying && stepNoteOn;
    sequencePlaying = false;
    stepNoteOn = false;
    stepVelocity = 0.0f;

    if (holdTone)
    {
        // The held tone takes over again at its own full velocity.
        monoVoice.velocity = 1.0f;
        return;
    }

    // Let the last note fade at its own pitch (silently after a rest) instead of droning on.
    endTailActive = true;
    // After a rest the tail frequency is 0, so the release that follows carries no pitch.
    endTailFreq = noteSounding ? (float) stepFreq : 0.0f;
    monoVoice.beginRelease();
}

void SynthEngine::stopSequence()
{
    // Declared outside the locked block so the old lists are destroyed when the function returns,
    // after the guard has released stateLock.
    std::vector<ArpStep> oldSteps;
    std::vector<double> oldHz;
    {
        const std::lock_guard<std::mutex> lock (stateLock);
        if (sequencePlaying)
            finishSequence();
        sequence.swap (oldSteps);
        sequenceHz.swap (oldHz);
    }
}

void SynthEngine::setHoldTone (bool on)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    holdTone = on;
    // Switching on clears any end tail left by a finished song before restarting the mono voice's
    // attack.
    if (on)
    {
        endTailActive = false;
        monoVoice.start();
        active.store (true);
    }
    else
    {
        monoVoice.beginRelease();
    }
}

// Locked because holdTone is also written by finishSequence and releaseAll under the same lock.
bool SynthEngine::isHoldToneOn() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return holdTone;
}

void SynthEngine::startMonoVoice()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // Clears a running end tail so it no longer applies to the newly started mono voice.
    endTailActive = false;
    monoVoice.start();
    active.store (true);
}

void SynthEngine::releaseMonoVoice()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    monoVoice.beginRelease();
}

int SynthEngine::startKeyVoice (int midiNote, float frequency)
{
    const std::lock_guard<std::mutex> lock (stateLock);

    // There are three passes in order: an active voice already on this note, then the first
    // inactive voice, then the voice with the lowest startOrder. Pressing the same note twice
    // therefore reuses one voice instead of taking two.
    int chosen = -1;
    for (int i = 0; i < numKeyVoices && chosen < 0; ++i)
        if (keyVoices[(size_t) i].active && keyVoices[(size_t) i].midiNote == midiNote)
            chosen = i;
    for (int i = 0; i < numKeyVoices && chosen < 0; ++i)
        if (! keyVoices[(size_t) i].active)
            chosen = i;
    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < numKeyVoices; ++i)
            if (keyVoices[(size_t) i].startOrder < keyVoices[(size_t) chosen].startOrder)
                chosen = i;
    }

    auto& v = keyVoices[(size_t) chosen];
    v.active = true;
    v.midiNote = midiNote;
    v.targetFreq = frequency;
    if (v.currentFreq <= 0.0f)
        v.currentFreq = frequency; // a reused voice keeps its pitch and glides from it
    v.start();
    // voiceCounter only increases, so the lowest startOrder marks the voice started longest ago
    // and the one that the third pass takes.
    v.startOrder = ++voiceCounter;
    active.store (true);
    return chosen;
}

void SynthEngine::releaseKeyVoice (int midiNote)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    for (auto& v : keyVoices)
    {
        if (v.active && v.midiNote == midiNote)
        {
            // Only the first match is released; once it starts releasing, the voice keeps its note
            // until it is reused.
            v.beginRelease();
            return;
        }
    }
}

void SynthEngine::releaseAll()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // Clearing holdTone here means a later finishSequence lets the last note fade instead of
    // handing the voice back to the tone. A running sequence is not stopped.
    holdTone = false;
    monoVoice.beginRelease();
    for (auto& v : keyVoices)
        if (v.active)
            v.beginRelease();
}

//==============================================================================
// Voices

float SynthEngine::advanceEnvelope (SynthVoice& voice, const SynthSettings& settings, double dt)
{
    if (voice.envStage == SynthVoice::idle)
        return 0.0f;

    // envTime counts from the start of the current stage, and each stage change resets it to 0.
    voice.envTime += dt;
    const double t = voice.envTime;
    // Keeps every divisor at least 10 microseconds, so a zero-length stage never divides by zero.
    const auto guard = [] (float seconds) { return std::max ((double) seconds, 0.00001); };

    switch (voice.envStage)
    {
        case SynthVoice::attack:
        {
            const double a = settings.attackSeconds.load();
            if (t >= a)
            {
                voice.envStage = SynthVoice::decay;
                voice.envTime = 0.0;
                // Any time past the attack length is dropped, and decay starts from 0 on the next
                // block.
                return 1.0f;
            }
            return (float) (t / guard ((float) a));
        }
        case SynthVoice::decay:
        {
            const double d = settings.decaySeconds.load();
            const float s = settings.sustainLevel.load();
            if (t >= d)
            {
                voice.envStage = SynthVoice::sustain;
                voice.envTime = 0.0;
                return s;
            }
            // A linear fall from 1 to the sustain level. With d = 0.1 s, s = 0.6 and t = 0.05 s
            // this gives 1 - 0.5 * 0.4 = 0.8.
            return (float) (1.0 - (t / guard ((float) d)) * (1.0 - s));
        }
        case SynthVoice::sustain:
            return settings.sustainLevel.load();
        case SynthVoice::release:
        {
            const double r = settings.releaseSeconds.load();
            if (t >= r)
                voice.envStage = SynthVoice::idle;
            // The ramp goes from releaseLevel down to 0 and is held at 0 past r. On the block that
            // reaches r, the voice turns idle and this returns 0.
            return voice.releaseLevel * (float) std::max (1.0 - t / guard ((float) r), 0.0);
        }
        default:
            return 0.0f;
    }
}

void SynthEngine::renderVoice (SynthVoice& voice, int n, const SynthSettings& settings,
                               float freq, float lfo, int lfoTarget, double dt)
{
    float* buf = voiceBuffer.data();
    // Blends buf toward the source by m. With m = 0.25, each sample keeps 75% of its old value and
    // takes 25% from the source.
    const auto crossfade = [buf, n] (float m, auto&& source)
    {
        for (int i = 0; i < n; ++i)
            buf[i] = (1.0f - m) * buf[i] + m * source (i);
    };

    // 1. Pitch LFO.
    float f = freq;
    // With target 1 and lfo = 1, the pitch rises 10%, so 440 Hz becomes 484 Hz.
    if (lfoTarget == 1)
        f *= 1.0f + 0.1f * lfo;

    // 2. Unison copies, evenly spread and centred; the voice has room for seven phases.
    const int u = std::clamp (settings.unisonVoices.load(), 1, SynthVoice::maxUnison);
    const float spread = settings.unisonDetuneCents.load();

    // Cleared first because the unison loop adds into buf.
    std::fill (buf, buf + n, 0.0f);

    const float fmDepth = settings.fmDepth.load();
    const float fmInc = phaseIncrement (settings.fmFrequencyHz.load());

    // 4. Oscillator 1.
    const int waveform = settings.waveform.load();
    for (int k = 0; k < u; ++k)
    {
        // Copies are spread evenly across the detune width around 0. With u = 3 and a spread of 20
        // cents they sit at -10, 0 and +10 cents.
        const float cents = u < 2 ? 0.0f : spread * (float) k / (float) (u - 1) - 0.5f * spread;
        // A zero or negative frequency gives a zero increment, so that copy holds its phase.
        const float fk = f > 0.0f ? f * std::pow (2.0f, cents / 1200.0f) : 0.0f;
        const float w = fk > 0.0f ? phaseIncrement (fk) : 0.0f;
        const float start = voice.unisonPhases[(size_t) k];
        const float fmStart = voice.fmPhases[(size_t) k];

        // FM adds a sine at fmFrequencyHz, scaled by fmDepth, to each sample's phase. The sine's
        // own phase continues from fmPhases.
        if (fmDepth > 0.0f)
            for (int i = 0; i < n; ++i)
                buf[i] += synthOscillator (w * (float) i + start + fmDepth * std::sin ((float) i * fmInc + fmStart), waveform);
        else
            for (int i = 0; i < n; ++i)
                buf[i] += synthOscillator (w * (float) i + start, waveform);

        // Each copy's phase is carried into the next block, so block edges stay continuous.
        voice.unisonPhases[(size_t) k] = advancePhase (start, w, n);
        voice.fmPhases[(size_t) k] = advancePhase (fmStart, fmInc, n);
    }

    // 5.
    if (u > 1)
        for (int i = 0; i < n; ++i)
            buf[i] /= (float) u;

    // 6. Oscillator 2.
    float m2 = settings.osc2Mix.load();
    // With target 4 the LFO shifts the osc2 mix by up to half, clamped to 0..1.
    if (lfoTarget == 4)
        m2 = std::clamp (m2 + 0.5f * lfo, 0.0f, 1.0f);
    if (m2 > 0.0f)
    {
        // osc2 runs at f shifted by its detune in cents. At +1200 cents it runs at 2f.
        const float w2 = phaseIncrement (std::pow (2.0f, settings.osc2DetuneCents.load() / 1200.0f) * f);
        const int wave2 = settings.osc2Waveform.load();
        const float start = voice.osc2Phase;
        crossfade (m2, [&] (int i) { return synthOscillator (w2 * (float) i + start, wave2); });
        voice.osc2Phase = advancePhase (start, w2, n);
    }

    // 7. Sub oscillator, one octave down, on its own continuous phase.
    const float subInc = phaseIncrement (0.5f * f);
    const float subMix = settings.subMix.load();
    if (subMix > 0.0f)
    {
        const float start = voice.subPhase;
        crossfade (subMix, [&] (int i) { return std::sin ((float) i * subInc + start); });
    }
    // Advanced even when subMix is 0, so raising the mix later picks up the phase where it would
    // have been.
    voice.subPhase = advancePhase (voice.subPhase, subInc, n);

    // 8. White noise.
    const float noiseMix = settings.noiseMix.load();
    if (noiseMix > 0.0f)
        crossfade (noiseMix, [this] (int)
        {
            const uint32_t g = (uint32_t) noiseGenerator();
            // The top 24 bits of a 32-bit draw are scaled to [0, 1), then mapped to [-1, 1).
            return (float) (g >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
        });

    // 9-11. Envelope, velocity and amplitude LFO: one gain for the block.
    const float e = advanceEnvelope (voice, settings, dt);
    // The level is stored on the voice so other code can read the envelope after the block.
    voice.envLevel = e;
    const float vs = settings.velocitySensitivity.load();
    // The velocity weight is vs. With vs = 0.5 and velocity 0.2 the gain is e * 0.6, and with vs =
    // 0 velocity is ignored.
    float gain = e * (1.0f - vs + vs * voice.velocity);
    if (lfoTarget == 2)
        gain *= 1.0f + lfo;
    for (int i = 0; i < n; ++i)
        buf[i] *= gain;

    // 12. Filter.
    const float cutoff = settings.filterCutoff.load();
    const int type = settings.filterType.load();
    const float envAmount = settings.filterEnvAmount.load();
    // The filter is skipped only when it is fully open, of type 0, and has neither envelope nor
    // LFO acting on it.
    if (cutoff < 1.0f || type != 0 || envAmount != 0.0f || lfoTarget == 3)
    {
        // Cutoff 0..1 maps onto 0..0.499 and is kept above 0. For example, 0.5 becomes 0.2495.
        float c = std::max (cutoff, 0.001f) * 0.499f;
        if (lfoTarget == 3)
            c = std::clamp (c + 0.2f * lfo, 0.0005f, 0.499f);
        // The envelope adds up to envAmount * 0.499 while the level is at its peak, and the result
        // is clamped back into range.
        c = std::clamp (c + 0.499f * e * envAmount, 0.0005f, 0.499f);
        // Resonance 0 gives q = 2 and resonance 1 gives q = 0.15; the value is kept within
        // 0.08..2.
        const float q = std::clamp (2.0f - 1.85f * settings.filterResonance.load(), 0.08f, 2.0f);
        processSynthFilter (buf, n, voice.filterLow, voice.filterBand, c, q, type);
    }

    // 13. Drive.
    const float drive = settings.drive.load();
    if (drive > 0.0f)
    {
        // Dividing by tanh(k) keeps a full-scale input at full scale. With drive = 1, k = 4 and an
        // input of 1 stays 1.
        const float k = 1.0f + 3.0f * drive;
        const float norm = 1.0f / std::tanh (k);
        for (int i = 0; i < n; ++i)
            buf[i] = std::tanh (k * buf[i]) * norm;
    }

    // 14.
    float* mix = mixBuffer.data();
    // The voice is added to the shared mix, so every voice rendered in this block accumulates
    // there.
    for (int i = 0; i < n; ++i)
        mix[i] += buf[i];
}

} // namespace tezmo
