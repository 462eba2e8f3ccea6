/*
 * Checks a JSON update document once per request on a worker thread, reports a newer version on
 * the message thread, and shows the prompt for it. requestCheck() stores the running version and
 * callback before the thread starts. run() downloads the document with libcurl under size,
 * protocol, redirect and time limits, then keeps only an announcement with a version and a plain
 * web address. Versions are compared numerically part by part, and every stage returns quietly on
 * failure or a stop request. UpdatePrompt turns the result into a modal alert whose buttons open
 * the download address and, for a required update, quit the application.
 */
#include "Services/UpdateChecker.h"

#include "App/JsonFiles.h"
#include "Platform/SystemOpener.h"
#include "Platform/WindowState.h"
#include "Services/ServiceAddresses.h"

#include <curl/curl.h>
#include <limits>

namespace tezmo
{
namespace
{
    /** A version part's leading integer (blanks and one sign allowed), saturating. */
    juce::int64 partValue (const juce::String& part)
    {
        // Leading blanks are skipped and one sign read; everything from the first non-digit on is
        // ignored, so "2rc1" reads as 2 and "rc1" as 0.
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
            // Once the value reaches limit it stays there, so an overlong digit run cannot
            // overflow.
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
        // Splits on every dot and keeps empty parts: "1..2" gives "1", "" and "2".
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
            // A string is true when its leading number is nonzero or it says true or yes in any
            // case: "1" and "Yes" are true, "0" and "no" false.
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
            // Spaces, control characters, quotes, the backtick and the backslash reject the
            // address.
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
    // A request in flight sees the stop request within a second and ends.
    stopThread (4000);
    onUpdateAvailable = nullptr;
    currentVersion = {};
}

void UpdateChecker::requestCheck (const juce::String& version, std::function<void (const UpdateInfo&)> onAvailable)
{
    // A check in flight keeps its version and callback; this request is dropped rather than
    // queued.
    if (isThreadRunning())
        return;
    // Set before the thread starts, and not changed while it runs, since a running check returns
    // above.
    currentVersion = version;
    onUpdateAvailable = std::move (onAvailable);
    startThread();
}

bool UpdateChecker::isNewer (const juce::String& latest, const juce::String& current)
{
    const auto a = versionParts (latest), b = versionParts (current);
    // Missing parts count as 0 and the first differing part decides: 1.10 beats 1.9, while 1.2 and
    // 1.2.0 are equal, giving false.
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
        // Absent keys give an empty string; present values of other types are turned into text.
        return v.isVoid() || v.isUndefined() ? juce::String() : v.toString();
    };

    UpdateInfo info;
    info.latestVersion = text ("latest_version");
    info.downloadUrl = text ("download_url");
    info.releaseNotes = text ("release_notes");
    info.mandatory = readsAsTrue (object->getProperty ("mandatory"));
    // An unusable address is dropped and then, like a missing version, rejects the whole document.
    if (! isPlainWebAddress (info.downloadUrl))
        info.downloadUrl = {};
    if (info.latestVersion.isEmpty() || info.downloadUrl.isEmpty())
        return std::nullopt;
    return info;
}

juce::String UpdateChecker::fetchDocument()
{
    const std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> curl (curl_easy_init(), &curl_easy_cleanup);
    if (curl == nullptr)
        return {};

    struct Transfer
    {
        UpdateChecker& checker;
        juce::MemoryOutputStream body;
        bool tooLong = false;
    } transfer { *this, {}, false };

    // Capture-less lambdas convert to the plain function pointers curl expects; the Transfer
    // reaches them through the data pointers set below.
    const curl_write_callback write = [] (char* data, size_t size, size_t count, void* user) -> size_t
    {
        auto& t = *static_cast<Transfer*> (user);
        const auto bytes = size * count;
        // The running total is checked before each chunk is stored, so the body never exceeds
        // maxDocumentBytes.
        if (t.body.getDataSize() + bytes > (size_t) maxDocumentBytes)
        {
            t.tooLong = true;
            return 0; // ends the transfer with an error
        }
        t.body.write (data, bytes);
        return bytes;
    };
    // Called at least once a second, also while nothing arrives: a stop request ends the transfer.
    const curl_xferinfo_callback progress = [] (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int
    {
        return static_cast<Transfer*> (user)->checker.threadShouldExit() ? 1 : 0;
    };

    const auto address = documentUrl.toString (true).toStdString();
    auto* c = curl.get();
    const bool configured =
           curl_easy_setopt (c, CURLOPT_URL, address.c_str()) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        // A redirect may not leave https: an answer from a plain-text address could be anyone's.
        && curl_easy_setopt (c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_MAXREDIRS, (long) maxRedirects) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmin (connectTimeoutMs, deadlineMs)) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_TIMEOUT_MS, (long) juce::jmax (1, deadlineMs)) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) maxDocumentBytes) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_WRITEFUNCTION, write) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_WRITEDATA, &transfer) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_XFERINFOFUNCTION, progress) == CURLE_OK
        && curl_easy_setopt (c, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;

    if (! configured || threadShouldExit())
        return {};
    // A transfer ended by either callback reports an error here, so an oversized or stopped
    // download returns empty.
    if (curl_easy_perform (c) != CURLE_OK || transfer.tooLong || threadShouldExit())
        return {};
    return decodeText (transfer.body.getData(), transfer.body.getDataSize());
}

void UpdateChecker::run()
{
    const auto text = fetchDocument();
    if (text.isEmpty() || threadShouldExit())
        return;

    const auto info = readDocument (parseJson (text));
    if (! info || ! isNewer (info->latestVersion, currentVersion) || threadShouldExit())
        return;

    // The callback and the announcement are copied into the posted call, so it runs without
    // touching this checker.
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
    // Empty functions fall back to the platform's URL opener and to asking the application to
    // quit.
    if (! openUrl)
        openUrl = [] (const juce::String& url) { platform::openUrl (url); };
    if (! quit)
        quit = [] { if (auto* app = juce::JUCEApplicationBase::getInstance()) app->systemRequestedQuit(); };

    auto* window = new juce::AlertWindow (info.mandatory ? "Update Required" : "Update Available", messageFor (info),
                                          info.mandatory ? juce::MessageBoxIconType::WarningIcon
                                                         : juce::MessageBoxIconType::InfoIcon);
    // A required update gets a single button; the optional prompt adds Later on Escape, returning
    // 0.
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
        // Result 1 is Update Now or Return; a required update opens the address and quits whatever
        // the result.
        if (mandatory || result == 1)
            openUrl (url);
        if (mandatory)
            quit();
    }), true);
    // Painted as it appears, so the window manager's first stand in the screen's corner, heard
    // before a later first paint, is not sent back as the prompt's place.
    platform::showInPlace (*window);
}

} // namespace tezmo
