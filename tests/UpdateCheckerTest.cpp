/*
 * Tests the update checker end to end: version comparison, reading and checking the update
 * document, the prompt's wording, fetching the document from a LoopbackHttpServer on this machine,
 * redirect and deadline handling, and the prompt dialog's keys and first paint. Network tests go
 * through checkAgainst, which runs one check until isChecking() is false and then drains the
 * message queue, so an announcement posted to the message thread is caught before it returns. A
 * failed check shows up only as the absence of an announcement. Prompt tests need the display from
 * OwnDisplay, and the last one reads the window's pixels back through Xlib.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "PumpUntil.h"
#include "Services/UpdateChecker.h"
#include "OwnDisplay.h"

using tezmo::UpdateChecker;
using tezmo::UpdateInfo;
using tezmo::test::LoopbackHttpServer;

namespace
{
    /** Runs one check against `url` to its end; the announcement when one reached the message thread. */
    std::optional<UpdateInfo> checkAgainst (const juce::URL& url, int deadlineMs = UpdateChecker::checkDeadlineMs)
    {
        // found is filled only by the announcement callback; it stays empty for every failed
        // check.
        std::optional<UpdateInfo> found;
        bool delivered = false;
        {
            // The checker lives only inside this block, so it is destroyed before the final drain
            // of the queue.
            UpdateChecker checker;
            checker.documentUrl = url;
            checker.deadlineMs = deadlineMs;
            // "1.9.3" is the running version every network check compares against.
            checker.requestCheck ("1.9.3", [&] (const UpdateInfo& info) { found = info; });
            EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return ! checker.isChecking(); }));
        }
        // Anything handed over is queued by now; let it run.
        juce::MessageManager::callAsync ([&] { delivered = true; });
        EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return delivered; }));
        return found;
    }
}

TEST (UpdateChecker, ComparesVersionsPartByPart)
{
    // Parts compare as numbers: "1.10" beats "1.9.3" since 10 > 9, an extra non-zero part counts,
    // "2.0-beta" counts, and digit strings far too long for an int still count as newer.
    for (auto newer : { "2.0.0", "1.9.4", "99999999999", "1.10", "1.9.3.1", "2.0-beta", "99999999999999999999999" })
        EXPECT_TRUE (UpdateChecker::isNewer (newer, "1.9.3")) << newer;
    // Equal versions, including a trailing ".0" and the leading zero in "03", are not newer;
    // neither are a shorter lower version, a "v" prefix, an empty part or the empty string.
    for (auto notNewer : { "1.9.3", "1.9.3.0", "1.9.03", "1.8.99", "1.9", "v2.0", "1..9", "" })
        EXPECT_FALSE (UpdateChecker::isNewer (notNewer, "1.9.3")) << notNewer;
}

