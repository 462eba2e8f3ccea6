/*
 * Runs the glitch rack, one state object per effect, each rewriting the two-channel block in
 * place. Capture-based effects copy a stretch of live input into their capture with store, then
 * play it back in a pattern. Ring-based effects first write every block into a one-second history
 * and then read from points in the past. Most effects keep a small per-sample mode machine
 * (waiting, capturing, playing) whose fields persist between calls, so a capture or a repeat can
 * span block boundaries. Every length comes from glitchSamples, whose clamp keeps indices inside
 * the buffers allocated in the constructors. Each process call writes channels 0 and 1 directly,
 * so the buffer needs at least two.
 */
#include "Audio/Effects/GlitchEffects.h"

#include "Audio/DspConstants.h"
#include "Audio/Effects/RingPosition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tezmo::fx
{
namespace
{
    // NaN and non-positive mixes count as off.
    bool isOn (bool enabled, float mix) noexcept
    {
        return enabled && mix > 0.0f;
    }

    float lerp (float a, float b, float weight) noexcept
    {
        return a + (b - a) * weight;
    }

    float clampUnit (float v, float lo, float hi) noexcept
    {
        // Takes any bounds despite the name: callers pass 0..1, 1..2, 0.3..0.98 and others.
        return clampForIndex (v, lo, hi);
    }

    // The effects that wait for a random moment fire on a sample with this chance.
    bool firesNow (juce::Random& random, float chance) noexcept
    {
        // nextFloat lies in [0, 1), so a chance of 0 never fires and a chance of 1 or more fires
        // on every sample. With the callers' `probability * 0.002`, a probability of 1 fires about
        // once every 500 samples.
        return chance > random.nextFloat();
    }
}

int glitchSamples (float ms, int minimum, double factor) noexcept
{
    // With the header's 44100 Hz, 10 ms at factor 1 gives 441 samples.
    const double samples = millisecondsToSamples ((double) ms) * factor;
    // Written as a negated `>=` so that NaN fails the test and takes the minimum.
    if (! (samples >= (double) minimum))
        return minimum;
    // Clamped while still a double, so infinity or a huge value never reaches the int cast.
    return (int) std::min (samples, (double) maxGlitchSamples);
}

GlitchCapture::GlitchCapture() : capture (2, maxGlitchSamples)
{
    capture.clear();
}

void GlitchCapture::restart (int newLength)
{
    length = juce::jlimit (1, maxGlitchSamples, newLength);
    // Only the frames in use are silenced; frames past `length` keep whatever they held.
    capture.clear (0, length);
}

void GlitchCapture::store (int position, float left, float right) noexcept
{
    // No bounds check here: callers must keep `position` below `length`.
    capture.setSample (0, position, finiteOrSilence (left));
    capture.setSample (1, position, finiteOrSilence (right));
}

GlitchRing::GlitchRing() : ring (2, glitchRingSamples)
{
    ring.clear();
}

void GlitchRing::write (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // Sample by sample modulo the ring, so a block longer than a second wraps too.
    for (int c = 0; c < 2; ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        auto* r = ring.getWritePointer (c);
        int w = writeIndex;
        for (int i = 0; i < n; ++i)
        {
            r[w] = finiteOrSilence (x[i]);
            if (++w == glitchRingSamples)
                w = 0;
        }
    }
    // Widened to 64 bits so that writeIndex plus a large block cannot overflow before the modulo.
    writeIndex = (int) ((writeIndex + (juce::int64) n) % glitchRingSamples);
}

//==============================================================================
void StutterState::process (juce::AudioBuffer<float>& buffer, bool enabled, int type, float rate, float holdMs,
                            float randomness, float mix, int n)
{
    if (! isOn (enabled, mix))
    {
        // Only the mode is reset. A pending waitSamples survives, so switching back on resumes the
        // countdown that was running.
        mode = 0;
        return;
    }

    const float e = clampUnit (randomness, 0.0f, 1.0f);
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    // Taken once per block: restart only clears the capture and never reallocates it, so these
    // pointers stay valid across startCapture.
    const auto* cl = capture.getReadPointer (0);
    const auto* cr = capture.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (mode == 0)
        {
            // While waiting, the sample passes through untouched.
            if (waitSamples > 0)
            {
                --waitSamples;
                continue;
            }
            // The capture starts on this same sample and falls through into mode 1 below.
            startCapture (holdMs, e);
        }

        if (mode == 1)
        {
            // The voice stays dry while it is being captured; the repeats begin on the sample
            // after the last frame is stored.
            store (capturePosition, l[i], r[i]);
            if (++capturePosition >= length)
                startRepeat (type, e);
            continue;
        }

        // Playing a repeat.
        const int L = length;
        float wetL = 0.0f, wetR = 0.0f;   // a muted "Silence Gaps" repeat leaves only the dry part
        if (type == 4 && silent)
            ;
        else if (type == 3 || type == 5)
        {
            // Types 3 and 5 read at fractional positions and interpolate. i1 is pinned to the last
            // frame so that the read never passes `length`.
            const int i0 = juce::jlimit (0, L - 1, (int) clampForIndex (readPosition, 0.0f, (float) L));
            const int i1 = std::min (L - 1, i0 + 1);
            const float weight = readPosition - (float) i0;
            wetL = lerp (cl[i0], cl[i1], weight);
            wetR = lerp (cr[i0], cr[i1], weight);
        }
        else
        {
            // The remaining types step by whole samples and read the truncated position.
            const int i0 = juce::jlimit (0, L - 1, (int) clampForIndex (readPosition, 0.0f, (float) L));
            wetL = cl[i0];
            wetR = cr[i0];
        }
        l[i] = glitchMix (l[i], wetL, mix);
        r[i] = glitchMix (r[i], wetR, mix);

        // Type 3 plays at half speed. Type 5 speeds up across the capture, from 0.2 at the start
        // to 4.0 at the end; halfway through it moves 0.5 * 3.8 + 0.2 = 2.1 samples per output
        // sample.
        if (type == 3)
            readPosition += (float) direction * 0.5f;
        else if (type == 5)
            readPosition += (float) direction * (juce::jlimit (0.0f, 1.0f, readPosition / (float) std::max (L, 1)) * 3.8f + 0.2f);
        else
            readPosition += (float) direction;

        // A slice repeat (type 2) ends when it leaves its slice. The others end at whichever edge
        // they are heading for: a backward type 1 pass starts at L - 1 and ends below 0.
        const bool ended = type == 2 ? (readPosition >= (float) (sliceStart + sliceLength) || readPosition < (float) sliceStart)
                                     : (direction > 0 ? readPosition >= (float) L : readPosition < 0.0f);
        if (! ended)
            continue;

        if (++repeatCount < repeatTotal)
        {
            // Each new repeat rerolls its own details: type 1 flips direction on odd counts, type
            // 2 picks a new slice and type 4 rerolls its silence.
            startRepeat (type, e);
            continue;
        }

        mode = 0;
        const double perTrigger = rate > 0.0f ? 1.0 / (double) rate : 1.0;
        // Each trigger lasts 1 / rate seconds, or 1 s when rate is zero, negative or NaN, scaled
        // by a random factor in [0.3, 2e + 1.3). For example, rate 2 with e 0 waits between 0.15
        // and 0.65 s, and never less than 0.03 s.
        const double seconds = std::max (0.03, ((2.0 * e + 1.0) * random.nextFloat() + 0.3) * perTrigger);
        // A tiny positive rate makes the wait astronomically long: saturate before converting.
        waitSamples = (int) std::min (seconds * engineSampleRate, (double) std::numeric_limits<int>::max());
    }
}

