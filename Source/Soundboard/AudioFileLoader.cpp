#include "Soundboard/AudioFileLoader.h"

#include "Platform/RegularFiles.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

namespace tezmo
{
namespace
{
/** Takes a decode's frames in order, a block at a time, and turns them into the result while they
    arrive: nothing of the source is held beyond the block in hand and the frame before it, so what
    a decode holds is its result, whatever the source's rate or channel count.

    The conversion needs the source's length before the first output sample (both ends land on the
    source's ends), so a pass is run for a length known in advance. A pass that sees a different
    number of frames (a header that was wrong, a file damaged past its header) still counts them
    all, so the next pass can run with the true length. Without a way to make the result a pass only
    counts. The result is made when its first frames arrive: a header's claim costs nothing while
    nothing decodes. */
class Conversion
{
public:
    using MakeResult = std::function<SharedAudioBuffer()>;

    Conversion (juce::int64 sourceLength, MakeResult makeResultBuffer, juce::int64 maxFrames, const std::atomic<bool>* cancelFlag)
        : expected (sourceLength), makeResult (std::move (makeResultBuffer)), limit (maxFrames), cancel (cancelFlag)
    {
    }

    /** n frames (right null for a mono source). False stops the decode: cancelled, or more frames
        than may be held. */
    bool take (const float* left, const float* right, int n)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
        {
            cancelled = true;
            return false;
        }
        if (n <= 0)
            return true;
        if (right == nullptr)
            right = left;

        const juce::int64 start = received;
        received += n;
        if (received > limit)
        {
            tooLong = true;
            return false;
        }
        if (makeResult == nullptr || received > expected)
            return true; // counting only: this pass's output is not used
        if (result == nullptr && ! startResult())
            return false;

        const float* in[2] = { left, right };
        if (outLength == expected)
        {
            // Same rate: the frames are the result.
            for (int c = 0; c < 2; ++c)
                std::copy (in[c], in[c] + n, dest[c] + start);
            nextOut = received;
            return true;
        }

        // Output i reads position last * i / (outLength - 1); the frames it needs are at most one
        // behind this block, since every output that could be made from earlier ones was made.
        const juce::int64 last = expected - 1;
        auto sample = [&] (int c, juce::int64 index) { return index < start ? previous[c] : in[c][index - start]; };
        for (; nextOut < outLength; ++nextOut)
        {
            const double p = outLength > 1 ? (double) last * (double) nextOut / (double) (outLength - 1) : 0.0;
            const juce::int64 i0 = juce::jmin (last, (juce::int64) p);
            const juce::int64 i1 = juce::jmax ((juce::int64) 0, juce::jmin (i0 + 1, last));
            if (i1 >= received)
                break;
            const double f = p - (double) i0;
            for (int c = 0; c < 2; ++c)
                dest[c][nextOut] = (float) ((double) sample (c, i0) * (1.0 - f) + (double) sample (c, i1) * f);
        }
        previous[0] = left[n - 1];
        previous[1] = right[n - 1];
        return true;
    }

    juce::int64 frames() const noexcept { return received; }
    /** Cancelled, longer than allowed, or its result could not be made (budget or memory). */
    bool failed() const noexcept { return cancelled || tooLong || noResult; }

    /** The result, when every output sample was made from exactly the frames the pass expected. */
    SharedAudioBuffer completeResult() const
    {
        return result != nullptr && received == expected && nextOut == outLength ? result : nullptr;
    }

private:
    bool startResult()
    {
        // Called from inside the decoders' callbacks, through which nothing may be thrown.
        try
        {
            result = makeResult();
        }
        catch (const std::bad_alloc&)
        {
            result = nullptr;
        }
        if (result == nullptr)
        {
            noResult = true;
            return false;
        }
        outLength = result->getNumSamples();
        dest[0] = result->getWritePointer (0);
        dest[1] = result->getWritePointer (1);
        return true;
    }

