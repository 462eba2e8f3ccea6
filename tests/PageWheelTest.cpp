#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "MainComponentTestAccess.h"

using tezmo::test::pumpUntil;

namespace
{
    // Every file the program saves to: the save files in the working folder and the staged keys.
    std::map<juce::String, juce::String> savedFiles (tezmo::SaveStore& store)
    {
        std::map<juce::String, juce::String> files;
        for (const auto& folder : { juce::File::getCurrentWorkingDirectory(), store.getStagingFolder() })
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
                files[f.getFullPathName()] = f.loadFileAsString();
        return files;
    }

    // The first enabled slider (else combo box) fully inside the visible part of the page.
    juce::Component* valueControlIn (juce::Viewport& viewport)
    {
        const auto visible = viewport.getScreenBounds();
        juce::Component* combo = nullptr;
        std::function<juce::Component* (juce::Component&)> search = [&] (juce::Component& c) -> juce::Component*
        {
            for (auto* child : c.getChildren())
            {
                if (! child->isShowing() || ! child->isEnabled() || ! visible.contains (child->getScreenBounds()))
                    continue;
                if (dynamic_cast<juce::Slider*> (child) != nullptr)
                    return child;
                if (combo == nullptr && dynamic_cast<juce::ComboBox*> (child) != nullptr)
                    combo = child;
                if (auto* found = search (*child))
                    return found;
            }
            return nullptr;
        };
        auto* slider = search (*viewport.getViewedComponent());
        return slider != nullptr ? slider : combo;
    }

    // A point of the page's visible part with none of its controls, labels or panels under it, in
    // the viewport's coordinates.
    std::optional<juce::Point<int>> gapIn (juce::Viewport& viewport)
    {
        auto& page = *viewport.getViewedComponent();
        const auto visible = viewport.getViewArea().getIntersection (page.getLocalBounds()).reduced (4);
        for (int y = visible.getY(); y < visible.getBottom(); y += 6)
            for (int x = visible.getX(); x < visible.getRight(); x += 6)
                if (auto* hit = page.getComponentAt (x, y); hit == nullptr || hit == &page)
                    return viewport.getLocalPoint (&page, juce::Point<int> (x, y));
        return {};
    }

    // Through the window, as the system delivers a wheel turned down one notch.
    void wheelDownAt (juce::Component& window, juce::Point<float> at)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = -0.5f;
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::Time::currentTimeMillis(), wheel);
    }

    double valueOf (juce::Component& control)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            return slider->getValue();
        return dynamic_cast<juce::ComboBox&> (control).getSelectedId();
    }

    class PageWheelTest : public tezmo::test::MainComponentFixture
    {
    protected:
        // A short window, so every page has somewhere to scroll.
        void showShortWindow()
        {
            main->setSize (1280, 520);
            main->addToDesktop (0);
            main->setVisible (true);
        }

        // Opens each tab in turn and hands its page's viewport, once it shows, to visit.
        void visitEveryPage (const std::function<void (tezmo::ui::SmoothViewport&)>& visit)
        {
            for (size_t tab = 0; tab < 8; ++tab)
            {
                SCOPED_TRACE ("tab " + std::to_string (tab));
                access->tabs()[tab]->triggerClick();
                auto& viewport = *access->viewports()[tab];
                ASSERT_TRUE (pumpUntil ([&] { return viewport.isShowing(); }));
                visit (viewport);
            }
        }
    };
}

// A wheel turned over a slider or a list on any page scrolls the page and changes nothing: the
// control keeps its value and no saved file is written.
TEST_F (PageWheelTest, TheWheelOverAControlScrollsThePageAndChangesNothing)
{
    showShortWindow();

    const auto before = savedFiles (access->saveStore());
    int pagesWithControls = 0;

    visitEveryPage ([&] (tezmo::ui::SmoothViewport& viewport)
    {
        auto* control = valueControlIn (viewport);
        if (control == nullptr)
            return;
        ++pagesWithControls;
        SCOPED_TRACE (control->getName() + " " + typeid (*control).name());

        const auto value = valueOf (*control);
        const auto canScroll = viewport.getViewedComponent()->getHeight() > viewport.getMaximumVisibleHeight();
        const auto startY = viewport.getViewPositionY();

        wheelDownAt (*main, main->getLocalPoint (control, control->getLocalBounds().getCentre()).toFloat());

        ASSERT_TRUE (pumpUntil ([&] { return ! viewport.isAnimating(); }));
        EXPECT_EQ (valueOf (*control), value);
        if (canScroll)
            EXPECT_GT (viewport.getViewPositionY(), startY);
    });

    EXPECT_GE (pagesWithControls, 5);
    EXPECT_EQ (savedFiles (access->saveStore()), before);
}

// A wheel turned over an empty part of a page (no control, label or panel under the pointer)
// scrolls the page all the same.
TEST_F (PageWheelTest, TheWheelOverAGapOfThePageScrollsIt)
{
    showShortWindow();

    int scrollablePages = 0;

    visitEveryPage ([&] (tezmo::ui::SmoothViewport& viewport)
    {
        if (viewport.getViewedComponent()->getHeight() <= viewport.getMaximumVisibleHeight())
            return;
        const auto gap = gapIn (viewport);
        if (! gap)
            return;
        ++scrollablePages;

        const auto startY = viewport.getViewPositionY();
        wheelDownAt (*main, main->getLocalPoint (&viewport, *gap).toFloat());

        ASSERT_TRUE (pumpUntil ([&] { return ! viewport.isAnimating(); }));
        EXPECT_GT (viewport.getViewPositionY(), startY);
    });

    EXPECT_GE (scrollablePages, 5);
}