void StutterState::startCapture (float holdMs, float e)
{
    // spread falls in [1 - 0.6e, 1 + 0.6e], so full randomness captures anywhere from 0.4 to 1.6
    // times the hold, and never fewer than 64 samples.
    const float spread = (2.0f * random.nextFloat() - 1.0f) * e * 0.6f + 1.0f;
    restart (glitchSamples (holdMs, 64, spread));
    capturePosition = 0;
    repeatCount = 0;
    // nextInt (k) returns 0..k-1. Randomness 0 therefore gives exactly 2 repeats, and randomness 1
    // gives 2 to 10.
    repeatTotal = std::max (1, 2 + random.nextInt (1 + (int) (8.0f * e)));
    mode = 1;
}

void StutterState::startRepeat (int type, float e)
{
    mode = 2;
    if (type == 1 && (repeatCount % 2) == 1)
    {
        // In type 1, the odd-numbered repeats play backwards from the last frame.
        readPosition = (float) (length - 1);
        direction = -1;
        silent = false;
        return;
    }

    readPosition = 0.0f;
    direction = 1;
    silent = false;
    if (type == 2)
    {
        // The slice is a quarter of the capture and at least 32 samples. Because a capture has at
        // least 64 frames, the slice always fits. For example, length 4410 gives a slice of 1102
        // starting somewhere in 0..3307.
        sliceLength = std::max (32, length / 4);
        sliceStart = random.nextInt (std::max (1, length - sliceLength));
        readPosition = (float) sliceStart;
    }
    else if (type == 4)
    {
        // The chance that a repeat is muted runs from 0.12 at randomness 0 to 0.42 at randomness
        // 1.
        silent = (e + 0.4f) * 0.3f > random.nextFloat();
    }
}

