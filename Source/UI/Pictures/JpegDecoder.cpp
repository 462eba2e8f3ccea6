#include "UI/Pictures/PictureDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include <jpeglib.h>

namespace tezmo::pictures
{

namespace
{
    // A progressive or arithmetic-coded file passes over the whole canvas once per scan, and a
    // few kilobytes can hold thousands of scans; real ones have about ten.
    constexpr int maxScans = 200;

    // Everything libjpeg's callbacks and the two reading steps share. Plain data only: errors
    // come back by longjmp (libjpeg must never get control back from its error handler), which
    // must not pass over anything with a destructor, so the steps that call into libjpeg are
    // written without one.
    struct JpegJob
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        jpeg_progress_mgr progress;
        std::jmp_buf jump;
        const std::atomic<bool>* stop;
        bool created;
        bool cmyk;
        int orientation;
        JDIMENSION storedWidth, storedHeight;   // the decoded size, before turning
    };

    void jpegError (j_common_ptr info)
    {
        std::longjmp (static_cast<JpegJob*> (info->client_data)->jump, 1);
    }

    void jpegMessage (j_common_ptr, int) {}
    void jpegOutput (j_common_ptr) {}

    // Called between pieces of input: scans past the bound, or a stop, end the decoding.
    void jpegProgress (j_common_ptr common)
    {
        auto& job = *static_cast<JpegJob*> (common->client_data);
        if (job.info.input_scan_number > maxScans || stopped (job.stop))
            std::longjmp (job.jump, 1);
    }

    // The header, checked against the limits, and the decoder set up to give RGBA (or CMYK,
    // turned into RGBA afterwards) within a memory budget.
    bool readJpegHeader (JpegJob& job, const juce::uint8* data, size_t numBytes, const PictureLimits& limits)
    {
        job.info.err = jpeg_std_error (&job.errors);
        job.errors.error_exit = jpegError;
        job.errors.emit_message = jpegMessage;
        job.errors.output_message = jpegOutput;
        job.info.client_data = &job;
        if (setjmp (job.jump) != 0)
            return false;

        jpeg_create_decompress (&job.info);
        job.created = true;
        job.progress.progress_monitor = jpegProgress;
        job.info.progress = &job.progress;
        jpeg_mem_src (&job.info, data, (unsigned long) numBytes);

        if (jpeg_read_header (&job.info, TRUE) != JPEG_HEADER_OK)
            return false;
        // The limits hold for the picture as it is shown, turned.
        const bool turned = orientationSwapsSides (job.orientation);
        const auto shownWidth = turned ? job.info.image_height : job.info.image_width;
        const auto shownHeight = turned ? job.info.image_width : job.info.image_height;
        if (shownWidth > (JDIMENSION) limits.maxSide || shownHeight > (JDIMENSION) limits.maxSide
            || ! pictureCanvasFits ((int) shownWidth, (int) shownHeight, limits) || job.info.data_precision != 8)
            return false;

        switch (job.info.jpeg_color_space)
        {
            case JCS_GRAYSCALE:
            case JCS_YCbCr:
            case JCS_RGB:
                job.info.out_color_space = JCS_EXT_RGBA;
                break;
            case JCS_CMYK:
            case JCS_YCCK:
                job.info.out_color_space = JCS_CMYK;
                job.cmyk = true;
                break;
            default:
                return false;
        }

        // A multi-scan file keeps every coefficient of the canvas (two bytes each, up to four
        // components); what libjpeg would ask beyond that fails instead.
        job.info.mem->max_memory_to_use = (long) juce::jmin ((juce::int64) 0x7fffffff,
                                                             limits.maxPixels * 8 + 16 * 1024 * 1024);

        // A picture shown small (a cursor, a board's thumbnail) is decoded at a fraction of its
        // size, which libjpeg does at a fraction of the work: the smallest of 1/2, 1/4 and 1/8
        // that still leaves the longer side at least as long as the side it is scaled down to.
        if (limits.scaleDownToSide > 0)
        {
            const auto longer = juce::jmax (job.info.image_width, job.info.image_height);
            for (unsigned int denominator = 8; denominator > 1; denominator /= 2)
                if ((longer + denominator - 1) / denominator >= (JDIMENSION) limits.scaleDownToSide)
                {
                    job.info.scale_num = 1;
                    job.info.scale_denom = denominator;
                    break;
                }
        }
        jpeg_calc_output_dimensions (&job.info);
        job.storedWidth = job.info.output_width;
        job.storedHeight = job.info.output_height;
        return true;
    }

    // Where the stored pixel (x, y) of a width by height picture goes once turned the way the
    // orientation says.
    juce::Point<int> shownPosition (int orientation, int x, int y, int width, int height) noexcept
    {
        switch (orientation)
        {
            case 2: return { width - 1 - x, y };
            case 3: return { width - 1 - x, height - 1 - y };
            case 4: return { x, height - 1 - y };
            case 5: return { y, x };
            case 6: return { height - 1 - y, x };
            case 7: return { height - 1 - y, width - 1 - x };
            case 8: return { y, width - 1 - x };
            default: return { x, y };
        }
    }

