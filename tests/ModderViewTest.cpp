// The Modder View over the real main component.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Soundboard/SoundSlotCard.h"

#include "MainComponentTestAccess.h"
#include "Platform/RuntimeClassName.h"

namespace
{
    class ModderViewTest : public tezmo::test::MainComponentFixture
    {
    protected:
        // Advanced Mode goes on first, since without it the toggle only shows a hint.
        tezmo::ui::ModderView& openView()
        {
            main->setAdvancedMode (true);
            main->toggleModderView();
            EXPECT_NE (access->modderView(), nullptr);
            return *access->modderView();
        }

        // A single-click mouse event at p, with c as both the event and original component and no
        // modifiers.
        static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &c, &c, now, p.toFloat(), now, 1, false);
        }

        static void paint (juce::Component& c)
        {
            // At least 1 x 1 so a component with no size still paints; painting is what sets the
            // view's panel bounds.
            juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
            juce::Graphics g (image);
            c.paintEntireComponent (g, false);
        }

        bool shownInMain (juce::Component& c)
        {
            // Climbs to main, failing on an invisible ancestor or a chain that ends before
            // reaching main; main itself is not checked.
            for (auto* p = &c; p != main.get(); p = p->getParentComponent())
                if (p == nullptr || ! p->isVisible())
                    return false;
            return true;
        }

        // A visible label of the Settings page, shown inside its viewport, in main's coordinates.
        std::pair<juce::Label*, juce::Point<int>> visibleSettingsLabel()
        {
            auto& viewport = *access->viewports()[2];
            std::vector<juce::Component*> pending { &access->settings() };
            while (! pending.empty())
            {
                auto* c = pending.back();
                pending.pop_back();
                if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && shownInMain (*label))
                {
                    const auto area = main->getLocalArea (label, label->getLocalBounds());
                    if (viewport.getBounds().contains (area) && ! area.isEmpty())
                        return { label, area.getCentre() };
                }
                for (auto* child : c->getChildren())
                    pending.push_back (child);
            }
            return { nullptr, {} };
        }
    };
}

TEST (RuntimeClassName, ReadsAsClassAndTheQualifiedName)
{
    juce::Label label;
    juce::TextButton button;
    // The name reads as "class " plus the qualified name of the dynamic type, even through a
    // base-class reference.
    EXPECT_EQ (tezmo::platform::runtimeClassName (label), "class juce::Label");
    EXPECT_EQ (tezmo::platform::runtimeClassName (static_cast<juce::Component&> (button)), "class juce::TextButton");
}

TEST_F (ModderViewTest, WithoutAdvancedModeOnlyTheHintShows)
{
    ASSERT_FALSE (access->advancedMode());
    main->toggleModderView();
    EXPECT_EQ (access->modderView(), nullptr);
    ASSERT_EQ (access->toasts().size(), 1u);
    EXPECT_EQ (access->toasts()[0]->getText(), "Modder View needs Advanced Mode (Settings -> General) switched on first.");
    // The hint toast is 520 pixels wide.
    EXPECT_EQ (access->toasts()[0]->getWidth(), 520);

    // The Settings button and Ctrl+Shift+M reach the same switch.
    main->setAdvancedMode (true);
    access->settings().onToggleModderView();
    ASSERT_NE (access->modderView(), nullptr);
    // Opened from the Settings button, the view covers the whole of main.
    EXPECT_EQ (access->modderView()->getBounds(), main->getLocalBounds());
    EXPECT_TRUE (main->keyPressed (juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (access->modderView(), nullptr);

    // Leaving Advanced Mode closes it, with no hint.
    main->toggleModderView();
    ASSERT_NE (access->modderView(), nullptr);
    main->setAdvancedMode (false);
    EXPECT_EQ (access->modderView(), nullptr);
    // Closing on leaving Advanced Mode adds no second toast.
    EXPECT_EQ (access->toasts().size(), 1u);
}

TEST_F (ModderViewTest, CtrlShiftMDoesNothingWhileModsReloadWithoutAdvancedMode)
{
    const juce::KeyPress ctrlShiftM ('m', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    ASSERT_FALSE (access->advancedMode());

    main->reloadAllMods();
    ASSERT_NE (access->reloadOverlay(), nullptr);
    main->keyPressed (ctrlShiftM);
    // While the reload overlay is up the shortcut neither hints nor opens the view.
    EXPECT_TRUE (access->toasts().empty()) << "no hint over the reload overlay";
    EXPECT_EQ (access->modderView(), nullptr);

    // Once the reload is over the hint is back.
    ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return access->reloadOverlay() == nullptr; }));
    main->keyPressed (ctrlShiftM);
    ASSERT_EQ (access->toasts().size(), 1u);
    EXPECT_EQ (access->toasts()[0]->getText(), "Modder View needs Advanced Mode (Settings -> General) switched on first.");
}

