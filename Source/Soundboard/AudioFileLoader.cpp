#include "Soundboard/AudioFileLoader.h"

#include "Platform/RegularFiles.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace tezmo
{
namespace
{
/** Source frames kept as they are decoded, in fixed blocks: growing never copies what is there and
    never reserves ahead, so a header's claim costs nothing until samples really arrive. */
class FrameStore
{
public:
    FrameStore (juce::int64 maxFrames, const std::atomic<bool>* cancelFlag) : limit (maxFrames), cancel (cancelFlag) {}

    /** Appends n frames (right null for a mono source). False once the store would pass its limit,
        or when the decode was cancelled. */
    bool append (const float* left, const float* right, int n)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return false;
        if (right == nullptr)
            right = left;
        while (n > 0)
        {
            if (count >= limit)
                return false;
            const int offset = (int) (count & blockMask);
            if (offset == 0)
                for (auto* channel : { &leftBlocks, &rightBlocks })
                    channel->emplace_back (new float[blockFrames]);

            const int todo = (int) juce::jmin ((juce::int64) juce::jmin (n, blockFrames - offset), limit - count);
            std::copy (left, left + todo, leftBlocks.back().get() + offset);
            std::copy (right, right + todo, rightBlocks.back().get() + offset);
            left += todo;
            right += todo;
            n -= todo;
            count += todo;
        }
        return true;
    }

    juce::int64 size() const { return count; }

    float sample (int channel, juce::int64 index) const
    {
        return (channel == 0 ? leftBlocks : rightBlocks)[(size_t) (index >> blockBits)][(size_t) (index & blockMask)];
    }

    /** Frees the blocks wholly before index: the conversion reads forwards only. */
    void releaseBefore (juce::int64 index)
    {
        for (auto b = released; b < (size_t) (index >> blockBits) && b < leftBlocks.size(); ++b)
        {
            leftBlocks[b].reset();
            rightBlocks[b].reset();
            released = b + 1;
        }
    }

private:
    // 64 MB blocks: the allocator maps blocks this large on their own and hands each back to the
    // system as soon as it is freed, so while the conversion frees the source behind it the two
    // copies of a long sound are never resident whole at once. Untouched pages of a block cost
    // nothing, so short sounds pay no more.
    static constexpr int blockBits = 24;
    static constexpr int blockFrames = 1 << blockBits;
    static constexpr juce::int64 blockMask = blockFrames - 1;

    juce::int64 limit;
    const std::atomic<bool>* cancel;
    juce::int64 count = 0;
    size_t released = 0;
    std::vector<std::unique_ptr<float[]>> leftBlocks, rightBlocks;
};

/** Same-rate copy, or the linear conversion to newLength samples: output i reads position
    last * i / (newLength - 1), so both ends land on the source's ends. */
SharedAudioBuffer convert (FrameStore& source, int newLength, const DecodedAudioBudget* budget)
{
    const juce::int64 length = source.size();
    auto result = budget != nullptr ? budget->allocate (newLength) : std::make_shared<juce::AudioBuffer<float>> (2, newLength);
    if (result == nullptr)
        return {};
    float* out[2] = { result->getWritePointer (0), result->getWritePointer (1) };

    if (newLength == length)
    {
        for (int i = 0; i < newLength; ++i)
        {
            for (int c = 0; c < 2; ++c)
                out[c][i] = source.sample (c, i);
            if ((i & 0xffff) == 0)
                source.releaseBefore (i);
        }
        return result;
    }

    const juce::int64 last = length - 1;
    for (int i = 0; i < newLength; ++i)
    {
        const double p = newLength > 1 ? (double) last * i / (double) (newLength - 1) : 0.0;
        const juce::int64 i0 = juce::jmin (last, (juce::int64) p);
        const juce::int64 i1 = juce::jmax ((juce::int64) 0, juce::jmin (i0 + 1, last));
        const double f = p - (double) i0;
        for (int c = 0; c < 2; ++c)
            out[c][i] = (float) ((double) source.sample (c, i0) * (1.0 - f) + (double) source.sample (c, i1) * f);
        if ((i & 0xffff) == 0)
            source.releaseBefore (i0);
    }
    return result;
}

enum class Decoded { ok, tooLong };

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
Decoded readThroughReader (juce::AudioFormatReader& reader, juce::int64 length, bool lengthIsAnEstimate, FrameStore& store,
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
            break; // a damaged or cut-off file keeps what came before // a damaged or cut-off file keeps what came before
        if (! store.append (buffer.getReadPointer (0), buffer.getReadPointer (1), n))
            return Decoded::tooLong;
        position += n;
    }
    return Decoded::ok;
}

