#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/inotify.h>
#include <unistd.h>

#include "AudioFixtures.h"
#include "CapturedLog.h"
#include "LoweredReaderLimits.h"
#include "ModsControllerFixture.h"
#include "Mods/AppModCanvasComponent.h"
#include "Mods/AppModHost.h"
#include "Mods/AppModQueries.h"
#include "App/SaveStore.h"
#include "Platform/SafeFiles.h"
#include "Platform/ModLibraryFiles.h"
#include "TestMods.h"
#include "TestPaths.h"

using tezmo::test::pumpUntil;

namespace
{
    tezmo::AppMod* findMod (tezmo::AppModHost& host, const juce::String& name)
    {
        for (auto& mod : host.mods)
            if (mod->getName() == name)
                return mod.get();
        return nullptr;
    }

    /** Counts the events of one kind on one file of a folder, from the file system's own change
        events. The kernel folds an event into an identical one still unread: the other kinds
        watched come in between and keep each counted one apart. */
    class FileEventCounter
    {
    public:
        FileEventCounter (const juce::File& file, juce::uint32 watched, juce::uint32 counted)
            : name (file.getFileName().toStdString()), countedMask (counted)
        {
            fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
            EXPECT_GE (::inotify_add_watch (fd, file.getParentDirectory().getFullPathName().toRawUTF8(), watched), 0);
        }

        ~FileEventCounter() { ::close (fd); }

        int count()
        {
            alignas (inotify_event) char buffer[4096];
            for (;;)
            {
                const auto got = ::read (fd, buffer, sizeof buffer);
                if (got <= 0)
                    return counted;
                for (auto* p = buffer; p < buffer + got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (p);
                    counted += (event->mask & countedMask) != 0 && event->len > 0 && name == event->name ? 1 : 0;
                    p += sizeof (inotify_event) + event->len;
                }
            }
        }

    private:
        const std::string name;
        const juce::uint32 countedMask;
        int fd = -1, counted = 0;
    };

    /** The times a file is replaced, as a settings write replaces it (a temporary file renamed over it). */
    struct ReplacementCounter : FileEventCounter
    {
        explicit ReplacementCounter (const juce::File& file) : FileEventCounter (file, IN_MOVED_FROM | IN_MOVED_TO, IN_MOVED_TO) {}
    };

    /** The times a lock file is tried: each try opens it for writing and closes it, holding the
        lock or not. */
    struct LockTryCounter : FileEventCounter
    {
        explicit LockTryCounter (const juce::File& lockFile) : FileEventCounter (lockFile, IN_OPEN | IN_CLOSE_WRITE, IN_CLOSE_WRITE) {}
    };

    struct CallbackTimer : juce::Timer
    {
        explicit CallbackTimer (std::function<void()> f) : callback (std::move (f)) {}
        ~CallbackTimer() override { stopTimer(); }
        void timerCallback() override { callback(); }
        std::function<void()> callback;
    };

    // The App Mod host on its own, loading test mods from a folder of their own.
    class AppModHostTest : public ::testing::Test
    {
    protected:
        tezmo::test::TestModFolder mods { "appmods-host-test" };
        tezmo::AppModHost host;
    };
}

