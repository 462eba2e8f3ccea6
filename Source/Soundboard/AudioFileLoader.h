#pragma once

#include <JuceHeader.h>
#include "Audio/DspConstants.h"
#include <atomic>
#include <memory>

namespace tezmo
{

/** Decoded audio shared between slots, voices and whoever else still plays it. */
using SharedAudioBuffer = std::shared_ptr<juce::AudioBuffer<float>>;

/** The rate every sound is held at; nothing adapts to the device rate. */
constexpr double soundSampleRate = engineSampleRate;

// Fixed for the program; tests lower it to reach it with a small file. The program reads it only
// through the constant reference below.
namespace decoderLimits
{
    inline juce::int64 decodedSamples = (juce::int64) 44100 * 60 * 60;
}

/** Longest sound accepted, in samples at 44100 Hz: an hour. A file that decodes to more (or whose
    uncompressed header claims more) is refused as broken. */
inline const juce::int64& maxDecodedSamples = decoderLimits::decodedSamples;

/** The bytes of decoded audio that the soundboard's sounds may hold together. Every decode taken
    against it reserves its result before building it, and the bytes come back when the last copy
    of that sound is gone, whichever thread lets it go. Copies share one count. */
class DecodedAudioBudget
{
public:
    /** Two hours of sound at 44100 Hz in two channels of floats: room for a full board of long
        sounds, far below what would push the machine into swap. */
    static constexpr juce::int64 defaultLimitBytes = (juce::int64) 2 * 1024 * 1024 * 1024;

    explicit DecodedAudioBudget (juce::int64 limitBytes = defaultLimitBytes);

    juce::int64 limit() const noexcept { return counter->limit; }
    juce::int64 used() const noexcept { return counter->used.load(); }
    juce::int64 available() const noexcept { return juce::jmax ((juce::int64) 0, limit() - used()); }

    /** Builds a two-channel buffer of this length counted against the budget, or nothing when it
        would pass the limit. */
    SharedAudioBuffer allocate (int numSamples) const;

    static constexpr juce::int64 bytesFor (juce::int64 numSamples) { return numSamples * 2 * (juce::int64) sizeof (float); }

private:
    struct Counter
    {
        juce::int64 limit = 0;
        std::atomic<juce::int64> used { 0 };
    };
    std::shared_ptr<Counter> counter;
};

/** What a decode may take: a budget for its result (none: only the length limit applies) and a
    flag that stops it early, returning nothing. */
struct DecodeLimits
{
    const DecodedAudioBudget* budget = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

/** Decodes a file (any format the manager knows) into two channels at 44100 Hz: a mono file fills
    both channels, channels past the second are dropped, other rates are converted linearly with the
    first and last samples kept. The source is converted block by block as it decodes, so a decode
    holds its result (reserved against the budget as the first frames arrive) and little else, whatever
    the source's rate; only the result's pages that samples reach become resident. Where the header
    gives no length to trust (MP3) or gives a wrong one, the file is decoded twice: once to count its
    frames, once to convert them. A damaged or cut-off file keeps what decodes before the damage.
    Returns an empty pointer
    when the file is not a regular file or cannot be read, nothing decodes, its header gives an
    unusable rate, channel count or sample size, it runs past the length limit or the budget (its
    header alone refuses it when it claims more), it is cancelled, or memory runs out. */
SharedAudioBuffer loadAudioFile44k (const juce::File& file, juce::AudioFormatManager& formatManager,
                                    const DecodeLimits& limits = {});

} // namespace tezmo