//==============================================================================
// FLAC and Ogg Vorbis are decoded through their libraries directly: the framework's readers pad
// with silence up to the length in the header, which a damaged file can set to hours.
struct FlacSink
{
    FrameStore& store;
    std::vector<float> left, right;
    bool tooLong = false;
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
    {
        sink.left[(size_t) i] = (float) (buffer[0][i] * scale);
        sink.right[(size_t) i] = (float) (buffer[channels > 1 ? 1 : 0][i] * scale);
    }

    try
    {
        if (sink.store.append (sink.left.data(), sink.right.data(), n))
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        sink.tooLong = true;
    }
    catch (const std::bad_alloc&)
    {
        sink.outOfMemory = true;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void flacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {} // the decoder resynchronises

Decoded decodeFlac (const juce::File& file, FrameStore& store)
{
    std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                          &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
        throw std::bad_alloc();

    FlacSink sink { store, {}, {} };
    if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), flacWrite, nullptr, flacError, &sink)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return Decoded::ok;

    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    FLAC__stream_decoder_finish (decoder.get());
    if (sink.outOfMemory)
        throw std::bad_alloc();
    return sink.tooLong ? Decoded::tooLong : Decoded::ok;
}

size_t readFromStream (void* destination, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    const auto bytes = (int) juce::jmin (size * count, (size_t) std::numeric_limits<int>::max());
    return (size_t) juce::jmax (0, static_cast<juce::InputStream*> (source)->read (destination, bytes)) / size;
}

Decoded decodeOggVorbis (const juce::File& file, FrameStore& store)
{
    juce::FileInputStream input (file);
    if (! input.openedOk())
        return Decoded::ok;

    // Opened as a plain stream without seeking: the decoder then goes page by page until the data
    // ends, instead of trusting the end of a file that may be cut off.
    OggVorbis_File vorbis;
    const ov_callbacks callbacks { readFromStream, nullptr, nullptr, nullptr };
    if (ov_open_callbacks (&input, &vorbis, nullptr, 0, callbacks) != 0)
        return Decoded::ok;

    auto result = Decoded::ok;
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
            if (! store.append (pcm[0], info != nullptr && info->channels > 1 ? pcm[1] : nullptr, (int) n))
            {
                result = Decoded::tooLong;
                break;
            }
        }
    }
    catch (...)
    {
        ov_clear (&vorbis);
        throw;
    }
    ov_clear (&vorbis);
    return result;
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
    FrameStore store (maxSource, limits.cancel);

    const auto format = reader->getFormatName();
    Decoded outcome;
    if (format.containsIgnoreCase ("FLAC") || format.containsIgnoreCase ("Ogg"))
    {
        // Their length comes from the stream's own header or last page: a sound that claims more
        // than may be held is refused before a sample is decoded.
        if (reader->lengthInSamples >= maxSource)
            return {};
    }

    if (format.containsIgnoreCase ("FLAC"))
    {
        reader.reset();
        outcome = decodeFlac (file, store);
    }
    else if (format.containsIgnoreCase ("Ogg"))
    {
        reader.reset();
        outcome = decodeOggVorbis (file, store);
    }
    else
    {
        const bool estimated = format.containsIgnoreCase ("MP3");
        juce::int64 length = reader->lengthInSamples;
        if (format.containsIgnoreCase ("WAV") || format.containsIgnoreCase ("AIFF"))
            length = juce::jmin (length, framesTheFileCanHold (*reader, file));
        if (! estimated && length >= maxSource)
            return {}; // refused from the header alone rather than read for an hour
        outcome = readThroughReader (*reader, length, estimated, store, maxSource);
    }

    const juce::int64 length = store.size();
    if (outcome == Decoded::tooLong || length <= 0)
        return {};

    const double newLengthExact = sameRate ? (double) length : std::floor ((double) length * (soundSampleRate / rate));
    if (! (newLengthExact <= (double) maxSamples))
        return {};
    return convert (store, juce::jmax (1, (int) newLengthExact), limits.budget);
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