TEST_F (AppModHostTest, RejectedModsNeverInitOrShutDownAndListedOnesUnloadAfterEveryShutdown)
{
    for (const auto* name : { "AppSdk2", "AppEmptyInfo", "AppInitFalse", "AppA", "AppB" })
        mods.addMod (name);

    juce::Array<std::pair<int, int>> progress;
    int uiChanges = 0;
    host.onUiChanged = [&] { ++uiChanges; };
    host.loadAll (mods.folder, [&] (int done, int total) { progress.add ({ done, total }); });

    // Every file is counted, whether or not it became a mod; the panel is rebuilt once.
    ASSERT_EQ (progress.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (progress[i], std::make_pair (i + 1, 5));
    EXPECT_EQ (uiChanges, 1);
    EXPECT_TRUE (mods.folder.getChildFile (".moddata").isDirectory());

    // A second SDK version, or a get_info that fills nothing, stops before init; an init that
    // says no is freed at once without its shutdown, and what it registered goes with it.
    ASSERT_EQ (host.mods.size(), 2u);
    for (const auto* name : { "AppSdk2", "AppEmptyInfo" })
    {
        EXPECT_EQ (mods.countCalls (juce::String (name) + " get_info"), 1) << name;
        EXPECT_FALSE (mods.anyCallStartsWith (juce::String (name) + " init")) << name;
    }
    EXPECT_EQ (mods.countCalls ("AppInitFalse init add_button 1"), 1);
    EXPECT_EQ (mods.countCalls ("AppInitFalse unloaded"), 1);
    EXPECT_FALSE (mods.anyCallStartsWith ("AppInitFalse shutdown"));
    EXPECT_EQ (findMod (host, "AppInitFalse"), nullptr);

    // The listing's order is the load order.
    juce::StringArray order;
    for (const auto& file : tezmo::platform::findModLibraries (mods.folder))
        if (file.getFileNameWithoutExtension() == "AppA" || file.getFileNameWithoutExtension() == "AppB")
            order.add (file.getFileNameWithoutExtension());
    ASSERT_EQ (order.size(), 2);
    EXPECT_EQ (host.mods[0]->fileName, order[0] + ".so");
    EXPECT_EQ (host.mods[1]->fileName, order[1] + ".so");

    const auto before = mods.calls().size();
    host.shutdownAll();
    EXPECT_TRUE (host.mods.empty());
    auto calls = mods.calls();
    calls.removeRange (0, before);
    // Both shut down before either is freed, and the marker is clear during shutdown.
    juce::StringArray expected;
    for (const auto* call : { " shutdown add_button 0", " unloaded" })
        for (const auto& name : order)
            expected.add (name + call);
    EXPECT_EQ (calls, expected);
}

TEST_F (AppModHostTest, AFolderWithoutModsStillRebuildsThePanelOnce)
{
    int uiChanges = 0, progressCalls = 0;
    host.onUiChanged = [&] { ++uiChanges; };
    host.loadAll (mods.folder.getChildFile ("empty"), [&] (int, int) { ++progressCalls; });
    EXPECT_EQ (uiChanges, 1);
    EXPECT_EQ (progressCalls, 0);
    EXPECT_TRUE (host.mods.empty());
}

TEST_F (AppModHostTest, InfoTextsStayInsideTheirFieldsAndInitRegistrationsAreKept)
{
    mods.addMod ("AppInitButton");
    host.loadAll (mods.folder, nullptr);
    ASSERT_EQ (host.mods.size(), 1u);
    auto& mod = *host.mods[0];
    EXPECT_EQ (mod.getDescription(), juce::String::repeatedString ("D", 128));
    ASSERT_EQ (mod.controls.size(), 1u);
    EXPECT_EQ (mod.controls[0].label, "From init");
    EXPECT_EQ (tezmo::currentAppMod, nullptr);
}

TEST_F (AppModHostTest, SettingsAreKeptAsOneLineObjectNamedAfterTheLibrary)
{
    const auto settingsFolder = mods.folder.getChildFile (".moddata");
    settingsFolder.createDirectory();
    mods.addMod ("AppA", "clock.so");
    mods.addMod ("AppB", "counter.so");
    settingsFolder.getChildFile ("counter.so.json").replaceWithText ("{\"n\": 1, \"flag\": true}");
    host.loadAll (mods.folder, nullptr);
    auto* clock = findMod (host, "AppA");
    auto* counter = findMod (host, "AppB");
    ASSERT_TRUE (clock != nullptr && counter != nullptr);

    host.runAction (*clock, 1, 0);
    host.runAction (*clock, 2, 0);
    ASSERT_TRUE (pumpUntil ([&] { return settingsFolder.getChildFile ("clock.so.json").existsAsFile(); }));
    EXPECT_EQ (settingsFolder.getChildFile ("clock.so.json").loadFileAsString(), "{\"city\":\"Oslo\",\"units\":\"metric\"}");
    // Setting an existing key keeps its place.
    host.runAction (*clock, 1, 0);
    EXPECT_TRUE (host.writePendingSettings (0));
    EXPECT_EQ (settingsFolder.getChildFile ("clock.so.json").loadFileAsString(), "{\"city\":\"Oslo\",\"units\":\"metric\"}");

    // Values of other types, hand-written, read as the framework's text of them.
    const auto readSetting = [&] (tezmo::AppMod& mod, const char* key)
    {
        mods.setArg ("key", key);
        host.runAction (mod, 3, 0);
        return mods.calls()[mods.calls().size() - 1];
    };
    EXPECT_EQ (readSetting (*counter, "n"), "AppB get_setting 1 1");
    EXPECT_EQ (readSetting (*counter, "flag"), "AppB get_setting 1 1");
    EXPECT_EQ (readSetting (*counter, "missing"), "AppB get_setting 0 untouched");
    EXPECT_EQ (readSetting (*clock, "city"), "AppA get_setting 1 Oslo");
    EXPECT_EQ (readSetting (*clock, ""), "AppA get_setting 0 untouched");

    // Text other than ASCII is kept as UTF-8, not escaped.
    host.shutdownAll();
    settingsFolder.getChildFile ("clock.so.json").replaceWithText (juce::String::fromUTF8 ("{\"city\":\"Z\xc3\xbcrich\"}"));
    host.loadAll (mods.folder, nullptr);
    clock = findMod (host, "AppA");
    ASSERT_NE (clock, nullptr);
    host.runAction (*clock, 2, 0);
    EXPECT_TRUE (host.writePendingSettings (0));
    EXPECT_EQ (settingsFolder.getChildFile ("clock.so.json").loadFileAsString(),
               juce::String::fromUTF8 ("{\"city\":\"Z\xc3\xbcrich\",\"units\":\"metric\"}"));
}

TEST_F (AppModHostTest, TwoInstancesInOneFolderKeepEachOthersSettings)
{
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    // A second program in the same folder, running the same mod.
    tezmo::AppModHost other;
    host.loadAll (mods.folder, nullptr);
    other.loadAll (mods.folder, nullptr);
    ASSERT_TRUE (host.mods.size() == 1 && other.mods.size() == 1);
    auto& here = *host.mods[0];
    auto& there = *other.mods[0];

    const auto readSetting = [&] (tezmo::AppModHost& h, tezmo::AppMod& mod, const char* key)
    {
        mods.setArg ("key", key);
        h.runAction (mod, 3, 0);
        return mods.calls()[mods.calls().size() - 1];
    };
    // Both have read the (missing) file before either writes.
    EXPECT_EQ (readSetting (host, here, "city"), "AppA get_setting 0 untouched");
    EXPECT_EQ (readSetting (other, there, "city"), "AppA get_setting 0 untouched");

    host.runAction (here, 1, 0);    // city
    EXPECT_TRUE (host.writePendingSettings (0));
    other.runAction (there, 2, 0);  // units
    EXPECT_TRUE (other.writePendingSettings (0));
    EXPECT_EQ (file.loadFileAsString(), "{\"city\":\"Oslo\",\"units\":\"metric\"}");

    // The next write here keeps the other's key, and reads see it.
    host.runAction (here, 1, 0);
    EXPECT_TRUE (host.writePendingSettings (0));
    EXPECT_EQ (file.loadFileAsString(), "{\"city\":\"Oslo\",\"units\":\"metric\"}");
    EXPECT_EQ (readSetting (host, here, "units"), "AppA get_setting 1 metric");
}

TEST_F (AppModHostTest, ASettingSetOnEveryTickIsWrittenAFewTimesASecondAndNothingIsLost)
{
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024);
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    tezmo::AppModHost other;    // a second program in the same folder, running the same mod
    host.loadAll (mods.folder, nullptr);
    other.loadAll (mods.folder, nullptr);
    ASSERT_TRUE (host.mods.size() == 1 && other.mods.size() == 1);
    ReplacementCounter writes (file);

    // Both tick at the UI's pace, each setting its own key to the tick's number.
    int ticks = 0;
    const auto tickBoth = [&]
    {
        ++ticks;
        mods.setArg ("tick_value", juce::String (ticks));
        mods.setArg ("tick_key", "here");
        host.tickMods();
        mods.setArg ("tick_key", "there");
        other.tickMods();
    };
    CallbackTimer ticker (tickBoth);
    const auto started = juce::Time::getMillisecondCounter();
    ticker.startTimerHz (60);
    ASSERT_TRUE (pumpUntil ([&] { return ticks >= 150; }));
    ticker.stopTimer();
    const auto elapsed = juce::Time::getMillisecondCounter() - started;

    // Each instance writes at most once per interval, not once per tick; a slower machine only
    // allows more.
    const auto written = writes.count();
    EXPECT_GE (written, 2);
    EXPECT_LE (written, 2 * (int) (elapsed / tezmo::AppModHost::settingsWriteIntervalMs + 1)) << elapsed << " ms";

    // The last values, set just before unload, are written at unload, and neither instance drops
    // the other's key.
    tickBoth();
    host.shutdownAll();
    other.shutdownAll();
    const auto saved = juce::JSON::parse (file.loadFileAsString());
    EXPECT_EQ (saved["here"].toString(), juce::String (ticks));
    EXPECT_EQ (saved["there"].toString(), juce::String (ticks));
}

