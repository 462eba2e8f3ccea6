#pragma once

// Pictures made to crash, hang or bloat image decoders (most are seeds of the picture fuzz
// target), and two plain ones to compare with.

#include <JuceHeader.h>
#include <vector>

#include "PictureFiles.h"
#include "TestPaths.h"

namespace tezmo::test
{

inline juce::MemoryBlock pictureSeed (const char* name)
{
    juce::MemoryBlock data;
    juce::File (TEZMO_SOURCE_DIR).getChildFile ("fuzz/corpus/picture_header").getChildFile (name).loadFileAsData (data);
    return data;
}

// A whole 16-bit picture as image tools write it: the decoder read past its buffer by the
// picture's size.
inline juce::MemoryBlock wholeSixteenBitPpm (int width, int height)
{
    juce::MemoryOutputStream out;
    out << "P6\n" << width << " " << height << "\n65535\n";
    for (int i = 0; i < width * height * 3; ++i)
    {
        out.writeByte ((char) (i & 0xff));
        out.writeByte ((char) ((i >> 3) & 0xff));
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock writtenPicture (juce::ImageFileFormat&& format)
{
    juce::Image image (juce::Image::RGB, 40, 20, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock memoryOf (const picturefiles::Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

struct HostilePicture
{
    const char* what;
    juce::String extension;
    juce::MemoryBlock data;
    bool shown;               // whether it decodes to a picture at all
    bool bigCanvas = false;   // shown on a canvas of megabytes; the others never take much more than their file
    bool triedAtStart = true; // also the real program's cursor, background and board picture (HostilePicturesApp)
};

inline std::vector<HostilePicture> hostilePictures()
{
    return {
        { "a 16-bit PGM of 27 bytes declaring 3000 x 3000", ".pgm", pictureSeed ("pgm16_declares_3000x3000.pgm"), false },
        { "a 16-bit PPM of 31 bytes declaring 2000 x 2000", ".ppm", pictureSeed ("ppm16_declares_2000x2000.ppm"), false },
        { "a whole 16-bit PPM of 300 x 200", ".ppm", wholeSixteenBitPpm (300, 200), false },
        { "a run-length HDR of 49 bytes whose data stops (the decoder looped for ever)", ".hdr", pictureSeed ("hdr_rle_cut_short.hdr"), false },
        { "a real run-length HDR cut in half", ".hdr", pictureSeed ("hdr_real_cut_half.hdr"), false },
        { "a PSD", ".psd", pictureSeed ("small.psd"), false, false, false },
        { "a TGA", ".tga", pictureSeed ("small.tga"), false, false, false },
        { "a run-length TGA", ".tga", pictureSeed ("small_rle.tga"), false, false, false },
        // A GIF whose second frame asks to restore the first: the animated decoder read far
        // before its buffer. Its first frame is empty, so it shows as a clear picture.
        { "a GIF of 52 bytes restoring a frame on a 4000 x 4000 canvas", ".gif", pictureSeed ("gif_restores_previous.gif"), true, true },
        // Two board pictures that crashed the program at every start.
        { "a 129-byte progressive JPEG whose Huffman table is used before it is defined", ".jpg",
          memoryOf (picturefiles::jpegHuffmanTableUsedBeforeDefined()), false },
        { "a 677-byte BMP whose palette runs past its end and whose pixels start inside its header", ".bmp",
          memoryOf (picturefiles::hostileBmp677()), false },
        // Inflating all of its data took 2.5 GB and 19 s; one row of 1 x 1 is all there is to read.
        { "a 2.5 MB PNG of 1 x 1 whose compressed data inflates to 2.5 GB", ".png",
          memoryOf (picturefiles::oneByOnePngWithMuchData (2500 * 1024, 64 * 1024)), true },
        { "a JPEG of 12 kB with 1000 scans", ".jpg", memoryOf (picturefiles::jpegWithScans (1000)), false, false, false },
        { "a PNG", ".png", writtenPicture (juce::PNGImageFormat()), true, false, false },
        { "a JPEG", ".jpg", writtenPicture (juce::JPEGImageFormat()), true, false, false },
    };
}

} // namespace tezmo::test