//==============================================================================
int HoldRepeatState::begin (bool enabled, float holdMs, float mix)
{
    if (! isOn (enabled, mix))
    {
        // Clearing `active` makes the next switch-on take a fresh capture.
        active = false;
        return 0;
    }

    const int L = glitchSamples (holdMs, 64);
    // A capture already playing keeps looping; only a switch-on or a new hold length restarts it.
    // L is at least 64, so a return of 0 can only mean off.
    if (! active || L != length)
    {
        restart (L);
        capturePosition = 0;
        capturing = true;
    }
    active = true;
    return L;
}

void EscalatingRepeatState::process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float growth, float mix, int n)
{
    if (begin (enabled, holdMs, mix) == 0)
        return;

    const float g = clampUnit (growth, 1.0f, 2.0f);
    run (buffer, mix, n,
         [this] { readIndex = 0; loopCount = 0; },
         [this, g] (float& wl, float& wr)
         {
             // The gain is g raised to the loop count, capped at 6. With g 1.5, loops 0 to 4 give
             // 1, 1.5, 2.25, 3.375 and about 5.06, and loop 5 onwards gives 6. This lifts the wet
             // signal above its captured level.
             const float gain = std::min (6.0f, std::pow (g, (float) loopCount));
             wl = gain * capture.getSample (0, readIndex);
             wr = gain * capture.getSample (1, readIndex);
             if (++readIndex >= length)
             {
                 readIndex = 0;
                 // Past the cap the gain no longer changes; stop counting before the int overflows.
                 if (loopCount < 1000000)
                     ++loopCount;
             }
         });
}

namespace
{
    /** The accelerating and decelerating repeats: an interpolated loop whose speed changes at each wrap. */
    template <typename Repeat, typename NextSpeed>
    void runSpeedLoop (Repeat& self, juce::AudioBuffer<float>& buffer, float mix, int n, NextSpeed&& nextSpeed)
    {
        // A template so that one body can reach the readPosition and speed members of either
        // repeat state.
        self.run (buffer, mix, n,
                  [&self] { self.readPosition = 0.0f; self.speed = 1.0f; },
                  [&self, &nextSpeed] (float& wl, float& wr)
                  {
                      const int L = self.length;
                      const int i0 = juce::jlimit (0, L - 1, (int) clampForIndex (self.readPosition, 0.0f, (float) L));
                      // Wraps to frame 0 so that interpolation runs smoothly across the loop seam.
                      const int i1 = (i0 + 1) % L;
                      const float weight = self.readPosition - (float) i0;
                      wl = lerp (self.capture.getSample (0, i0), self.capture.getSample (0, i1), weight);
                      wr = lerp (self.capture.getSample (1, i0), self.capture.getSample (1, i1), weight);
                      self.readPosition += self.speed;
                      if (self.readPosition >= (float) L)
                      {
                          // fmod keeps the fractional overshoot past the end. The speed changes
                          // only at a wrap, so each pass plays at a single speed.
                          self.readPosition = std::fmod (self.readPosition, (float) L);
                          self.speed = nextSpeed (self.speed);
                      }
                  });
    }
}

void AcceleratingRepeatState::process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float speedGrowth, float mix, int n)
{
    if (begin (enabled, holdMs, mix) == 0)
        return;
    const float growth = clampUnit (speedGrowth, 1.0f, 2.0f);
    // Growth 1.5 gives pass speeds 1, 1.5, 2.25, … up to a ceiling of 48.
    runSpeedLoop (*this, buffer, mix, n, [growth] (float s) { return std::min (48.0f, s * growth); });
}

