#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "UI/PictureReader.h"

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
BENCHMARK (decodeHostileGifStill)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeHostileGifFrames)->Unit (benchmark::kMillisecond);
BENCHMARK (decodeAnimation)->Unit (benchmark::kMillisecond);
