#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <optional>

#include "UI/LookAndFeel.h"

namespace tezmo
{

// What the colour editors (theme creator, RGB panel) accept in a hex field: the text trimmed, one
// optional leading "#", then six hex digits (opaque, alpha ff) or exactly eight (ARGB). Anything
// else is refused. Theme files have their own, more lenient reader (ThemeManager::readColour).
std::optional<juce::uint32> parseEditorHex (const juce::String& text);

// The same rule without the trimming, as the "rgb" document reads its stops.
std::optional<juce::uint32> parseHexColourText (const juce::String& text);

// "#rrggbb" in lower case: the colour without its alpha.
juce::String toRgbHexText (juce::uint32 argb);

} // namespace tezmo

namespace tezmo::ui
{

// The colour picker both editors open: a framework ColourSelector in a call-out box anchored at a
// swatch. The box owns the selector; this keeps only safe pointers to both, so a selector that
// is already gone is never touched, and it unregisters the listener when the picker is closed or
// this object is destroyed, so a selector that outlives its editor never calls back into it.
class ColourPickerLauncher
{
public:
    explicit ColourPickerLauncher (juce::ChangeListener& listener) : listener (listener) {}
    ~ColourPickerLauncher() { close(); }

    // Closes any open picker, then opens a new one with the given ColourSelector flags and size,
    // set to `colour`, pointing at `anchor`. On screen the box is a window of its own; an anchor
    // that is not on screen (headless use) gets the box inside its top-level component.
    juce::ColourSelector& open (int selectorFlags, int width, int height, juce::Colour colour, juce::Component& anchor);

    // Stops listening to the open picker and dismisses it.
    void close();

    // The open picker's selector, or null.
    juce::ColourSelector* getSelector() const noexcept { return selector.getComponent(); }

    // True when the change came from the picker that is open now.
    bool isOpenSelector (juce::ChangeBroadcaster* source) const noexcept
    {
        return source != nullptr && source == static_cast<juce::ChangeBroadcaster*> (selector.getComponent());
    }

private:
    juce::ChangeListener& listener;
    juce::Component::SafePointer<juce::ColourSelector> selector;
    juce::Component::SafePointer<juce::CallOutBox> box;

    JUCE_DECLARE_NON_COPYABLE (ColourPickerLauncher)
};

// A colour swatch: a text-less button painted in its button colour (TextButton::buttonColourId),
// over a checkerboard where the colour is see-through. The program's look-and-feel paints every
// other button in theme colours, which would hide the very colour a swatch is there to show.
class ColourSwatchButton : public juce::TextButton
{
public:
    AccentMark accentMark { *this };   // drawn in the accent colours

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    static constexpr int checkSize = 6;
    juce::Image checkTile;   // two by two checks, made at the first see-through paint
};

// A label whose text wraps onto as many lines as its height holds (the program's label painter
// draws one line); used for the editors' descriptions.
class WrappingLabel : public juce::Label
{
public:
    void paint (juce::Graphics&) override;
};

// Styling both editors share: a label's text, font and the palette colour it follows.
void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, TextRole role);

// A linear horizontal slider with an editable 56 x 20 value box on the right and no step.
void styleValueSlider (juce::Slider& slider, double minimum, double maximum);

} // namespace tezmo::ui