void DeceleratingRepeatState::process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float speedShrink, float mix, int n)
{
    if (begin (enabled, holdMs, mix) == 0)
        return;
    const float shrink = clampUnit (speedShrink, 0.3f, 0.98f);
    // Shrink 0.5 gives 1, 0.5, 0.25, … down to a floor of 0.04, so playback slows but never
    // stalls.
    runSpeedLoop (*this, buffer, mix, n, [shrink] (float s) { return std::max (0.04f, s * shrink); });
}

void PitchDownRepeatState::process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float semitones, float mix, int n)
{
    if (begin (enabled, holdMs, mix) == 0)
        return;

    // 12 semitones gives a step of 0.5, so each pass plays an octave below the one before.
    const float step = std::pow (2.0f, -clampUnit (semitones, 0.0f, 12.0f) / 12.0f);
    run (buffer, mix, n,
         [this] { loopSamples = 0; readPosition = 0.0f; speed = 1.0f; },
         [this, step] (float& wl, float& wr)
         {
             const int L = length;
             const auto tap = ringTap (readPosition, L);
             const float weight = (float) tap.frac;
             wl = lerp (capture.getSample (0, tap.i0), capture.getSample (0, tap.i1), weight);
             wr = lerp (capture.getSample (1, tap.i0), capture.getSample (1, tap.i1), weight);
             // A pass is counted in output samples rather than in distance read. Every pass
             // therefore lasts L samples whatever the speed: at speed 0.5 it reads only the first
             // half of the capture before restarting at frame 0.
             readPosition = std::fmod (readPosition + speed, (float) L);
             if (++loopSamples >= L)
             {
                 loopSamples = 0;
                 readPosition = 0.0f;
                 speed = std::max (0.06f, speed * step);
             }
         });
}

//==============================================================================
void ShuffleState::process (juce::AudioBuffer<float>& buffer, bool enabled, float windowMs, int chunks, float mix, int n)
{
    if (! isOn (enabled, mix))
    {
        active = false;
        return;
    }

    // The window is at least 256 samples, and the chunk count lies in 2..16.
    int W = glitchSamples (windowMs, 256);
    const int N = juce::jlimit (2, maxChunks, chunks);
    // Chunks shorter than 33 samples become 32 and the window grows to fit: 256 samples in 16
    // chunks become 16 chunks of 32 in a 512-sample window. Otherwise the window is trimmed to an
    // exact multiple: 1000 samples in 3 chunks becomes 999.
    int C = W / N;
    if (C <= 32)
    {
        C = 32;
        W = 32 * N;
    }
    else
    {
        W -= W % N;
    }

    // The comparison uses the adjusted window, so the trimming alone never triggers a recapture.
    if (! active || W != length)
    {
        restart (W);
        capturePosition = 0;
        capturing = true;
        orderSize = 0;
    }
    active = true;

    // The chunk count can change while the window stays: the order and position were made for
    // the old chunks and would read outside the capture. Reshuffle and start over, keeping it.
    if (! capturing && (orderSize != N || orderChunkLength != C))
    {
        reshuffle (N);
        orderChunkLength = C;
        chunkIndex = 0;
        chunkPosition = 0;
    }

    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        if (capturing)
        {
            store (capturePosition, l[i], r[i]);
            if (++capturePosition >= length)
            {
                capturing = false;
                reshuffle (N);
                orderChunkLength = C;
                chunkIndex = 0;
                chunkPosition = 0;
            }
            continue;
        }

        // order holds 0..N-1 and C * N equals the window, so the index stays below `length`.
        const int index = C * order[(size_t) chunkIndex] + chunkPosition;
        l[i] = glitchMix (l[i], capture.getSample (0, index), mix);
        r[i] = glitchMix (r[i], capture.getSample (1, index), mix);
        if (++chunkPosition >= C)
        {
            chunkPosition = 0;
            // After a full pass through every chunk, the next pass plays in a new order.
            if (++chunkIndex >= orderSize)
            {
                reshuffle (N);
                chunkIndex = 0;
            }
        }
    }
}

