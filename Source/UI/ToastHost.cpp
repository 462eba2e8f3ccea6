#include "UI/ToastHost.h"

namespace tezmo::ui
{

namespace
{
    constexpr int failureToastWidth = 560;
    constexpr int failureToastMs = 4000;

    ToastHost* hostIn (juce::Component* topLevel)
    {
        if (auto* host = dynamic_cast<ToastHost*> (topLevel))
            return host;
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (topLevel))
            return dynamic_cast<ToastHost*> (window->getContentComponent());
        return nullptr;
    }
}

ToastHost* findToastHost()
{
    ToastHost* hidden = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* topLevel = desktop.getComponent (i);
        if (auto* host = hostIn (topLevel))
        {
            if (topLevel->isShowing())
                return host;
            if (hidden == nullptr)
                hidden = host;
        }
    }

    return hidden;
}

bool showFailureToast (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* host = findToastHost())
    {
        host->showNotice (text, failureToastWidth, failureToastMs);
        return true;
    }
    return false;
}

} // namespace tezmo::ui
