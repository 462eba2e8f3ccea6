#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>

#include "AudioFixtures.h"
#include "Soundboard/AudioFileLoader.h"
#include "TestSignals.h"

using tezmo::loadAudioFile44k;
namespace test = tezmo::test;

namespace
{
juce::File workFile (const juce::String& name)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (name);
}

/** Byte offset of a RIFF chunk id in a file's bytes, or -1. */
int findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* found = std::search (begin, end, id, id + 4);
    return found == end ? -1 : (int) (found - begin);
}

struct Formats
{
    juce::AudioFormatManager manager;
    Formats() { manager.registerBasicFormats(); }
};

/** A stand-in format whose header is whatever the test writes: "rate length" as text. It lets the
    loader meet headers no real encoder would produce (non-finite rates, lengths of terabytes). */
class HeaderOnlyFormat : public juce::AudioFormat
{
public:
    HeaderOnlyFormat() : juce::AudioFormat ("Header only", ".hdr") {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        const auto words = juce::StringArray::fromTokens (stream->readEntireStreamAsString(), false);
        auto* reader = new Reader (stream);
        reader->sampleRate = words[0].getDoubleValue();
        if (words[0] == "nan")
            reader->sampleRate = std::numeric_limits<double>::quiet_NaN();
        if (words[0] == "inf")
            reader->sampleRate = std::numeric_limits<double>::infinity();
        reader->lengthInSamples = words[1].getLargeIntValue();
        reader->numChannels = 1;
        reader->bitsPerSample = 32;
        reader->usesFloatingPointData = true;
        juce::ignoreUnused (deleteStreamIfOpeningFails);
        return reader;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    struct Reader : juce::AudioFormatReader
    {
        explicit Reader (juce::InputStream* s) : juce::AudioFormatReader (s, "Header only") {}
        bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int count) override
        {
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::fill (reinterpret_cast<float*> (dest[c]) + offset, reinterpret_cast<float*> (dest[c]) + offset + count, 0.25f);
            return true;
        }
    };
};
} // namespace

TEST (AudioFileLoader, EveryWritableFormatDecodesToTwoChannelsAt44k)
{
    Formats formats;
    const auto source = test::sine (2, 22050, 441.0f, 0.5f);

    struct Case { juce::String name; std::unique_ptr<juce::AudioFormat> format; int bits; float tolerance; };
    Case cases[] = {
        { "clip.wav", std::make_unique<juce::WavAudioFormat>(), 24, 1.0e-5f },
        { "clip.aiff", std::make_unique<juce::AiffAudioFormat>(), 24, 1.0e-5f },
        { "clip.flac", std::make_unique<juce::FlacAudioFormat>(), 24, 1.0e-5f },
        { "clip.ogg", std::make_unique<juce::OggVorbisAudioFormat>(), 16, 0.05f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = workFile (c.name);
        ASSERT_TRUE (test::writeAudioFile (*c.format, file, source, 44100.0, c.bits,
                                           std::max (0, c.format->getQualityOptions().size() - 1)));

        const auto decoded = loadAudioFile44k (file, formats.manager);
        ASSERT_NE (decoded, nullptr);
        EXPECT_EQ (decoded->getNumChannels(), 2);
        ASSERT_EQ (decoded->getNumSamples(), source.getNumSamples());

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 1000; i < source.getNumSamples() - 1000; ++i)
                worst = std::max (worst, std::abs (decoded->getSample (ch, i) - source.getSample (ch, i)));
        EXPECT_LT (worst, c.tolerance);
    }
}

TEST (AudioFileLoader, Mp3DecodesThroughTheFrameworkReader)
{
    if (! test::mp3Encoder().existsAsFile())
        GTEST_SKIP() << "MP3 decoding not checked: the encoder /usr/bin/lame (Debian package \"lame\") is not installed";

    const auto wav = workFile ("tone.wav");
    const auto mp3 = workFile ("tone.mp3");
    ASSERT_TRUE (test::writeWav (wav, test::sine (2, 44100, 441.0f, 0.5f), 44100.0, 16));
    ASSERT_TRUE (test::encodeMp3 (wav, mp3));

    Formats formats;
    const auto decoded = loadAudioFile44k (mp3, formats.manager);
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (decoded->getNumChannels(), 2);
    // The encoder pads the start and end by up to a couple of frames.
    EXPECT_NEAR (decoded->getNumSamples(), 44100, 4000);
    EXPECT_NEAR (test::zeroCrossingFrequency (decoded->getReadPointer (0), 5000, 35000), 441.0, 2.0);
    EXPECT_NEAR (test::rms (*decoded, 1, 5000, 35000), 0.5f / std::sqrt (2.0f), 0.03f);
}

TEST (AudioFileLoader, MonoFillsBothChannelsAndExtraChannelsAreDropped)
{
    Formats formats;

    const auto mono = test::indexRamp (500);
    juce::AudioBuffer<float> monoOnly (1, 500);
    monoOnly.copyFrom (0, 0, mono, 0, 0, 500);
    ASSERT_TRUE (test::writeWav (workFile ("mono.wav"), monoOnly));
    const auto fromMono = loadAudioFile44k (workFile ("mono.wav"), formats.manager);
    ASSERT_NE (fromMono, nullptr);
    ASSERT_EQ (fromMono->getNumChannels(), 2);
    for (int i = 0; i < 500; ++i)
    {
        ASSERT_NEAR (fromMono->getSample (0, i), mono.getSample (0, i), 1.0e-6f);
        ASSERT_EQ (fromMono->getSample (1, i), fromMono->getSample (0, i));
    }

    juce::AudioBuffer<float> three (3, 500);
    three.clear();
    three.copyFrom (0, 0, mono, 0, 0, 500);
    three.copyFrom (1, 0, mono, 1, 0, 500);
    three.applyGain (2, 0, 500, 0.0f);
    for (int i = 0; i < 500; ++i)
        three.setSample (2, i, 0.9f);
    ASSERT_TRUE (test::writeWav (workFile ("three.wav"), three));
    const auto fromThree = loadAudioFile44k (workFile ("three.wav"), formats.manager);
    ASSERT_NE (fromThree, nullptr);
    ASSERT_EQ (fromThree->getNumChannels(), 2);
    EXPECT_NEAR (fromThree->getSample (0, 99), mono.getSample (0, 99), 1.0e-6f);
    EXPECT_NEAR (fromThree->getSample (1, 99), mono.getSample (1, 99), 1.0e-6f);
}