void ShuffleState::reshuffle (int chunkCount)
{
    orderSize = juce::jlimit (0, maxChunks, chunkCount);
    // Start from the identity order, then swap each slot k with a random slot in 0..k. This
    // Fisher–Yates pass gives every order of the chunks the same chance.
    for (int k = 0; k < orderSize; ++k)
        order[(size_t) k] = k;
    for (int k = orderSize - 1; k >= 1; --k)
        std::swap (order[(size_t) k], order[(size_t) random.nextInt (k + 1)]);
}

//==============================================================================
std::pair<int, int> ScatterState::grainAndFade (float grainMs) noexcept
{
    // Grains are 128 to 22050 samples long. The fade is a quarter of the grain, kept within
    // 8..220. For example, 50 ms gives G 2205 and F 220.
    const int G = juce::jlimit (128, 22050, glitchSamples (grainMs, 128));
    const int F = std::max (8, std::min (G / 4, 220));
    return { G, F };
}

void ScatterState::process (juce::AudioBuffer<float>& buffer, bool enabled, float grainMs, float mix, int n)
{
    // Written before the on test, so the history is current the moment the effect switches on, and
    // it already includes this block.
    write (buffer, n);
    if (! isOn (enabled, mix))
        return;

    const auto [G, F] = grainAndFade (grainMs);
    if (G != grainLength)
    {
        grainLength = G;
        // Setting the position to G forces a new grain to start on the next sample.
        grainPosition = G;
    }

    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    const auto* rl = ring.getReadPointer (0);
    const auto* rr = ring.getReadPointer (1);
    for (int i = 0; i < n; ++i)
    {
        int p = grainPosition;
        if (p >= G)
        {
            p = 0;
            const int back = random.nextInt (std::max (2 * G, glitchRingSamples - 1 - G));
            // The grain begins `back + G` samples behind the write point, wrapped into the ring.
            // For G 2205, back is drawn from 0..41893.
            grainStart = wrapIndex (writeIndex - back - G, glitchRingSamples);
        }
        float fade = 1.0f;
        // Linear fade-in over the first F samples and fade-out over the last F. With G 2205 and F
        // 220, position 110 plays at gain 0.5.
        if (p < F)
            fade = (float) p / (float) F;
        else if (p > G - F)
            fade = (float) (G - p) / (float) F;
        fade = juce::jlimit (0.0f, 1.0f, fade);

        const int at = (grainStart + p) % glitchRingSamples;
        // Unlike glitchMix, the fade scales only the wet part, so the dry share stays at 1 - mix
        // throughout.
        l[i] = fade * mix * rl[at] + (1.0f - mix) * l[i];
        r[i] = fade * mix * rr[at] + (1.0f - mix) * r[i];
        grainPosition = p + 1;
    }
}

//==============================================================================
void ReverseBurstState::process (juce::AudioBuffer<float>& buffer, bool enabled, float probability, float burstMs, float mix, int n)
{
    if (! isOn (enabled, mix))
    {
        mode = 0;
        return;
    }

    const int L = glitchSamples (burstMs, 256);
    if (L != length)
    {
        // A new burst length also cancels any burst in progress.
        restart (L);
        mode = 0;
    }

    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        if (mode == 0)
        {
            if (! firesNow (random, probability * 0.002f))
                continue;
            mode = 1;
            position = 0;
        }

        if (mode == 1)
        {
            store (position, l[i], r[i]);
            // Only the dry share is heard while recording, which leaves the wet part silent.
            l[i] *= 1.0f - mix;
            r[i] *= 1.0f - mix;
            if (++position >= L)
            {
                mode = 2;
                position = 0;
            }
            continue;
        }

        // Reads backwards, starting at the last recorded frame.
        const int at = L - 1 - position;
        l[i] = glitchMix (l[i], capture.getSample (0, at), mix);
        r[i] = glitchMix (r[i], capture.getSample (1, at), mix);
        if (++position >= L)
            mode = 0;
    }
}

//==============================================================================
void GlitchGateState::process (juce::AudioBuffer<float>& buffer, bool enabled, float stepMs, float density, float mix, int n)
{
    if (! isOn (enabled, mix))
        return;

    // Steps are at least 32 samples long. A new step length takes effect at the next step, because
    // stepRemaining carries across blocks.
    const int S = glitchSamples (stepMs, 32);
    const float d = clampUnit (density, 0.0f, 1.0f);
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        if (stepRemaining < 1)
        {
            stepRemaining = S;
            // The gate is open when d does not exceed nextFloat. Density 0 therefore never closes
            // it, and density 1 closes every step, since nextFloat stays below 1.
            open = d <= random.nextFloat();
        }
        // A closed step keeps only the dry share, 1 - mix.
        const float gain = open ? 1.0f : 1.0f - mix;
        l[i] *= gain;
        r[i] *= gain;
        --stepRemaining;
    }
}

