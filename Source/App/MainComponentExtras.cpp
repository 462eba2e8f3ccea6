// The small extras of the main window: the support popup, the Modder View, the jellyfish and the
// video page.

#include "App/MainComponent.h"

#include "App/JsonFiles.h"
#include "UI/DesktopOpener.h"

namespace
{
    const char* const supportPopupKey = "supportPopup";
    // Opened by five quick presses of Ctrl+P.
    const char* const videoPageUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
}

void MainComponent::showSupportPopupIfNeeded()
{
    supportPopupFile = saveStore.exportKey (supportPopupKey);
    // Missing, unreadable, not an object or without "shown": not shown yet.
    if ((bool) tezmo::loadJsonObject (supportPopupFile).getProperty ("shown", false))
        return;

    supportPopup = std::make_unique<tezmo::ui::SupportPopupWindow>();
    // The window may be closed after the component has gone (a queued deletion, a late timer):
    // then nothing is recorded and nothing deleted.
    supportPopup->onClose = [safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safe == nullptr)
            return;

        auto* shown = new juce::DynamicObject();
        shown->setProperty ("shown", true);
        // A failed write commits nothing, so the popup simply returns next start.
        safe->saveStore.storeKey (supportPopupKey, juce::var (shown));

        // Never inside the window's own callback.
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->supportPopup.reset();
        });
    };
    supportPopup->setVisible (true);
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
