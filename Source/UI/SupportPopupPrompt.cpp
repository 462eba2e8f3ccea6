#include "UI/SupportPopupPrompt.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "Platform/WindowState.h"

namespace tezmo::ui
{

namespace
{
    const char* const supportPopupKey = "supportPopup";
}

SupportPopupPrompt::SupportPopupPrompt (SaveStore& saveStore) : store (saveStore) {}

void SupportPopupPrompt::showIfNeeded()
{
    shownFile = store.exportKey (supportPopupKey);
    // Missing, unreadable, not an object or without "shown": not shown yet.
    if ((bool) loadJsonObject (shownFile).getProperty ("shown", false))
        return;

    popup = std::make_unique<SupportPopupWindow>();
    // The window may be closed after its owner has gone (a queued deletion, a late timer): then
    // nothing is recorded and nothing deleted.
    popup->onClose = [safe = juce::WeakReference<SupportPopupPrompt> (this)]
    {
        if (safe == nullptr)
            return;

        auto* shown = new juce::DynamicObject();
        shown->setProperty ("shown", true);
        // A failed write commits nothing, so the popup simply returns next start.
        safe->store.storeKey (supportPopupKey, juce::var (shown));

        // Never inside the window's own callback.
        juce::MessageManager::callAsync ([safe]
        {
            if (auto* prompt = safe.get())
                prompt->popup.reset();
        });
    };
    platform::showInPlace (*popup);
}

} // namespace tezmo::ui