TEST_F (AppModHostTest, ALockHeldElsewhereNeitherHoldsTheModNorLosesItsSetting)
{
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    host.loadAll (mods.folder, nullptr);
    ASSERT_EQ (host.mods.size(), 1u);
    ReplacementCounter writes (file);
    mods.setArg ("tick_key", "n");

    int ticks = 0;
    {
        // Another instance holds the settings lock.
        const tezmo::platform::InterProcessLock taken (tezmo::SaveStore::lockFileFor (file), 0);
        ASSERT_TRUE (taken.isLocked());

        // Every tick returns at once: one that waited for the lock would take seconds, and the
        // bound, far past what 60 ticks need, would end the loop early.
        const auto bound = juce::Time::getMillisecondCounter() + 10000;
        while (ticks < 60 && juce::Time::getMillisecondCounter() < bound)
        {
            mods.setArg ("tick_value", juce::String (++ticks));
            host.tickMods();
        }
        EXPECT_EQ (ticks, 60);

        // The periodic writes meanwhile find the lock taken, write nothing and keep the value.
        LockTryCounter tries (tezmo::SaveStore::lockFileFor (file));
        ASSERT_TRUE (pumpUntil ([&] { return tries.count() >= 3; }));
        EXPECT_EQ (writes.count(), 0);
        EXPECT_EQ (host.mods[0]->unsavedSettingKeys, juce::StringArray ({ "n" }));
    }

    // Once the lock is free, a later beat writes the last value.
    EXPECT_TRUE (pumpUntil ([&] { return juce::JSON::parse (file.loadFileAsString())["n"].toString() == juce::String (ticks); }));
}

namespace
{
    using tezmo::test::CapturedLog;

    juce::String accented (juce::juce_wchar c, int length)
    {
        return juce::String::repeatedString (juce::String::charToString (c), length);
    }
}

TEST_F (AppModHostTest, SettingsPastTheCapAreRefusedAndEverySavedKeyStays)
{
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024);
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    host.loadAll (mods.folder, nullptr);
    ASSERT_EQ (host.mods.size(), 1u);
    auto* mod = host.mods[0].get();
    CapturedLog log;
    const auto fill = [&] (const juce::String& args)
    {
        mods.setArg ("fill", args);
        host.runAction (*mod, 18, 0);
        return mods.calls()[mods.calls().size() - 1];
    };

    // 300 keys of 2048 accented letters, two bytes each in UTF-8: 1.2 MB on one line, past the cap
    // lowered to 1 MB (9000 such keys pass the program's own 32 MB). The keys are taken up to the
    // last that fits; from there on get_setting finds none of them.
    const auto filled = fill ("0 300 2048 0xe9");
    const auto taken = filled.fromFirstOccurrenceOf ("taken ", false, false).getIntValue();
    ASSERT_GT (taken, 240);
    ASSERT_LT (taken, 300);
    EXPECT_EQ (filled, "AppA fill taken " + juce::String (taken) + " first refused " + juce::String (taken));
    EXPECT_TRUE (log.anyContains ("setting \"k" + juce::String (taken) + "\" not saved", "larger than 1 MB"))
        << log.lines().joinIntoString ("\n");

    // A saved value gives way to one as long, not to a longer one.
    EXPECT_EQ (fill ("0 1 1024 0xe8"), "AppA fill taken 1 first refused -1");
    EXPECT_EQ (fill ("1 1 8192 0xe8"), "AppA fill taken 0 first refused 1");

    // Nothing past the cap is written; the size counted as the keys came is the size written.
    ASSERT_TRUE (host.writePendingSettings (0));
    EXPECT_LE (file.getSize(), tezmo::maxSaveFileBytes);
    EXPECT_EQ (file.getSize(), mod->settingsBytes);

    // Every key taken is read back whole after a reload.
    host.shutdownAll();
    host.loadAll (mods.folder, nullptr);
    mod = host.mods[0].get();
    host.loadSettings (*mod);
    const auto& settings = mod->settings;
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->size(), taken);
    const auto valueOf = [&] (const juce::String& key)
    {
        const auto* value = settings->find (key);
        return value != nullptr ? value->toString() : juce::String ("unset");
    };
    EXPECT_EQ (valueOf ("k0"), accented (0xe8, 1024));
    EXPECT_EQ (valueOf ("k1"), accented (0xe9, 2048));
    EXPECT_EQ (valueOf ("k" + juce::String (taken - 1)), accented (0xe9, 2048));
}

