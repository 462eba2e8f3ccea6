// Writes the PNG, JPEG and BMP seeds of the picture fuzz target (fuzz/corpus/picture_header):
// the forms each decoder reads, the hostile files that crashed or bloated earlier decoders, and
// the BMP forms our own reader refuses. Not part of the build; run it by hand after changing it:
//   c++ -std=c++17 -I/usr/include/libpng16 fuzz/tools/MakePictureSeeds.cpp -lpng16 -ljpeg -lz -o /tmp/seeds
//   /tmp/seeds fuzz/corpus/picture_header

#include "../../tests/PictureFiles.h"

#include <fstream>
#include <string>

using namespace tezmo::test::picturefiles;

namespace
{
    std::string folder;

    void write (const char* name, const Bytes& data)
    {
        std::ofstream (folder + "/" + name, std::ios::binary).write (reinterpret_cast<const char*> (data.data()), (std::streamsize) data.size());
    }

    Bytes gradient (int width, int height, int channels, int bytesPerSample)
    {
        Bytes out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    for (int b = 0; b < bytesPerSample; ++b)
                        out.push_back ((std::uint8_t) (x * 37 + y * 11 + c * 70 + b * 3));
        return out;
    }

    Jpeg gradientJpeg (int components, bool progressive, bool arithmetic)
    {
        Jpeg spec;
        spec.width = spec.height = 16;
        spec.components = components;
        spec.pixels = gradient (16, 16, components, 1);
        spec.progressive = progressive;
        spec.arithmetic = arithmetic;
        spec.quality = 75;
        return spec;
    }

    // A BMP of the given form whose samples come from sampleAt (index).
    template <typename SampleAt>
    Bmp bmpOf (int bits, int width, int height, SampleAt sampleAt)
    {
        Bmp spec;
        spec.width = width;
        spec.height = height;
        spec.bits = (std::uint16_t) bits;
        std::vector<std::uint32_t> samples;
        for (int i = 0; i < width * height; ++i)
            samples.push_back (sampleAt (i));
        spec.pixels = bmpRows (width, height, bits, samples);
        return spec;
    }

    Bmp paletted (int bits, int width, int height)
    {
        auto spec = bmpOf (bits, width, height, [bits] (int i) { return (std::uint32_t) (i % (1 << bits)); });
        for (int i = 0; i < (1 << bits) && i < 16; ++i)
            spec.palette.push_back ((std::uint32_t) i * 0x100f07u);
        spec.coloursUsed = (std::uint32_t) spec.palette.size();
        return spec;
    }

    Bmp direct (int bits, int width, int height)
    {
        return bmpOf (bits, width, height, [] (int i) { return (std::uint32_t) i * 0x01030507u; });
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return 1;
    folder = argv[1];

    // PNG: the forms libpng is asked to expand, and a 1 x 1 picture with megabytes of data.
    {
        Png png;
        png.width = png.height = 9;
        png.interlaced = true;
        png.rows = gradient (9, 9, 4, 1);
        write ("png_interlaced_rgba.png", pngFile (png));

        png = {};
        png.width = png.height = 4;
        png.colourType = PNG_COLOR_TYPE_RGB;
        png.bitDepth = 16;
        png.rows = gradient (4, 4, 3, 2);
        write ("png_16bit_rgb.png", pngFile (png));

        png = {};
        png.width = png.height = 3;
        png.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        png.bitDepth = 16;
        png.interlaced = true;
        png.rows = gradient (3, 3, 2, 2);
        write ("png_16bit_gray_alpha_interlaced.png", pngFile (png));

        png = {};
        png.width = 4;
        png.height = 4;
        png.colourType = PNG_COLOR_TYPE_PALETTE;
        png.bitDepth = 2;
        png.rows = { 0x1b, 0xe4, 0x55, 0xaa };
        png.palette = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9 };
        png.transparency = { 0, 128 };
        write ("png_palette_2bit_trns.png", pngFile (png));

        png = {};
        png.width = 10;
        png.height = 3;
        png.colourType = PNG_COLOR_TYPE_GRAY;
        png.bitDepth = 1;
        png.rows = { 0xa5, 0x40, 0x5a, 0x80, 0xff, 0xc0 };
        png.transparency = { 0, 1 };
        write ("png_gray_1bit_trns.png", pngFile (png));

        write ("png_1x1_much_data.png", oneByOnePngWithMuchData (3500, 3500));
    }

    // JPEG: each kind of frame and colour space libjpeg-turbo is handed, and the hostile ones.
    write ("jpeg_progressive.jpg", jpegFile (gradientJpeg (3, true, false)));
    write ("jpeg_arithmetic.jpg", jpegFile (gradientJpeg (3, false, true)));
    write ("jpeg_arithmetic_progressive.jpg", jpegFile (gradientJpeg (3, true, true)));
    write ("jpeg_gray.jpg", jpegFile (gradientJpeg (1, false, false)));
    write ("jpeg_cmyk.jpg", jpegFile (gradientJpeg (4, false, false)));
    write ("jpeg_huffman_table_used_before_defined.jpg", jpegHuffmanTableUsedBeforeDefined());
    write ("jpeg_250_scans.jpg", jpegWithScans (250));

