#pragma once

// The main component shown in a window without a display, so that a test sees exactly what each
// change asks to repaint and can paint just that.

#include "MainComponentTestAccess.h"
#include "RecordingWindow.h"
#include "UI/ThemePalette.h"

namespace tezmo::test
{

class MainInRecordingWindowFixture : public MainComponentFixture
{
protected:
    void SetUp() override
    {
        MainComponentFixture::SetUp();
        window.setSize (main->getWidth(), main->getHeight());
        window.addAndMakeVisible (*main);
        window.setVisible (true);
        window.addToDesktop (0);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        MainComponentFixture::TearDown();
        ThemePalette::getCurrent() = ThemePalette();
    }

    RecordingWindow window;
};

} // namespace tezmo::test
