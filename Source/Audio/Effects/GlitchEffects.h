#pragma once

#include <JuceHeader.h>
#include <array>
#include <cmath>

namespace tezmo::fx
{

/** The longest capture, grain or delay any glitch effect uses: 2 s, the top of the rack's
    sliders. Hand-edited presets can ask for more; lengths are clamped to this, so every buffer
    is allocated once, with the engine, and the audio thread never allocates. */
constexpr int maxGlitchSamples = 88200;

/** One second of history for the effects that read the recent past. */
constexpr int glitchRingSamples = 44100;

/** A glitch length in samples: milliseconds (times an optional factor) at 44100 Hz, truncated,
    at least `minimum` and at most maxGlitchSamples. Computed in floating point, so a huge or
    non-finite value from a preset can never overflow (NaN gives the minimum). */
int glitchSamples (float ms, int minimum, double factor = 1.0) noexcept;

/** A sample fit to keep in a capture, ring or line: non-finite values become silence. */
inline float finiteOrSilence (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

/** The glitch effects' blend, per channel: (1 - mix) * dry + mix * wet. */
inline float glitchMix (float dry, float wet, float mix) noexcept
{
    return (1.0f - mix) * dry + mix * wet;
}

/** A two-channel capture of up to maxGlitchSamples frames and the length now in use. */
struct GlitchCapture
{
    GlitchCapture();
    /** Takes a new length (a fresh, silent capture of it). */
    void restart (int newLength);
    /** Non-finite samples are stored as silence, so one bad block cannot loop for good. */
    void store (int position, float left, float right) noexcept;

    juce::AudioBuffer<float> capture;
    int length = 0;
};

/** A one-second history ring, written on every block whether the effect is on or not. */
struct GlitchRing
{
    GlitchRing();
    void write (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    juce::AudioBuffer<float> ring;
    int writeIndex = 0;
};

//==============================================================================
/** Captures a short piece of voice at random moments and repeats it in one of six ways. */
struct StutterState : GlitchCapture
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, int type, float rate, float holdMs,
                  float randomness, float mix, int numSamples);

    int mode = 0;   // 0 waiting, 1 capturing, 2 playing
    int capturePosition = 0, waitSamples = 0, repeatCount = 0, repeatTotal = 1;
    float readPosition = 0.0f;
    int direction = 1;
    bool silent = false;
    int sliceStart = 0, sliceLength = 0;
    juce::Random random;

private:
    void startCapture (float holdMs, float e);
    void startRepeat (int type, float e);
};

/** The frame shared by the hold-to-run repeats: a fresh capture each time the flag turns on
    (or the hold changes), then a loop for as long as the flag stays on. */
struct HoldRepeatState : GlitchCapture
{
    bool active = false, capturing = false;
    int capturePosition = 0;

    /** The capture length to run with this block, or 0 when the effect is off. */
    int begin (bool enabled, float holdMs, float mix);

    template <typename StartPlayback, typename PlayStep>
    void run (juce::AudioBuffer<float>& buffer, float mix, int numSamples, StartPlayback&& startPlayback, PlayStep&& step)
    {
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            if (capturing)
            {
                store (capturePosition, l[i], r[i]);
                if (++capturePosition >= length)
                {
                    capturing = false;
                    startPlayback();
                }
                continue;
            }
            float wetL = 0.0f, wetR = 0.0f;
            step (wetL, wetR);
            l[i] = glitchMix (l[i], wetL, mix);
            r[i] = glitchMix (r[i], wetR, mix);
        }
    }
};

struct EscalatingRepeatState : HoldRepeatState
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float growth, float mix, int numSamples);
    int readIndex = 0, loopCount = 0;
};

struct AcceleratingRepeatState : HoldRepeatState
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float speedGrowth, float mix, int numSamples);
    float readPosition = 0.0f, speed = 1.0f;
};

struct DeceleratingRepeatState : HoldRepeatState
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float speedShrink, float mix, int numSamples);
    float readPosition = 0.0f, speed = 1.0f;
};

struct PitchDownRepeatState : HoldRepeatState
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float holdMs, float semitones, float mix, int numSamples);
    int loopSamples = 0;
    float readPosition = 0.0f, speed = 1.0f;
};

//==============================================================================
/** Replays a captured window in a fresh random chunk order on every pass. */
struct ShuffleState : GlitchCapture
{
    static constexpr int maxChunks = 16;

    void process (juce::AudioBuffer<float>& buffer, bool enabled, float windowMs, int chunks, float mix, int numSamples);
    void reshuffle (int chunkCount);

    bool active = false, capturing = false;
    int capturePosition = 0, chunkIndex = 0, chunkPosition = 0;
    std::array<int, maxChunks> order {};
    int orderSize = 0;
    int orderChunkLength = 0;   // the chunk length `order` was made for
    juce::Random random;
};

/** Grains of the last second from random points, with linear fades. */
struct ScatterState : GlitchRing
{
    /** Grain length and fade length in samples for a grain of `grainMs`. */
    static std::pair<int, int> grainAndFade (float grainMs) noexcept;

    void process (juce::AudioBuffer<float>& buffer, bool enabled, float grainMs, float mix, int numSamples);

    int grainStart = 0, grainPosition = 0, grainLength = 0;
    juce::Random random;
};

/** At random moments records a stretch of voice (its wet part silent), then plays it backwards. */
struct ReverseBurstState : GlitchCapture
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float probability, float burstMs, float mix, int numSamples);

    int mode = 0;   // 0 waiting, 1 recording, 2 playing
    int position = 0;
    juce::Random random;
};

/** Cuts the voice into steps and mutes each at random. */
struct GlitchGateState
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float stepMs, float density, float mix, int numSamples);

    int stepRemaining = 0;
    bool open = true;
    juce::Random random;
};

/** Loops the first grain after switching on for as long as it stays on. */
struct FreezeState : GlitchCapture
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float grainMs, float mix, int numSamples);

    bool active = false, capturing = false;
    int position = 0;
};

/** At random moments captures 0.3 s of voice and replays it slowing to a halt. */
struct VinylStopState
{
    static constexpr int captureSamples = 13230;

    VinylStopState();
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float probability, float stopMs, float mix, int numSamples);

    int mode = 0;
    juce::AudioBuffer<float> capture;
    int capturePosition = 0, stopCount = 0;
    float readPosition = 0.0f;
    juce::Random random;
};

/** A feedback delay whose time jumps at random. */
struct BrokenDelayState
{
    static constexpr int lineSamples = maxGlitchSamples;

    BrokenDelayState();
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float delayMs, float feedback, float jumpRate,
                  float mix, int numSamples);

    juce::AudioBuffer<float> line;
    int writeIndex = 0;
    int delay = 0;
    bool started = false;
    juce::Random random;
};

/** At random moments replays a stretch of the recent past at a random transposition. */
struct PitchJumpState : GlitchRing
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float rate, float jumpMs, float semitones,
                  float mix, int numSamples);

    bool active = false;
    int remaining = 0;
    float readPosition = 0.0f;
    float ratio = 1.0f;
    juce::Random random;
};

/** Alternates forward and reversed segments of the recent voice. */
struct BackmaskState : GlitchRing
{
    void process (juce::AudioBuffer<float>& buffer, bool enabled, float segmentMs, float mix, int numSamples);

    int segmentLength = 0, segmentPosition = 0, segmentStart = 0;
    bool reversed = false, newSegment = true;
};

} // namespace tezmo::fx
