#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "UI/Pictures/PictureReader.h"

#include <gif_lib.h>

#include <vector>

namespace
{

/** A photo-sized PNG of noise (it barely compresses), made once. */
const juce::MemoryBlock& noisePng()
{
    static const juce::MemoryBlock png = []
    {
        juce::Image image (juce::Image::ARGB, 4000, 4000, false, juce::SoftwareImageType());
        juce::Random random (3);
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt()));
        }
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }();
    return png;
}

/** A 4000 x 3000 photo as a phone stores it (noise over a gradient, at quality 90), made once,
    with an EXIF segment giving the orientation: 1 as stored, 6 a quarter turn to show. */
juce::MemoryBlock phoneJpeg (int orientation)
{
    static const juce::MemoryBlock jpeg = []
    {
        juce::Image image (juce::Image::RGB, 4000, 3000, false, juce::SoftwareImageType());
        juce::Random random (5);
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) (x / 16), (juce::uint8) (y / 12),
                                                               (juce::uint8) random.nextInt (256)));
        }
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat format;
        format.setQuality (0.9f);
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    }();

    // APP1 "Exif\0\0", then a little-endian TIFF block whose one entry is the orientation.
    const juce::uint8 exif[] = { 0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                 0x12, 0x01, 3, 0, 1, 0, 0, 0, (juce::uint8) orientation, 0, 0, 0, 0, 0, 0, 0 };
    juce::MemoryBlock file (jpeg.getData(), 2);
    file.append (exif, sizeof (exif));
    file.append (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);
    return file;
}

juce::MemoryBlock hostileGif()
{
    juce::MemoryBlock data;
    juce::File (TEZMO_SOURCE_DIR).getChildFile ("fuzz/corpus/picture_header/gif_restores_previous.gif").loadFileAsData (data);
    return data;
}

/** A 4000 x 4000 photo as a cursor or board picture: decoded, then scaled down to 256 (argument
    256) or kept (argument 0); the two differ by the scale-down alone. */
void decodePhotoPng (benchmark::State& state)
{
    const auto& png = noisePng();
    auto limits = tezmo::pictureLimits::cursor;
    limits.scaleDownToSide = (int) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::decodePicture (png.getData(), png.getSize(), limits));
}

/** The phone photo as a board picture or cursor (first argument 256: decoded at a quarter of its
    size, then scaled down to 256) or whole (0), stored as shown (second argument 1) or turned a
    quarter on the way (6). */
void decodePhoneJpeg (benchmark::State& state)
{
    const auto jpeg = phoneJpeg ((int) state.range (1));
    auto limits = tezmo::pictureLimits::cursor;
    limits.scaleDownToSide = (int) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::decodePicture (jpeg.getData(), jpeg.getSize(), limits));
}

/** The 52-byte GIF declaring a 4000 x 4000 canvas that its frames barely touch, as a cursor or
    board picture. */
void decodeHostileGifStill (benchmark::State& state)
{
    const auto gif = hostileGif();
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::decodePicture (gif.getData(), gif.getSize(), tezmo::pictureLimits::cursor));
}

/** The same GIF as the window's animated background: both frames. */
void decodeHostileGifFrames (benchmark::State& state)
{
    const auto gif = hostileGif();
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::decodeGif (gif.getData(), gif.getSize(), tezmo::pictureLimits::background, 500,
                                                    (juce::int64) 1 << 31));
}

int writeToStream (GifFileType* gif, const GifByteType* bytes, int count)
{
    static_cast<juce::MemoryOutputStream*> (gif->UserData)->write (bytes, (size_t) count);
    return count;
}

/** An ordinary animation, written by giflib's encoder: 60 frames of 480 x 270, each covering the
    whole canvas with bands that move from frame to frame. */
juce::MemoryBlock animation()
{
    constexpr int width = 480, height = 270;
    juce::MemoryOutputStream out;
    int error = 0;
    auto* gif = EGifOpen (&out, writeToStream, &error);
    GifColorType colours[] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    auto* map = GifMakeMapObject (4, colours);
    EGifSetGifVersion (gif, true);
    EGifPutScreenDesc (gif, width, height, 2, 0, map);
    GifFreeMapObject (map);
    std::vector<GifPixelType> line (width);
    for (int frame = 0; frame < 60; ++frame)
    {
        const GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 4, NO_TRANSPARENT_COLOR };
        GifByteType extension[4];
        EGifPutExtension (gif, GRAPHICS_EXT_FUNC_CODE, (int) EGifGCBToExtension (&control, extension), extension);
        EGifPutImageDesc (gif, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                line[(size_t) x] = (GifPixelType) (((x + y + frame * 8) / 16) % 4);
            EGifPutLine (gif, line.data(), width);
        }
    }
    EGifCloseFile (gif, &error);
    return out.getMemoryBlock();
}

void decodeAnimation (benchmark::State& state)
{
    const auto gif = animation();
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::decodeGif (gif.getData(), gif.getSize(), tezmo::pictureLimits::background, 500,
                                                    (juce::int64) 1 << 31));
}

} // namespace

BENCHMARK (decodePhotoPng)->Arg (0)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (decodePhoneJpeg)->Args ({ 0, 1 })->Args ({ 0, 6 })->Args ({ 256, 1 })->Args ({ 256, 6 })->Unit (benchmark::kMillisecond);
BENCHMARK (decodeHostileGifStill)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeHostileGifFrames)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeAnimation)->Unit (benchmark::kMillisecond);
