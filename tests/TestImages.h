#pragma once

// Small image files written by the tests themselves: PNGs through the framework, GIFs and BMPs
// byte by byte (the framework writes neither).

#include <JuceHeader.h>
#include <cstdint>
#include <vector>

namespace tezmo::test
{

inline void writePng (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

inline void writePng (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    writePng (file, image);
}

struct GifFrame
{
    int delayCentiseconds = 0;
    int colourIndex = 1; // every pixel of the frame, into the four-colour table below
};

/** A GIF with a four-colour table (black, red, green, blue) and one solid frame of the frame size
    per entry. The canvas may declare another (larger) size than the frames. The pixel data is
    LZW-coded without compression: a clear code before every two literals keeps the code width at
    three bits. */
inline juce::MemoryBlock makeGif (int width, int height, const std::vector<GifFrame>& frameList,
                                  int canvasWidth = 0, int canvasHeight = 0)
{
    juce::MemoryOutputStream out;
    const auto u16 = [&out] (int v) { out.writeByte ((char) (v & 0xff)); out.writeByte ((char) ((v >> 8) & 0xff)); };
    out.write ("GIF89a", 6);
    u16 (canvasWidth > 0 ? canvasWidth : width);
    u16 (canvasHeight > 0 ? canvasHeight : height);
    out.writeByte ((char) 0x81); // global table of 4 colours
    out.writeByte (0);
    out.writeByte (0);
    const unsigned char table[] = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    out.write (table, sizeof (table));

    for (const auto& frame : frameList)
    {
        const unsigned char control[] = { 0x21, 0xf9, 4, 0, (unsigned char) (frame.delayCentiseconds & 0xff),
                                          (unsigned char) (frame.delayCentiseconds >> 8), 0, 0 };
        out.write (control, sizeof (control));
        out.writeByte (0x2c);
        u16 (0);
        u16 (0);
        u16 (width);
        u16 (height);
        out.writeByte (0);
        out.writeByte (2); // LZW minimum code size

        std::vector<unsigned char> bits;
        std::uint32_t acc = 0;
        int used = 0;
        const auto code = [&] (int c)
        {
            acc |= (std::uint32_t) c << used;
            used += 3;
            while (used >= 8)
            {
                bits.push_back ((unsigned char) (acc & 0xff));
                acc >>= 8;
                used -= 8;
            }
        };
        const int pixels = width * height;
        for (int i = 0; i < pixels; ++i)
        {
            if (i % 2 == 0)
                code (4); // clear
            code (frame.colourIndex);
        }
        code (5); // end of information
        if (used > 0)
            bits.push_back ((unsigned char) (acc & 0xff));

        for (size_t pos = 0; pos < bits.size(); pos += 255)
        {
            const auto n = juce::jmin ((size_t) 255, bits.size() - pos);
            out.writeByte ((char) n);
            out.write (bits.data() + pos, n);
        }
        out.writeByte (0);
    }
    out.writeByte (0x3b);
    return out.getMemoryBlock();
}

/** A 24-bit BMP of one colour. */
inline juce::MemoryBlock makeBmp (int width, int height, juce::Colour colour)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    juce::MemoryOutputStream out;
    out.write ("BM", 2);
    out.writeInt (54 + rowBytes * height);
    out.writeInt (0);
    out.writeInt (54);
    out.writeInt (40);
    out.writeInt (width);
    out.writeInt (height);
    out.writeShort (1);
    out.writeShort (24);
    out.writeInt (0);
    out.writeInt (rowBytes * height);
    out.writeInt (2835);
    out.writeInt (2835);
    out.writeInt (0);
    out.writeInt (0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            out.writeByte ((char) colour.getBlue());
            out.writeByte ((char) colour.getGreen());
            out.writeByte ((char) colour.getRed());
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            out.writeByte (0);
    }
    return out.getMemoryBlock();
}

} // namespace tezmo::test
