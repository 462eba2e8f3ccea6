// The small extras of the main window: the Modder View, the jellyfish and the video page.

#include "App/MainComponent.h"

#include "UI/DesktopOpener.h"
#include "UI/ModderView.h"

namespace
{
    // Opened by five quick presses of Ctrl+P.
    const char* const videoPageUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
}

//==============================================================================
void MainComponent::wireExtras()
{
    hotkeys->toggleModderView = [this] { toggleModderView(); };
    hotkeys->addJellyfish = [this] { jellyfishOverlay.addJellyfish(); };
    hotkeys->openVideoPage = [] { tezmo::ui::openWebPage (videoPageUrl); };
}

void MainComponent::toggleModderView()
{
    if (! advancedMode)
    {
        // While mods reload the overlay covers the window: a hint drawn over it would only hide
        // the reload's progress.
        if (modScans.getReloadOverlay() == nullptr)
            showToast ("Modder View needs Advanced Mode (Settings -> General) switched on first.", 520, 2200);
        return;
    }

    if (modderView != nullptr)
    {
        closeModderView();
        return;
    }

    modderView = std::make_unique<tezmo::ui::ModderView> (*this);
    modderView->setInterceptsMouseClicks (true, false);
    modderView->setWantsKeyboardFocus (true);
    modderView->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    addAndMakeVisible (*modderView);
    modderView->setBounds (getLocalBounds());
    modderView->toFront (true);
    modderView->grabKeyboardFocus();
}

void MainComponent::closeModderView()
{
    if (modderView == nullptr)
        return;
    removeChildComponent (modderView.get());
    modderView.reset();
}