TEST_F (ModderViewTest, FinderReachesPageLabelsThroughFullWindowLayers)
{
    main->selectTab (2);
    auto& view = openView();

    // The jellyfish overlay covers the whole window in front of the pages.
    auto& overlay = access->jellyfish();
    ASSERT_TRUE (overlay.isVisible());
    ASSERT_EQ (overlay.getBounds(), main->getLocalBounds());
    // The overlay comes after the Settings viewport in main's children, so it lies above it.
    ASSERT_GT (main->getIndexOfChildComponent (&overlay), main->getIndexOfChildComponent (access->viewports()[2]));

    const auto [label, at] = visibleSettingsLabel();
    ASSERT_NE (label, nullptr);
    // findComponentAt passes over full-window children such as the overlay, and the view given as
    // its third argument, to reach the label below.
    EXPECT_EQ (tezmo::ui::ModderView::findComponentAt (main.get(), at, &view), label);
    // A point over no child returns main itself.
    EXPECT_EQ (tezmo::ui::ModderView::findComponentAt (main.get(), { 309, 4 }, &view), main.get()) << "an empty area";
    EXPECT_NE (tezmo::ui::ModderView::findComponentAt (main.get(), at, nullptr), &view) << "a full-window child is passed over";

    // The mouse finds the same and outlines it.
    view.mouseMove (mouseAt (view, at));
    EXPECT_EQ (view.getHovered(), label);
}

TEST_F (ModderViewTest, PinnedButtonDetailsEscAndClicksInsideThePanel)
{
    auto& view = openView();
    juce::TextButton button ("probe");
    main->addAndMakeVisible (button);
    button.setBounds (10, 5, 80, 20);

    // A click before any move pins nothing.
    view.mouseDown (mouseAt (view, { 20, 10 }));
    EXPECT_EQ (view.getPinned(), nullptr);

    view.mouseMove (mouseAt (view, { 20, 10 }));
    ASSERT_EQ (view.getHovered(), &button);
    view.mouseDown (mouseAt (view, { 20, 10 }));
    ASSERT_EQ (view.getPinned(), &button);

    const auto lines = view.describe (button);
    // One line each for class, name, bounds and state, a blank line, then the ancestors nearest
    // first, indented two spaces per level.
    const juce::StringArray expected { "class juce::TextButton", "component name: \"probe\"", "bounds: 10, 5   80 x 20",
                                       "children: 0   visible: yes   enabled: yes", "", "parent chain:",
                                       "  class MainComponent" };
    EXPECT_EQ (lines, expected) << lines.joinIntoString ("|");

    // A slot card names its slot.
    tezmo::ui::SoundSlotCard card (7);
    EXPECT_TRUE (view.describe (card).contains ("SoundSlotCard slot index: 7"));

    paint (view);
    // The panel sits 12 pixels from the right edge, 380 wide, 30 down, and 7 x 16 + 20 = 132 high
    // for the seven lines of this description.
    EXPECT_EQ (view.getPanelBounds(), juce::Rectangle<int> (main->getWidth() - 392, 30, 380, 7 * 16 + 20));

    // Inside the panel the pin stays, even over another component; outside it pins what is hovered.
    const auto inPanel = view.getPanelBounds().getCentre();
    view.mouseMove (mouseAt (view, inPanel));
    ASSERT_NE (view.getHovered(), &button);
    view.mouseDown (mouseAt (view, inPanel));
    EXPECT_EQ (view.getPinned(), &button);
    view.mouseMove (mouseAt (view, { 305, 4 }));
    view.mouseDown (mouseAt (view, { 305, 4 }));
    EXPECT_EQ (view.getPinned(), main.get());
    view.mouseMove (mouseAt (view, { 20, 10 }));
    view.mouseDown (mouseAt (view, { 20, 10 }));
    ASSERT_EQ (view.getPinned(), &button);

    // Esc with a modifier is not the view's; Esc alone unpins; with nothing pinned it travels on.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (view.getPinned(), &button);
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (view.getPinned(), nullptr);
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    // A deleted component reads as gone.
    {
        juce::Label shortLived;
        main->addAndMakeVisible (shortLived);
        shortLived.setBounds (10, 40, 50, 20);
        view.mouseMove (mouseAt (view, { 15, 45 }));
        view.mouseDown (mouseAt (view, { 15, 45 }));
        EXPECT_EQ (view.getPinned(), &shortLived);
    }
    // Destroying the label clears both the pinned and the hovered reference, and the view still
    // paints afterwards.
    EXPECT_EQ (view.getPinned(), nullptr);
    EXPECT_EQ (view.getHovered(), nullptr);
    paint (view);
}

TEST_F (ModderViewTest, ParentChainStopsAfterTwelveAncestors)
{
    auto& view = openView();
    std::vector<std::unique_ptr<juce::Component>> chain;
    juce::Component* parent = main.get();
    // Thirteen nested components, so the deepest has thirteen component ancestors and main above
    // them.
    for (int depth = 1; depth <= 13; ++depth)
    {
        chain.push_back (std::make_unique<juce::Component>());
        parent->addAndMakeVisible (*chain.back());
        chain.back()->setBounds (0, 0, 10, 10);
        parent = chain.back().get();
    }
    const auto lines = view.describe (*chain.back());
    const int at = lines.indexOf ("parent chain:");
    ASSERT_GE (at, 0);
    // Only the twelve nearest ancestors are listed; the twelfth is the outermost added component,
    // so main is left out.
    EXPECT_EQ (lines.size() - at - 1, 12);
    EXPECT_EQ (lines[lines.size() - 1], juce::String::repeatedString ("  ", 12) + "class juce::Component");
    // Detaches the chain from main before the vector deletes it.
    main->removeChildComponent (chain.front().get());
}
