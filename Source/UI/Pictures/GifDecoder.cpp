#include "UI/Pictures/PictureReader.h"

// GIFs are decoded by the system's giflib, which holds up against hostile files. Each frame is
// checked against the canvas before it is drawn: a frame that asks to restore the one before is
// where decoders have read far outside their buffers.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tezmo
{

namespace
{
    struct MemoryInput
    {
        const GifByteType* bytes;
        size_t size;
        size_t position = 0;
    };

    int readFromMemory (GifFileType* gif, GifByteType* into, int wanted)
    {
        auto& input = *static_cast<MemoryInput*> (gif->UserData);
        const auto count = std::min ((size_t) std::max (0, wanted), input.size - input.position);
        std::memcpy (into, input.bytes + input.position, count);
        input.position += count;
        return (int) count;
    }

    struct GifCloser
    {
        void operator() (GifFileType* gif) const noexcept
        {
            int error = 0;
            DGifCloseFile (gif, &error);
        }
    };

    // The canvas rows that the lines of a frame fill, in the order they arrive: interlaced frames
    // come in four passes (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
    std::vector<int> rowOrder (int height, bool interlaced)
    {
        std::vector<int> rows;
        rows.reserve ((size_t) height);
        if (! interlaced)
        {
            for (int y = 0; y < height; ++y)
                rows.push_back (y);
            return rows;
        }
        const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass])
                rows.push_back (y);
        return rows;
    }

    // Passes over the compressed data of a frame that has no pixels.
    bool skipImageData (GifFileType* gif)
    {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode (gif, &codeSize, &block) == GIF_ERROR)
            return false;
        while (block != nullptr)
            if (DGifGetCodeNext (gif, &block) == GIF_ERROR)
                return false;
        return true;
    }

    class GifReader
    {
    public:
        GifReader (GifFileType* g, int w, int h, const std::atomic<bool>* s) : gif (g), width (w), height (h), stop (s) {}

        // Decodes the frames after the screen descriptor onto the canvas. Stops cleanly at the
        // trailer; a read error after at least one whole frame ends the picture there (a file cut
        // short still shows what it has), before it the whole picture fails. A set stop flag fails
        // it too.
        bool readFrames (int maxFrames, juce::int64 maxDecodedBytes, bool stopAtMaxFrames, DecodedGif& result)
        {
            const auto frameBytes = (juce::int64) width * height * 4;
            // A cleared image takes zeroed pages that cost nothing until written: a huge canvas
            // whose frames cover little of it (a favourite of hostile files) stays cheap.
            canvas = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

            for (;;)
            {
                if (stopped())
                {
                    result = {};
                    return false;
                }

                GifRecordType record = UNDEFINED_RECORD_TYPE;
                if (DGifGetRecordType (gif, &record) == GIF_ERROR)
                    return ! result.frames.empty();
                if (record == TERMINATE_RECORD_TYPE)
                    return ! result.frames.empty();

                if (record == EXTENSION_RECORD_TYPE)
                {
                    if (! readExtension())
                        return ! result.frames.empty();
                    continue;
                }
                if (record != IMAGE_DESC_RECORD_TYPE)
                    return ! result.frames.empty();

                // The budget holds before the frame's picture is made.
                const auto count = (juce::int64) result.frames.size() + 1;
                if (count > maxFrames || count * frameBytes > maxDecodedBytes)
                {
                    if (stopAtMaxFrames && ! result.frames.empty())
                        return true;
                    result = {};
                    return false;
                }

                if (DGifGetImageDesc (gif) == GIF_ERROR || ! drawFrame())
                {
                    if (stopped())
                        result = {};
                    return ! result.frames.empty();
                }

                // The frame shares the canvas's pixels until the canvas is next drawn on, so the
                // last frame (the only one, for a still picture) is never copied.
                result.frames.push_back (canvas);
                result.delaysMs.push_back (control.DelayTime * 10);
                control = {};
                control.TransparentColor = NO_TRANSPARENT_COLOR;
            }
        }

    private:
        bool stopped() const noexcept { return stop != nullptr && stop->load (std::memory_order_relaxed); }

        bool readExtension()
        {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension (gif, &code, &block) == GIF_ERROR)
                return false;

            // A control block that is not four bytes long is ignored, as other viewers do.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr)
            {
                GraphicsControlBlock read {};
                if (DGifExtensionToGCB ((size_t) block[0], block + 1, &read) != GIF_ERROR)
                    control = read;
            }

            while (block != nullptr)
                if (DGifGetExtensionNext (gif, &block) == GIF_ERROR)
                    return false;
            return true;
        }

        // The canvas, copied first when a frame or the saved picture still shares its pixels.
        // Outside the area frames have drawn on, the canvas is still the cleared image's zeroed
        // pages: only the drawn area is copied, so a huge canvas with a speck drawn on it costs a
        // speck.
        juce::Image& canvasToDrawOn()
        {
            if (canvas.getReferenceCount() <= 1)
                return canvas;
            if (drawnArea == canvas.getBounds())
            {
                canvas.duplicateIfShared();
                return canvas;
            }

            juce::Image copy (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            if (! drawnArea.isEmpty())
            {
                const juce::Image::BitmapData from (canvas, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
                for (int y = drawnArea.getY(); y < drawnArea.getBottom(); ++y)
                    std::memcpy (to.getPixelPointer (drawnArea.getX(), y), from.getPixelPointer (drawnArea.getX(), y),
                                 (size_t) drawnArea.getWidth() * 4);
            }
            canvas = copy;
            return canvas;
        }

        bool drawFrame()
        {
            const auto& desc = gif->Image;
            if (desc.Left < 0 || desc.Top < 0 || desc.Width < 0 || desc.Height < 0
                || desc.Left > width - desc.Width || desc.Top > height - desc.Height)
                return false;

            const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
            if (colours == nullptr || colours->Colors == nullptr)
                return false;

            disposeOfLastFrame();
            frameArea = { desc.Left, desc.Top, desc.Width, desc.Height };
            disposal = control.DisposalMode;
            if (disposal == DISPOSE_PREVIOUS)
                previous = canvas;

            if (desc.Width == 0 || desc.Height == 0)
                return skipImageData (gif);

            // Every pixel drawn is opaque, so straight and premultiplied colour are the same.
            const juce::Image::BitmapData pixels (canvasToDrawOn(), juce::Image::BitmapData::readWrite);
            drawnArea = drawnArea.isEmpty() ? frameArea : drawnArea.getUnion (frameArea);
            line.resize ((size_t) desc.Width);
            for (const int row : rowOrder (desc.Height, desc.Interlace))
            {
                // A frame may be as large as the whole canvas: the flag is read every row too.
                if (stopped() || DGifGetLine (gif, line.data(), desc.Width) == GIF_ERROR)
                    return false;

                auto* out = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (desc.Left, desc.Top + row));
                for (int x = 0; x < desc.Width; ++x)
                {
                    const int index = line[(size_t) x];
                    // Indices past the table are left see-through, like the transparent one.
                    if (index == control.TransparentColor || index >= colours->ColorCount)
                        continue;
                    const auto& colour = colours->Colors[index];
                    out[x].setARGB (255, colour.Red, colour.Green, colour.Blue);
                }
            }
            return true;
        }

        // What the last frame asked to happen to its area before the next frame is drawn; done
        // only once there is a next frame, so the last frame's pixels are never copied for it.
        void disposeOfLastFrame()
        {
            if (disposal == DISPOSE_BACKGROUND && ! frameArea.isEmpty())
            {
                // The background shows through, as browsers do it.
                const juce::Image::BitmapData pixels (canvasToDrawOn(), juce::Image::BitmapData::readWrite);
                for (int y = frameArea.getY(); y < frameArea.getBottom(); ++y)
                    std::memset (pixels.getPixelPointer (frameArea.getX(), y), 0, (size_t) frameArea.getWidth() * 4);
            }
            else if (disposal == DISPOSE_PREVIOUS && previous.isValid())
            {
                canvas = previous;
            }
            previous = {};
            disposal = DISPOSAL_UNSPECIFIED;
        }

        GifFileType* gif;
        const int width, height;
        const std::atomic<bool>* stop;
        GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR };
        int disposal = DISPOSAL_UNSPECIFIED;
        juce::Rectangle<int> frameArea, drawnArea;
        juce::Image canvas, previous; // previous: the canvas before a frame that asks to restore it
        std::vector<GifPixelType> line;
    };
}

