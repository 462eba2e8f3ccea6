#pragma once

#include <JuceHeader.h>
#include <memory>

#include "UI/SupportPopup.h"

namespace tezmo
{
class SaveStore;
}

namespace tezmo::ui
{

/** Shows the support popup on every start until the user has answered it once, and records the
    answer in the "supportPopup" document. */
class SupportPopupPrompt
{
public:
    explicit SupportPopupPrompt (SaveStore& store);

    /** Opens the popup unless the document says it was answered. */
    void showIfNeeded();

    /** The popup while it is open, and the staged file of its "shown" flag. */
    std::unique_ptr<SupportPopupWindow> popup;
    juce::File shownFile;

private:
    SaveStore& store;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SupportPopupPrompt)
};

} // namespace tezmo::ui