TEST_F (AppModHostTest, NewSettingsPastTheNamesTezmoReadsAreRefusedAndTheFileReadsBack)
{
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    host.loadAll (mods.folder, nullptr);
    ASSERT_EQ (host.mods.size(), 1u);
    CapturedLog log;
    juce::StringArray told;
    host.tellUser = [&] (const juce::String& text) { told.add (text); };

    // One key more than a file may hold and still be read in a second: the last is refused.
    const int limit = tezmo::maxJsonNames;
    mods.setArg ("fill", "0 " + juce::String (limit + 1) + " 1 0x61");
    host.runAction (*host.mods[0], 18, 0);
    EXPECT_EQ (mods.countCalls ("AppA fill taken " + juce::String (limit) + " first refused " + juce::String (limit)), 1);
    EXPECT_TRUE (log.anyContains ("setting \"k" + juce::String (limit) + "\" not saved", "settings already")) << log.lines().joinIntoString ("\n");

    // The option stops saving: the user is told on screen, with the mod and its file, once.
    ASSERT_EQ (told.size(), 1);
    for (const auto& words : { juce::String ("App Mod \"AppA\""), file.getFullPathName(), juce::String ("16384 settings already") })
        EXPECT_TRUE (told[0].contains (words)) << told[0] << "\nlacks: " << words;
    mods.setArg ("fill", juce::String (limit + 1) + " 3 1 0x61");
    host.runAction (*host.mods[0], 18, 0);
    EXPECT_EQ (told.size(), 1) << told.joinIntoString ("\n");
    EXPECT_TRUE (log.anyContains ("setting \"k" + juce::String (limit + 3) + "\" not saved")) << log.lines().joinIntoString ("\n");

    // What was written reads back whole.
    EXPECT_TRUE (host.writePendingSettings (0));
    const auto saved = tezmo::parseJson (file.loadFileAsString());
    ASSERT_NE (saved.getDynamicObject(), nullptr);
    EXPECT_EQ (saved.getDynamicObject()->getProperties().size(), limit);
}

TEST_F (AppModHostTest, TwoInstancesFillingOneSettingsFileNeverWritePastTheCap)
{
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024);
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    tezmo::AppModHost other;    // a second program in the same folder, running the same mod
    host.loadAll (mods.folder, nullptr);
    other.loadAll (mods.folder, nullptr);
    ASSERT_TRUE (host.mods.size() == 1 && other.mods.size() == 1);
    auto& here = *host.mods[0];
    auto& there = *other.mods[0];
    CapturedLog log;

    // Each takes three fifths of the cap in keys of its own before either writes.
    const int each = (int) (tezmo::maxSaveFileBytes * 3 / 5 / 65536);
    mods.setArg ("fill", "0 " + juce::String (each) + " 65536 0x61");
    host.runAction (here, 18, 0);
    mods.setArg ("fill", "1000 " + juce::String (each) + " 65536 0x62");
    other.runAction (there, 18, 0);
    EXPECT_EQ (mods.countCalls ("AppA fill taken " + juce::String (each) + " first refused -1"), 2);

    // The second write keeps every key of the first; its own latest keys give way, and the log
    // says which.
    EXPECT_TRUE (host.writePendingSettings (0));
    EXPECT_TRUE (other.writePendingSettings (0));
    EXPECT_LE (file.getSize(), tezmo::maxSaveFileBytes);
    const auto saved = juce::JSON::parse (file.loadFileAsString());
    ASSERT_NE (saved.getDynamicObject(), nullptr);
    int kept = 0;
    while (saved.hasProperty ("k" + juce::String (1000 + kept)))
        ++kept;
    EXPECT_EQ (saved.getDynamicObject()->getProperties().size(), each + kept);
    EXPECT_TRUE (saved.hasProperty ("k0") && saved.hasProperty ("k" + juce::String (each - 1)));
    EXPECT_GT (kept, each / 2);
    EXPECT_LT (kept, each);
    EXPECT_TRUE (log.anyContains ("\"k" + juce::String (1000 + kept) + "\"", "another tezmo")) << log.lines().joinIntoString ("\n");

    // The second instance now holds what was saved: a key that gave way reads as unset.
    EXPECT_FALSE (there.settings->contains ("k" + juce::String (1000 + each - 1)));
    ASSERT_TRUE (there.settings->contains ("k0"));
    EXPECT_EQ (there.settings->find ("k0")->toString(), juce::String::repeatedString ("a", 65536));
}

