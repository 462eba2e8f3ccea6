/*
 * An inspection overlay for an owner component: moving the mouse finds the deepest visible
 * component under it and outlines it, a click pins that component, and a panel lists its type,
 * bounds, state and parent chain. mouseMove updates the hovered component and mouseDown pins it,
 * and paint draws from both. The panel's bounds are set during painting and read back by
 * mouseDown, so clicks rely on the last paint. A bare Escape clears the pin.
 */
#include "UI/ModderView.h"

#include "Mods/AppModCanvasComponent.h"
#include "Platform/RuntimeClassName.h"
#include "Soundboard/SoundSlotCard.h"
#include "UI/FxSection.h"

namespace tezmo::ui
{

namespace
{
    // Fixed colours: the view looks the same whatever theme it inspects.
    const juce::Colour hoverColour { 0xff2ee66b }, pinColour { 0xffe6543f }, panelFill { 0xee121212 },
                       lineColour { 0xffe8f5ec }, headerColour { 0xffb8c4bd };

    juce::String yesNo (bool b) { return b ? "yes" : "no"; }
    juce::String quoted (const juce::String& s) { return "\"" + s + "\""; }
}

ModderView::ModderView (juce::Component& ownerToInspect) : owner (ownerToInspect)
{
}

// Descends from root level by level, scanning children from the highest index down, skipping the
// view itself and hidden children. It returns the deepest component containing p, or root when no
// child does.
juce::Component* ModderView::findComponentAt (juce::Component* root, juce::Point<int> p, juce::Component* skip)
{
    auto* current = root;
    for (;;)
    {
        juce::Component* next = nullptr;
        for (int i = current->getNumChildComponents(); --i >= 0;)
        {
            auto* child = current->getChildComponent (i);
            if (child == skip || ! child->isVisible())
                continue;
            // Only at the root level, a child covering the root's whole area is passed over so it
            // doesn't catch every point: with a root of 800 x 600, a child at (0, 0, 800, 600) is
            // skipped.
            if (current == root && child->getBounds().contains (root->getLocalBounds()))
                continue;
            if (child->getBounds().contains (p))
            {
                next = child;
                break;
            }
        }
        if (next == nullptr)
            return current;
        // Child bounds are relative to their parent, so p moves into the chosen child's space: p
        // (120, 50) over a child at (100, 40) becomes (20, 10).
        p -= next->getPosition();
        current = next;
    }
}

void ModderView::drawOutline (juce::Graphics& g, juce::Component* target, juce::Colour colour, float thickness)
{
    // The target's own bounds are converted into the owner's coordinate space, however deep the
    // target sits.
    const auto area = owner.getLocalArea (target, target->getLocalBounds());
    g.setColour (colour);
    g.drawRect (area.toFloat(), thickness);
}

juce::StringArray ModderView::describe (juce::Component& target) const
{
    juce::StringArray lines;
    lines.add (platform::runtimeClassName (target));
    if (target.getName().isNotEmpty())
        lines.add ("component name: " + quoted (target.getName()));
    const auto b = target.getBounds();
    lines.add ("bounds: " + juce::String (b.getX()) + ", " + juce::String (b.getY()) + "   "
               + juce::String (b.getWidth()) + " x " + juce::String (b.getHeight()));
    lines.add ("children: " + juce::String (target.getNumChildComponents()) + "   visible: " + yesNo (target.isVisible())
               + "   enabled: " + yesNo (target.isEnabled()));
    if (auto* section = dynamic_cast<FxSection*> (&target))
        lines.add ("FxSection title: " + quoted (section->title));
    if (auto* card = dynamic_cast<SoundSlotCard*> (&target))
        lines.add ("SoundSlotCard slot index: " + juce::String (card->slotIndex));
    if (auto* canvas = dynamic_cast<AppModCanvasComponent*> (&target))
    {
        const auto& record = canvas->getCanvas();
        lines.add ("App Mod canvas title: " + quoted (record.title));
        lines.add ("App Mod canvas id: " + juce::String (record.id) + "   takes over main view: "
                   + yesNo (record.takesOverMainView));
    }
    lines.add ({});
    lines.add ("parent chain:");

    // The chain is indented two spaces per level, stops after at most 12 ancestors, and ends with
    // the owner when it is reached.
    int depth = 1;
    for (auto* parent = target.getParentComponent(); parent != nullptr && depth <= 12; parent = parent->getParentComponent(), ++depth)
    {
        lines.add (juce::String::repeatedString ("  ", depth) + platform::runtimeClassName (*parent));
        if (parent == &owner)
            break;
    }
    return lines;
}

void ModderView::mouseMove (const juce::MouseEvent& e)
{
    // The mouse position is converted from this view into the owner's space, and the view itself
    // is skipped so the overlay never finds itself.
    auto* found = findComponentAt (&owner, owner.getLocalPoint (this, e.getPosition()), this);
    // The view repaints only when the hovered component changes, not on every move.
    if (found != hovered.getComponent())
    {
        hovered = found;
        repaint();
    }
}

void ModderView::mouseDown (const juce::MouseEvent& e)
{
    // A click inside the panel keeps the pin. panelBounds is only meaningful while something is
    // pinned, hence the pin check. Any other click pins the hovered component, or clears the pin
    // when nothing is hovered.
    if (pinned != nullptr && panelBounds.contains (e.getPosition()))
        return;
    pinned = hovered.getComponent();
    repaint();
}

bool ModderView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only Escape with no Shift, Ctrl or Alt, and only while something is pinned, is consumed
    // here.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && pinned != nullptr)
    {
        pinned = nullptr;
        repaint();
        return true;
    }
    // Everything else travels on to the main window (where Ctrl+Shift+M closes the view).
    return false;
}

