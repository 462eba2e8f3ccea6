#pragma once

// The theme cursor: a standard cursor style or a custom picture from the theme's folder.

#include <JuceHeader.h>
#include <optional>

#include "UI/ThemePalette.h"

namespace tezmo::ui
{

// A custom cursor picture scaled for use, with its hotspot in pixels.
struct CursorPicture
{
    juce::Image image;
    juce::Point<int> hotspot;
};

// The cursor sizes the theme creator offers; stored sizes outside them are clamped when used.
constexpr int minCursorSize = 8, maxCursorSize = 128;

// The longer side becomes cursorSize pixels (clamped to 8..128); hotspot fractions are clamped
// to 0..1.
CursorPicture scaleCursorPicture (const juce::Image& source, int cursorSize, float hotspotX, float hotspotY);

// The image file of a "custom" cursor: an absolute cursorImage as it is, a relative one inside
// the folder. Empty when there is no name, or a relative name and no folder, or a relative name
// that leads out of the folder.
juce::File resolveCursorImageFile (const ThemePalette& palette, const juce::String& folder);

// The theme cursor a palette asks for; nothing for "default", unknown styles, or a custom cursor
// whose picture is missing or unreadable. Reads the picture file on every call.
std::optional<juce::MouseCursor> makeThemeCursor (const ThemePalette& palette, const juce::String& folder);

// The framework's cursor for a standard theme cursor style ("hand", "crosshair", "ibeam",
// "none"); nothing for any other.
std::optional<juce::MouseCursor> standardThemeCursor (const juce::String& style);

// A mouse cursor of a scaled picture, with its hotspot.
juce::MouseCursor cursorFromPicture (const CursorPicture& picture);

} // namespace tezmo::ui