TEST_F (AppModHostTest, ASettingsFileThatCannotBeReadIsKeptAsideAndTheSettingsStillWork)
{
    const auto file = mods.folder.getChildFile (".moddata").getChildFile ("clock.so.json");
    mods.addMod ("AppA", "clock.so");
    // The readers' limits lowered, so that small files pass them: 1 MB and 100 different names.
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024).names (100);
    juce::MemoryOutputStream names;
    names << "{";
    for (int i = 0; i <= tezmo::maxJsonNames; ++i)
        names << (i > 0 ? "," : "") << "\"k" << i << "\":\"\"";
    names << "}";
    const auto manyNames = names.toString();

    // What the file holds, and why the user is told it cannot be read.
    const std::tuple<const char*, juce::String, const char*> cases[] = {
        { "cut short", "{\"city\": \"Rome\", \"units\": ", "cut short" },
        { "null", "null", "not an object" },
        { "an array", "[\"city\", \"Rome\"]", "not an object" },
        // Left by an older version, which wrote past the cap.
        { "larger than the cap", "{\"big\": \"" + juce::String::repeatedString ("x", (int) tezmo::maxSaveFileBytes) + "\"}",
          "larger than 1 MB" },
        { "more names than tezmo reads", manyNames, "more than 100 different names" },
    };

    // The cases follow one another in one folder: each copy kept aside gets a name of its own.
    juce::StringArray keptNames;
    for (const auto& [what, content, why] : cases)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr));
        CapturedLog log;
        juce::StringArray told;
        host.tellUser = [&] (const juce::String& text) { told.add (text); };
        host.loadAll (mods.folder, nullptr);
        ASSERT_EQ (host.mods.size(), 1u);
        auto& mod = *host.mods[0];

        // Set, then got back at once: the mod's values live in memory whatever the file holds.
        mods.setArg ("key", "city");
        host.runAction (mod, 1, 0);
        host.runAction (mod, 3, 0);
        EXPECT_EQ (mods.calls()[mods.calls().size() - 1], "AppA get_setting 1 Oslo") << what;

        // Told on screen as it is logged, with the reason, once the mod read its settings.
        ASSERT_EQ (told.size(), 1) << what;
        EXPECT_TRUE (told[0].contains (file.getFullPathName()) && told[0].contains (why)) << told[0];
        EXPECT_TRUE (log.lines().contains (told[0])) << what;

        // The next write moves the old file aside whole, names it in the log, and writes the
        // settings in its place.
        EXPECT_TRUE (host.writePendingSettings (0));
        const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable"
                                               + (keptNames.isEmpty() ? juce::String() : juce::String (keptNames.size() + 1)));
        keptNames.add (kept.getFileName());
        ASSERT_TRUE (kept.existsAsFile()) << what;
        EXPECT_EQ (kept.getSize(), (juce::int64) content.getNumBytesAsUTF8()) << what;
        EXPECT_TRUE (kept.loadFileAsString() == content) << what;
        EXPECT_TRUE (log.anyContains (file.getFullPathName(), "kept as " + kept.getFullPathName())) << log.lines().joinIntoString ("\n");
        ASSERT_EQ (told.size(), 2) << what;
        EXPECT_TRUE (told[1].contains ("kept as " + kept.getFullPathName()) && told[1].contains (why)) << told[1];
        EXPECT_EQ (file.loadFileAsString(), "{\"city\":\"Oslo\"}") << what;
        host.shutdownAll();
    }

    // Every copy kept aside is still there, none written over by a later one.
    for (int i = 0; i < keptNames.size(); ++i)
        EXPECT_TRUE (file.getSiblingFile (keptNames[i]).loadFileAsString() == std::get<1> (cases[i])) << keptNames[i];
}

TEST_F (AppModHostTest, RegistrationLimitsAndDefaults)
{
    mods.addMod ("AppA");
    host.loadAll (mods.folder, nullptr);
    ASSERT_EQ (host.mods.size(), 1u);
    auto& mod = *host.mods[0];

    host.runAction (mod, 5, 0);
    EXPECT_EQ (mods.countCalls ("AppA buttons 32 then 0"), 1);
    EXPECT_EQ (mod.controls.size(), 32u);

    // A second takeover canvas fails while an in-page one is still taken; sizes are raised to 32
    // and a missing title named after the id.
    host.runAction (mod, 6, 0);
    EXPECT_EQ (mods.countCalls ("AppA canvases 1 0 1"), 1);
    ASSERT_EQ (mod.canvases.size(), 2u);
    const auto& inPage = mod.canvases[1];
    EXPECT_EQ (inPage.title, "Canvas 3");
    EXPECT_EQ (inPage.width, 32);
    EXPECT_EQ (inPage.height, 32);
    EXPECT_FALSE (inPage.takesOverMainView);
    EXPECT_EQ (inPage.paint, nullptr); // this mod has no canvas exports

    host.runAction (mod, 7, 0);
    ASSERT_EQ (mod.sliders.size(), 1u);
    EXPECT_EQ (mod.sliders[0].min, -1.0f);
    EXPECT_EQ (mod.sliders[0].max, 1.0f);
    EXPECT_EQ (mod.sliders[0].step, 0.5f);
    EXPECT_EQ (mod.sliders[0].value, 1.0f);
}

TEST_F (AppModHostTest, SetToggleAndSetSliderChangeOnlyTheirOwnKindAndRebuildThePanel)
{
    mods.addMod ("AppA");
    host.loadAll (mods.folder, nullptr);
    auto& mod = *host.mods[0];
    juce::StringArray events;
    host.onUiChanged = [&] { events.add ("ui changed"); };
    host.reservedFlag = [] { return true; }; // never set by the program; still reached
    const auto before = mods.calls().size();
    host.runAction (mod, 14, 0);

    auto calls = mods.calls();
    calls.removeRange (0, before);
    EXPECT_EQ (calls, juce::StringArray ({ "AppA action 14 0", "AppA after button", "AppA after toggle", "AppA reserved 1" }));
    EXPECT_EQ (events.size(), 2); // set_toggle on the toggle, then set_slider
    ASSERT_EQ (mod.controls.size(), 2u);
    EXPECT_FALSE (mod.controls[0].state);
    EXPECT_TRUE (mod.controls[1].state);
    ASSERT_EQ (mod.sliders.size(), 1u);
    const auto& slider = mod.sliders[0];
    EXPECT_EQ (slider.min, 5.0f);
    EXPECT_EQ (slider.max, 5.0f);
    EXPECT_EQ (slider.step, 0.0f);
    EXPECT_EQ (slider.value, 5.0f);
}

