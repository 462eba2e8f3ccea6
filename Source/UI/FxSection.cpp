/*
 * Builds a titled card of control rows and lays them out. Each Row holds one of every control
 * kind, but an add method makes only the ones its kind uses into children, and the row's flags
 * tell resized() which to place. Rows stack below a 40-pixel header, clipped at the card's bottom.
 * A header click on a collapsible card hides every row's controls, stops the layout and runs
 * onCollapseToggled; stackSections places cards by getNaturalHeight().
 */
#include "FxSection.h"

#include "UI/LookAndFeel.h"
#include "UI/TextOnFill.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo::ui
{

namespace
{
    void styleCaption (juce::Label& label)
    {
        label.setFont (juce::Font (12.5f));
        // Fixed at creation: a theme change reaches captions when the page rebuilds its sections.
        setTextRole (label, TextRole::text);
    }
}

FxSection::FxSection (const juce::String& titleText, const juce::String& badgeText)
    : title (titleText), badge (badgeText)
{
}

FxSection::~FxSection() = default;

// Lays out at once. The returned reference survives later appends, since each Row has its own heap
// block and only pointers move in the vector.
FxSection::Row& FxSection::appendRow (std::unique_ptr<Row> row)
{
    rows.push_back (std::move (row));
    resized();
    return *rows.back();
}

// The control is made a child before the row is stored and laid out; it lives inside the row, so
// the section owns it.
template <typename Control>
Control* FxSection::appendRowWith (std::unique_ptr<Row> row, Control& control)
{
    addAndMakeVisible (control);
    appendRow (std::move (row));
    return &control;
}

// For example ("Mix", 0.5, 2) gives "Mix: 0.50".
juce::String FxSection::formatValueLabel (const juce::String& label, double value, int decimals)
{
    return label + ": " + juce::String (value, decimals);
}

juce::Slider* FxSection::addSlider (const juce::String& labelText, double minimum, double maximum, double value,
                                    std::function<void (double)> onChange, int decimals)
{
    auto row = std::make_unique<Row>();
    // These pointers stay valid after the row moves into `rows`, because moving the unique_ptr
    // leaves the Row where it is.
    auto* caption = &row->label;
    auto* slider = &row->slider;

    caption->setText (formatValueLabel (labelText, value, decimals), juce::dontSendNotification);
    styleCaption (*caption);
    addAndMakeVisible (*caption);

    // Interval 0 keeps the slider continuous; with no text box, the caption carries the value.
    slider->setRange (minimum, maximum, 0.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    // Rewrites the caption from the new value before calling onChange; the initial value set above
    // triggers neither, as this is assigned afterwards.
    slider->onValueChange = [caption, slider, labelText, decimals, onChange = std::move (onChange)]
    {
        caption->setText (formatValueLabel (labelText, slider->getValue(), decimals), juce::dontSendNotification);
        if (onChange)
            onChange (slider->getValue());
    };

    return appendRowWith (std::move (row), *slider);
}

juce::ComboBox* FxSection::addChoice (const juce::String& labelText, const juce::StringArray& items, int selectedIndex,
                                      std::function<void (int)> onChange)
{
    auto row = std::make_unique<Row>();
    row->isChoice = true;
    auto* combo = &row->combo;

    row->label.setText (labelText, juce::dontSendNotification);
    styleCaption (row->label);
    addAndMakeVisible (row->label);

    // Empty texts are skipped but keep their id, so ids stay position + 1.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].isNotEmpty())
            combo->addItem (items[i], i + 1);

    combo->setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
    // Passes the selection's index among the added items, -1 when none is selected, not its id.
    combo->onChange = [combo, onChange = std::move (onChange)]
    {
        if (onChange)
            onChange (combo->getSelectedItemIndex());
    };
    return appendRowWith (std::move (row), *combo);
}

juce::ToggleButton* FxSection::addToggle (const juce::String& text, bool state, std::function<void (bool)> onChange)
{
    auto row = std::make_unique<Row>();
    row->isToggle = true;
    auto* toggle = &row->toggle;

    toggle->setButtonText (text);
    toggle->setToggleState (state, juce::dontSendNotification);
    toggle->onClick = [toggle, onChange = std::move (onChange)]
    {
        if (onChange)
            onChange (toggle->getToggleState());
    };
    return appendRowWith (std::move (row), *toggle);
}

juce::TextButton* FxSection::addButton (const juce::String& text, const juce::String& tooltip, std::function<void()> onClick)
{
    auto row = std::make_unique<Row>();
    row->isButton = true;
    auto* button = &row->button;

    button->setButtonText (text);
    if (tooltip.isNotEmpty())
        button->setTooltip (tooltip);
    button->onClick = [onClick = std::move (onClick)]
    {
        if (onClick)
            onClick();
    };
    return appendRowWith (std::move (row), *button);
}

// The height is used as given for layout and getNaturalHeight(); this add returns the row rather
// than a control.
FxSection::Row* FxSection::addCustom (juce::Component& component, int height)
{
    auto row = std::make_unique<Row>();
    row->isCustom = true;
    row->customComponent = &component;
    row->customHeight = height;
    addAndMakeVisible (component);
    return &appendRow (std::move (row));
}

// Two slider rows give 52 + 2 x (34 + 8) = 136; a collapsed card is 48 whatever its rows.
int FxSection::getNaturalHeight() const
{
    if (collapsed)
        return 48;

    int height = 52;
    for (const auto& row : rows)
        height += row->getHeight() + rowGap;
    return height;
}

void FxSection::mouseUp (const juce::MouseEvent& e)
{
    // Only a release in the header (y up to 39) that was not a drag toggles; a non-collapsible
    // card ignores clicks.
    if (! collapsible || e.mouseWasDraggedSinceMouseDown() || e.position.y > (float) (headerHeight - 1))
        return;

    collapsed = ! collapsed;
    const bool show = ! collapsed;

    for (auto& row : rows)
    {
        // Hides or shows all five controls of every row regardless of kind, plus a custom
        // component that still exists.
        for (juce::Component* c : { (juce::Component*) &row->label, (juce::Component*) &row->slider,
                                    (juce::Component*) &row->toggle, (juce::Component*) &row->combo,
                                    (juce::Component*) &row->button })
            c->setVisible (show);

        if (auto* custom = row->customComponent.getComponent())
            custom->setVisible (show);
    }

    // When collapsing, resized() returns at once, so hidden controls keep their old bounds until
    // expanded.
    resized();

    // Runs after the new state and layout are in place, so getNaturalHeight() already reflects the
    // toggle.
    if (onCollapseToggled)
        onCollapseToggled();
}

void FxSection::resized()
{
    if (collapsed)
        return;

    int y = juce::jmin (getHeight(), headerHeight);
    int remaining = juce::jmax (getHeight() - y, 0);
    const int x = 16;
    const int width = juce::jmax (getWidth() - 32, 0);

    for (auto& row : rows)
    {
        // Heights are clipped to what is left: in a 100-pixel card two slider rows get 34, then an
        // 8 gap, then 18 (16 caption, 2 slider) and no gap.
        const int h = juce::jmin (remaining, row->getHeight());

        if (row->isToggle)
        {
            row->toggle.setBounds (x, y, width, h);
        }
        else
        {
            const int caption = juce::jmin (h, 16);

            if (row->isChoice)
            {
                row->label.setBounds (x, y, width, caption);
                row->combo.setBounds (x, y + caption, width, juce::jmin (h - caption, 20));
            }
            else if (row->isButton)
            {
                row->button.setBounds (x, y, width, h);
            }
            else if (row->isCustom)
            {
                if (auto* custom = row->customComponent.getComponent())
                    custom->setBounds (x, y, width, h);
            }
            else
            {
                row->label.setBounds (x, y, width, caption);
                row->slider.setBounds (x, y + caption, width, juce::jmin (h - caption, 18));
            }
        }

        const int gap = juce::jmin (remaining - h, rowGap);
        remaining -= h + gap;
        y += h + gap;
    }
}

void FxSection::repaintAccentParts()
{
    // Glass cards glow, and a ringed card is outlined, in the accent colours all over.
    const auto& style = UiStyle::current;
    // Glowing glass or a ring puts accent over the whole card, so all of it repaints, rows
    // included.
    if ((style.glassPanels && style.glowStrength > 0.0f) || style.outerRing)
    {
        repaint();
        return;
    }
    // Otherwise only the header strip, the rectangle paint() puts the chip, sign and title in;
    // repaintAccentUsers takes the rest.
    repaint (14, 8, juce::jmax (getWidth() - 28, 0), juce::jmax (juce::jmin (getHeight(), 40) - 16, 0));
    repaintAccentUsers (*this);
}

void FxSection::paint (juce::Graphics& g)
{
    const auto& p = ThemePalette::getCurrent();
    const auto& s = UiStyle::current;

    drawStyledPanel (g, getLocalBounds().toFloat(), p, s, s.cornerRadius);

    // Header strip: 14 pixels in from each side, 8 from the top, and 24 tall in a full-height card
    // (40 - 16).
    auto strip = juce::Rectangle<float> (14.0f, 8.0f, (float) juce::jmax (getWidth() - 28, 0),
                                         (float) juce::jmax (juce::jmin (getHeight(), headerHeight) - 16, 0));

    // The badge and the title in the accent wherever it reads on the panel's colours (and on the
    // badge's tint over them); else the accent moved within its hue as far as they need.
    const auto panel = juce::Colour (p.panel), tint = ThemePalette::badgeTint (p.accentDim);
    // With gradients but no glass, text is checked against both ends of the shaded panel,
    // brightened top and darkened bottom.
    const bool shaded = ! s.glassPanels && s.gradientFills;
    const auto panelTop = shaded ? panel.brighter (0.02f) : panel, panelBottom = shaded ? panel.darker (0.15f) : panel;
    const auto accent = juce::Colour (p.accent);

    // A 20-pixel chip on the left, then, if collapsible, a 20-pixel sign on the right, then 8
    // pixels of gap before the title.
    const auto chip = strip.removeFromLeft (juce::jmin (strip.getWidth(), 20.0f));
    g.setColour (tint);
    g.fillRoundedRectangle (chip, juce::jmin (s.cornerRadius, 5.0f));

    g.setColour (textKeeping (readableContrast, accent, { Fill (panelTop.overlaidWith (tint), panelBottom.overlaidWith (tint)) }));
    g.setFont (juce::Font (12.0f * s.fontScale, juce::Font::bold));
    g.drawText (badge, chip.toNearestInt(), juce::Justification::centred, true);

    g.setColour (textKeeping (readableContrast, accent, { Fill (panelTop, panelBottom) }));
    if (collapsible)
    {
        const auto sign = strip.removeFromRight (juce::jmin (strip.getWidth(), 20.0f));
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText (collapsed ? "+" : "-", sign.toNearestInt(), juce::Justification::centred, false);
    }

    strip.removeFromLeft (juce::jmin (strip.getWidth(), 8.0f));
    g.setFont (juce::Font (13.0f * s.fontScale, juce::Font::bold));
    g.drawFittedText (title.toUpperCase(), strip.toNearestInt(), juce::Justification::centredLeft, 1);
}

// Sections of 136 and 48 from y 10 with gap 14 land at 10 and 160, returning 222.
int stackSections (const std::vector<std::unique_ptr<FxSection>>& sections, int y, int width, int gap)
{
    for (const auto& section : sections)
    {
        const int height = section->getNaturalHeight();
        section->setBounds (0, y, width, height);
        y += height + gap;
    }
    return y;
}

} // namespace tezmo::ui