//==============================================================================
void FreezeState::process (juce::AudioBuffer<float>& buffer, bool enabled, float grainMs, float mix, int n)
{
    if (! isOn (enabled, mix))
    {
        active = false;
        return;
    }

    const int G = glitchSamples (grainMs, 64);
    if (! active || G != length)
    {
        restart (G);
        position = 0;
        capturing = true;
    }
    active = true;

    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        if (capturing)
        {
            store (position, l[i], r[i]);
            if (++position >= G)
            {
                capturing = false;
                position = 0;
            }
            continue;
        }
        l[i] = glitchMix (l[i], capture.getSample (0, position), mix);
        r[i] = glitchMix (r[i], capture.getSample (1, position), mix);
        // The grain loops for as long as the effect stays on.
        position = (position + 1) % G;
    }
}

//==============================================================================
VinylStopState::VinylStopState() : capture (2, captureSamples)
{
    capture.clear();
}

void VinylStopState::process (juce::AudioBuffer<float>& buffer, bool enabled, float probability, float stopMs, float mix, int n)
{
    if (! isOn (enabled, mix))
    {
        mode = 0;
        return;
    }

    const int L = glitchSamples (stopMs, 256);
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        if (mode == 0)
        {
            if (! firesNow (random, probability * 0.002f))
                continue;
            mode = 1;
            capturePosition = 0;
        }

        if (mode == 1)
        {
            // Unlike the reverse burst, the voice stays fully dry while these 13230 frames are
            // captured.
            capture.setSample (0, capturePosition, finiteOrSilence (l[i]));
            capture.setSample (1, capturePosition, finiteOrSilence (r[i]));
            if (++capturePosition >= captureSamples)
            {
                mode = 2;
                stopCount = 0;
                readPosition = 0.0f;
            }
            continue;
        }

        // Playback speed falls linearly from 1 to 0 over L output samples, so the read covers
        // about L / 2 frames. For example, L 8820 reads about 4410 frames.
        const float v = std::max (0.0f, 1.0f - (float) stopCount / (float) L);
        const int at = (int) readPosition;
        // at + 1 must stay inside the capture. Past that point only the dry share is heard until
        // the stop ends.
        if (at > captureSamples - 2)
        {
            l[i] *= 1.0f - mix;
            r[i] *= 1.0f - mix;
        }
        else
        {
            const float weight = readPosition - (float) at;
            l[i] = glitchMix (l[i], lerp (capture.getSample (0, at), capture.getSample (0, at + 1), weight), mix);
            r[i] = glitchMix (r[i], lerp (capture.getSample (1, at), capture.getSample (1, at + 1), weight), mix);
        }
        ++stopCount;
        readPosition += v;
        // The stop ends after L samples and returns to waiting.
        if (stopCount >= L || v <= 0.0f)
            mode = 0;
    }
}

//==============================================================================
BrokenDelayState::BrokenDelayState() : line (2, lineSamples)
{
    line.clear();
}

