/*
 * Turns a palette's cursor settings into a mouse cursor. makeThemeCursor sends any style other
 * than "custom" to standardThemeCursor. For "custom" it resolves the image name against the theme
 * folder and reads that file with the cursor picture limits. It then scales the picture so its
 * longer side is the clamped cursor size and builds the cursor at the scaled hotspot. Every
 * failure along the way gives std::nullopt.
 */
#include "UI/ThemeCursor.h"

#include "UI/Pictures/PictureReader.h"

#include <cmath>

namespace tezmo::ui
{

CursorPicture scaleCursorPicture (const juce::Image& source, int cursorSize, float hotspotX, float hotspotY)
{
    const int w = source.getWidth();
    const int h = source.getHeight();
    const int longer = juce::jmax (w, h);
    // Theme files may hold any size; an unbounded one would build a picture too big to allocate.
    const int side = juce::jlimit (minCursorSize, maxCursorSize, cursorSize);
    // For example, a 64x32 source with cursorSize 200 is clamped to 128, so the factor is 2 and
    // the result is 128x64. An empty source keeps factor 1.
    const float factor = longer < 1 ? 1.0f : (float) side / (float) longer;

    // The jmax keeps each side at least one pixel, so an empty source still gives a cleared 1x1
    // image.
    const int newW = juce::jmax (1, juce::roundToInt ((float) w * factor));
    const int newH = juce::jmax (1, juce::roundToInt ((float) h * factor));

    CursorPicture result;
    result.image = juce::Image (source.getFormat(), newW, newH, true);
    // An empty source is not drawn, which also avoids dividing by a zero width or height.
    if (w > 0 && h > 0)
    {
        juce::Graphics g (result.image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Scales by the ratio of the rounded new size to the old one per axis, so the source fills
        // the new image exactly.
        g.drawImageTransformed (source, juce::AffineTransform::scale ((float) newW / (float) w,
                                                                      (float) newH / (float) h));
    }

    // A hot spot read as "nan" counts as 0.
    const auto fraction = [] (float f) { return std::isnan (f) ? 0.0f : juce::jlimit (0.0f, 1.0f, f); };
    // Fractions become pixels, truncated toward zero; for example, 0.25 of a 32-pixel width gives
    // 8.
    result.hotspot = { (int) ((float) newW * fraction (hotspotX)), (int) ((float) newH * fraction (hotspotY)) };
    return result;
}

juce::File resolveCursorImageFile (const ThemePalette& palette, const juce::String& folder)
{
    const auto& name = palette.cursorImage;
    if (name.isEmpty())
        return {};

    // An absolute name is used as it stands and is not checked against the folder.
    if (juce::File::isAbsolutePath (name))
        return juce::File (name);

    // A relative name needs an absolute folder; an empty folder gives nothing.
    if (! juce::File::isAbsolutePath (folder))
        return {};

    // Theme files made on Windows may separate folders with backslashes. A theme file comes
    // from anywhere: a name that climbs out of the folder ("../../x") names nothing. The parts
    // are resolved here, as the framework only resolves a leading "..".
    juce::StringArray parts;
    // Empty parts from doubled slashes and "." are skipped, and ".." drops the last kept part. For
    // example, "a/../b.png" ends as [b.png], while "../x" hits ".." with nothing kept and gives
    // nothing.
    for (const auto& part : juce::StringArray::fromTokens (name.replaceCharacter ('\\', '/'), "/", {}))
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            if (parts.isEmpty())
                return {};
            parts.remove (parts.size() - 1);
            continue;
        }
        parts.add (part);
    }
    // A name made only of slashes, "." or balanced ".." names no file.
    if (parts.isEmpty())
        return {};

    return juce::File (juce::File::addTrailingSeparator (folder) + parts.joinIntoString ("/"));
}

std::optional<juce::MouseCursor> standardThemeCursor (const juce::String& style)
{
    // Matches are exact and case-sensitive; "default" and anything unknown fall through to
    // nothing.
    if (style == "hand")      return juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    if (style == "crosshair") return juce::MouseCursor (juce::MouseCursor::CrosshairCursor);
    if (style == "ibeam")     return juce::MouseCursor (juce::MouseCursor::IBeamCursor);
    if (style == "none")      return juce::MouseCursor (juce::MouseCursor::NoCursor);
    return std::nullopt;
}

juce::MouseCursor cursorFromPicture (const CursorPicture& picture)
{
    // The scale factor is 1 because the picture already has its final pixel size.
    return juce::MouseCursor (picture.image, picture.hotspot.x, picture.hotspot.y, 1.0f);
}

std::optional<juce::MouseCursor> makeThemeCursor (const ThemePalette& palette, const juce::String& folder)
{
    if (palette.cursorStyle != "custom")
        return standardThemeCursor (palette.cursorStyle);

    const auto file = resolveCursorImageFile (palette, folder);
    // An empty File from a failed resolution does not exist as a file, so that case also ends
    // here.
    if (! file.existsAsFile())
        return std::nullopt;

    // The file is read anew on every call; nothing here keeps the picture.
    const auto image = readPictureFile (file, pictureLimits::cursor);
    if (! image.isValid())
        return std::nullopt;

    return cursorFromPicture (scaleCursorPicture (image, palette.cursorSize,
                                                  palette.cursorHotspotX, palette.cursorHotspotY));
}

} // namespace tezmo::ui
