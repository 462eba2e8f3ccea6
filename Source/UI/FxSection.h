#pragma once

#include <JuceHeader.h>

#include "UI/AccentRepaint.h"
#include <functional>
#include <memory>
#include <vector>

namespace tezmo::ui
{

// A titled card of control rows (slider, choice, toggle, button or a page's own component),
// optionally collapsed by a click on its header. Every page builds its controls from these.
class FxSection : public juce::Component,
                  public AccentPainter
{
public:
    struct Row
    {
        bool isToggle = false;
        bool isChoice = false;
        bool isButton = false;
        bool isCustom = false; // none set: a slider row

        juce::Label label;
        juce::Slider slider;
        juce::ToggleButton toggle;
        juce::ComboBox combo;
        juce::TextButton button;

        // Borrowed from the page; may be deleted before the section, and is then left alone.
        juce::Component::SafePointer<juce::Component> customComponent;
        juce::int32 customHeight = 0;

        int getHeight() const noexcept { return isCustom ? customHeight : rowHeight; }
    };

    static constexpr int headerHeight = 40;
    static constexpr int rowHeight = 34;
    static constexpr int rowGap = 8;

    std::function<void()> onCollapseToggled; // after a header click changed `collapsed`
    juce::String title;
    juce::String badge;
    bool collapsed = false;
    bool collapsible = false;
    std::vector<std::unique_ptr<Row>> rows;

    FxSection (const juce::String& title, const juce::String& badge);
    ~FxSection() override;

    // Each add operation appends a row and lays the section out again. A callback left empty
    // is simply not called.
    juce::Slider* addSlider (const juce::String& label, double minimum, double maximum, double value,
                             std::function<void (double)> onChange, int decimals);
    juce::ComboBox* addChoice (const juce::String& label, const juce::StringArray& items, int selectedIndex,
                               std::function<void (int)> onChange);
    juce::ToggleButton* addToggle (const juce::String& text, bool state, std::function<void (bool)> onChange);
    juce::TextButton* addButton (const juce::String& text, const juce::String& tooltip, std::function<void()> onClick);

    // Hosts a component the page owns (and keeps alive) as a row of the given height.
    Row* addCustom (juce::Component& component, int height);

    // "label: value" with the value fixed to `decimals` places (general notation for 0).
    static juce::String formatValueLabel (const juce::String& label, double value, int decimals);

    // The height pages give the section: 48 collapsed, else 52 plus each row's height and gap.
    int getNaturalHeight() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** The header's chip, title and sign, and the rows' own accent parts: the card itself is
        drawn in the panel colours. */
    void repaintAccentParts() override;

private:
    Row& appendRow (std::unique_ptr<Row> row);
    template <typename Control>
    Control* appendRowWith (std::unique_ptr<Row> row, Control& control);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxSection)
};

// Stacks sections from y down at x 0 and the given width, each at its natural height and followed
// by `gap`, the way every page stacks them; returns the y after the last gap.
int stackSections (const std::vector<std::unique_ptr<FxSection>>& sections, int y, int width, int gap = 14);

} // namespace tezmo::ui
