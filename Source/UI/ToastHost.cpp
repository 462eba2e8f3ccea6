/*
 * Routes failure texts from anywhere on the message thread either to the window that hosts notices
 * or into the latest WaitingFailureToasts until its showOnMainWindow is called.
 * WaitingFailureToasts objects form a stack through previous: each constructor makes itself the
 * one in use and each destructor puts back the one before, so they must end in reverse order of
 * making. Telling, withdrawing and asking all read that one pointer, and findToastHost searches
 * the desktop's top-level components on each call rather than keeping a reference.
 */
#include "UI/ToastHost.h"

namespace tezmo::ui
{

namespace
{
    constexpr int failureToastWidth = 560;
    constexpr int failureToastMs = 4000;

    // A top-level component counts as a host either itself or through a window's content
    // component.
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
    // The first showing host wins at once; a host in a hidden window is kept only as the fallback,
    // the first one found.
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

namespace
{
    WaitingFailureToasts* waitingFailures = nullptr;
}

WaitingFailureToasts::WaitingFailureToasts()
    : previous (waitingFailures)
{
    waitingFailures = this;
}

WaitingFailureToasts::~WaitingFailureToasts()
{
    waitingFailures = previous;
}

void WaitingFailureToasts::showOnMainWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    windowShown = true;
    // Texts are emptied before showing, and windowShown is already true, so each showFailureToast
    // here goes to the host instead of back into texts.
    for (const auto& text : std::exchange (texts, {}))
        showFailureToast (text);
}

bool showFailureToast (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (waitingFailures != nullptr && ! waitingFailures->windowShown)
    {
        // A text told again while waiting keeps its first place and is kept once.
        waitingFailures->texts.addIfNotAlreadyThere (text);
        return false;
    }

    if (auto* host = findToastHost())
    {
        host->showNotice (text, failureToastWidth, failureToastMs);
        return true;
    }
    return false;
}

void logAndShowFailure (const juce::String& text)
{
    juce::Logger::writeToLog (text);
    showFailureToast (text);
}

void logAndShowShorter (const juce::String& logged, const juce::String& shown)
{
    juce::Logger::writeToLog (logged);
    showFailureToast (shown);
}

void withdrawFailureToast (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (waitingFailures != nullptr)
        waitingFailures->texts.removeString (text);
    if (auto* host = findToastHost())
        host->withdrawNotice (text);
}

bool isFailureToastWaiting (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return waitingFailures != nullptr && waitingFailures->texts.contains (text);
}

} // namespace tezmo::ui