//==============================================================================
namespace
{
    template <typename Base>
    class AppModsFixture : public Base
    {
    protected:
        void load (std::initializer_list<const char*> names)
        {
            for (const auto* name : names)
                mods.addMod (name);
            this->parts().host.loadAll (mods.folder, nullptr);
            ASSERT_EQ (this->parts().host.mods.size(), names.size());
        }

        tezmo::AppMod& mod (const char* name)
        {
            auto* found = findMod (this->parts().host, name);
            EXPECT_NE (found, nullptr) << name;
            return *found;
        }

        void action (const char* name, int id) { this->parts().host.runAction (mod (name), id, 0); }

        juce::String lastCall() { const auto calls = mods.calls(); return calls[calls.size() - 1]; }

        tezmo::test::TestModFolder mods { "appmods-main-test" };
    };

    // App Mods inside the real main component.
    using AppModsInMainTest = AppModsFixture<tezmo::test::ModsInMainFixture>;
    // App Mods through the Mods page's controller alone.
    using AppModsControllerTest = AppModsFixture<tezmo::test::ModsControllerFixture>;
}

TEST_F (AppModsInMainTest, StartUpLoadsTheAppModsFolderAndReportsToTheSplash)
{
    const auto folder = access->folders().appMods;
    EXPECT_TRUE (folder.getChildFile (".moddata").isDirectory());
    juce::File (TEZMO_TEST_MODS_DIR).getChildFile ("AppA.so").copyFileTo (folder.getChildFile ("AppA.so"));

    access.reset();
    main.reset();
    mods.setArg ("ticks", "1");
    auto reports = std::make_shared<juce::StringArray>();
    main = std::make_unique<MainComponent> ([reports] (const juce::String& text, int done, int total)
    {
        reports->add (text + " " + juce::String (done) + "/" + juce::String (total));
    });
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
    ASSERT_EQ (access->appModHost().mods.size(), 1u);
    EXPECT_TRUE (reports->contains ("Loading app mods 1/1"));
    EXPECT_EQ (mods.countCalls ("AppA init"), 1);
    // The splash is told of every file, but the UI tick (and the mods' ticks with it) only runs
    // from the start step on.
    EXPECT_FALSE (mods.anyCallStartsWith ("AppA tick"));
}

TEST_F (AppModsInMainTest, HostFunctionsReachTheMainComponent)
{
    load ({ "AppA", "AppB" });

    // get_current_tab with room for two bytes and the NUL.
    action ("AppA", 4);
    EXPECT_EQ (lastCall(), "AppA tab Bo|x");

    // Hotkeys are trimmed and lower-cased, unique among the listed mods whatever their case, and
    // reached last by the hotkey dispatch.
    mods.setArg ("hotkey", " Shift + F5 ");
    action ("AppA", 8);
    EXPECT_EQ (lastCall(), "AppA hotkey 1");
    ASSERT_EQ (mod ("AppA").hotkeys.size(), 1u);
    EXPECT_EQ (mod ("AppA").hotkeys[0].key, "shift + f5");
    mods.setArg ("hotkey", "SHIFT + F5");
    action ("AppB", 8);
    EXPECT_EQ (lastCall(), "AppB hotkey 0");
    mods.setArg ("hotkey", "   ");
    action ("AppB", 8);
    EXPECT_EQ (lastCall(), "AppB hotkey 0");

    main->handleHotkey ("shift + f5");
    EXPECT_EQ (lastCall(), "AppA action 70 0");

    // Queries through the host function: a known method answers, another case does not.
    mods.setArg ("method", "list_boards");
    mods.setArg ("args", "");
    action ("AppB", 9);
    EXPECT_EQ (lastCall(), "AppB query 1 [\"Soundboard 1\"]");
    mods.setArg ("method", "LIST_BOARDS");
    action ("AppB", 9);
    EXPECT_EQ (lastCall(), "AppB query 0 untouched");

    // Tabs by name in any case, but whole; messages in the program's dialog.
    for (const auto& [name, tab] : { std::pair<const char*, int> { "Mods", 4 }, { "synth", 5 }, { "Board ", 5 }, { "Nope", 5 } })
    {
        mods.setArg ("tab", name);
        action ("AppA", 12);
        EXPECT_EQ (main->getCurrentTab(), tab) << name;
    }
    access->dialogs().showWindows = false;
    action ("AppA", 13);
    ASSERT_NE (access->dialogs().getPending(), nullptr);
    EXPECT_EQ (access->dialogs().getPending()->title, "tezmo");
    EXPECT_EQ (access->dialogs().getPending()->message, "Hello from a mod");
    EXPECT_EQ (access->dialogs().getPending()->icon, juce::MessageBoxIconType::InfoIcon);
    access->dialogs().answer (0);

    // The UI tick runs each mod's tick with the mod marked as calling.
    mods.setArg ("ticks", "1");
    access->tick();
    mods.clearArg ("ticks");
    EXPECT_EQ (mods.countCalls ("AppA tick add_button 1"), 1);
    EXPECT_EQ (mods.countCalls ("AppB tick add_button 1"), 1);
    EXPECT_EQ (mod ("AppA").controls.size(), 1u);

    // From a thread of the mod's own every host function gives its failure result.
    action ("AppA", 10);
    EXPECT_EQ (lastCall(), "AppA thread add_button 0 version  query 0 untouched");
    EXPECT_EQ (mod ("AppA").controls.size(), 1u);
}

//==============================================================================
namespace
{
    struct QueryCase
    {
        const char* method;
        const char* args;
        const char* result;
    };
}

