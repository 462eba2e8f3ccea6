#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "AudioFixtures.h"
#include "Soundboard/AudioFileLoader.h"
#include "TestSignals.h"
#include "WorkFiles.h"

using tezmo::loadAudioFile44k;
namespace test = tezmo::test;

namespace
{
using test::workFile;

/** Byte offset of a RIFF chunk id in a file's bytes, or -1. */
int findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* found = std::search (begin, end, id, id + 4);
    return found == end ? -1 : (int) (found - begin);
}

/** Peak resident memory of this process so far, in bytes. */
juce::int64 peakResidentBytes()
{
    struct rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (juce::int64) usage.ru_maxrss * 1024;
}

/** Lets peakResidentBytes start again from what is resident now (Linux clears the high-water
    mark on request); false when the system refuses. */
bool restartPeakResident()
{
    const int fd = ::open ("/proc/self/clear_refs", O_WRONLY);
    const bool ok = fd >= 0 && ::write (fd, "5", 1) == 1;
    if (fd >= 0)
        ::close (fd);
    return ok;
}

/** The file's bytes with the big-endian or little-endian 16-bit field at `offset` replaced. */
void patch16 (juce::MemoryBlock& bytes, int offset, uint16_t value, bool bigEndian)
{
    auto* raw = static_cast<uint8_t*> (bytes.getData());
    raw[offset + (bigEndian ? 0 : 1)] = (uint8_t) (value >> 8);
    raw[offset + (bigEndian ? 1 : 0)] = (uint8_t) (value & 0xff);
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

TEST (AudioFileLoader, Mp3AtEveryRateDecodesAtItsRealLength)
{
    // The framework cannot write MP3; the lame encoder (Debian package "lame") makes the fixtures.
    if (! test::mp3Encoder().existsAsFile())
        GTEST_SKIP() << "MP3 decoding not checked: the encoder /usr/bin/lame (Debian package \"lame\") is not installed";

    // 22050 and 24000 Hz files have frames of 576 samples, which the framework's length estimate
    // counts as 1152.
    Formats formats;
    for (const int rate : { 44100, 48000, 22050, 24000 })
    {
        SCOPED_TRACE (rate);
        const auto wav = workFile ("tone.wav");
        const auto mp3 = workFile ("tone.mp3");
        mp3.deleteFile();
        ASSERT_TRUE (test::writeWav (wav, test::sine (2, rate, 441.0f * 44100.0f / (float) rate, 0.5f), rate, 16));
        ASSERT_TRUE (test::encodeMp3 (wav, mp3, { "-b", "64", "--resample", juce::String (rate / 1000.0) }));

        const auto decoded = loadAudioFile44k (mp3, formats.manager);
        ASSERT_NE (decoded, nullptr);
        EXPECT_EQ (decoded->getNumChannels(), 2);
        // One second, plus the encoder's delay and padding and the decoder's last silent frame
        // (up to about 0.13 s); read by the length estimate it would be two seconds.
        EXPECT_NEAR (decoded->getNumSamples(), 44100 + 3000, 3000);
        EXPECT_NEAR (test::zeroCrossingFrequency (decoded->getReadPointer (0), 5000, 35000), 441.0, 2.0);
        EXPECT_NEAR (test::rms (*decoded, 1, 5000, 35000), 0.5f / std::sqrt (2.0f), 0.05f);
    }
}

TEST (AudioFileLoader, CutOffCompressedFilesKeepWhatDecodes)
{
    Formats formats;
    const int seconds = 8;
    const auto source = test::sine (2, 44100 * seconds, 441.0f, 0.5f);

    struct Case { juce::String name; bool mp3; };
    const Case cases[] = { { "cut.flac", false }, { "cut.ogg", false }, { "cut.mp3", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = workFile (c.name);
        if (c.mp3)
        {
            if (! test::mp3Encoder().existsAsFile())
                continue;
            ASSERT_TRUE (test::writeWav (workFile ("long.wav"), source, 44100.0, 16));
            ASSERT_TRUE (test::encodeMp3 (workFile ("long.wav"), file));
        }
        else
        {
            std::unique_ptr<juce::AudioFormat> format;
            if (c.name.endsWith (".flac"))
                format = std::make_unique<juce::FlacAudioFormat>();
            else
                format = std::make_unique<juce::OggVorbisAudioFormat>();
            // At the highest quality the Ogg file has several pages, so half of it holds whole ones.
            ASSERT_TRUE (test::writeAudioFile (*format, file, source, 44100.0, 16,
                                               std::max (0, format->getQualityOptions().size() - 1)));
        }

        // Keep the first half of the file, as an interrupted download or copy would.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 2));

        // About half the sound, less the last incomplete frame or page (an Ogg page holds about
        // a second here).
        const auto decoded = loadAudioFile44k (file, formats.manager);
        ASSERT_NE (decoded, nullptr);
        EXPECT_GT (decoded->getNumSamples(), 44100 * seconds * 3 / 10);
        EXPECT_LT (decoded->getNumSamples(), 44100 * seconds * 55 / 100);
        EXPECT_NEAR (test::zeroCrossingFrequency (decoded->getReadPointer (0), 5000, 30000), 441.0, 2.0);
    }
}

TEST (AudioFileLoader, DamagedHeadersFailWithoutReadingOrAllocatingTheirClaims)
{
    Formats formats;
    const juce::int64 limit = 50 * 1024 * 1024;

    struct Fixture { juce::String name; std::function<bool (const juce::File&)> write; };
    std::vector<Fixture> fixtures;

    // A WAV whose channel count reads as a negative 16-bit number (4294946051 channels).
    fixtures.push_back ({ "channels.wav", [] (const juce::File& f) {
        if (! test::writeWav (f, test::indexRamp (30), 44100.0, 16))
            return false;
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        patch16 (bytes, findChunk (bytes, "fmt ") + 10, 0xad03, false);
        // A data chunk that claims 2 GB, so the reader reports a few frames of that width.
        const int data = findChunk (bytes, "data");
        patch16 (bytes, data + 4, 0xffff, false);
        patch16 (bytes, data + 6, 0x7fff, false);
        return f.replaceWithData (bytes.getData(), bytes.getSize());
    } });

    // An AIFF whose bits per sample read as 4294965024.
    fixtures.push_back ({ "bits.aiff", [] (const juce::File& f) {
        juce::AiffAudioFormat aiff;
        if (! test::writeAudioFile (aiff, f, test::indexRamp (80), 44100.0, 16))
            return false;
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        patch16 (bytes, findChunk (bytes, "COMM") + 14, 0xf820, true);
        const int data = findChunk (bytes, "SSND"); // claims 2 GB of sound data
        patch16 (bytes, data + 4, 0x7fff, true);
        patch16 (bytes, data + 6, 0xffff, true);
        return f.replaceWithData (bytes.getData(), bytes.getSize());
    } });

    // A WAV whose loop-point chunk claims 1.9 GB (the framework would reserve that much for it).
    fixtures.push_back ({ "smpl.wav", [] (const juce::File& f) {
        if (! test::writeWav (f, test::indexRamp (30), 44100.0, 16))
            return false;
        juce::MemoryOutputStream out;
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        out.write (bytes.getData(), bytes.getSize());
        out.write ("smpl", 4);
        out.writeInt (0x74000000);
        out.writeRepeatedByte (0, 36);
        juce::MemoryBlock result (out.getData(), out.getDataSize());
        const auto riffSize = (uint32_t) result.getSize() - 8;
        result.copyFrom (&riffSize, 4, 4); // the RIFF form covers the new chunk
        return f.replaceWithData (result.getData(), result.getSize());
    } });

    // A FLAC header claiming 58 minutes (total samples in the stream info) and no audio after it.
    fixtures.push_back ({ "claim.flac", [] (const juce::File& f) {
        juce::FlacAudioFormat flac;
        if (! test::writeAudioFile (flac, f, test::indexRamp (4096), 44100.0, 16))
            return false;
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        auto* raw = static_cast<uint8_t*> (bytes.getData());
        const int info = findChunk (bytes, "fLaC") + 8; // after the metadata block header
        const juce::int64 claimed = (juce::int64) 44100 * 60 * 58;
        raw[info + 13] = (uint8_t) ((raw[info + 13] & 0xf0) | ((claimed >> 32) & 0x0f));
        for (int b = 0; b < 4; ++b)
            raw[info + 14 + b] = (uint8_t) (claimed >> (24 - 8 * b));
        return f.replaceWithData (raw, (size_t) info + 34);
    } });

    // An MP3 whose VBR tag claims a million frames, cut off after its first frames.
    if (test::mp3Encoder().existsAsFile())
        fixtures.push_back ({ "claim.mp3", [] (const juce::File& f) {
            const auto wav = f.getSiblingFile ("short.wav");
            if (! test::writeWav (wav, test::sine (2, 4410, 441.0f, 0.5f), 44100.0, 16) || ! test::encodeMp3 (wav, f, { "-V", "4" }))
                return false;
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            auto* raw = static_cast<uint8_t*> (bytes.getData());
            const int tag = findChunk (bytes, "Xing");
            if (tag < 0)
                return false;
            raw[tag + 7] |= 1; // the frame count is present
            for (int b = 0; b < 4; ++b)
                raw[tag + 8 + b] = (uint8_t) (1000000 >> (24 - 8 * b));
            return f.replaceWithData (raw, juce::jmin ((size_t) 800, bytes.getSize()));
        } });

    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.name);
        const auto file = workFile (fixture.name);
        ASSERT_TRUE (fixture.write (file));
        ASSERT_LT (file.getSize(), 1000);
        if (fixture.name == "smpl.wav")
            ; // the framework's reader itself is what must not meet this file
        else if (std::unique_ptr<juce::AudioFormatReader> reader { formats.manager.createReaderFor (file) })
        {
            // The fixtures do reach the reader with the values a damaged file gives it.
            if (fixture.name == "channels.wav")
                EXPECT_GT (reader->numChannels, 1000000000u);
            if (fixture.name == "bits.aiff")
                EXPECT_GT (reader->bitsPerSample, 1000000000u);
            EXPECT_GT (reader->lengthInSamples, 0);
        }

        const auto before = peakResidentBytes();
        const auto decoded = loadAudioFile44k (file, formats.manager);
        EXPECT_LT (peakResidentBytes() - before, limit);
        if (fixture.name.endsWith (".mp3"))
        {
            // What decodes of the cut-off MP3 is a frame or two at most.
            if (decoded != nullptr)
                EXPECT_LT (decoded->getNumSamples(), 44100 / 2);
        }
        else
        {
            EXPECT_EQ (decoded, nullptr);
        }
    }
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

TEST (AudioFileLoader, AFlacLengthThatIsMissingOrWrongStillConvertsEveryFrame)
{
    // The conversion is laid out for the length in the stream's header; where that is left out or
    // wrong, the frames really there decide, as they would with a header that told the truth.
    Formats formats;
    const int frames = 48000;
    const float step = 0.5f / (float) frames;
    const auto source = test::indexRamp (frames, step);

    for (const juce::int64 claimed : { (juce::int64) 0, (juce::int64) 1000, (juce::int64) frames * 2 })
    {
        SCOPED_TRACE (claimed);
        const auto file = workFile ("length.flac");
        juce::FlacAudioFormat flac;
        ASSERT_TRUE (test::writeAudioFile (flac, file, source, 48000.0, 24));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* raw = static_cast<uint8_t*> (bytes.getData());
        const int info = findChunk (bytes, "fLaC") + 8; // after the metadata block header
        raw[info + 13] = (uint8_t) ((raw[info + 13] & 0xf0) | ((claimed >> 32) & 0x0f));
        for (int b = 0; b < 4; ++b)
            raw[info + 14 + b] = (uint8_t) (claimed >> (24 - 8 * b));
        ASSERT_TRUE (file.replaceWithData (raw, bytes.getSize()));

        const auto decoded = loadAudioFile44k (file, formats.manager);
        ASSERT_NE (decoded, nullptr);
        ASSERT_EQ (decoded->getNumSamples(), 44100);
        const double last = frames - 1;
        for (int i = 0; i < 44100; i += 97)
        {
            const double p = last * i / (44100 - 1);
            ASSERT_NEAR (decoded->getSample (0, i), (p + 1.0) * step, 1.0e-5) << "sample " << i;
            ASSERT_NEAR (decoded->getSample (1, i), -(p + 1.0) * step, 1.0e-5) << "sample " << i;
        }
        EXPECT_NEAR (decoded->getSample (0, 44099), source.getSample (0, frames - 1), 1.0e-6f);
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

TEST (AudioFileLoader, TheLengthLimitTakesASoundOfExactlyItsLengthAndRefusesOneFrameMore)
{
    // The hour lowered to 1000 samples, so a small file meets it; the limit counts the length at
    // 44100 Hz, so a 48 kHz source of 1089 frames (1000.5 once converted) is just within it.
    struct LoweredLimit
    {
        const juce::int64 kept = tezmo::decoderLimits::decodedSamples;
        LoweredLimit() { tezmo::decoderLimits::decodedSamples = 1000; }
        ~LoweredLimit() { tezmo::decoderLimits::decodedSamples = kept; }
    } lowered;

    Formats formats;
    struct Case { const char* name; double rate; int frames; int expectedLength; };
    const Case cases[] = {
        { "edge.wav", 44100.0, 1000, 1000 },
        { "past.wav", 44100.0, 1001, -1 },
        { "edge.flac", 44100.0, 1000, 1000 },
        { "past.flac", 44100.0, 1001, -1 },
        { "edge 48k.wav", 48000.0, 1089, 1000 },
        { "past 48k.wav", 48000.0, 1090, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = workFile (c.name);
        std::unique_ptr<juce::AudioFormat> format;
        if (file.hasFileExtension ("flac"))
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        ASSERT_TRUE (test::writeAudioFile (*format, file, test::indexRamp (c.frames), c.rate, 16));

        const auto decoded = loadAudioFile44k (file, formats.manager);
        if (c.expectedLength < 0)
        {
            EXPECT_EQ (decoded, nullptr);
        }
        else
        {
            ASSERT_NE (decoded, nullptr);
            EXPECT_EQ (decoded->getNumSamples(), c.expectedLength);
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

TEST (AudioFileLoader, TheBudgetRefusesWhatWouldPassItAndGetsItsBytesBackWithTheLastCopy)
{
    Formats formats;
    const auto source = test::sine (2, 22050, 441.0f, 0.5f);
    const auto bytes = tezmo::DecodedAudioBudget::bytesFor (source.getNumSamples());

    struct Case { juce::String name; std::unique_ptr<juce::AudioFormat> format; int bits; };
    Case cases[] = {
        { "budget.wav", std::make_unique<juce::WavAudioFormat>(), 16 },
        { "budget.flac", std::make_unique<juce::FlacAudioFormat>(), 16 },
        { "budget.ogg", std::make_unique<juce::OggVorbisAudioFormat>(), 16 },
        { "budget 22k.wav", std::make_unique<juce::WavAudioFormat>(), 16 },   // its length at 44100 Hz counts
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = workFile (c.name);
        const bool halfRate = c.name.contains ("22k");
        const auto& written = halfRate ? test::sine (2, 11025, 441.0f, 0.5f) : source;
        ASSERT_TRUE (test::writeAudioFile (*c.format, file, written, halfRate ? 22050.0 : 44100.0, c.bits,
                                           std::max (0, c.format->getQualityOptions().size() - 1)));

        tezmo::DecodedAudioBudget budget (bytes * 3 / 2);
        auto first = loadAudioFile44k (file, formats.manager, { &budget });
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (budget.used(), bytes);

        // A second copy would pass the budget; copies of the first share its bytes.
        EXPECT_EQ (loadAudioFile44k (file, formats.manager, { &budget }), nullptr);
        auto copy = first;
        first.reset();
        EXPECT_EQ (budget.used(), bytes);
        copy.reset();
        EXPECT_EQ (budget.used(), 0);
        EXPECT_NE (loadAudioFile44k (file, formats.manager, { &budget }), nullptr);
    }
}

TEST (AudioFileLoader, HighRateSourcesHoldLittleMoreThanTheirResultWhileDecoding)
{
    // 192 kHz silence compresses to a few MB and passes every header check: six minutes of it are
    // 550 MB of source frames as floats, over four times the result. A decode that held them, or
    // held a mono source twice, would show here.
    Formats formats;
    const double rate = 192000.0;
    struct Case { int channels; int minutes; };
    const Case cases[] = { { 2, 6 }, { 1, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const auto frames = (juce::int64) rate * 60 * c.minutes;
        const auto file = workFile ("long.flac");
        {
            file.deleteFile();
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            ASSERT_TRUE (stream->openedOk());
            juce::FlacAudioFormat flac;
            std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), rate, (unsigned int) c.channels, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            juce::AudioBuffer<float> silence (c.channels, 1 << 16);
            silence.clear();
            for (juce::int64 written = 0; written < frames; written += silence.getNumSamples())
                ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, (int) juce::jmin ((juce::int64) silence.getNumSamples(), frames - written)));
        }
        ASSERT_LT (file.getSize(), 16 * 1024 * 1024);

        tezmo::DecodedAudioBudget budget; // the program's
        const auto expectedLength = (int) (frames * 44100 / (juce::int64) rate);
        const auto resultBytes = tezmo::DecodedAudioBudget::bytesFor (expectedLength);

        ASSERT_TRUE (restartPeakResident());
        const auto before = peakResidentBytes();
        auto decoded = loadAudioFile44k (file, formats.manager, { &budget });
        const auto grown = peakResidentBytes() - before;

        ASSERT_NE (decoded, nullptr);
        EXPECT_EQ (decoded->getNumSamples(), expectedLength);
        EXPECT_EQ (decoded->getSample (1, expectedLength - 1), 0.0f);
        EXPECT_EQ (budget.used(), resultBytes);
        // An address sanitizer adds an eighth of what is allocated for its shadow.
        EXPECT_LT (grown, resultBytes + resultBytes / 8 + 64 * 1024 * 1024)
            << "peak grew by " << grown / (1024 * 1024) << " MB for " << resultBytes / (1024 * 1024) << " MB of result";
    }
}
