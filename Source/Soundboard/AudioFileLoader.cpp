#include "Soundboard/AudioFileLoader.h"

#include <cmath>
#include <limits>

namespace tezmo
{
namespace
{
// Source samples decoded per read while converting the rate; the source is never held whole.
constexpr int readChunk = 32768;

/** Uncompressed files cannot hold more frames than their size allows: a header that claims more is
    cut down to what is there, so a truncated recording still plays and a corrupt one allocates
    nothing absurd. Compressed formats are taken at their word (the output cap still applies). */
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto& format = reader.getFormatName();
    if (! (format.containsIgnoreCase ("WAV") || format.containsIgnoreCase ("AIFF")))
        return std::numeric_limits<juce::int64>::max();

    const juce::int64 bytesPerFrame = juce::jmax (1, (int) reader.numChannels * (int) reader.bitsPerSample / 8);
    return file.getSize() / bytesPerFrame;
}

/** Linear conversion of the whole source to newLength samples, reading the source in chunks:
    output i reads position last * i / (newLength - 1), so both ends land on the source's ends. */
bool resampleFromReader (juce::AudioFormatReader& reader, juce::int64 length, juce::AudioBuffer<float>& result)
{
    const int newLength = result.getNumSamples();
    const juce::int64 last = length - 1;

    // The window holds source samples [windowStart, windowEnd); slot 0 carries the previous
    // window's last sample so an interpolation pair is never split between two reads.
    juce::AudioBuffer<float> window (2, readChunk + 1);
    juce::int64 windowStart = 0;
    juce::int64 windowEnd = juce::jmin ((juce::int64) readChunk + 1, length);
    if (! reader.read (&window, 0, (int) windowEnd, 0, true, true))
        return false;

    auto* outLeft = result.getWritePointer (0);
    auto* outRight = result.getWritePointer (1);

    for (int i = 0; i < newLength; ++i)
    {
        const double p = newLength > 1 ? (double) last * i / (double) (newLength - 1) : 0.0;
        const juce::int64 i0 = juce::jmin (last, (juce::int64) p);
        const juce::int64 i1 = juce::jmax ((juce::int64) 0, juce::jmin (i0 + 1, last));
        const double f = p - (double) i0;

        while (i1 >= windowEnd)
        {
            const int keep = (int) (windowEnd - 1 - windowStart);
            for (int c = 0; c < 2; ++c)
                window.setSample (c, 0, window.getSample (c, keep));
            const int count = (int) juce::jmin ((juce::int64) readChunk, length - windowEnd);
            if (! reader.read (&window, 1, count, windowEnd, true, true))
                return false;
            windowStart = windowEnd - 1;
            windowEnd += count;
        }

        const int a = (int) (i0 - windowStart);
        const int b = (int) (i1 - windowStart);
        for (int c = 0; c < 2; ++c)
        {
            const auto* s = window.getReadPointer (c);
            (c == 0 ? outLeft : outRight)[i] = (float) ((double) s[a] * (1.0 - f) + (double) s[b] * f);
        }
    }
    return true;
}
} // namespace

SharedAudioBuffer loadAudioFile44k (const juce::File& file, juce::AudioFormatManager& formatManager)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return {};

    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate <= 0.0)
        return {};

    const juce::int64 length = juce::jmin (reader->lengthInSamples, framesTheFileCanHold (*reader, file));
    if (length <= 0 || length > std::numeric_limits<int>::max())
        return {};

    const bool sameRate = juce::approximatelyEqual (rate, soundSampleRate);
    const double newLengthExact = sameRate ? (double) length : std::floor ((double) length * (soundSampleRate / rate));
    if (! (newLengthExact <= (double) maxDecodedSamples))
        return {};
    const int newLength = juce::jmax (1, (int) newLengthExact);

    auto result = std::make_shared<juce::AudioBuffer<float>> (2, newLength);
    const bool ok = sameRate ? reader->read (result.get(), 0, newLength, 0, true, true)
                             : resampleFromReader (*reader, length, *result);
    if (! ok)
        return {};
    return result;
}

} // namespace tezmo