    // A turned picture is read a band of rows at a time: turned a quarter, the band's rows are
    // neighbouring columns, so pixel by pixel the band fills whole stretches of the canvas's rows.
    // Placed a row at a time, each pixel landed in another row, and a phone photo took twice as
    // long to decode turned as not; this way about a third longer.
    constexpr int bandRows = 16;

    // The band's decoded RGBA rows put where the orientation takes them. Where a stored pixel
    // goes is affine in x and y, so three positions give every other.
    void placeBand (const JpegJob& job, const RgbaCanvas& canvas, const juce::uint8* band, int firstRow, int rows) noexcept
    {
        const int width = (int) job.storedWidth, height = (int) job.storedHeight;
        const auto origin = shownPosition (job.orientation, 0, 0, width, height);
        const auto alongRow = shownPosition (job.orientation, 1, 0, width, height);
        const auto down = shownPosition (job.orientation, 0, 1, width, height);
        const auto stride = (std::ptrdiff_t) canvas.stride;
        const std::ptrdiff_t start = origin.y * stride + origin.x * 4;
        const std::ptrdiff_t stepX = (alongRow.y - origin.y) * stride + (alongRow.x - origin.x) * 4;
        const std::ptrdiff_t stepY = (down.y - origin.y) * stride + (down.x - origin.x) * 4;
        const auto rowBytes = (size_t) width * 4;

        for (int x = 0; x < width; ++x)
        {
            const std::ptrdiff_t column = start + x * stepX;
            for (int r = 0; r < rows; ++r)
                std::memcpy (canvas.base + column + (std::ptrdiff_t) (firstRow + r) * stepY, band + (size_t) r * rowBytes + (size_t) x * 4, 4);
        }
    }

    // A picture shown as stored is decoded straight into the canvas; a turned one into the band
    // (bandRows rows of the stored width), each band then put in its place.
    bool readJpegRows (JpegJob& job, const RgbaCanvas& canvas, juce::uint8* band)
    {
        if (setjmp (job.jump) != 0)
            return false;

        // For a multi-scan file this reads every scan, through the progress bound above.
        if (! jpeg_start_decompress (&job.info))
            return false;
        if (job.info.output_width != job.storedWidth || job.info.output_height != job.storedHeight
            || job.info.output_components != 4)
            return false;

        const auto rowBytes = (size_t) job.storedWidth * 4;
        while (job.info.output_scanline < job.info.output_height)
        {
            if (stopped (job.stop))
                return false;
            const auto first = job.info.output_scanline;
            if (band == nullptr)
            {
                JSAMPROW row = canvas.row ((int) first);
                if (jpeg_read_scanlines (&job.info, &row, 1) != 1)
                    return false;
                continue;
            }

            JSAMPROW rows[bandRows];
            const auto count = juce::jmin ((JDIMENSION) bandRows, job.info.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = band + i * rowBytes;
            for (JDIMENSION filled = 0; filled < count;)
            {
                const auto got = jpeg_read_scanlines (&job.info, rows + filled, count - filled);
                if (got == 0)
                    return false;
                filled += got;
            }
            placeBand (job, canvas, band, (int) first, (int) count);
        }
        // Not jpeg_finish_decompress: what follows the last row is not wanted.
        return true;
    }

    struct JpegCleanup
    {
        JpegJob& job;
        ~JpegCleanup()
        {
            if (job.created)
                jpeg_destroy_decompress (&job.info);
        }
    };

    // CMYK as Adobe writes it (inverted, the usual case for a file with an Adobe marker) or as
    // the standard has it.
    void cmykToRgba (const RgbaCanvas& canvas, bool inverted)
    {
        for (int y = 0; y < canvas.height; ++y)
        {
            auto* p = canvas.row (y);
            for (int x = 0; x < canvas.width; ++x, p += 4)
            {
                int c = p[0], m = p[1], yellow = p[2], k = p[3];
                if (! inverted)
                {
                    c = 255 - c;
                    m = 255 - m;
                    yellow = 255 - yellow;
                    k = 255 - k;
                }
                p[0] = (juce::uint8) ((c * k + 127) / 255);
                p[1] = (juce::uint8) ((m * k + 127) / 255);
                p[2] = (juce::uint8) ((yellow * k + 127) / 255);
                p[3] = 255;
            }
        }
    }
}

namespace
{
    // What the segments before the first scan say: the frame's canvas and the orientation.
    struct JpegOutline
    {
        int width = 0, height = 0;
        bool hasFrame = false;
        int orientation = 1;
        bool exifSeen = false;
    };

