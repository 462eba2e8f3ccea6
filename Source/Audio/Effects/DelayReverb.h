#pragma once

#include <JuceHeader.h>
#include <array>

namespace tezmo::fx
{

/** Stereo feedback delay: two independent lines over one 2-second ring, left and right with
    their own delay time. */
struct DelayState
{
    static constexpr int lineLength = 88200;

    DelayState();

    /** Times in seconds; a time that does not fit the line wraps around it, 0 or a non-finite
        time gives a one-sample delay. Returns at once when mix is not above 0. */
    void process (juce::AudioBuffer<float>& buffer, float leftTime, float rightTime, float feedback, float mix, int numSamples);

    /** Delay in samples for a time in seconds, already reduced to [0, lineLength). */
    static int delaySamples (float seconds) noexcept;

    juce::AudioBuffer<float> line;
    int writeIndex = 0;
};

/** Schroeder reverb: four parallel combs into two series allpasses, per channel. One state serves
    both the main reverb and the soundboard voices' send, so they share one tail. */
struct ReverbState
{
    static constexpr int numCombs = 4;
    static constexpr int numAllpasses = 2;

    /** Sets the line lengths, clears every line and makes room for the largest expected block. */
    void prepare();

    /** decay is the comb feedback, used as given. Returns at once when mix is not above 0. */
    void process (juce::AudioBuffer<float>& buffer, float mix, float decay, int numSamples);

    std::array<int, numCombs> combLength {};
    std::array<int, numAllpasses> allpassLength {};
    std::array<juce::AudioBuffer<float>, numCombs> comb;
    std::array<juce::AudioBuffer<float>, numAllpasses> allpass;
    std::array<int, numCombs> combIndex {};
    std::array<int, numAllpasses> allpassIndex {};
    juce::AudioBuffer<float> wet;
};

} // namespace tezmo::fx
