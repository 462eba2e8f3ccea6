#pragma once

// Picture files made byte for byte: PNGs through libpng, JPEGs through libjpeg, BMPs and the
// hostile forms by hand. The tests use them, and so does fuzz/tools/MakePictureSeeds.cpp, which
// wrote the picture fuzz target's seeds with them. Plain C++ with the C libraries only.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <jpeglib.h>

namespace tezmo::test::picturefiles
{

using Bytes = std::vector<std::uint8_t>;

//==============================================================================
// PNG

struct Png
{
    int width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;          // the rows as the file holds them before filtering, packed, big-endian samples
    Bytes palette;       // red, green, blue per entry
    Bytes transparency;  // the tRNS chunk's bytes
};

inline Bytes pngFile (const Png& spec)
{
    Bytes out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr,
                                         [] (png_structp, png_const_charp) { std::abort(); }, nullptr);
    auto* info = png_create_info_struct (png);
    png_set_write_fn (png, &out,
                      [] (png_structp p, png_bytep data, size_t n)
                      {
                          auto& o = *static_cast<Bytes*> (png_get_io_ptr (p));
                          o.insert (o.end(), data, data + n);
                      },
                      nullptr);
    png_set_IHDR (png, info, (png_uint_32) spec.width, (png_uint_32) spec.height, spec.bitDepth, spec.colourType,
                  spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);
    if (! spec.palette.empty())
        png_set_PLTE (png, info, reinterpret_cast<png_const_colorp> (spec.palette.data()), (int) spec.palette.size() / 3);
    if (! spec.transparency.empty())
    {
        png_color_16 colour {};
        if (spec.colourType == PNG_COLOR_TYPE_GRAY)
            colour.gray = (png_uint_16) ((spec.transparency[0] << 8) | spec.transparency[1]);
        png_set_tRNS (png, info, spec.transparency.data(), (int) spec.transparency.size(),
                      spec.colourType == PNG_COLOR_TYPE_PALETTE ? nullptr : &colour);
    }
    png_write_info (png, info);

    const auto rowBytes = spec.rows.size() / (size_t) spec.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back (const_cast<png_bytep> (spec.rows.data()) + (size_t) y * rowBytes);
    png_write_image (png, rows.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
}

inline void appendBigEndian (Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (v >> shift));
}

inline void appendPngChunk (Bytes& out, const char* type, const std::uint8_t* data, size_t size)
{
    appendBigEndian (out, (std::uint32_t) size);
    const auto start = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data, data + size);
    appendBigEndian (out, (std::uint32_t) crc32 (0, out.data() + start, (uInt) (size + 4)));
}

/** Every chunk's checksum computed again, after a test changed the chunks' bytes. */
inline void fixPngChecksums (Bytes& file)
{
    for (size_t pos = 8; pos + 12 <= file.size();)
    {
        const size_t length = ((size_t) file[pos] << 24) | ((size_t) file[pos + 1] << 16) | ((size_t) file[pos + 2] << 8) | file[pos + 3];
        if (pos + 12 + length > file.size())
            return;
        const auto crc = (std::uint32_t) crc32 (0, file.data() + pos + 4, (uInt) (length + 4));
        for (int i = 0; i < 4; ++i)
            file[pos + 8 + length + (size_t) i] = (std::uint8_t) (crc >> (24 - 8 * i));
        pos += 12 + length;
    }
}

/** A 1 x 1 RGBA PNG followed by far more compressed data than its one row needs: about
    compressedBytes of valid deflate, each kilobyte of it a megabyte of zeros once inflated
    (2.5 MB of it make 2.5 GB), in IDAT chunks of chunkBytes. */