    juce::int64 expected;
    MakeResult makeResult;
    SharedAudioBuffer result;
    juce::int64 limit;
    const std::atomic<bool>* cancel;
    juce::int64 outLength = 0, received = 0, nextOut = 0;
    float* dest[2] = {};
    float previous[2] = {};
    bool cancelled = false, tooLong = false, noResult = false;
};

//==============================================================================
/** Uncompressed files cannot hold more frames than their size allows: a header that claims more is
    cut down to what is there, so a truncated recording still plays. */
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const juce::int64 bytesPerFrame = juce::jmax ((juce::int64) 1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);
    return file.getSize() / bytesPerFrame;
}

/** Reads through the framework's reader until its length, or, when that length is only an estimate,
    until the decoder has nothing more. */
void readThroughReader (juce::AudioFormatReader& reader, juce::int64 length, bool lengthIsAnEstimate, Conversion& sink,
                        juce::int64 maxFrames)
{
    // The MP3 decoder hands out whole frames of 384, 576 or 1152 samples and fails only at a frame
    // boundary; pieces of 192 always end on one, so a failed piece holds nothing that decoded.
    const int piece = lengthIsAnEstimate ? 192 : 8192;
    if (lengthIsAnEstimate)
    {
        // The estimate is the frame count times 1152 whatever the frame size (twice the truth at
        // 22050 Hz) and can also fall short: read past it until the decoder stops.
        length = maxFrames + 1;
        reader.lengthInSamples = length;
    }

    juce::AudioBuffer<float> buffer (2, piece);
    for (juce::int64 position = 0; position < length;)
    {
        const int n = (int) juce::jmin ((juce::int64) piece, length - position);
        if (! reader.read (&buffer, 0, n, position, true, true))
            break; // a damaged or cut-off file keeps what came before
        if (! sink.take (buffer.getReadPointer (0), buffer.getReadPointer (1), n))
            return;
        position += n;
    }
}

//==============================================================================
// FLAC and Ogg Vorbis are decoded through their libraries directly: the framework's readers pad
// with silence up to the length in the header, which a damaged file can set to hours.
struct FlacSink
{
    Conversion& conversion;
    std::vector<float> left, right;
    bool outOfMemory = false;
};

FLAC__StreamDecoderWriteStatus flacWrite (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* clientData)
{
    auto& sink = *static_cast<FlacSink*> (clientData);
    const int n = (int) frame->header.blocksize;
    const unsigned channels = frame->header.channels;
    const unsigned bits = frame->header.bits_per_sample;
    if (channels < 1 || bits < 4 || bits > 32)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    try
    {
        sink.left.resize ((size_t) n);
        sink.right.resize ((size_t) n);
    }
    catch (const std::bad_alloc&)
    {
        sink.outOfMemory = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    const double scale = 1.0 / (double) (1LL << (bits - 1));
    for (int i = 0; i < n; ++i)
        sink.left[(size_t) i] = (float) (buffer[0][i] * scale);
    if (channels > 1)
        for (int i = 0; i < n; ++i)
            sink.right[(size_t) i] = (float) (buffer[1][i] * scale);

    return sink.conversion.take (sink.left.data(), channels > 1 ? sink.right.data() : nullptr, n)
               ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
               : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void flacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {} // the decoder resynchronises

void decodeFlac (const juce::File& file, Conversion& conversion)
{
    std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                          &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
        throw std::bad_alloc();

    FlacSink sink { conversion, {}, {} };
    if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), flacWrite, nullptr, flacError, &sink)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return;

    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    FLAC__stream_decoder_finish (decoder.get());
    if (sink.outOfMemory)
        throw std::bad_alloc();
}

size_t readFromStream (void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto bytes = (int) juce::jmin (size * count, (size_t) std::numeric_limits<int>::max());
    return (size_t) juce::jmax (0, static_cast<juce::InputStream*> (source)->read (destination, bytes)) / size;
}