void BrokenDelayState::process (juce::AudioBuffer<float>& buffer, bool enabled, float delayMs, float feedback, float jumpRate,
                                float mix, int n)
{
    // Computed even while the effect is off. The delay is clamped to 1..lineSamples - 1, which
    // keeps the read index below.
    const int base = (int) clampForIndex ((float) millisecondsToSamples ((double) delayMs), 1.0f, (float) (lineSamples - 1));
    if (! started)
    {
        started = true;
        writeIndex = 0;
        // Only the first call sets the delay to the base. After that, a changed delayMs moves only
        // the range that jumps pick from; the current delay keeps its value until the next jump.
        delay = base;
    }
    // While off, the line is neither written nor read, so it holds its old echoes.
    if (! isOn (enabled, mix))
        return;

    const float fb = clampUnit (feedback, 0.0f, 0.95f);
    const float jumpChance = clampUnit (jumpRate, 0.0f, 1.0f) * 0.002f;
    auto* x0 = buffer.getWritePointer (0);
    auto* x1 = buffer.getWritePointer (1);
    float* x[2] = { x0, x1 };
    float* d[2] = { line.getWritePointer (0), line.getWritePointer (1) };

    for (int i = 0; i < n; ++i)
    {
        if (firesNow (random, jumpChance))
            delay = juce::jlimit (1, lineSamples - 1, random.nextInt (2 * base) + base / 2);

        // Adding lineSamples keeps the operand of % non-negative, because the delay never reaches
        // lineSamples.
        const int readIndex = (writeIndex - delay + lineSamples) % lineSamples;
        for (int c = 0; c < 2; ++c)
        {
            const float y = d[c][readIndex];
            // Feedback of at most 0.95 makes each echo quieter than the last, and finiteOrSilence
            // keeps a NaN out of the loop.
            d[c][writeIndex] = finiteOrSilence (y * fb + x[c][i]);
            x[c][i] = glitchMix (x[c][i], y, mix);
        }
        writeIndex = (writeIndex + 1) % lineSamples;
    }
}

//==============================================================================
void PitchJumpState::process (juce::AudioBuffer<float>& buffer, bool enabled, float rate, float jumpMs, float semitones,
                              float mix, int n)
{
    write (buffer, n);
    if (! isOn (enabled, mix))
    {
        active = false;
        return;
    }

    const int J = glitchSamples (jumpMs, 256);
    // A negative rate or semitone range counts as zero.
    const float chance = std::max (0.0f, rate) * 0.002f;
    const float range = std::max (0.0f, semitones);
    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    const auto* rl = ring.getReadPointer (0);
    const auto* rr = ring.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (! active)
        {
            if (! firesNow (random, chance))
                continue;
            active = true;
            remaining = J;
            // The ratio is 2 raised to u * range / 12, with u in [-1, 1). A range of 12 gives
            // ratios from 0.5 up to just below 2.
            ratio = std::pow (2.0f, (2.0f * random.nextFloat() - 1.0f) * range / 12.0f);
            // Starting 2J behind the write point means that, at ratios up to 2, J output samples
            // read at most 2J frames and so stay behind the newest audio.
            readPosition = (float) wrapIndex (writeIndex + glitchRingSamples - 2 * J, glitchRingSamples);
        }

        const auto tap = ringTap (readPosition, glitchRingSamples);
        const float weight = (float) tap.frac;
        l[i] = glitchMix (l[i], lerp (rl[tap.i0], rl[tap.i1], weight), mix);
        r[i] = glitchMix (r[i], lerp (rr[tap.i0], rr[tap.i1], weight), mix);
        readPosition += ratio;
        if (readPosition >= (float) glitchRingSamples)
            readPosition -= (float) glitchRingSamples;
        if (--remaining < 1)
            active = false;
    }
}

//==============================================================================
void BackmaskState::process (juce::AudioBuffer<float>& buffer, bool enabled, float segmentMs, float mix, int n)
{
    write (buffer, n);
    if (! isOn (enabled, mix))
    {
        // Switching on again starts with a new segment; `reversed` keeps its last value.
        segmentPosition = 0;
        newSegment = true;
        return;
    }

    const int S = glitchSamples (segmentMs, 256);
    if (S != segmentLength)
    {
        segmentLength = S;
        segmentPosition = 0;
        newSegment = true;
    }

    auto* l = buffer.getWritePointer (0);
    auto* r = buffer.getWritePointer (1);
    const auto* rl = ring.getReadPointer (0);
    const auto* rr = ring.getReadPointer (1);
    for (int i = 0; i < n; ++i)
    {
        const int p = segmentPosition;
        if (newSegment)
        {
            newSegment = false;
            // Each segment starts 2S behind the write point.
            segmentStart = wrapIndex (writeIndex - 2 * S, glitchRingSamples);
        }
        // Every other segment is read backwards through the same span.
        const int at = (segmentStart + (reversed ? S - 1 - p : p)) % glitchRingSamples;
        l[i] = glitchMix (l[i], rl[at], mix);
        r[i] = glitchMix (r[i], rr[at], mix);
        if (p + 1 >= S)
        {
            segmentPosition = 0;
            newSegment = true;
            reversed = ! reversed;
        }
        else
        {
            segmentPosition = p + 1;
        }
    }
}

} // namespace tezmo::fx