inline Bytes oneByOnePngWithMuchData (size_t compressedBytes, size_t chunkBytes)
{
    Bytes stream (64 * 1024);
    Bytes zeros (1024 * 1024, 0);
    z_stream z {};
    deflateInit (&z, 9);
    const auto compress = [&] (int flush)
    {
        Bytes part;
        z.next_in = zeros.data();
        z.avail_in = flush == Z_FINISH ? 0 : (uInt) zeros.size();
        do
        {
            z.next_out = stream.data();
            z.avail_out = (uInt) stream.size();
            deflate (&z, flush);
            part.insert (part.end(), stream.data(), stream.data() + (stream.size() - z.avail_out));
        } while (z.avail_out == 0);
        return part;
    };

    // The first megabyte fills the window with zeros; the second one, coded against that window
    // and flushed to a byte boundary, decodes the same wherever it is repeated after it.
    Bytes data = compress (Z_SYNC_FLUSH);
    const Bytes steady = compress (Z_SYNC_FLUSH);
    size_t megabytes = 1;
    while (data.size() + steady.size() < compressedBytes)
    {
        data.insert (data.end(), steady.begin(), steady.end());
        ++megabytes;
    }
    Bytes last = compress (Z_FINISH);
    deflateEnd (&z);

    // The stream's checksum is the one for everything it holds: Adler-32 of zeros.
    last.resize (last.size() - 4);
    data.insert (data.end(), last.begin(), last.end());
    appendBigEndian (data, (std::uint32_t) (((megabytes * 1024 * 1024) % 65521) << 16 | 1));

    Bytes out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const std::uint8_t header[] = { 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0 };
    appendPngChunk (out, "IHDR", header, sizeof (header));
    for (size_t pos = 0; pos < data.size(); pos += chunkBytes)
        appendPngChunk (out, "IDAT", data.data() + pos, std::min (chunkBytes, data.size() - pos));
    appendPngChunk (out, "IEND", nullptr, 0);
    return out;
}

//==============================================================================
// JPEG

struct Jpeg
{
    int width = 8, height = 8;
    int components = 3;                     // 1 gray, 3 RGB, 4 CMYK
    Bytes pixels;                           // interleaved samples, row by row
    bool progressive = false;
    bool arithmetic = false;
    int quality = 100;
};

inline Bytes jpegFile (const Jpeg& spec)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    errors.error_exit = [] (j_common_ptr) { std::abort(); };
    jpeg_create_compress (&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) spec.width;
    info.image_height = (JDIMENSION) spec.height;
    info.input_components = spec.components;
    info.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, spec.quality, TRUE);
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;   // no subsampling
    if (spec.progressive)
        jpeg_simple_progression (&info);
    info.arith_code = spec.arithmetic ? TRUE : FALSE;

    jpeg_start_compress (&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        auto* row = const_cast<JSAMPROW> (spec.pixels.data()) + (size_t) info.next_scanline * (size_t) spec.width * (size_t) spec.components;
        jpeg_write_scanlines (&info, &row, 1);
    }
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    Bytes out (buffer, buffer + size);
    std::free (buffer);
    return out;
}

/** One solid colour, as a JPEG of those samples. */
inline Bytes solidJpeg (int width, int height, std::initializer_list<std::uint8_t> samples, bool progressive = false,
                        bool arithmetic = false)
{
    Jpeg spec;
    spec.width = width;
    spec.height = height;
    spec.components = (int) samples.size();
    for (int i = 0; i < width * height; ++i)
        spec.pixels.insert (spec.pixels.end(), samples.begin(), samples.end());
    spec.progressive = progressive;
    spec.arithmetic = arithmetic;
    return jpegFile (spec);
}

/** The file's segments from SOI up to EOI, each with its marker and length (and a scan's
    entropy-coded data after its header). */
inline std::vector<Bytes> jpegSegments (const Bytes& file)
{
    std::vector<Bytes> segments;
    size_t pos = 2;
    while (pos + 4 <= file.size() && file[pos] == 0xff && file[pos + 1] != 0xd9)
    {
        size_t end = pos + 2 + (((size_t) file[pos + 2] << 8) | file[pos + 3]);
        if (file[pos + 1] == 0xda)
            while (end + 1 < file.size() && ! (file[end] == 0xff && file[end + 1] != 0 && (file[end + 1] < 0xd0 || file[end + 1] > 0xd7)))
                ++end;
        segments.emplace_back (file.begin() + (long) pos, file.begin() + (long) end);
        pos = end;
    }
    return segments;
}

/** A progressive 8 x 8 gray JPEG whose first scan is repeated until the file has that many
    scans: each pass over the canvas costs the decoder the same as a real scan. */
inline Bytes jpegWithScans (int scans)
{
    const auto segments = jpegSegments (solidJpeg (8, 8, { 128 }, true));
    Bytes out { 0xff, 0xd8 };
    const Bytes* firstScan = nullptr;
    for (const auto& segment : segments)
    {
        if (segment[1] == 0xda && firstScan == nullptr)
        {
            firstScan = &segment;
            for (int i = 0; i < scans; ++i)
                out.insert (out.end(), segment.begin(), segment.end());
        }
        else if (segment[1] != 0xda)
        {
            out.insert (out.end(), segment.begin(), segment.end());
        }
    }
    out.push_back (0xff);
    out.push_back (0xd9);
    return out;
}

