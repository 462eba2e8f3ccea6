#pragma once

#include <JuceHeader.h>
#include "Audio/DspConstants.h"
#include <memory>

namespace tezmo
{

/** Decoded audio shared between slots, voices and whoever else still plays it. */
using SharedAudioBuffer = std::shared_ptr<juce::AudioBuffer<float>>;

/** The rate every sound is held at; nothing adapts to the device rate. */
constexpr double soundSampleRate = engineSampleRate;

/** Longest sound accepted, in samples at 44100 Hz. A file that decodes to more (or whose
    uncompressed header claims more) is refused as broken. */
constexpr juce::int64 maxDecodedSamples = (juce::int64) 44100 * 60 * 60;

/** Decodes a file (any format the manager knows) into two channels at 44100 Hz: a mono file fills
    both channels, channels past the second are dropped, other rates are converted linearly with the
    first and last samples kept. Memory grows only as samples really decode, whatever the header
    claims; a damaged or cut-off file keeps what decodes before the damage. Returns an empty pointer
    when the file is not a regular file or cannot be read, nothing decodes, its header gives an unusable rate, channel count
    or sample size, it runs past the length limit, or memory runs out. */
SharedAudioBuffer loadAudioFile44k (const juce::File& file, juce::AudioFormatManager& formatManager);

} // namespace tezmo
