// The small extras of the main window: the support popup and the Modder View.

#include "App/MainComponent.h"

#include "App/JsonFiles.h"

namespace
{
    const char* const supportPopupKey = "supportPopup";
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
}

void MainComponent::toggleModderView()
{
    if (! advancedMode)
    {
        // (There is no mod-reload overlay yet; once there is, no hint shows while it is up.)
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
