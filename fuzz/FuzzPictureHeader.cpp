// A picture as a cursor, a board picture or the background would read it: the header check,
// then the decoder of its format (libpng, libjpeg-turbo, giflib, or our own BMP reader, whose
// calling code is instrumented here), within small limits so that every accepted canvas decodes
// quickly. A JPEG's EXIF block is read from whatever its APP1 segments hold.

#include "FuzzInput.h"
#include "UI/Pictures/PictureDecoders.h"
#include "UI/Pictures/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr tezmo::PictureLimits limits { 1 << 20, 512, 512 * 512, 64 };

    tezmo::GifOutline outline;
    tezmo::outlineGif (data, size, outline);

    const int orientation = tezmo::pictures::jpegOrientation (data, size);
    if (orientation < 1 || orientation > 8)
        std::abort();

    const bool fits = tezmo::pictureHeaderFits (data, size, limits);
    const auto image = tezmo::decodePicture (data, size, limits);
    if (image.isValid() && (! fits || image.getWidth() > limits.scaleDownToSide || image.getHeight() > limits.scaleDownToSide))
        std::abort(); // decoded past the check, or not scaled down
    return 0;
}