/** 129 bytes: a progressive 8 x 8 gray JPEG whose first scan codes with a Huffman table that is
    defined only after it. */
inline Bytes jpegHuffmanTableUsedBeforeDefined()
{
    Bytes out { 0xff, 0xd8 };
    out.insert (out.end(), { 0xff, 0xdb, 0x00, 0x43, 0x00 });   // one quantisation table of ones
    out.insert (out.end(), 64, 0x01);
    out.insert (out.end(), { 0xff, 0xc2, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00 });
    out.insert (out.end(), { 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00 });   // DC scan, table 0
    out.insert (out.end(), { 0xa5, 0x5a, 0x3c, 0xc3, 0x99, 0x66, 0xf0, 0x0f, 0x81, 0x7e, 0x24 });
    out.insert (out.end(), { 0xff, 0xc4, 0x00, 0x14, 0x00, 0x00, 0x01 });   // DC table 0: one code of two bits
    out.insert (out.end(), 14, 0x00);
    out.push_back (0x00);
    out.push_back (0xff);
    out.push_back (0xd9);
    return out;
}

/** The TIFF block of an EXIF segment as a camera writes it: a first directory with the camera's
    make (its text after the directory) and the orientation. Each field can be set to something
    odd. */
struct Exif
{
    bool bigEndian = false;
    std::uint16_t magic = 42;
    std::uint32_t directoryOffset = 8;
    int entryCount = -1;                  // -1: the two entries written
    std::uint16_t orientationType = 3;    // SHORT
    std::uint32_t orientationCount = 1;
    std::uint16_t orientation = 1;
};

inline Bytes exifTiff (const Exif& spec)
{
    Bytes out;
    const auto put = [&] (std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back ((std::uint8_t) (v >> (8 * (spec.bigEndian ? bytes - 1 - i : i))));
    };
    const std::uint8_t order = spec.bigEndian ? 'M' : 'I';
    out = { order, order };
    put (spec.magic, 2);
    put (spec.directoryOffset, 4);

    const std::uint32_t makeOffset = 8 + 2 + 2 * 12 + 4;
    put (spec.entryCount < 0 ? 2u : (std::uint32_t) spec.entryCount, 2);
    put (0x010f, 2), put (2, 2), put (6, 4), put (makeOffset, 4);   // make: ASCII, six bytes, at makeOffset
    put (0x0112, 2), put (spec.orientationType, 2), put (spec.orientationCount, 4);
    put (spec.orientation, 2), put (0, 2);                          // a SHORT fills the first half
    put (0, 4);                                                     // no further directory
    for (const char c : { 'P', 'h', 'o', 'n', 'e', '\0' })
        out.push_back ((std::uint8_t) c);
    return out;
}

// GCC 12 takes the range inserts below, inlined, for copies from an empty region (a false
// warning of its string-operation checks); the sanitizer build checks these copies for real.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wstringop-overread"
#endif

/** An APP1 segment's payload: "Exif\0\0" and the TIFF block. */
inline Bytes exifPayload (const Bytes& tiff)
{
    Bytes out { 'E', 'x', 'i', 'f', 0, 0 };
    out.insert (out.end(), tiff.begin(), tiff.end());
    return out;
}

/** The JPEG with an APP1 segment holding the payload put right after its start marker, where
    cameras put their EXIF segment. */