void decodeOggVorbis (const juce::File& file, Conversion& conversion)
{
    juce::FileInputStream input (file);
    if (! input.openedOk())
        return;

    // Opened as a plain stream without seeking: the decoder then goes page by page until the data
    // ends, instead of trusting the end of a file that may be cut off.
    OggVorbis_File vorbis;
    const ov_callbacks callbacks { readFromStream, nullptr, nullptr, nullptr };
    if (ov_open_callbacks (&input, &vorbis, nullptr, 0, callbacks) != 0)
        return;

    try
    {
        for (;;)
        {
            float** pcm = nullptr;
            int stream = 0;
            const long n = ov_read_float (&vorbis, &pcm, 4096, &stream);
            if (n == OV_HOLE)
                continue; // a gap in the pages: decoding goes on after it
            if (n <= 0)
                break;
            const vorbis_info* info = ov_info (&vorbis, stream);
            if (! conversion.take (pcm[0], info != nullptr && info->channels > 1 ? pcm[1] : nullptr, (int) n))
                break;
        }
    }
    catch (...)
    {
        ov_clear (&vorbis);
        throw;
    }
    ov_clear (&vorbis);
}

/** True for a RIFF (WAV) or FORM (AIFF) file with a metadata chunk that claims more bytes than the
    file has left. The framework's readers allocate such chunks (loop points, instrument, cue and
    broadcast data) at their claimed size, up to 4 GB for a file of a hundred bytes, before any
    check of ours could run. The sound data chunk may run short: a cut-off recording keeps what is
    there. */
bool hasOverlongMetadataChunk (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    char form[4] = {};
    if (in.read (form, 4) != 4)
        return false;
    const bool riff = std::memcmp (form, "RIFF", 4) == 0 || std::memcmp (form, "RF64", 4) == 0;
    const bool aiff = std::memcmp (form, "FORM", 4) == 0;
    if (! riff && ! aiff)
        return false;

    const juce::int64 total = in.getTotalLength();
    juce::int64 position = 12;
    for (int chunks = 0; chunks < 10000 && position + 8 <= total; ++chunks)
    {
        char id[5] = {};
        if (! in.setPosition (position) || in.read (id, 4) != 4)
            return false;
        const auto size = (juce::int64) (uint32_t) (riff ? in.readInt() : in.readIntBigEndian());
        const juce::int64 left = total - (position + 8);

        const juce::String name (id);
        if (size > left && (name == "data" || name == "SSND"))
            return false; // the sound runs to the end of what is there
        if (size > left && juce::StringArray { "bext", "smpl", "inst", "INST", "cue " }.contains (name))
            return true;
        position += 8 + size + (size & 1);
    }
    return false;
}

