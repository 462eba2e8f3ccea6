#include "UI/PictureDecoders.h"

#include <csetjmp>
#include <cstdio>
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
        if (job.info.image_width > (JDIMENSION) limits.maxSide || job.info.image_height > (JDIMENSION) limits.maxSide
            || ! pictureCanvasFits ((int) job.info.image_width, (int) job.info.image_height, limits)
            || job.info.data_precision != 8)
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
        return true;
    }

    bool readJpegRows (JpegJob& job, const RgbaCanvas& canvas)
    {
        if (setjmp (job.jump) != 0)
            return false;

        // For a multi-scan file this reads every scan, through the progress bound above.
        if (! jpeg_start_decompress (&job.info))
            return false;
        if (job.info.output_width != (JDIMENSION) canvas.width || job.info.output_height != (JDIMENSION) canvas.height
            || job.info.output_components != 4)
            return false;

        while (job.info.output_scanline < job.info.output_height)
        {
            if (stopped (job.stop))
                return false;
            JSAMPROW row = canvas.row ((int) job.info.output_scanline);
            if (jpeg_read_scanlines (&job.info, &row, 1) != 1)
                return false;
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

bool jpegCanvas (const juce::uint8* data, size_t numBytes, int& width, int& height) noexcept
{
    if (numBytes < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;

    // The markers up to the frame header, found the way libjpeg finds them: bytes before a
    // marker are passed over, as are fill bytes.
    size_t pos = 2;
    for (;;)
    {
        while (pos < numBytes && data[pos] != 0xff)
            ++pos;
        while (pos < numBytes && data[pos] == 0xff)
            ++pos;
        if (pos >= numBytes)
            return false;

        const int marker = data[pos++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;   // a stuffed byte or a marker without a length
        if (marker == 0xd8 || marker == 0xd9 || marker == 0xda)
            return false;   // a second start, the end or a scan before any frame

        if (pos + 2 > numBytes)
            return false;
        const size_t length = ((size_t) data[pos] << 8) | data[pos + 1];
        if (length < 2 || pos + length > numBytes)
            return false;

        // Baseline, extended, progressive, and their arithmetic-coded forms: the frames libjpeg
        // decodes. Lossless and hierarchical frames are refused.
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9 || marker == 0xca)
        {
            if (length < 8)
                return false;
            const int precision = data[pos + 2];
            height = (data[pos + 3] << 8) | data[pos + 4];
            width = (data[pos + 5] << 8) | data[pos + 6];
            const int components = data[pos + 7];
            return precision == 8 && width > 0 && height > 0 && (components == 1 || components == 3 || components == 4);
        }
        if ((marker >= 0xc3 && marker <= 0xcf) && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return false;

        pos += length;
    }
}

juce::Image decodeJpeg (const juce::uint8* data, size_t numBytes, const PictureLimits& limits,
                        const std::atomic<bool>* stop)
{
    JpegJob job {};
    job.stop = stop;
    JpegCleanup cleanup { job };

    if (! readJpegHeader (job, data, numBytes, limits))
        return {};

    RgbaCanvas canvas ((int) job.info.image_width, (int) job.info.image_height);
    if (! canvas.isValid() || ! readJpegRows (job, canvas))
        return {};
    if (job.cmyk)
        cmykToRgba (canvas, job.info.saw_Adobe_marker != 0);
    return canvas.finish();
}

} // namespace tezmo::pictures