    // The markers up to the first scan, found the way libjpeg finds them: bytes before a marker
    // are passed over, as are fill bytes. False when no usable frame header comes before the
    // data stops making sense; what follows a good frame header only adds the orientation.
    bool outlineJpeg (const juce::uint8* data, size_t numBytes, JpegOutline& outline) noexcept
    {
        if (numBytes < 4 || data[0] != 0xff || data[1] != 0xd8)
            return false;

        size_t pos = 2;
        for (;;)
        {
            while (pos < numBytes && data[pos] != 0xff)
                ++pos;
            while (pos < numBytes && data[pos] == 0xff)
                ++pos;
            if (pos >= numBytes)
                return outline.hasFrame;

            const int marker = data[pos++];
            if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue;   // a stuffed byte or a marker without a length
            if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
                return outline.hasFrame;   // a second start, the end, or the scan

            if (pos + 2 > numBytes)
                return outline.hasFrame;
            const size_t length = ((size_t) data[pos] << 8) | data[pos + 1];
            if (length < 2 || pos + length > numBytes)
                return outline.hasFrame;

            // The first EXIF segment is the one that counts, whatever it holds.
            static constexpr juce::uint8 exifStart[] = { 'E', 'x', 'i', 'f', 0, 0 };
            if (marker == 0xe1 && ! outline.exifSeen && length - 2 >= sizeof (exifStart)
                && std::memcmp (data + pos + 2, exifStart, sizeof (exifStart)) == 0)
            {
                outline.exifSeen = true;
                outline.orientation = exifOrientation (data + pos + 2 + sizeof (exifStart), length - 2 - sizeof (exifStart));
            }

            if (! outline.hasFrame)
            {
                // Baseline, extended, progressive, and their arithmetic-coded forms: the frames
                // libjpeg decodes. Lossless and hierarchical frames are refused.
                if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9 || marker == 0xca)
                {
                    if (length < 8)
                        return false;
                    const int precision = data[pos + 2];
                    outline.height = (data[pos + 3] << 8) | data[pos + 4];
                    outline.width = (data[pos + 5] << 8) | data[pos + 6];
                    const int components = data[pos + 7];
                    if (precision != 8 || outline.width <= 0 || outline.height <= 0
                        || ! (components == 1 || components == 3 || components == 4))
                        return false;
                    outline.hasFrame = true;
                }
                else if ((marker >= 0xc3 && marker <= 0xcf) && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
                {
                    return false;
                }
            }

            pos += length;
        }
    }

    juce::uint32 tiffNumber (const juce::uint8* p, int bytes, bool littleEndian) noexcept
    {
        juce::uint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= (juce::uint32) p[littleEndian ? i : bytes - 1 - i] << (8 * i);
        return value;
    }
}

int exifOrientation (const juce::uint8* tiff, size_t numBytes) noexcept
{
    // Byte order, 42, and the offset of the first directory.
    if (tiff == nullptr || numBytes < 8)
        return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (! little && ! (tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto number = [&] (size_t at, int bytes) { return tiffNumber (tiff + at, bytes, little); };
    if (number (2, 2) != 42)
        return 1;

    const size_t directory = number (4, 4);
    if (directory < 8 || directory > numBytes - 2)
        return 1;
    const size_t entries = number (directory, 2);
    if (entries > (numBytes - directory - 2) / 12)
        return 1;

    // Twelve bytes an entry: tag, type, count, and a value that fits in four bytes.
    for (size_t i = 0; i < entries; ++i)
    {
        const size_t entry = directory + 2 + i * 12;
        if (number (entry, 2) != 0x0112)
            continue;
        constexpr juce::uint32 shortType = 3;
        if (number (entry + 2, 2) != shortType || number (entry + 4, 4) != 1)
            return 1;
        const auto value = number (entry + 8, 2);
        return value >= 1 && value <= 8 ? (int) value : 1;
    }
    return 1;
}

int jpegOrientation (const juce::uint8* data, size_t numBytes) noexcept
{
    JpegOutline outline;
    outlineJpeg (data, numBytes, outline);
    return outline.orientation;
}

bool jpegCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept
{
    JpegOutline outline;
    if (! outlineJpeg (data, numBytes, outline))
        return false;
    const bool turned = orientationSwapsSides (outline.orientation);
    width = turned ? outline.height : outline.width;
    height = turned ? outline.width : outline.height;
    return true;
}

juce::Image decodeJpeg (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                        const std::atomic<bool>* stop)
{
    JpegJob job {};
    job.stop = stop;
    job.orientation = jpegOrientation (data, numBytes);
    JpegCleanup cleanup { job };

    if (! readJpegHeader (job, data, numBytes, limits))
        return {};

    const int width = (int) job.storedWidth, height = (int) job.storedHeight;
    const bool turned = orientationSwapsSides (job.orientation);
    RgbaCanvas canvas (turned ? height : width, turned ? width : height);
    std::vector<juce::uint8> band (job.orientation != 1 ? (size_t) width * 4 * bandRows : 0);
    if (! canvas.isValid() || ! readJpegRows (job, canvas, band.empty() ? nullptr : band.data()))
        return {};
    if (job.cmyk)
        cmykToRgba (canvas, job.info.saw_Adobe_marker != 0);
    return canvas.finish();
}

} // namespace tezmo::pictures