TEST (AudioFileLoader, OtherRatesAreConvertedLinearlyKeepingBothEnds)
{
    Formats formats;
    struct Case { double rate; int frames; int expected; };
    const Case cases[] = { { 48000.0, 48000, 44100 }, { 22050.0, 1000, 2000 }, { 8000.0, 1, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // A smooth ramp: linear interpolation of it is exact, so every output sample is known.
        const float step = 0.5f / (float) c.frames;
        const auto source = test::indexRamp (c.frames, step);
        const auto file = workFile ("rate.wav");
        ASSERT_TRUE (test::writeWav (file, source, c.rate, 32));

        const auto decoded = loadAudioFile44k (file, formats.manager);
        ASSERT_NE (decoded, nullptr);
        ASSERT_EQ (decoded->getNumSamples(), c.expected);
        EXPECT_EQ (decoded->getSample (0, 0), source.getSample (0, 0));
        EXPECT_EQ (decoded->getSample (1, c.expected - 1), source.getSample (1, c.frames - 1));

        const double last = c.frames - 1;
        for (int i = 0; i < c.expected; i += 97)
        {
            const double p = c.expected > 1 ? last * i / (c.expected - 1) : 0.0;
            ASSERT_NEAR (decoded->getSample (0, i), (p + 1.0) * step, 1.0e-5) << "sample " << i;
        }
    }
}

TEST (AudioFileLoader, UnreadableFilesGiveNothing)
{
    Formats formats;
    EXPECT_EQ (loadAudioFile44k (workFile ("missing.wav"), formats.manager), nullptr);

    workFile ("text.wav").replaceWithText ("this is not a sound");
    EXPECT_EQ (loadAudioFile44k (workFile ("text.wav"), formats.manager), nullptr);

    juce::AudioBuffer<float> nothing (2, 0);
    ASSERT_TRUE (test::writeWav (workFile ("empty.wav"), nothing));
    EXPECT_EQ (loadAudioFile44k (workFile ("empty.wav"), formats.manager), nullptr);

    // A header with a rate of 0 Hz.
    ASSERT_TRUE (test::writeWav (workFile ("zero.wav"), test::indexRamp (100), 44100.0, 16));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (workFile ("zero.wav").loadFileAsData (bytes));
    auto* raw = static_cast<char*> (bytes.getData());
    const int fmt = findChunk (bytes, "fmt ");
    ASSERT_GT (fmt, 0);
    std::fill (raw + fmt + 12, raw + fmt + 16, 0); // nSamplesPerSec
    ASSERT_TRUE (workFile ("zero.wav").replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (loadAudioFile44k (workFile ("zero.wav"), formats.manager), nullptr);
}

TEST (AudioFileLoader, ImpossibleHeadersAreRefusedWithoutAllocating)
{
    juce::AudioFormatManager manager;
    manager.registerFormat (new HeaderOnlyFormat(), true);

    struct Case { const char* header; int expectedLength; };
    const Case cases[] = {
        { "0 1000", -1 },
        { "-44100 1000", -1 },
        { "nan 1000", -1 },
        { "inf 1000", -1 },
        { "44100 0", -1 },
        { "44100 -5", -1 },
        { "44100 3000000000", -1 },   // beyond a 32-bit count
        { "44100 200000000", -1 },    // over an hour
        { "1 1000000", -1 },          // 1 Hz: eleven days once converted
        { "22050 1000", 2000 },       // a sane header still loads
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.header);
        const auto file = workFile ("sound.hdr");
        ASSERT_TRUE (file.replaceWithText (c.header));
        const auto decoded = loadAudioFile44k (file, manager);
        if (c.expectedLength < 0)
        {
            EXPECT_EQ (decoded, nullptr);
        }
        else
        {
            ASSERT_NE (decoded, nullptr);
            EXPECT_EQ (decoded->getNumSamples(), c.expectedLength);
            EXPECT_EQ (decoded->getSample (1, c.expectedLength - 1), 0.25f);
        }
    }
}

TEST (AudioFileLoader, WavClaimingMoreDataThanItHoldsPlaysWhatIsThere)
{
    Formats formats;
    const auto file = workFile ("truncated.wav");
    ASSERT_TRUE (test::writeWav (file, test::indexRamp (1000), 44100.0, 16));

    // Claim a 4 GB data chunk, then cut the file short as an interrupted recording would be.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* raw = static_cast<unsigned char*> (bytes.getData());
    const int data = findChunk (bytes, "data");
    ASSERT_GT (data, 0);
    std::fill (raw + data + 4, raw + data + 8, 0xff);
    const size_t headerBytes = (size_t) data + 8;
    ASSERT_TRUE (file.replaceWithData (raw, headerBytes + 600 * 4));

    const auto decoded = loadAudioFile44k (file, formats.manager);
    ASSERT_NE (decoded, nullptr);
    EXPECT_LE (decoded->getNumSamples(), 600 + (int) headerBytes / 4);
    EXPECT_NEAR (decoded->getSample (0, 599), 600 * 1.0e-4f, 1.0e-4f);
}