TEST (UpdateChecker, ReadsTheDocumentAndWordsThePrompt)
{
    // doc parses the text first, so readDocument receives a JSON var and returns an empty optional
    // when the document is refused.
    auto doc = [] (const char* json) { return UpdateChecker::readDocument (juce::JSON::parse (json)); };

    const auto optional = doc (R"({"latest_version": "2.1", "download_url": "https://example.org/get", "release_notes": "Faster start-up"})");
    ASSERT_TRUE (optional.has_value());
    EXPECT_FALSE (optional->mandatory);
    EXPECT_EQ (tezmo::UpdatePrompt::messageFor (*optional),
               "A new version of tezmo is available: v2.1.\n\nWhat's new:\nFaster start-up\n\nWould you like to update now?");

    // A numeric latest_version is kept as the string "3", and a plain http download address is
    // accepted here.
    const auto required = doc (R"({"latest_version": 3, "download_url": "http://example.org/get", "mandatory": true})");
    ASSERT_TRUE (required.has_value());
    EXPECT_EQ (required->latestVersion, "3");
    EXPECT_EQ (tezmo::UpdatePrompt::messageFor (*required),
               "A required update is available: v3.\n\nThis update is mandatory, tezmo can't be used until you install it.");

    struct Case { const char* mandatory; bool expected; };
    // mandatory is true for the strings "yes", "TRUE" and "1" and the number 1, and false for
    // "no", 0 and null.
    for (auto c : { Case { "\"yes\"", true }, Case { "\"TRUE\"", true }, Case { "\"1\"", true }, Case { "1", true },
                    Case { "\"no\"", false }, Case { "0", false }, Case { "null", false } })
    {
        // The mandatory value is appended as raw JSON, so each case's token keeps its type.
        const auto text = juce::String (R"({"latest_version": "2", "download_url": "https://x.org/", "mandatory": )") + c.mandatory + "}";
        const auto info = UpdateChecker::readDocument (juce::JSON::parse (text));
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->mandatory, c.expected) << c.mandatory;
    }

    // Addresses from the network reach the browser launcher: only plain web addresses count.
    for (auto url : { "", "file:///etc/passwd", "javascript:alert(1)", "https://x.org/a b", "https://x.org/\"$(id)\"", "--help", "https://" })
        EXPECT_FALSE (UpdateChecker::readDocument (juce::JSON::parse (
                          juce::String (R"({"latest_version": "2", "download_url": )") + juce::JSON::toString (url) + "}")).has_value()) << url;
}

TEST (UpdateChecker, OffersANewerVersionFromTheServer)
{
    LoopbackHttpServer server (200, R"({"latest_version": "2.0.0", "download_url": "https://example.org/get", "release_notes": "New"})");
    const auto found = checkAgainst (server.url());
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->latestVersion, "2.0.0");
    EXPECT_EQ (found->downloadUrl, "https://example.org/get");
    EXPECT_EQ (found->releaseNotes, "New");
}

TEST (UpdateChecker, EveryFailureEndsQuietly)
{
    // The release notes alone are 300 KiB, so the body is large enough for the "oversized" case to
    // be refused.
    const std::string big = R"({"latest_version": "2.0.0", "download_url": "https://example.org/get", "release_notes": ")"
                          + std::string (300 * 1024, 'x') + "\"}";
    struct Case { const char* name; int status; std::string body; };
    // Each case reaches the server but must still end with no announcement: same version, no
    // address, an ftp address, a 404, a non-JSON body, or the oversized body.
    const Case cases[] = {
        { "same version", 200, R"({"latest_version": "1.9.3", "download_url": "https://example.org/get"})" },
        { "no address", 200, R"({"latest_version": "2.0.0"})" },
        { "not a web address", 200, R"({"latest_version": "2.0.0", "download_url": "ftp://example.org/get"})" },
        { "not found", 404, "" },
        { "not JSON", 200, "<html>hello</html>" },
        { "oversized", 200, big },
    };
    for (const auto& c : cases)
    {
        LoopbackHttpServer server (c.status, c.body);
        EXPECT_FALSE (checkAgainst (server.url()).has_value()) << c.name;
        // At least one request proves each failure came from the answer, not from never
        // connecting.
        EXPECT_GE (server.requests.load(), 1) << c.name;
    }

    // No server at all: a port that was just free.
    juce::URL nowhere;
    {
        // The server is destroyed at the end of this block, so its port is closed when the check
        // runs.
        LoopbackHttpServer gone (200, "");
        nowhere = gone.url();
    }
    EXPECT_FALSE (checkAgainst (nowhere).has_value());
}

TEST (UpdateChecker, RedirectsLeadOnlyToHttps)
{
    LoopbackHttpServer target (200, R"({"latest_version": "2.0.0", "download_url": "https://example.org/get"})");
    // host:port of the target, used to build redirects that point at it.
    const auto port = target.url().getDomain() + ":" + juce::String (target.url().getPort());
    struct Case { juce::String location; bool followed; };
    const Case cases[] = {
        { target.url().toString (false), false },            // https to plain http
        { "/version.json", false },                          // relative, so the same plain scheme
        { "file:///etc/hostname", false },
        { "ftp://" + port + "/version.json", false },
        // Followed: the target sees the encrypted hello (which it cannot answer) as a request.
        { "https://" + port + "/version.json", true },
    };
    for (const auto& c : cases)
    {
        target.requests = 0;
        // The redirect server answers 302 with the case's Location header.
        LoopbackHttpServer redirect (302, "", "Location: " + c.location.toStdString() + "\r\n");
        // The 2000 ms deadline keeps a followed redirect to the target, which never completes a
        // secure connection, from holding the loop for long.
        EXPECT_FALSE (checkAgainst (redirect.url(), 2000).has_value()) << c.location;
        // Exactly one request to the redirect server: the check neither retries nor loops.
        EXPECT_EQ (redirect.requests.load(), 1) << c.location;
        if (c.followed)
            EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return target.requests.load() == 1; })) << c.location;
        else
            EXPECT_EQ (target.requests.load(), 0) << c.location;
    }
}

TEST (UpdateChecker, AServerThatTricklesItsAnswerEndsTheCheckByItsDeadline)
{
    // The server trickles either its head or its body, so the deadline must cover both phases of
    // the answer.
    for (auto trickle : { LoopbackHttpServer::Trickle::head, LoopbackHttpServer::Trickle::body })
    {
        LoopbackHttpServer server (200, "", {}, trickle);
        // checkAgainst waits at most 10 s for the check to end.
        EXPECT_FALSE (checkAgainst (server.url(), 1500).has_value());
        EXPECT_EQ (server.requests.load(), 1);
    }
}

TEST (UpdateChecker, PromptButtonsOpenTheAddressAndQuitWhenRequired)
{
    tezmo::test::OwnDisplay::ensure();

    struct Case { bool mandatory; int key; bool opens; bool quits; };
    // Mandatory with Escape opens the address and quits; optional with Escape does neither;
    // optional with Return opens without quitting.
    for (auto c : { Case { true, juce::KeyPress::escapeKey, true, true }, Case { false, juce::KeyPress::escapeKey, false, false },
                    Case { false, juce::KeyPress::returnKey, true, false } })
    {
        // Fields in order: version, download address, empty release notes, mandatory flag.
        UpdateInfo info { "2.0", "https://example.org/get", {}, c.mandatory };
        juce::String opened;
        bool quit = false;
        tezmo::UpdatePrompt::show (info, [&] (const juce::String& url) { opened = url; }, [&] { quit = true; });

        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (modal, nullptr);
        auto* window = dynamic_cast<juce::AlertWindow*> (modal);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.mandatory ? "Update Required" : "Update Available");
        // The SafePointer turns null once the dialog deletes itself, which the wait below relies
        // on.
        juce::Component::SafePointer<juce::Component> alive (window);
        // The key is sent through the Component base pointer, straight to the dialog without real
        // input.
        static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (c.key));
        // The dialog deletes itself once its callback has run.
        ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return alive == nullptr; }));
        EXPECT_EQ (opened, c.opens ? "https://example.org/get" : "") << c.mandatory << " " << c.key;
        EXPECT_EQ (quit, c.quits);
    }
}