TEST_F (AppModsInMainTest, QueriesReadAndChangeTheLiveParts)
{
    const auto ask = [&] (const juce::String& method, const juce::String& args = {})
    {
        return main->handleAppModQuery (method, args);
    };

    const QueryCase cases[] = {
        { "list_boards", "", "[\"Soundboard 1\"]" },
        { "get_now_playing", "", "{}" },
        { "list_soundboard_slots", "", "[]" },
        { "play_soundboard_slot", " 3 ", "false" },
        { "switch_board", "soundboard 1", "false" },
        { "switch_board", "Soundboard 1", "true" },
        { "set_monitor_volume", " 0.3125 ", "true" },
        { "get_monitor_volume", "", "0.313" },
        { "set_monitor_volume", "2", "true" },
        { "get_monitor_volume", "", "1.500" },
        { "set_monitor_volume", "nan", "true" },
        { "get_monitor_volume", "", "0.000" },
        { "get_glitch_effect_enabled", " stutter ", "false" },
        { "set_glitch_effect_enabled", "{\"name\": \"stutter\", \"enabled\": true}", "true" },
        { "get_glitch_effect_enabled", "stutter", "true" },
        { "set_glitch_effect_enabled", "not json", "false" },
        { "set_glitch_effect_mix", "{\"name\": \"nothing\", \"mix\": 1}", "false" },
        { "hold_synth_tone", "{\"on\": false}", "true" },
        { "reset_synth_patch", "", "true" },
        { "set_discord_rpc_enabled", " TRUE ", "true" },
        { "get_discord_rpc_enabled", "", "true" },
        { "set_discord_rpc_enabled", "yes", "true" },
        { "get_discord_rpc_enabled", "", "false" },
        { "set_discord_rpc_enabled", "tRuE", "true" },
        { "get_discord_rpc_enabled", "", "true" },
        { "set_discord_rpc_enabled", "1", "true" },
        { "get_discord_rpc_enabled", "", "false" },
        { "Get_now_playing", "", "" },
        { "unknown", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ask (c.method, c.args), c.result) << c.method << " " << c.args;

    EXPECT_FALSE (access->richPresenceEnabled());

    // The switch is saved as the Settings page saves it.
    const auto savedSwitch = [&]
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (
            tezmo::SaveStore::fileNames[(size_t) tezmo::SaveStore::fileIndexForKey ("discordRpc")]);
        const auto root = tezmo::SaveStore::parseSaveText (file.loadFileAsString());
        return root != nullptr ? root->getProperty ("discordRpc")["enabled"] : juce::var();
    };
    EXPECT_EQ (savedSwitch(), juce::var (false));
    ask ("set_discord_rpc_enabled", "true");
    EXPECT_EQ (savedSwitch(), juce::var (true));

    // The list of glitch effects is the registry's.
    const auto effects = main->getGlitchEffects();
    const auto ids = juce::JSON::parse (ask ("list_glitch_effects"));
    ASSERT_EQ (ids.size(), (int) effects.size());
    EXPECT_EQ (ids[0].toString(), "stutter");
    EXPECT_EQ (ids[14].toString(), "buffer_shuffle");
}

namespace
{
    // The queries over a soundboard of their own and the playback defaults a triggered slot takes.
    class AppModQueriesTest : public ::testing::Test
    {
    protected:
        tezmo::SoundboardEngine soundboard;
        tezmo::PlaybackDefaults playback;
        tezmo::AppModQueries queries { soundboard, playback };
    };
}

TEST_F (AppModQueriesTest, SoundboardQueriesListPlayAndReportTheLiveBoard)
{
    const auto sound = juce::File::getCurrentWorkingDirectory().getChildFile ("beep.wav");
    juce::AudioBuffer<float> audio (2, 44100);
    audio.clear();
    ASSERT_TRUE (tezmo::test::writeWav (sound, audio));
    ASSERT_TRUE (soundboard.loadSlot (2, sound.getFullPathName(), false));
    soundboard.liveSlots[2].hotkey = "f7";

    EXPECT_EQ (queries.handle ("list_soundboard_slots", ""), "[{\"index\": 2, \"name\": \"beep.wav\", \"hasHotkey\": true}]");
    for (const auto* refused : { "-1", "100", "abc", "1" })
        EXPECT_EQ (queries.handle ("play_soundboard_slot", refused), "false") << refused;
    EXPECT_EQ (queries.handle ("get_now_playing", ""), "{}");

    playback.loop.store (true);
    EXPECT_EQ (queries.handle ("play_soundboard_slot", " 2 "), "true");
    EXPECT_EQ (queries.handle ("get_now_playing", ""),
               "{\"name\": \"beep.wav\", \"elapsedSeconds\": 0.0, \"totalSeconds\": 1.0, \"loop\": true}");
}