std::optional<DecodedGif> decodeGif (const void* data, size_t numBytes, const PictureLimits& limits,
                                     int maxFrames, juce::int64 maxDecodedBytes, bool stopAtMaxFrames,
                                     const std::atomic<bool>* stop)
{
    if ((stop != nullptr && stop->load()) || data == nullptr || maxFrames < 1
        || pictureFormatOf (data, numBytes) != PictureFormat::gif)
        return std::nullopt;

    // Everything the decoder will allocate is known from the outline before it starts: the
    // canvas, and (unless only the first frames are wanted) how many frames there are.
    GifOutline outline;
    if (! outlineGif (data, numBytes, outline) || ! outline.framesInsideCanvas || outline.frames < 1
        || ! pictureCanvasFits (outline.width, outline.height, limits))
        return std::nullopt;
    const auto frameBytes = (juce::int64) outline.width * outline.height * 4;
    const auto framesWanted = stopAtMaxFrames ? std::min (outline.frames, maxFrames) : outline.frames;
    if (framesWanted > maxFrames || framesWanted * frameBytes > maxDecodedBytes)
        return std::nullopt;

    try
    {
        MemoryInput input { static_cast<const GifByteType*> (data), numBytes };
        int error = 0;
        std::unique_ptr<GifFileType, GifCloser> gif (DGifOpen (&input, readFromMemory, &error));
        if (gif == nullptr || gif->SWidth != outline.width || gif->SHeight != outline.height)
            return std::nullopt;

        DecodedGif result;
        GifReader reader (gif.get(), outline.width, outline.height, stop);
        if (! reader.readFrames (maxFrames, maxDecodedBytes, stopAtMaxFrames, result))
            return std::nullopt;
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

} // namespace tezmo