inline Bytes withApp1 (const Bytes& jpeg, const Bytes& payload)
{
    Bytes out { 0xff, 0xd8, 0xff, 0xe1, (std::uint8_t) ((payload.size() + 2) >> 8), (std::uint8_t) (payload.size() + 2) };
    out.insert (out.end(), payload.begin(), payload.end());
    out.insert (out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif

/** A picture that shows which way it is turned: 3 by 2 blocks of blockSide pixels, red, green,
    blue over white, black, yellow, as a JPEG stored that way with the given EXIF block. */
inline Bytes blocksJpeg (int blockSide, const Exif& exif)
{
    static constexpr std::uint8_t colours[2][3][3] = { { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } },
                                                       { { 255, 255, 255 }, { 0, 0, 0 }, { 255, 255, 0 } } };
    Jpeg spec;
    spec.width = 3 * blockSide;
    spec.height = 2 * blockSide;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
        {
            const auto* c = colours[y / blockSide][x / blockSide];
            spec.pixels.insert (spec.pixels.end(), c, c + 3);
        }
    return withApp1 (jpegFile (spec), exifPayload (exifTiff (exif)));
}

//==============================================================================
// BMP

struct Bmp
{
    std::uint32_t headerBytes = 40;
    std::int32_t width = 1, height = 1;
    std::uint16_t planes = 1, bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> palette;   // 0xRRGGBB
    std::vector<std::uint32_t> masks;     // after a 40-byte header, else inside the header
    Bytes pixels;                         // as the file holds them
    std::int64_t pixelOffset = -1;        // -1: right after the palette
};

inline void appendLittleEndian (Bytes& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

inline Bytes bmpFile (const Bmp& spec)
{
    Bytes header;
    const bool core = spec.headerBytes == 12;
    appendLittleEndian (header, spec.headerBytes, 4);
    appendLittleEndian (header, (std::uint32_t) spec.width, core ? 2 : 4);
    appendLittleEndian (header, (std::uint32_t) spec.height, core ? 2 : 4);
    appendLittleEndian (header, spec.planes, 2);
    appendLittleEndian (header, spec.bits, 2);
    if (! core)
    {
        appendLittleEndian (header, spec.compression, 4);
        appendLittleEndian (header, (std::uint32_t) spec.pixels.size(), 4);
        appendLittleEndian (header, 2835, 4);
        appendLittleEndian (header, 2835, 4);
        appendLittleEndian (header, spec.coloursUsed, 4);
        appendLittleEndian (header, 0, 4);
        for (const auto mask : spec.masks)
            appendLittleEndian (header, mask, 4);
        if (spec.headerBytes > 40)
            header.resize (std::max<size_t> (header.size(), spec.headerBytes), 0);
    }
    for (const auto colour : spec.palette)
        appendLittleEndian (header, colour, core ? 3 : 4);

    Bytes out { 'B', 'M' };
    const auto offset = spec.pixelOffset >= 0 ? (std::uint32_t) spec.pixelOffset : (std::uint32_t) (14 + header.size());
    appendLittleEndian (out, (std::uint32_t) (14 + header.size() + spec.pixels.size()), 4);
    appendLittleEndian (out, 0, 4);
    appendLittleEndian (out, offset, 4);
    out.insert (out.end(), header.begin(), header.end());
    out.insert (out.end(), spec.pixels.begin(), spec.pixels.end());
    return out;
}

/** Rows of bits-per-pixel samples, each padded to four bytes, from samples given row by row. */
inline Bytes bmpRows (int width, int height, int bits, const std::vector<std::uint32_t>& samples)
{
    const size_t rowBytes = ((size_t) width * (size_t) bits + 31) / 32 * 4;
    Bytes out (rowBytes * (size_t) height, 0);
    for (int y = 0; y < height; ++y)
    {
        auto* row = out.data() + (size_t) y * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            const auto v = samples[(size_t) (y * width + x)];
            if (bits < 8)
                row[(size_t) (x * bits / 8)] |= (std::uint8_t) (v << (8 - bits - (x * bits) % 8));
            else
                for (int b = 0; b < bits / 8; ++b)
                    row[(size_t) (x * bits / 8 + b)] = (std::uint8_t) (v >> (8 * b));
        }
    }
    return out;
}

/** 677 bytes: an 8-bit run-length BMP whose palette claims 256 colours and runs past the file's
    end, with its pixel offset pointing back into its own header and runs that leave the canvas. */
inline Bytes hostileBmp677()
{
    Bmp spec;
    spec.width = 16;
    spec.height = 16;
    spec.bits = 8;
    spec.compression = 1;
    spec.coloursUsed = 256;
    spec.pixelOffset = 30;
    for (std::uint32_t i = 0; i < 100; ++i)
        spec.palette.push_back (i * 0x020202u);
    for (int i = 0; spec.pixels.size() < 677 - 14 - 40 - 400; ++i)
        spec.pixels.insert (spec.pixels.end(), { 0xff, (std::uint8_t) i, 0x00, 0x02, 0xff, 0xff });
    spec.pixels.resize (677 - 14 - 40 - 400);
    return bmpFile (spec);
}

} // namespace tezmo::test::picturefiles
