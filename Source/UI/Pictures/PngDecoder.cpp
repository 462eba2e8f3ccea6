#include "UI/Pictures/PictureDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace tezmo::pictures
{

namespace
{
    juce::uint32 bigEndian32 (const juce::uint8* p) noexcept
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }

    // Everything libpng's callbacks and the two reading steps share. Plain data only: libpng
    // reports errors by longjmp, which must not pass over anything with a destructor, so the
    // steps that call into libpng are written without one.
    struct PngJob
    {
        const juce::uint8* data;
        size_t size;
        size_t position;
        std::jmp_buf jump;
        png_structp png;
        png_infop info;
        png_uint_32 width, height;
        int passes;
        int pass;
        png_uint_32 row;
        bool readingRows;
    };

    // What the jump back to a reading step says.
    constexpr int failed = 1, allRowsRead = 2;

    void pngError (png_structp png, png_const_charp)
    {
        std::longjmp (static_cast<PngJob*> (png_get_error_ptr (png))->jump, failed);
    }

    void pngWarning (png_structp, png_const_charp) {}

    void pngRead (png_structp png, png_bytep into, size_t wanted)
    {
        auto& job = *static_cast<PngJob*> (png_get_io_ptr (png));

        // Once the last row is in, libpng goes on inflating whatever compressed data follows, to
        // the end of the stream: a few kilobytes can hold gigabytes of it. Nothing past the rows
        // the header declares is wanted, so the reading ends here.
        if (job.readingRows
            && (job.passes > 1 ? png_get_current_pass_number (png) >= 7 : png_get_current_row_number (png) >= job.height))
            std::longjmp (job.jump, allRowsRead);

        if (wanted > job.size - job.position)
            png_error (png, "cut short");
        std::memcpy (into, job.data + job.position, wanted);
        job.position += wanted;
    }

    // Up to the first image data: the header is checked against the limits and the file's size,
    // and libpng is told to hand out every row as 8-bit RGBA.
    bool readPngHeader (PngJob& job, const PictureLimits& limits)
    {
        if (setjmp (job.jump) != 0)
            return false;

        job.png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
        if (job.png == nullptr)
            return false;
        job.info = png_create_info_struct (job.png);
        if (job.info == nullptr)
            return false;

        png_set_read_fn (job.png, &job, pngRead);
        png_set_user_limits (job.png, (png_uint_32) limits.maxSide, (png_uint_32) limits.maxSide);
        // No chunk can be larger than the file; ancillary chunks (text, colour profiles, EXIF)
        // are skipped unread rather than decompressed and kept.
        png_set_chunk_malloc_max (job.png, (png_alloc_size_t) juce::jmax ((juce::int64) 1, limits.maxFileBytes));
        png_set_chunk_cache_max (job.png, 16);
        png_set_keep_unknown_chunks (job.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        // libpng inflates what it has read of the image data to its end once the last row is in
        // (see pngRead): read in small pieces, that is at most a few hundred kilobytes of output.
        png_set_compression_buffer_size (job.png, 256);

        png_read_info (job.png, job.info);

        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colourType = 0, interlace = 0;
        png_get_IHDR (job.png, job.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
        if (width > (png_uint_32) limits.maxSide || height > (png_uint_32) limits.maxSide
            || ! pictureCanvasFits ((int) width, (int) height, limits))
            return false;

        // Deflate makes at most about 1032 bytes of 1: a header whose rows could not come out of
        // a file this size is refused before the canvas is allocated.
        const auto rowBits = (juce::uint64) width * (juce::uint64) bitDepth * (juce::uint64) png_get_channels (job.png, job.info);
        if ((rowBits + 7) / 8 * height > (juce::uint64) job.size * 1040 + 1024)
            return false;

        png_set_expand (job.png);   // palette to RGB, gray below 8 bits to 8, tRNS to alpha
        png_set_strip_16 (job.png);
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb (job.png);
        if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid (job.png, job.info, PNG_INFO_tRNS) == 0)
            png_set_filler (job.png, 0xff, PNG_FILLER_AFTER);
        job.passes = png_set_interlace_handling (job.png);
        png_read_update_info (job.png, job.info);

        job.width = width;
        job.height = height;
        return png_get_rowbytes (job.png, job.info) == (size_t) width * 4 && png_get_channels (job.png, job.info) == 4
               && png_get_bit_depth (job.png, job.info) == 8;
    }

    // Every row of every pass into the canvas, and not a byte more of the file.
    bool readPngRows (PngJob& job, const RgbaCanvas& canvas, const std::atomic<bool>* stop)
    {
        switch (setjmp (job.jump))
        {
            case 0: break;
            case allRowsRead: return true;
            default: return false;
        }

        job.readingRows = true;
        for (job.pass = 0; job.pass < job.passes; ++job.pass)
        {
            for (job.row = 0; job.row < job.height; ++job.row)
            {
                if (stopped (stop))
                    return false;
                png_read_row (job.png, canvas.row ((int) job.row), nullptr);
            }
        }
        return true;
    }

    struct PngCleanup
    {
        PngJob& job;
        ~PngCleanup()
        {
            if (job.png != nullptr)
                png_destroy_read_struct (&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
        }
    };
}

bool pngCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept
{
    // The signature, then the IHDR chunk, which must come first.
    if (numBytes < 8 + 8 + 13 || std::memcmp (data, "\x89PNG\r\n\x1a\n", 8) != 0
        || bigEndian32 (data + 8) != 13 || std::memcmp (data + 12, "IHDR", 4) != 0)
        return false;

    const auto* ihdr = data + 16;
    const auto w = bigEndian32 (ihdr), h = bigEndian32 (ihdr + 4);
    const int depth = ihdr[8], colourType = ihdr[9];
    const bool depthFits = (colourType == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
                           || (colourType == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
                           || ((colourType == 2 || colourType == 4 || colourType == 6) && (depth == 8 || depth == 16));
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu || ! depthFits || ihdr[10] != 0 || ihdr[11] != 0
        || ihdr[12] > 1)
        return false;

    width = (int) w;
    height = (int) h;
    return true;
}

juce::Image decodePng (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                       const std::atomic<bool>* stop)
{
    PngJob job {};
    job.data = data;
    job.size = numBytes;
    PngCleanup cleanup { job };

    if (! readPngHeader (job, limits))
        return {};

    RgbaCanvas canvas ((int) job.width, (int) job.height);
    if (! canvas.isValid() || ! readPngRows (job, canvas, stop))
        return {};
    return canvas.finish();
}

} // namespace tezmo::pictures
