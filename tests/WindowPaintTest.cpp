#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "OwnDisplay.h"
#include "Platform/WindowPaint.h"
#include "PumpUntil.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A window painted while the message thread is busy and the message loop must not run: each call
// puts what is waiting into the window at once, also when the last frame went through shared
// memory and its completion has not been handled by the loop.

namespace
{
    struct Plain : juce::Component
    {
        juce::Colour colour = juce::Colours::black;
        int painted = 0;
        void paint (juce::Graphics& g) override
        {
            g.fillAll (colour);
            ++painted;
        }
    };

    /** The colour on screen at the middle of a window, read through a connection of the test's own. */
    juce::uint32 colourOnScreen (Display* display, Window window)
    {
        auto* image = XGetImage (display, window, 40, 30, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const auto pixel = (juce::uint32) XGetPixel (image, 0, 0) & 0xffffffu;
        XDestroyImage (image);
        return pixel;
    }

    class WindowPaintTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { tezmo::test::OwnDisplay::ensure(); }
    };
}

TEST_F (WindowPaintTest, EveryFramePaintedWithoutTheMessageLoopReachesTheScreen)
{
    auto* display = XOpenDisplay (tezmo::test::OwnDisplay::display->getName().c_str());
    ASSERT_NE (display, nullptr);

    Plain window;
    window.setOpaque (true);
    window.setSize (80, 60);
    window.addToDesktop (0);
    window.setVisible (true);
    // On screen and painted once the usual way.
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return window.painted > 0; }));
    const auto id = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    // Nothing queued may run in between: a message posted now must still be waiting at the end.
    bool loopRan = false;
    juce::MessageManager::callAsync ([&] { loopRan = true; });

    for (const auto colour : { 0xff2060c0u, 0xffc04020u, 0xff30a050u, 0xff808000u })
    {
        window.colour = juce::Colour (colour);
        window.repaint();
        tezmo::platform::paintWindowNow (window);
        XSync (display, False);
        EXPECT_EQ (colourOnScreen (display, id), colour & 0xffffffu) << std::hex << colour;
    }
    EXPECT_FALSE (loopRan);

    window.removeFromDesktop();
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return loopRan; }));
    XCloseDisplay (display);
}