SharedAudioBuffer decode (const juce::File& file, juce::AudioFormatManager& formatManager, const DecodeLimits& limits)
{
    if (hasOverlongMetadataChunk (file))
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return {};

    // A damaged header can read as billions of channels or bits; nothing is read from such a file.
    if (reader->numChannels < 1 || reader->numChannels > 64 || reader->bitsPerSample < 8 || reader->bitsPerSample > 64)
        return {};

    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate <= 0.0)
        return {};

    const bool sameRate = juce::approximatelyEqual (rate, soundSampleRate);
    // The longest result allowed: an hour, and no more than what is left of the budget.
    juce::int64 maxSamples = maxDecodedSamples;
    if (limits.budget != nullptr)
        maxSamples = juce::jmin (maxSamples, limits.budget->available() / DecodedAudioBudget::bytesFor (1));
    // Enough source frames for that once converted, plus one to tell "longer".
    const double maxSourceExact = std::ceil ((double) (maxSamples + 1) * (rate / soundSampleRate)) + 1.0;
    const juce::int64 maxSource = (juce::int64) juce::jmin (maxSourceExact, (double) std::numeric_limits<int>::max());

    const auto format = reader->getFormatName();
    const bool flac = format.containsIgnoreCase ("FLAC");
    const bool ogg = format.containsIgnoreCase ("Ogg");
    const bool estimated = ! flac && ! ogg && format.containsIgnoreCase ("MP3");

    // The source's length as its header gives it; -1 where there is none to trust (an MP3's is an
    // estimate, a FLAC stream may leave it out).
    juce::int64 length = reader->lengthInSamples;
    if (format.containsIgnoreCase ("WAV") || format.containsIgnoreCase ("AIFF"))
        length = juce::jmin (length, framesTheFileCanHold (*reader, file));
    if (estimated || ((flac || ogg) && length <= 0))
        length = -1;
    if (length >= maxSource)
        return {}; // refused from the header alone rather than read for an hour

    // FLAC and Ogg Vorbis are read through their libraries, opened afresh by each pass; the
    // framework's reader is kept only for the first pass of the other formats.
    if (flac || ogg)
        reader.reset();
    auto runPass = [&] (Conversion& conversion)
    {
        if (flac)
            return decodeFlac (file, conversion);
        if (ogg)
            return decodeOggVorbis (file, conversion);
        if (reader == nullptr)
            reader.reset (formatManager.createReaderFor (file));
        if (reader != nullptr)
            readThroughReader (*reader, length < 0 ? 0 : length, estimated, conversion, maxSource);
        reader.reset();
    };

    if (length < 0)
    {
        // Nothing to trust: one pass counts the frames, holding none of them.
        Conversion count (0, nullptr, maxSource, limits.cancel);
        runPass (count);
        if (count.failed())
            return {};
        length = count.frames();
    }

    // A pass that meets another length than it was run for (a header that was wrong, damage the
    // header does not tell) has counted the true one, and the second pass runs with that.
    for (int pass = 0; pass < 2 && length > 0; ++pass)
    {
        const double newLengthExact = sameRate ? (double) length : std::floor ((double) length * (soundSampleRate / rate));
        if (! (newLengthExact <= (double) maxSamples))
            return {};
        const int newLength = juce::jmax (1, (int) newLengthExact);
        const auto* budget = limits.budget;
        Conversion conversion (length, [budget, newLength]
                               {
                                   return budget != nullptr ? budget->allocate (newLength)
                                                            : std::make_shared<juce::AudioBuffer<float>> (2, newLength);
                               },
                               maxSource, limits.cancel);
        runPass (conversion);
        if (conversion.failed())
            return {};
        if (auto result = conversion.completeResult())
            return result;
        length = conversion.frames();
    }
    return {};
}
} // namespace

//==============================================================================
DecodedAudioBudget::DecodedAudioBudget (juce::int64 limitBytes) : counter (std::make_shared<Counter>())
{
    counter->limit = juce::jmax ((juce::int64) 0, limitBytes);
}

SharedAudioBuffer DecodedAudioBudget::allocate (int numSamples) const
{
    const auto bytes = bytesFor (juce::jmax (0, numSamples));
    auto used = counter->used.load();
    do
    {
        if (used + bytes > counter->limit)
            return {};
    } while (! counter->used.compare_exchange_weak (used, used + bytes));

    std::unique_ptr<juce::AudioBuffer<float>> buffer;
    try
    {
        buffer = std::make_unique<juce::AudioBuffer<float>> (2, numSamples);
    }
    catch (...)
    {
        counter->used -= bytes;
        throw;
    }

    // The count lives as long as the last buffer that holds part of it.
    auto shared = counter;
    return SharedAudioBuffer (buffer.release(), [shared, bytes] (juce::AudioBuffer<float>* b)
                              {
                                  delete b;
                                  shared->used -= bytes;
                              });
}

SharedAudioBuffer loadAudioFile44k (const juce::File& file, juce::AudioFormatManager& formatManager, const DecodeLimits& limits)
{
    // The decoders open the path themselves with blocking reads: a FIFO or a device named like a
    // sound would hang or never end.
    if (! platform::isReadableRegularFile (file))
        return {};

    try
    {
        return decode (file, formatManager, limits);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory while decoding: the caller reports the file as not loadable.
        return {};
    }
}

} // namespace tezmo
