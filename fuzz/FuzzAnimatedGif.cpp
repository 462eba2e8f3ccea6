// A GIF as the background reads it: every frame with its delay, within caps, and when that fails
// the first frame alone. The limits are small so that every accepted canvas decodes quickly.

#include "FuzzInput.h"
#include "UI/Pictures/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr tezmo::PictureLimits limits { 1 << 20, 256, 256 * 256, 0 };
    constexpr int maxFrames = 40;
    constexpr juce::int64 maxDecodedBytes = 2 * 1024 * 1024;

    if (const auto gif = tezmo::decodeGif (data, size, limits, maxFrames, maxDecodedBytes))
    {
        const auto count = gif->frames.size();
        if (count < 1 || count > (size_t) maxFrames || gif->delaysMs.size() != count)
            std::abort();
        const auto canvas = gif->frames.front().getBounds();
        if ((juce::int64) count * canvas.getWidth() * canvas.getHeight() * 4 > maxDecodedBytes)
            std::abort(); // decoded past the caps
        for (size_t i = 0; i < count; ++i)
            if (gif->frames[i].getBounds() != canvas || gif->delaysMs[i] < 0)
                std::abort();
    }

    const auto still = tezmo::decodePicture (data, size, limits);
    if (still.isValid() && ! tezmo::pictureHeaderFits (data, size, limits))
        std::abort();
    return 0;
}
