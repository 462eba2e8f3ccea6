// The small extras of the main window: the support popup.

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