    // JPEG: EXIF orientations, turned as the rows arrive, in both byte orders, and EXIF blocks
    // whose offsets lead out of the segment.
    {
        Exif exif;
        exif.orientation = 6;
        write ("jpeg_exif_orientation_6.jpg", blocksJpeg (4, exif));
        exif.orientation = 7;
        exif.bigEndian = true;
        write ("jpeg_exif_orientation_7_big_endian.jpg", blocksJpeg (4, exif));
        exif = {};
        exif.orientation = 8;
        exif.directoryOffset = 0xfffffff0;
        write ("jpeg_exif_directory_past_end.jpg", blocksJpeg (4, exif));
        exif.directoryOffset = 8;
        exif.entryCount = 0xffff;
        write ("jpeg_exif_entries_past_end.jpg", blocksJpeg (4, exif));
    }

    // BMP: every form the reader takes.
    write ("bmp_1bit.bmp", bmpFile (paletted (1, 9, 3)));
    write ("bmp_4bit.bmp", bmpFile (paletted (4, 5, 3)));
    write ("bmp_8bit.bmp", bmpFile (paletted (8, 3, 3)));
    {
        auto core = paletted (8, 3, 2);
        core.headerBytes = 12;
        core.palette.resize (256);
        write ("bmp_core_header_8bit.bmp", bmpFile (core));
    }
    write ("bmp_16bit_555.bmp", bmpFile (direct (16, 3, 3)));
    {
        auto spec = direct (16, 3, 3);
        spec.compression = 3;
        spec.masks = { 0xf800, 0x07e0, 0x001f };
        write ("bmp_16bit_565_bitfields.bmp", bmpFile (spec));
    }
    {
        auto spec = direct (24, 3, 3);
        spec.height = -3;
        write ("bmp_24bit_top_down.bmp", bmpFile (spec));
    }
    write ("bmp_32bit.bmp", bmpFile (direct (32, 3, 3)));
    {
        auto spec = direct (32, 3, 3);
        spec.headerBytes = 124;
        spec.compression = 3;
        spec.masks = { 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000 };
        write ("bmp_32bit_v5_alpha.bmp", bmpFile (spec));
    }
    {
        auto spec = paletted (4, 6, 4);
        spec.compression = 2;
        spec.pixels = { 4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 6, 0x77, 0, 0, 2, 0xab, 0, 1 };
        write ("bmp_rle4.bmp", bmpFile (spec));
    }
    {
        // Runs past the row's end, a move off the canvas, and an absolute run the file cuts short.
        auto spec = paletted (8, 8, 8);
        spec.compression = 1;
        spec.pixels = { 255, 3, 0, 0, 4, 1, 0, 2, 200, 1, 5, 2, 0, 2, 3, 3, 0, 0, 0, 6, 1, 2, 3 };
        write ("bmp_rle8_off_canvas.bmp", bmpFile (spec));
    }

    // BMP: what the reader refuses.
    write ("bmp_hostile_677.bmp", hostileBmp677());
    {
        auto spec = paletted (8, 3, 3);
        spec.coloursUsed = 0x40000000;
        write ("bmp_palette_count_huge.bmp", bmpFile (spec));
    }
    // Bit fields whose masks overlap, reach past the pixel, or are not one run of bits.
    struct Masks
    {
        const char* name;
        int bits;
        std::vector<std::uint32_t> masks;
    };
    for (const auto& [name, bits, masks] : { Masks { "bmp_masks_overlap.bmp", 32, { 0x00ff0000, 0x0000ff00, 0x0000ffff } },
                                             Masks { "bmp_mask_outside_pixel.bmp", 16, { 0xf800, 0x07e0, 0x1f0000 } },
                                             Masks { "bmp_mask_not_one_run.bmp", 32, { 0x00f0f000, 0x0000000f, 0xff000000 } } })
    {
        auto spec = direct (bits, 2, 2);
        spec.compression = 3;
        spec.masks = masks;
        write (name, bmpFile (spec));
    }
    {
        auto spec = direct (24, 2, 2);
        spec.pixelOffset = 4000;
        write ("bmp_pixels_past_end.bmp", bmpFile (spec));
    }
    {
        auto spec = direct (24, 1, 4);
        spec.height = 0x7fffffff;
        write ("bmp_height_huge.bmp", bmpFile (spec));
    }
    {
        auto spec = direct (24, 1, 4);
        spec.height = (std::int32_t) 0x80000000u;
        write ("bmp_height_most_negative.bmp", bmpFile (spec));
    }
    {
        auto spec = paletted (8, 4, 4);
        spec.compression = 1;
        spec.height = -4;
        spec.pixels = { 4, 1, 0, 0, 4, 2, 0, 1 };
        write ("bmp_rle8_top_down.bmp", bmpFile (spec));
    }
    {
        auto spec = direct (24, 4, 4);
        spec.compression = 4;   // an embedded JPEG
        write ("bmp_embedded_jpeg.bmp", bmpFile (spec));
    }
    return 0;
}