void ModderView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0x18000000));

    auto* hover = hovered.getComponent();
    auto* pin = pinned.getComponent();
    if (hover != nullptr)
        drawOutline (g, hover, hoverColour, 2.0f);
    // When the hovered and pinned components are the same one, only the hover outline is drawn.
    if (pin != nullptr && pin != hover)
        drawOutline (g, pin, pinColour, 2.5f);

    g.setColour (headerColour);
    g.setFont (juce::Font (12.0f));
    // The header occupies at most the top 24 pixels; jmax keeps the width and height from going
    // negative on a tiny view.
    g.drawText (headerText, juce::Rectangle<int> (10, 0, juce::jmax (0, w - 20), juce::jmax (0, juce::jmin (24, h))),
                juce::Justification::centredLeft, true);

    if (pin != nullptr)
        paintPanel (g, *pin);
    else if (hover != nullptr)
        paintHoverLabel (g, *hover);
}

void ModderView::paintPanel (juce::Graphics& g, juce::Component& target)
{
    const auto lines = describe (target);
    // The panel is 380 wide, 12 from the right and 30 from the top. Its height is 16 per line plus
    // 20, capped at the view's height minus 42: 10 lines give 180.
    panelBounds = { getWidth() - 392, 30, 380, juce::jmin (getHeight() - 42, lines.size() * 16 + 20) };

    g.setColour (panelFill);
    g.fillRoundedRectangle (panelBounds.toFloat(), 6.0f);
    g.setColour (pinColour);
    g.drawRoundedRectangle (panelBounds.toFloat(), 6.0f, 1.5f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (panelBounds);
    g.setFont (juce::Font (12.0f));
    for (int j = 0; j < lines.size(); ++j)
    {
        // The class-name line and the chain heading are drawn in the pin colour.
        g.setColour (j == 0 || lines[j] == "parent chain:" ? pinColour : lineColour);
        g.drawText (lines[j], juce::Rectangle<int> (panelBounds.getX() + 10, panelBounds.getY() + 10 + 16 * j, 360, 16),
                    juce::Justification::centredLeft, true);
    }
}

void ModderView::paintHoverLabel (juce::Graphics& g, juce::Component& target)
{
    const auto text = platform::runtimeClassName (target);
    const auto area = owner.getLocalArea (&target, target.getLocalBounds());

    const juce::Font font (12.0f);
    // The label is the text width plus 16, capped at 400. It sits 22 above the component, unless
    // that would reach into the header.
    const int tw = (int) std::ceil (font.getStringWidthFloat (text));
    const int lw = juce::jmin (tw + 16, 400);
    int y = area.getY() - 22;
    if (y < 24)
        y = area.getBottom() + 2; // below the component rather than over the header

    const juce::Rectangle<int> label (area.getX(), y, lw, 20);
    g.setColour (panelFill);
    g.fillRect (label);
    g.setColour (hoverColour);
    g.drawRect (label.toFloat(), 1.0f);
    g.setColour (lineColour);
    g.setFont (font);
    // The text is 4 wider than its measured width, or 388 once the label is capped: tw 100 gives a
    // 116 label and 104 of text starting 6 in.
    g.drawText (text, juce::Rectangle<int> (area.getX() + 6, y, juce::jmax (0, tw + 16 < 400 ? tw + 4 : 388), 20),
                juce::Justification::centredLeft, true);
}

} // namespace tezmo::ui