// The X headers after the code that uses the framework's key names, which their macros clash with.
#include <map>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The prompt's first frame is in its window as it appears, before the message loop runs again:
// the framework sends a window's bounds once more with its first paint, from its record, which
// follows the window manager's moves; heard first, the manager's passing stand in the screen's
// corner would become the prompt's place.
TEST (UpdateChecker, PromptIsPaintedAsItAppears)
{
    tezmo::test::OwnDisplay::ensure();
    tezmo::UpdatePrompt::show ({ "2.0", "https://example.org/get", {}, false }, [] (const juce::String&) {}, [] {});
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getPeer(), nullptr);
    const juce::Component::SafePointer<juce::Component> alive (window);

    // What the display shows in the window once it has handled what the program sent so far.
    tezmo::test::OwnDisplay::sync();
    // A second Xlib connection to the same display reads what the server holds, independent of the
    // framework's own connection.
    auto* display = XOpenDisplay (tezmo::test::OwnDisplay::display->getName().c_str());
    ASSERT_NE (display, nullptr);
    // The peer's native handle is the X window id.
    const auto id = (Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (display, id, &attributes), 0);
    // The window must already be viewable, before any further message loop turn.
    ASSERT_EQ (attributes.map_state, IsViewable);
    std::map<unsigned long, int> pixels;
    if (auto* image = XGetImage (display, id, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap))
    {
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                ++pixels[XGetPixel (image, x, y) & 0xffffffu];
        XDestroyImage (image);
    }
    XCloseDisplay (display);

    // Mostly the dialog's background.
    const auto background = window->findColour (juce::AlertWindow::backgroundColourId).getARGB() & 0xffffffu;
    // More than half of all pixels must be the background colour for the first frame to count as
    // painted.
    EXPECT_GT (pixels[background] * 2, attributes.width * attributes.height) << std::hex << background;

    // Closing the dialog lets it delete itself, which the SafePointer confirms.
    window->exitModalState (0);
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return alive == nullptr; }));
}
