#pragma once

#include <JuceHeader.h>
#include <functional>
#include <optional>

namespace tezmo
{

/** What the update document announces. */
struct UpdateInfo
{
    juce::String latestVersion;
    juce::String downloadUrl;
    juce::String releaseNotes;
    bool mandatory = false;
};

/** One check of the update document on its own thread, "UpdateChecker": when it names a newer
    version than `currentVersion`, `onUpdateAvailable` is called on the message thread. */
class UpdateChecker : private juce::Thread
{
public:
    UpdateChecker();
    ~UpdateChecker() override;

    /** Starts a check unless one is running (then the request is dropped). */
    void requestCheck (const juce::String& version, std::function<void (const UpdateInfo&)> onAvailable);
    bool isChecking() const { return isThreadRunning(); }

    /** The longest document read; a longer answer is no answer. */
    static constexpr int maxDocumentBytes = 256 * 1024;

    /** How long one whole check may take, from connecting to the last byte of the answer, so a
        server that trickles its answer cannot hold the checker (and drop later checks). */
    static constexpr int checkDeadlineMs = 20000;
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;

    /** True when `latest` is a newer dot-separated version than `current`. */
    static bool isNewer (const juce::String& latest, const juce::String& current);

    /** The announcement in a parsed document, or nothing when it lacks a version or a usable
        address: the address comes from the network and is opened in a browser, so only plain
        http and https addresses are taken. */
    static std::optional<UpdateInfo> readDocument (const juce::var& document);

    juce::String currentVersion;
    std::function<void (const UpdateInfo&)> onUpdateAvailable;
    juce::URL documentUrl;
    /** checkDeadlineMs; tests shorten it. */
    int deadlineMs = checkDeadlineMs;

private:
    void run() override;
    juce::String fetchDocument();
};

/** The message and buttons of the update prompt; shows it, not tied to any component. A required
    update opens the address and asks the application to quit when the dialog closes, however it
    closes. `openUrl` and `quit` are replaceable for tests. */
struct UpdatePrompt
{
    static juce::String messageFor (const UpdateInfo& info);
    static void show (const UpdateInfo& info,
                      std::function<void (const juce::String&)> openUrl = {},
                      std::function<void()> quit = {});
};

} // namespace tezmo
