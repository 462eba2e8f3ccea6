#include "Services/UpdateChecker.h"

#include "App/JsonFiles.h"
#include "Platform/SystemOpener.h"
#include "Services/ServiceAddresses.h"

#include <limits>

namespace tezmo
{
namespace
{
    /** A version part's leading integer (blanks and one sign allowed), saturating. */
    juce::int64 partValue (const juce::String& part)
    {
        auto p = part.getCharPointer();
        while (p.isWhitespace())
            ++p;
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = (*p++ == '-');
        juce::int64 value = 0;
        constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 10;
        while (p.isDigit())
        {
            value = value < limit ? value * 10 + (*p - '0') : limit;
            ++p;
        }
        return negative ? -value : value;
    }

    juce::StringArray versionParts (const juce::String& v)
    {
        juce::StringArray parts;
        if (v.isEmpty())
            return parts;
        int start = 0;
        for (int dot = v.indexOfChar ('.'); dot >= 0; dot = v.indexOfChar (start, '.'))
        {
            parts.add (v.substring (start, dot));
            start = dot + 1;
        }
        parts.add (v.substring (start));
        return parts;
    }

    bool readsAsTrue (const juce::var& v)
    {
        if (v.isBool())
            return (bool) v;
        if (v.isInt() || v.isInt64() || v.isDouble())
            return (double) v != 0.0;
        if (v.isString())
        {
            const auto text = v.toString().trim();
            return partValue (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
        }
        return false;
    }

    bool isPlainWebAddress (const juce::String& url)
    {
        if (! (url.startsWithIgnoreCase ("https://") || url.startsWithIgnoreCase ("http://")))
            return false;
        for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c <= 32 || c == 127 || c == '"' || c == '\'' || c == '`' || c == '\\')
                return false;
        }
        return url.fromFirstOccurrenceOf ("://", false, false).isNotEmpty();
    }
}

UpdateChecker::UpdateChecker()
    : juce::Thread ("UpdateChecker"),
      documentUrl (services::updateDocumentUrl)
{
}

UpdateChecker::~UpdateChecker()
{
    // Cancel a request in flight, so the thread ends well within its time-out.
    signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> lock (streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }
    stopThread (4000);
    onUpdateAvailable = nullptr;
    currentVersion = {};
}

void UpdateChecker::requestCheck (const juce::String& version, std::function<void (const UpdateInfo&)> onAvailable)
{
    if (isThreadRunning())
        return;
    currentVersion = version;
    onUpdateAvailable = std::move (onAvailable);
    startThread();
}

bool UpdateChecker::isNewer (const juce::String& latest, const juce::String& current)
{
    const auto a = versionParts (latest), b = versionParts (current);
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = i < a.size() ? partValue (a[i]) : 0;
        const auto y = i < b.size() ? partValue (b[i]) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

std::optional<UpdateInfo> UpdateChecker::readDocument (const juce::var& document)
{
    auto* object = document.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    auto text = [object] (const char* key)
    {
        const auto& v = object->getProperty (key);
        return v.isVoid() || v.isUndefined() ? juce::String() : v.toString();
    };

    UpdateInfo info;
    info.latestVersion = text ("latest_version");
    info.downloadUrl = text ("download_url");
    info.releaseNotes = text ("release_notes");
    info.mandatory = readsAsTrue (object->getProperty ("mandatory"));
    if (! isPlainWebAddress (info.downloadUrl))
        info.downloadUrl = {};
    if (info.latestVersion.isEmpty() || info.downloadUrl.isEmpty())
        return std::nullopt;
    return info;
}

juce::String UpdateChecker::fetchDocument()
{
    auto stream = std::make_unique<juce::WebInputStream> (documentUrl, false);
    stream->withConnectionTimeout (5000).withNumRedirectsToFollow (5);
    {
        const std::lock_guard<std::mutex> lock (streamLock);
        if (threadShouldExit())
            return {};
        activeStream = stream.get();
    }
    const struct Forget
    {
        UpdateChecker& self;
        ~Forget() { const std::lock_guard<std::mutex> lock (self.streamLock); self.activeStream = nullptr; }
    } forget { *this };

    if (! stream->connect (nullptr) || threadShouldExit())
        return {};

    juce::MemoryOutputStream body;
    char piece[8192];
    while (! threadShouldExit())
    {
        const int got = stream->read (piece, sizeof (piece));
        if (got <= 0)
            break;
        body.write (piece, (size_t) got);
        if (body.getDataSize() > (size_t) maxDocumentBytes)
            return {};
    }
    if (threadShouldExit())
        return {};
    return body.toUTF8();
}

void UpdateChecker::run()
{
    const auto text = fetchDocument();
    if (text.isEmpty() || threadShouldExit())
        return;

    const auto info = readDocument (parseJson (text));
    if (! info || ! isNewer (info->latestVersion, currentVersion) || threadShouldExit())
        return;

    juce::MessageManager::callAsync ([callback = onUpdateAvailable, found = *info]
    {
        if (callback)
            callback (found);
    });
}

//==============================================================================
juce::String UpdatePrompt::messageFor (const UpdateInfo& info)
{
    const auto notes = info.releaseNotes.isNotEmpty() ? "\n\nWhat's new:\n" + info.releaseNotes : juce::String();
    if (info.mandatory)
        return "A required update is available: v" + info.latestVersion + "." + notes
             + "\n\nThis update is mandatory, tezmo can't be used until you install it.";
    return "A new version of tezmo is available: v" + info.latestVersion + "." + notes + "\n\nWould you like to update now?";
}

void UpdatePrompt::show (const UpdateInfo& info, std::function<void (const juce::String&)> openUrl, std::function<void()> quit)
{
    if (! openUrl)
        openUrl = [] (const juce::String& url) { platform::openUrl (url); };
    if (! quit)
        quit = [] { if (auto* app = juce::JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); };

    auto* window = new juce::AlertWindow (info.mandatory ? "Update Required" : "Update Available", messageFor (info),
                                          info.mandatory ? juce::MessageBoxIconType::WarningIcon
                                                         : juce::MessageBoxIconType::InfoIcon);
    if (info.mandatory)
    {
        window->addButton ("Download Update", 1, juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        window->addButton ("Update Now", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Later", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    const auto url = info.downloadUrl;
    const bool mandatory = info.mandatory;
    // The window deletes itself when its modal state ends; nothing here needs the main component.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([url, mandatory, openUrl, quit] (int result)
    {
        if (mandatory || result == 1)
            openUrl (url);
        if (mandatory)
            quit();
    }), true);
}

} // namespace tezmo
