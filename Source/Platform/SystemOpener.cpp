#include "Platform/SystemOpener.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tezmo::platform
{

namespace
{
    constexpr const char* openerName = "xdg-open";
    constexpr int watchIntervalMs = 100;

    // Openers still running, looked at from the message thread while any is left: a finished
    // one is reaped at once (its exit status collected) and a failure reported to its caller.
    // Deleted with the framework at shutdown, so its timer never outlives the message loop.
    class OpenerWatch : private juce::Timer,
                        private juce::DeletedAtShutdown
    {
    public:
        ~OpenerWatch() override
        {
            stopTimer();
            clearSingletonInstance();
        }

        void add (std::unique_ptr<juce::ChildProcess> child, OpenFailed onFailed)
        {
            running.push_back ({ std::move (child), std::move (onFailed) });
            if (! isTimerRunning())
                startTimer (watchIntervalMs);
        }

        int size() const noexcept { return (int) running.size(); }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (OpenerWatch)

    private:
        struct Opener
        {
            std::unique_ptr<juce::ChildProcess> child;
            OpenFailed onFailed;
        };

        void timerCallback() override
        {
            std::vector<OpenFailed> failures;

            for (auto it = running.begin(); it != running.end();)
            {
                // isRunning() collects the exit status of a child that has ended.
                if (it->child->isRunning())
                {
                    ++it;
                    continue;
                }

                if (it->child->getExitCode() != 0 && it->onFailed)
                    failures.push_back (std::move (it->onFailed));
                it = running.erase (it);
            }

            if (running.empty())
                stopTimer();

            // Last: a failure callback may start another opener.
            for (auto& failed : failures)
                failed();
        }

        std::vector<Opener> running;
    };

    JUCE_IMPLEMENT_SINGLETON (OpenerWatch)

    bool launch (const juce::String& argument, OpenFailed onFailed)
    {
        // The framework's launcher reports success even when the program is missing (the forked
        // child just exits): look it up first, so the caller can say so at once.
        if (! isOpenerInstalled())
            return false;

        auto child = std::make_unique<juce::ChildProcess>();
        if (! child->start (juce::StringArray { openerName, argument }, 0))
            return false;

        OpenerWatch::getInstance()->add (std::move (child), std::move (onFailed));
        return true;
    }
}

bool isOpenerInstalled()
{
    const auto* path = std::getenv ("PATH");
    if (path == nullptr)
        return false;

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (openerName);
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return true;
    }
    return false;
}

int getNumRunningOpeners()
{
    if (auto* watch = OpenerWatch::getInstanceWithoutCreating())
        return watch->size();
    return 0;
}

bool openInSystem (const juce::File& fileOrFolder, OpenFailed onFailed)
{
    if (! fileOrFolder.exists())
        return false;
    return launch (fileOrFolder.getFullPathName(), std::move (onFailed));
}

bool openUrl (const juce::String& url, OpenFailed onFailed)
{
    const auto trimmed = url.trim();
    if (! (trimmed.startsWithIgnoreCase ("https://") || trimmed.startsWithIgnoreCase ("http://")))
        return false;
    return launch (trimmed, std::move (onFailed));
}

} // namespace tezmo::platform
