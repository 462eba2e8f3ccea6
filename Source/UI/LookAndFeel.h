#pragma once

#include <JuceHeader.h>
#include <optional>

#include "UI/ThemeCursor.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo::ui
{

// Paints a themed card (shadow, glass / gradient / flat body, outline, outer ring, scanlines,
// grain, vignette) into the bounds. Callers pass the current palette and style.
void drawStyledPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const ThemePalette& palette,
                      const UiStyle& style, float cornerRadius);

// A linear gradient through the rectangle's centre along the angle (degrees, 0 = left to right,
// 90 = top to bottom), reaching half the diagonal to each side.
juce::ColourGradient makeAngledGradient (juce::Rectangle<float> area, float angleDegrees,
                                        juce::Colour colour1, juce::Colour colour2);

// Of such a gradient over the area, the part (from 0 at its first colour to 1 at its second)
// that the area shows.
std::pair<float, float> angledGradientShownPart (juce::Rectangle<float> area, float angleDegrees);

// Number of grain dots a panel of this size gets (capped so large panels stay cheap).
int grainDotCount (float width, float height, float grainAmount);

// The palette colour a label's text follows. A label given a role is drawn in that colour of the
// palette in force at each paint, so a theme switch or colour cycling reaches it at once; where
// that colour does not read on what a label lies on (textOverThePage), it is moved within its hue
// as far as it needs.
enum class TextRole { text, textDim, accent, danger };

// A text's colour as it reads over the page wherever a label lies: on a section's panel, flat or
// shaded, on a control's panelAlt, or on the window's backdrop from its top to its bottom. The
// colour where it reads at readableContrast on all of them, else moved toward white or black,
// keeping its hue, by the least share that does.
juce::Colour textOverThePage (juce::Colour text, const ThemePalette& palette);

juce::Colour textRoleColour (TextRole role);
void setTextRole (juce::Label& label, TextRole role);
bool hasTextRole (const juce::Label& label, TextRole role);
// A label's font (the given height, bold or plain), its role and its justification at once.
void styleLabel (juce::Label& label, float height, bool bold, TextRole role,
                 juce::Justification justification = juce::Justification::centredLeft);

// An empty text editor's grey hint, in a role's colour that follows the palette likewise.
void setPlaceholder (juce::TextEditor& editor, const juce::String& text, TextRole role);

// The colour a label's text is drawn in: its role's colour when it has one; the text box of a
// combo box or a slider follows its owner's text colour (the framework copies that colour into
// the box only when the box is made); any other label its own text colour id.
juce::Colour labelTextColour (const juce::Label& label);

// After a palette change: text editors keep the colour each piece of text was typed in (and their
// hint's colour), so they take the editor's current text colour and the hint's role colour; then
// everything under the root is repainted.
void refreshThemedComponents (juce::Component& root);

// The program's look-and-feel: buttons, toggles, combo boxes, labels and linear sliders painted
// from the current palette and UI style (read at every paint, never cached), framework colours
// and the theme cursor from the palette.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    // Pushes the current palette into the framework colour ids and rebuilds the theme cursor.
    void applyPalette();

    void setCursorImageFolder (const juce::String& folder);
    void rebuildCursor();

    const juce::String& getCursorImageFolder() const noexcept { return cursorImageFolder; }
    const std::optional<juce::MouseCursor>& getThemeCursor() const noexcept { return themeCursor; }

    // How many times a custom cursor picture was read from disk (it is kept while unchanged).
    int getCursorImageDecodeCount() const noexcept { return cursorCache.decodeCount; }

    // A cursor picture file as the theme cursor is built from it, or a null image when it cannot
    // be shown. Read once while the file stays the same, here and for the cursor alike.
    juce::Image getCursorPicture (const juce::File& file);

    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    /** An empty box's hint ("Load FX Preset...") in the theme's dim text where that reads on the
        box's body: the framework's own is its text at half opacity, which a light body swallows. */
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    /** A combo box's text label: its tooltip is the box's whole text while the box shortens it
        (ComboBoxTextLabel). */
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    /** A file chooser's row as the framework lays it out, its size and date in a dim colour that
        reads on the row (the framework's own is a fixed dark grey, lost on a dark list and on a
        selection). */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** A combo box's list in the type and rows of every other pop-up list: the framework sizes
        them to the box's text, so a short box (a settings row) got a much smaller font. */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    // The windows draw through a context that can also put pixels straight (see DirectPixels.h).
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn,
                                                                          juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& initialClip) override;

private:
    juce::String cursorImageFolder;
    std::optional<juce::MouseCursor> themeCursor;

    // The palette writers (the colour cycler among them) apply the palette many times a second;
    // the decoded picture and the cursor built from it are kept until the file or the settings
    // change.
    struct CursorCache
    {
        juce::String path;
        juce::Time modified;
        juce::int64 size = -1;
        juce::Image decoded;

        std::optional<juce::MouseCursor> cursor;
        int builtForSize = 0;
        float builtForHotspotX = 0.0f, builtForHotspotY = 0.0f;

        int decodeCount = 0;
    };
    CursorCache cursorCache;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeel)
};

} // namespace tezmo::ui