TEST_F (AppModsInMainTest, QueriesStoreClampedValuesAndMoveTheirControls)
{
    // The monitor volume, clamped, on the sidebar slider without notifying; NaN counts as 0.
    auto& slider = access->sidebar().monitorVolumeSlider;
    main->handleAppModQuery ("set_monitor_volume", "0.3125");
    EXPECT_FLOAT_EQ (access->monitorVolume().load(), 0.3125f);
    EXPECT_NEAR (slider.getValue(), 0.3125, slider.getInterval());
    main->handleAppModQuery ("set_monitor_volume", "nan");
    EXPECT_EQ (access->monitorVolume().load(), 0.0f);

    // A glitch mix of 3 stores 1 and moves the rack's slider; -1 and NaN store 0.
    const auto effects = main->getGlitchEffects();
    const auto* mixControl = access->fxRack().findControl ("stutterMix");
    ASSERT_TRUE (mixControl != nullptr && mixControl->slider != nullptr);
    for (const auto& [mix, stored] : { std::pair<const char*, float> { "3", 1.0f }, { "-1", 0.0f }, { "0.25", 0.25f },
                                       { "\"nan\"", 0.0f } })
    {
        EXPECT_EQ (main->handleAppModQuery ("set_glitch_effect_mix", juce::String ("{\"name\": \"stutter\", \"mix\": ") + mix + "}"), "true");
        EXPECT_EQ (effects[0].mix->load(), stored) << mix;
        EXPECT_FLOAT_EQ ((float) mixControl->slider->getValue(), stored) << mix;
    }

    // The held tone: raised to 20 Hz, 440 Hz by default, the page's controls follow.
    auto& page = access->synthPage();
    main->handleAppModQuery ("hold_synth_tone", "{\"on\": true, \"freq\": 10}");
    EXPECT_EQ (access->synthEngine().isHoldToneOn(), true);
    EXPECT_EQ (page.holdToneSlider.getValue(), 20.0);
    EXPECT_TRUE (page.holdToneToggle.getToggleState());
    main->handleAppModQuery ("hold_synth_tone", "{\"on\": true, \"freq\": \"nan\"}");
    EXPECT_EQ (page.holdToneSlider.getValue(), 440.0);
    main->handleAppModQuery ("hold_synth_tone", "{\"on\": true}");
    EXPECT_EQ (page.holdToneSlider.getValue(), 440.0);
    main->handleAppModQuery ("hold_synth_tone", "not json");
    EXPECT_FALSE (access->synthEngine().isHoldToneOn());
    EXPECT_FALSE (page.holdToneToggle.getToggleState());
}

//==============================================================================
TEST_F (AppModsControllerTest, CanvasFramesFollowTheComponentsSizeAndCarryPixelsUnchanged)
{
    load ({ "AppCanvas" });
    auto& canvasMod = mod ("AppCanvas");
    action ("AppCanvas", 11);
    ASSERT_EQ (canvasMod.canvases.size(), 1u);

    auto& components = controller.canvasComponents;
    components.push_back (std::make_unique<tezmo::ui::AppModCanvasComponent> (host, canvasMod.canvases[0]));
    auto& component = *components.back();
    window.addAndMakeVisible (component);
    component.setBounds (10, 10, 64, 48);

    // More canvases later leave the component's record where it is.
    action ("AppCanvas", 6);
    EXPECT_EQ (&component.getCanvas(), &canvasMod.canvases[0]);

    const auto callsFrom = [&] (int first)
    {
        auto calls = mods.calls();
        calls.removeRange (0, first);
        return calls;
    };

    int mark = mods.calls().size();
    controller.tick();
    controller.tick();
    EXPECT_EQ (callsFrom (mark), juce::StringArray ({ "AppCanvas resized 1 64 48", "AppCanvas paint 1 64 48 256",
                                                      "AppCanvas paint add_button 0", "AppCanvas paint 1 64 48 256",
                                                      "AppCanvas paint add_button 0" }));

    // The premultiplied pixel is stored as it came, not premultiplied a second time.
    {
        const auto& frame = component.getFrame();
        ASSERT_EQ (frame.getWidth(), 64);
        juce::Image::BitmapData data (frame, juce::Image::BitmapData::readOnly);
        const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (5, 5));
        EXPECT_EQ (pixel->getRed(), 0);
        EXPECT_EQ (pixel->getGreen(), 0);
        EXPECT_EQ (pixel->getBlue(), 0x40);
        EXPECT_EQ (pixel->getAlpha(), 0x40);
    }

    mark = mods.calls().size();
    component.setSize (80, 40);
    EXPECT_FALSE (component.getFrame().isValid());
    controller.tick();
    EXPECT_EQ (callsFrom (mark)[0], "AppCanvas resized 1 80 40");
    EXPECT_EQ (callsFrom (mark)[1], "AppCanvas paint 1 80 40 320");

    // A hidden component gets nothing.
    component.setVisible (false);
    mark = mods.calls().size();
    controller.tick();
    EXPECT_TRUE (callsFrom (mark).isEmpty());
}

TEST_F (AppModsInMainTest, CanvasInputGoesToTheModAndKeysNeverReachTheHotkeys)
{
    load ({ "AppCanvas" });
    auto& canvasMod = mod ("AppCanvas");
    action ("AppCanvas", 11);
    mods.setArg ("hotkey", "x");
    action ("AppCanvas", 8);

    tezmo::ui::AppModCanvasComponent component (access->appModHost(), canvasMod.canvases[0]);
    main->addAndMakeVisible (component);
    component.setBounds (10, 10, 64, 48);

    // A wheel step of -0.25 reports y -25; -0.009 truncates to 0.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, { 3.0f, 4.0f }, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &component, &component, juce::Time::getCurrentTime(), { 3.0f, 4.0f },
                                  juce::Time::getCurrentTime(), 1, false);
    for (const float delta : { -0.25f, -0.009f })
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = delta;
        component.mouseWheelMove (event, wheel);
    }
    EXPECT_EQ (mods.countCalls ("AppCanvas mouse 1 4 0 -25 0"), 1);
    EXPECT_EQ (mods.countCalls ("AppCanvas mouse 1 4 0 0 0"), 1);

    main->addToDesktop (0);
    main->setVisible (true);
    main->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    component.grabKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &component);

    const juce::KeyPress x ('x', juce::ModifierKeys(), 'x');
    EXPECT_TRUE (main->getPeer()->handleKeyPress (x));
    EXPECT_EQ (mods.countCalls ("AppCanvas key 1 120 1 x"), 1);
    EXPECT_EQ (mods.countCalls ("AppCanvas action 70 0"), 0);

    // The same key with the main component focused is the mod's hotkey.
    main->grabKeyboardFocus();
    main->getPeer()->handleKeyPress (x);
    EXPECT_EQ (mods.countCalls ("AppCanvas action 70 0"), 1);
    EXPECT_EQ (mods.countCalls ("AppCanvas key 1 120 1 x"), 1);
    main->removeChildComponent (&component);
}
