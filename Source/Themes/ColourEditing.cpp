#include "Themes/ColourEditing.h"

#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo
{

std::optional<juce::uint32> parseEditorHex (const juce::String& text)
{
    return parseHexColourText (text.trim());
}

std::optional<juce::uint32> parseHexColourText (const juce::String& text)
{
    auto hex = text;
    if (hex.startsWithChar ('#'))
        hex = hex.substring (1);
    if (hex.length() == 6)
        hex = "ff" + hex;
    if (hex.length() != 8 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;
    return (juce::uint32) hex.getHexValue32();
}

juce::String toRgbHexText (juce::uint32 argb)
{
    return "#" + juce::String::toHexString ((juce::int64) (argb & 0xffffffu)).paddedLeft ('0', 6);
}

} // namespace tezmo

namespace tezmo::ui
{

juce::ColourSelector& ColourPickerLauncher::open (int selectorFlags, int width, int height, juce::Colour colour,
                                                  juce::Component& anchor)
{
    close();

    auto newSelector = std::make_unique<juce::ColourSelector> (selectorFlags);
    newSelector->setSize (width, height);
    newSelector->setCurrentColour (colour, juce::dontSendNotification);
    newSelector->addChangeListener (&listener);
    selector = newSelector.get();

    // Inside the window rather than as a window of its own: a separate window's see-through
    // corners show black where no compositor blends them.
    auto* topLevel = anchor.getTopLevelComponent();
    if (topLevel == nullptr || topLevel == &anchor)
    {
        box = &juce::CallOutBox::launchAsynchronously (std::move (newSelector), anchor.getScreenBounds(), nullptr);
    }
    else
    {
        const auto area = topLevel->getLocalArea (&anchor, anchor.getLocalBounds());
        box = &juce::CallOutBox::launchAsynchronously (std::move (newSelector), area, topLevel);
    }
    return *selector;
}

void ColourPickerLauncher::close()
{
    if (auto* open = selector.getComponent())
        open->removeChangeListener (&listener);
    selector = nullptr;

    if (auto* openBox = box.getComponent())
        openBox->dismiss();
    box = nullptr;
}

void ColourSwatchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    if (area.isEmpty())
        return;

    const auto colour = findColour (juce::TextButton::buttonColourId);
    if (! colour.isOpaque())
    {
        // The rounded shape filled with a tile of four checks, rather than the framework's
        // checkerboard under a rounded clip: that one copies overlapping memory when the clip
        // shows a strip of a single row of checks (a swatch scrolled nearly out of view), and
        // starts its checks from the clip, so a partly repainted swatch showed a seam.
        if (! checkTile.isValid())
        {
            checkTile = juce::Image (juce::Image::RGB, 2 * checkSize, 2 * checkSize, false);
            juce::Graphics tile (checkTile);
            tile.fillAll (juce::Colour (0xff9a9a9a));
            tile.setColour (juce::Colour (0xff5a5a5a));
            tile.fillRect (checkSize, 0, checkSize, checkSize);
            tile.fillRect (0, checkSize, checkSize, checkSize);
        }
        juce::Graphics::ScopedSaveState state (g);
        g.setFillType (juce::FillType (checkTile, {}));
        g.fillRoundedRectangle (area, 4.0f);
    }

    g.setColour (colour);
    g.fillRoundedRectangle (area, 4.0f);

    const auto outline = (highlighted || down || hasKeyboardFocus (false)) ? palette.accent : palette.stroke;
    g.setColour (juce::Colour (outline));
    g.drawRoundedRectangle (area, 4.0f, down ? 2.0f : 1.0f);
}

void WrappingLabel::paint (juce::Graphics& g)
{
    auto font = getFont();
    font.setHeight (font.getHeight() * UiStyle::current.fontScale);
    g.setFont (font);
    const int lines = juce::jmax (1, (int) ((float) getHeight() / font.getHeight()));
    drawFittedTextOverPicture (g, *this, getText(), getLocalBounds(), getJustificationType(), lines, 1.0f, labelTextColour (*this));
}

void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, TextRole role)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    setTextRole (label, role);
}

void styleValueSlider (juce::Slider& slider, double minimum, double maximum)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
    slider.setRange (minimum, maximum, 0.0);
    slider.setNumDecimalPlacesToDisplay (2);
}

} // namespace tezmo::ui
