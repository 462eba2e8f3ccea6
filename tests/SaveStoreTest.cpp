#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CapturedLog.h"
#include "LoweredReaderLimits.h"
#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "OwnDisplay.h"
#include "Platform/SafeFiles.h"
#include "Platform/TempFolder.h"
#include "PumpUntil.h"
#include "UI/ToastHost.h"

using tezmo::SaveStore;

namespace
{
    const juce::String header = SaveStore::headerLine;

    // Each test gets a fresh working directory and its own private runtime folder, so staging
    // folders of other test processes never show up.
    class SaveStoreTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            previousDir = juce::File::getCurrentWorkingDirectory();
            root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getNonexistentChildFile ("savestore", "", false);
            work = root.getChildFile ("work");
            runtime = root.getChildFile ("runtime");
            ASSERT_TRUE (work.createDirectory().wasOk());
            ASSERT_TRUE (runtime.createDirectory().wasOk());
            ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
            work.setAsCurrentWorkingDirectory();

            if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
                previousRuntime = old;
            ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        }

        void TearDown() override
        {
            if (previousRuntime.has_value())
                ::setenv ("XDG_RUNTIME_DIR", previousRuntime->c_str(), 1);
            else
                ::unsetenv ("XDG_RUNTIME_DIR");
            previousDir.setAsCurrentWorkingDirectory();
            root.deleteRecursively();
        }

        juce::File saveFile (int index) const { return work.getChildFile (SaveStore::fileNames[(size_t) index]); }
        juce::File sharedStaging() const { return runtime.getChildFile (SaveStore::stagingFolderName); }

        static juce::String fileText (const juce::File& f) { return f.loadFileAsString(); }

        // The value a fresh store (a restart) hands the owner of the key.
        static juce::var valueAfterRestart (const juce::String& key)
        {
            SaveStore store;
            const auto staged = store.exportKey (key);
            if (! staged.existsAsFile())
                return {};
            return juce::JSON::parse (staged.loadFileAsString());
        }

        static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> props)
        {
            auto* o = new juce::DynamicObject();
            for (const auto& [name, value] : props)
                o->setProperty (name, value);
            return juce::var (o);
        }

        juce::File previousDir, root, work, runtime;
        std::optional<std::string> previousRuntime;
    };

    // A FAT file system of its own, in an image file mounted through FUSE (fusefat), as a USB
    // stick formatted on another system: no hard links, no rename that refuses to replace.
    class FatMount
    {
    public:
        explicit FatMount (const juce::File& folder)
            : image (folder.getChildFile ("fat.img")), mountPoint (folder.getChildFile ("fat"))
        {
            if (! juce::File ("/dev/fuse").exists())
                return;
            if (! image.create().wasOk() || ::truncate (image.getFullPathName().toRawUTF8(), 32 * 1024 * 1024) != 0 || ! mountPoint.createDirectory().wasOk())
                return;
            mounted = run ({ "mkfs.vfat", image.getFullPathName() })
                      && run ({ "fusefat", "-o", "rw+", image.getFullPathName(), mountPoint.getFullPathName() });
        }

        ~FatMount()
        {
            if (mounted)
                run ({ "fusermount", "-u", mountPoint.getFullPathName() });
        }

        bool isMounted() const { return mounted; }
        const juce::File& getFolder() const { return mountPoint; }

    private:
        // fusefat returns once the file system is mounted, leaving its server running.
        static bool run (const juce::StringArray& command)
        {
            juce::ChildProcess process;
            return process.start (command, 0) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
        }

        juce::File image, mountPoint;
        bool mounted = false;
    };

    bool hasLoneLineFeed (const juce::String& text)
    {
        for (int i = 0; i < text.length(); ++i)
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
                return true;
        return false;
    }
}

TEST_F (SaveStoreTest, ExportChangeCommitSurvivesRestart)
{
    {
        SaveStore store;
        const auto staged = store.exportKey ("splashStyle");
        EXPECT_FALSE (staged.exists()); // nothing saved yet: the owner uses its defaults
        EXPECT_EQ (staged.getFileName(), "splashStyle.json");
        EXPECT_TRUE (staged.isAChildOf (sharedStaging()));

        ASSERT_TRUE (tezmo::saveJsonFile (staged, object ({ { "style", 3 } })));
        EXPECT_TRUE (store.commitKey ("splashStyle"));
    }

    const auto restored = valueAfterRestart ("splashStyle");
    EXPECT_EQ ((int) restored["style"], 3);
}

TEST_F (SaveStoreTest, SaveFileHasHeaderLineAndCrLfEverywhere)
{
    {
        SaveStore store;
        ASSERT_TRUE (store.storeKey ("theme", object ({ { "theme", "Ocean" } })));
        ASSERT_TRUE (store.storeKey ("language", object ({ { "language", "English" } })));
        // A staged file written by hand with bare line feeds is normalised on the way in.
        store.getStagedFile ("device").replaceWithText ("{\n  \"mic\": \"A\",\r\n  \"out\": \"B\"\n}");
        ASSERT_TRUE (store.commitKey ("device"));
    }

    const auto text = fileText (saveFile (0));
    EXPECT_TRUE (text.startsWith (header + "\r\n{\r\n"));
    EXPECT_FALSE (hasLoneLineFeed (text));
    EXPECT_FALSE (text.contains ("\r\r"));
    EXPECT_TRUE (text.endsWith ("}"));
    EXPECT_FALSE (text.endsWith ("\n"));

    // Every key the file holds is written back, in the order first set.
    const auto parsed = SaveStore::parseSaveText (text);
    ASSERT_NE (parsed, nullptr);
    const auto& props = parsed->getProperties();
    ASSERT_EQ (props.size(), 3);
    EXPECT_EQ (props.getName (0).toString(), "theme");
    EXPECT_EQ (props.getName (1).toString(), "language");
    EXPECT_EQ (props.getName (2).toString(), "device");
    EXPECT_EQ (props["device"]["out"].toString(), "B");
}

TEST_F (SaveStoreTest, EachKeyLandsInItsOwnFileOnly)
{
    const std::vector<std::pair<juce::String, int>> expected {
        { "theme", 0 }, { "uiPreset", 0 }, { "language", 0 }, { "background", 0 }, { "splashStyle", 0 },
        { "device", 0 }, { "rgb", 0 }, { "startupSound", 0 }, { "supportPopup", 0 },
        { "recordHotkey", 1 }, { "experimental", 1 }, { "discordRpc", 1 }, { "performance", 1 },
        { "soundboardConfig", 2 }, { "deletedRecordings", 2 },
        { "fxPresets", 3 }, { "arpSongs", 3 },
        // Outside the table (keys match exactly, so "Theme" is not "theme").
        { "somethingNew", 0 }, { "Theme", 0 },
    };

    {
        SaveStore store;
        for (const auto& [key, index] : expected)
            ASSERT_TRUE (store.storeKey (key, object ({ { "id", key } })));
    }

    for (int index = 0; index < SaveStore::numSaveFiles; ++index)
    {
        const auto parsed = SaveStore::parseSaveText (fileText (saveFile (index)));
        ASSERT_NE (parsed, nullptr) << index;

        juce::StringArray want, got;
        for (const auto& [key, fileIndex] : expected)
            if (fileIndex == index)
                want.add (key);
        for (const auto& prop : parsed->getProperties())
        {
            got.add (prop.name.toString());
            EXPECT_EQ (prop.value["id"].toString(), prop.name.toString());
        }
        EXPECT_EQ (got, want) << SaveStore::fileNames[(size_t) index];
    }
}

TEST_F (SaveStoreTest, ReadsSaveFilesAsDocumented)
{
    struct Case { const char* text; bool readsTheme; };
    const Case cases[] = {
        { "// first\r\n// second\r\n{\"theme\": {\"theme\": \"Ocean\"}}", true },
        { "{\"theme\": {\"theme\": \"Ocean\"}}", true },
        { "{\r\n// not at the start\r\n\"theme\": {\"theme\": \"Ocean\"}}", false },
        { "// only the header, no line end", false },
        { "[1, 2, 3]", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        saveFile (0).replaceWithText (c.text);
        const auto theme = valueAfterRestart ("theme");
        EXPECT_EQ (theme["theme"].toString(), c.readsTheme ? "Ocean" : "") << c.text;
    }
}

TEST_F (SaveStoreTest, UnparsableSaveFileIsKeptAsideBeforeRewrite)
{
    const juce::String broken = header + "\r\n{\"fxPresets\": {\"Robot\": {\"pitch\": 4}},, oops";
    saveFile (3).replaceWithText (broken);

    {
        SaveStore store;
        EXPECT_FALSE (store.exportKey ("fxPresets").exists()); // read as empty: defaults
        EXPECT_EQ (fileText (saveFile (3)), broken);           // reading alone changes nothing

        ASSERT_TRUE (store.storeKey ("arpSongs", object ({ { "n", 1 } })));
    }

    const auto kept = work.getChildFile ("tezmo_content.json.unreadable");
    EXPECT_EQ (fileText (kept), broken);
    EXPECT_EQ ((int) valueAfterRestart ("arpSongs")["n"], 1);

    // Broken again later: the first copy kept aside stays, the second gets its own name.
    saveFile (3).replaceWithText ("garbage");
    {
        SaveStore store;
        ASSERT_TRUE (store.storeKey ("arpSongs", object ({ { "n", 2 } })));
    }
    EXPECT_EQ (fileText (kept), broken);
    EXPECT_EQ (fileText (work.getChildFile ("tezmo_content.json.unreadable2")), "garbage");

    // A file with nothing in it has nothing to keep.
    saveFile (2).replaceWithText (header);
    {
        SaveStore store;
        ASSERT_TRUE (store.storeKey ("deletedRecordings", juce::var (juce::Array<juce::var>())));
    }
    EXPECT_FALSE (work.getChildFile ("tezmo_soundboard.json.unreadable").exists());
}

TEST_F (SaveStoreTest, ASaveFolderWithoutHardLinksStillKeepsUnreadableFilesAsideAndSaves)
{
    if (! juce::File ("/dev/fuse").exists())
        GTEST_SKIP() << "no /dev/fuse on this machine: a FAT file system cannot be mounted";

    juce::StringArray messages;
    {
        FatMount fat (root);
        ASSERT_TRUE (fat.isMounted());
        const auto folder = fat.getFolder();
        folder.setAsCurrentWorkingDirectory();
        const auto content = folder.getChildFile ("tezmo_content.json");

        // The file system refuses hard links, which is what this is about.
        ASSERT_TRUE (folder.getChildFile ("a").replaceWithText ("a"));
        ASSERT_NE (::link (folder.getChildFile ("a").getFullPathName().toRawUTF8(), folder.getChildFile ("b").getFullPathName().toRawUTF8()), 0);
        ASSERT_TRUE (folder.getChildFile ("a").deleteFile());

        // Broken twice, saved each time: each broken file is kept under a name of its own, none
        // written over, and the saves go through.
        for (const auto* broken : { "{\"fxPresets\": {\"Robot\"", "garbage" })
        {
            ASSERT_TRUE (content.replaceWithText (header + "\r\n" + broken, false, false, nullptr));
            SaveStore store;
            store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
            EXPECT_TRUE (store.storeKey ("arpSongs", object ({ { "n", 1 } })));
            EXPECT_TRUE (store.storeKey ("arpSongs", object ({ { "n", 7 } })));
        }
        EXPECT_EQ (fileText (folder.getChildFile ("tezmo_content.json.unreadable")), header + "\r\n{\"fxPresets\": {\"Robot\"");
        EXPECT_EQ (fileText (folder.getChildFile ("tezmo_content.json.unreadable2")), header + "\r\ngarbage");
        EXPECT_EQ ((int) valueAfterRestart ("arpSongs")["n"], 7);

        // A name taken is never replaced, also by what cannot take it first as a hard link.
        ASSERT_TRUE (content.replaceWithText ("third"));
        const auto third = tezmo::platform::moveAsideWithoutReplacing (content, ".unreadable");
        EXPECT_EQ (third.getFileName(), "tezmo_content.json.unreadable3");
        EXPECT_EQ (fileText (third), "third");
        EXPECT_FALSE (content.exists());

        work.setAsCurrentWorkingDirectory();
    }

    // Said each time, with where the file is kept.
    ASSERT_EQ (messages.size(), 2) << messages.joinIntoString ("\n");
    EXPECT_TRUE (messages[0].contains ("tezmo_content.json.unreadable,")) << messages[0];
    EXPECT_TRUE (messages[1].contains ("tezmo_content.json.unreadable2,")) << messages[1];
}

TEST_F (SaveStoreTest, NullValuesAndMissingStagedFiles)
{
    {
        SaveStore store;
        ASSERT_TRUE (store.storeKey ("rgb", object ({ { "mode", 2 } })));

        // Committed without a staged file: stored as null.
        store.getStagedFile ("rgb").deleteFile();
        ASSERT_TRUE (store.commitKey ("rgb"));

        // A staged file that is not JSON also stores null.
        store.getStagedFile ("background").replaceWithText ("{ nope");
        ASSERT_TRUE (store.commitKey ("background"));
    }

    const auto parsed = SaveStore::parseSaveText (fileText (saveFile (0)));
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (parsed->hasProperty ("rgb"));
    EXPECT_TRUE (parsed->getProperty ("rgb").isVoid());
    EXPECT_TRUE (fileText (saveFile (0)).contains ("\"rgb\": null"));

    // Exporting a null key deletes a staged file left from before.
    SaveStore store;
    store.getStagedFile ("rgb").replaceWithText ("{\"mode\": 9}");
    EXPECT_FALSE (store.exportKey ("rgb").exists());
    EXPECT_FALSE (store.exportKey ("background").exists());
}

TEST_F (SaveStoreTest, FailedWritesNeverReplaceTheSaveFile)
{
    {
        SaveStore store;
        ASSERT_TRUE (store.storeKey ("fxPresets", object ({ { "Robot", object ({ { "pitch", 4 } }) } })));
    }
    const auto good = fileText (saveFile (3));

    // A file-size limit makes writes stop part-way, as a full disk would.
    juce::String big;
    for (int i = 0; i < 4000; ++i)
        big << "preset data ";

    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previousLimit), 0);

    rlimit limit = previousLimit;
    limit.rlim_cur = 2048;
    const auto withSizeLimit = [&] (auto&& write)
    {
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
        const bool ok = write();
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &previousLimit), 0);
        return ok;
    };

    bool storedBig = true, committedBig = true;
    juce::StringArray told;
    {
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { told.add (message); };
        store.exportKey ("fxPresets");

        // The staged write fails part-way, so nothing is committed.
        storedBig = withSizeLimit ([&] { return store.storeKey ("fxPresets", object ({ { "Big", big } })); });

        // The staged write succeeds, but the save file's write fails part-way.
        ASSERT_TRUE (tezmo::saveJsonFile (store.getStagedFile ("fxPresets"), object ({ { "Big", big } })));
        committedBig = withSizeLimit ([&] { return store.commitKey ("fxPresets"); });
    }
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (storedBig);
    EXPECT_FALSE (committedBig);
    // Neither is passed over in silence.
    ASSERT_EQ (told.size(), 2);
    EXPECT_TRUE (told[0].startsWith ("Not saved: tezmo could not keep the FX presets")) << told[0];
    EXPECT_TRUE (told[0].endsWith ("The FX presets saved before are kept.")) << told[0];
    EXPECT_EQ (told[1], SaveStore::notWrittenMessage (saveFile (3), "writing it failed: a full disk, or a folder tezmo may not write in"));
    EXPECT_EQ (fileText (saveFile (3)), good);
    EXPECT_EQ ((int) valueAfterRestart ("fxPresets")["Robot"]["pitch"], 4);

    // No temporary file is left beside the save file, only the lock file that stays with it.
    juce::StringArray names;
    for (const auto& f : work.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray (".tezmo_content.json.lock", "tezmo_content.json"));
}

TEST_F (SaveStoreTest, TwoStoresAliveAtOnceKeepEachOthersKeys)
{
    auto first = std::make_unique<SaveStore>();
    const auto firstTheme = first->exportKey ("theme");

    {
        // A second instance starts, saves and ends while the first one runs.
        SaveStore second;
        EXPECT_NE (second.getStagingFolder(), first->getStagingFolder());
        ASSERT_TRUE (second.storeKey ("language", object ({ { "language", "Deutsch" } })));
        ASSERT_TRUE (first->storeKey ("background", object ({ { "opacity", 0.25 } })));
        ASSERT_TRUE (second.storeKey ("device", object ({ { "mic", "USB" } })));
    }

    // The first instance's staged files were not touched by the second one's exit.
    EXPECT_TRUE (first->getStagingFolder().isDirectory());
    ASSERT_TRUE (tezmo::saveJsonFile (firstTheme, object ({ { "theme", "Ocean" } })));
    ASSERT_TRUE (first->commitKey ("theme"));
    first.reset();

    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), "Ocean");
    EXPECT_EQ (valueAfterRestart ("language")["language"].toString(), "Deutsch");
    EXPECT_EQ (valueAfterRestart ("device")["mic"].toString(), "USB");
    EXPECT_DOUBLE_EQ ((double) valueAfterRestart ("background")["opacity"], 0.25);
}

TEST_F (SaveStoreTest, InstancesSavingAtOnceLoseNoAcknowledgedValue)
{
    // Two processes save different keys of one file at the same time, each save by a fresh
    // store (as short-lived instances would), so the file is the only record of earlier saves.
    // Each logs the keys whose commit it was told succeeded.
    constexpr int savesPerProcess = 150;
    std::vector<pid_t> children;
    for (const char* prefix : { "a", "b" })
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            juce::String acknowledged;
            for (int i = 0; i < savesPerProcess; ++i)
            {
                SaveStore store;
                const auto key = prefix + juce::String (i);
                if (store.storeKey (key, object ({ { "v", i } })))
                    acknowledged << key << "\n";
            }
            ::_exit (root.getChildFile (juce::String (prefix) + ".log").replaceWithText (acknowledged) ? 0 : 1);
        }
        ASSERT_GT (pid, 0);
        children.push_back (pid);
    }
    for (const auto pid : children)
    {
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    const auto onDisk = SaveStore::parseSaveText (fileText (saveFile (0)));
    ASSERT_NE (onDisk, nullptr);
    int checked = 0;
    for (const char* prefix : { "a", "b" })
    {
        juce::StringArray keys;
        keys.addLines (root.getChildFile (juce::String (prefix) + ".log").loadFileAsString());
        keys.removeEmptyStrings();
        EXPECT_GT (keys.size(), savesPerProcess / 2) << prefix; // nearly all, unless a lock wait ran out
        for (const auto& key : keys)
        {
            EXPECT_EQ ((int) onDisk->getProperty (key)["v"], key.substring (1).getIntValue()) << key;
            ++checked;
        }
    }
    EXPECT_GT (checked, 0);
}

TEST_F (SaveStoreTest, AFailedSaveIsNotUndoneByTheNextOne)
{
    SaveStore store;
    ASSERT_TRUE (store.storeKey ("theme", object ({ { "theme", "X" } })));

    // Theme Y is staged, but the save file's write fails part-way (a file-size limit, as a full
    // disk would).
    juce::String y;
    for (int i = 0; i < 400; ++i)
        y << "Y long theme name ";
    ASSERT_TRUE (tezmo::saveJsonFile (store.getStagedFile ("theme"), object ({ { "theme", y } })));

    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 2048;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
    const bool savedY = store.commitKey ("theme");
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &previousLimit), 0);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (savedY);
    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), "X");

    // The next save of the same file carries Y along instead of taking X back from disk.
    ASSERT_TRUE (store.storeKey ("language", object ({ { "language", "Z" } })));
    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), y);
    EXPECT_EQ (valueAfterRestart ("language")["language"].toString(), "Z");

    // Once written, other instances' later values are taken over again.
    {
        SaveStore other;
        ASSERT_TRUE (other.storeKey ("theme", object ({ { "theme", "W" } })));
    }
    ASSERT_TRUE (store.storeKey ("device", object ({ { "mic", "USB" } })));
    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), "W");
}

TEST_F (SaveStoreTest, TemporaryFilesOfEndedSavesAreRemovedAtStart)
{
    const int endedPid = 999999999; // above any process id the system hands out
    const auto tempOf = [this] (int pid) { return work.getChildFile (".tezmo_ui_prefs.json.tezmo-temp-" + juce::String (pid) + "-a1b2c3"); };
    const auto ended = tempOf (endedPid), running = tempOf ((int) ::getppid()), ours = tempOf ((int) ::getpid());
    const auto oldStyle = work.getChildFile (".tezmo_content_temp4711.json");
    const auto oldStyleRecent = work.getChildFile (".tezmo_soundboard_temp4712.json");
    const auto foreign = work.getChildFile (".notes_temp4711.json");
    const auto notHidden = work.getChildFile ("x.tezmo-temp-" + juce::String (endedPid) + "-a1b2c3");
    for (const auto& f : { ended, running, ours, oldStyle, oldStyleRecent, foreign, notHidden })
        ASSERT_TRUE (f.replaceWithText ("{\"half\": "));
    ASSERT_TRUE (oldStyle.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
    ASSERT_TRUE (foreign.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));

    SaveStore store;
    EXPECT_FALSE (ended.exists());
    EXPECT_FALSE (oldStyle.exists());
    for (const auto& f : { running, ours, oldStyleRecent, foreign, notHidden })
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

    // The temporary files of saves name the process that writes them.
    const tezmo::platform::OwnedTempFile temp (saveFile (0));
    EXPECT_TRUE (temp.getFile().getFileName().startsWith (".tezmo_ui_prefs.json.tezmo-temp-"));
    EXPECT_EQ (tezmo::platform::ownerOfTempFileName (temp.getFile().getFileName()), (int) ::getpid());
    EXPECT_EQ (tezmo::platform::ownerOfTempFileName ("tezmo_ui_prefs.json"), 0);
}

TEST_F (SaveStoreTest, StagingFolderLivesAsLongAsTheStore)
{
    // Left behind by an instance that crashed: its process no longer exists.
    const auto stale = sharedStaging().getChildFile ("999999999-0");
    ASSERT_TRUE (stale.createDirectory().wasOk());
    stale.getChildFile ("theme.json").replaceWithText ("{}");

    // A live process's folder is never touched.
    const auto live = sharedStaging().getChildFile (juce::String ((int) ::getppid()) + "-0");
    ASSERT_TRUE (live.createDirectory().wasOk());

    juce::File folder;
    {
        SaveStore store;
        folder = store.getStagingFolder();
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getParentDirectory(), sharedStaging());
        EXPECT_FALSE (stale.exists());
        EXPECT_TRUE (live.isDirectory());
        ASSERT_TRUE (store.storeKey ("theme", object ({ { "theme", "x" } })));
        EXPECT_TRUE (store.getStagedFile ("theme").existsAsFile());
    }
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (live.isDirectory());
    EXPECT_TRUE (saveFile (0).existsAsFile());

    live.deleteRecursively();
    {
        SaveStore store;
    }
    EXPECT_FALSE (sharedStaging().exists()); // the last store out removes the shared folder
}

TEST (JsonFiles, CrLfConversion)
{
    const std::pair<const char*, const char*> cases[] = {
        { "a\nb", "a\r\nb" },
        { "a\r\nb", "a\r\nb" },
        { "\n\n", "\r\n\r\n" },
        { "a\rb\n", "a\rb\r\n" },
        { "", "" },
        { "caf\xc3\xa9\n", "caf\xc3\xa9\r\n" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (tezmo::withCrLfLineEnds (juce::String::fromUTF8 (in)), juce::String::fromUTF8 (out)) << in;
}

TEST (JsonFiles, OneLineSizeIsTheSizeWritten)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("k\"ey", juce::String::fromUTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5"));
    object->setProperty ("n", juce::Array<juce::var> { 1, 2.5, true, juce::var() });
    object->setProperty ("e", juce::var (new juce::DynamicObject()));
    const juce::var values[] = {
        juce::String(),
        juce::String ("plain text"),
        juce::String ("\"\\/\a\b\f\t\r\n") + juce::String::charToString (1) + juce::String::charToString (127),
        juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"),
        juce::var (object),
        juce::Array<juce::var>(),
    };
    for (const auto& value : values)
        EXPECT_EQ (tezmo::jsonBytes (value), (juce::int64) tezmo::toJsonText (value).getNumBytesAsUTF8())
            << juce::JSON::toString (value, true);
}

TEST (JsonFiles, LoadJsonObjectFallsBackToAnEmptyObject)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("json", "", false);
    ASSERT_TRUE (dir.createDirectory().wasOk());

    const std::pair<const char*, int> cases[] = {
        { "{\"a\": 1, \"b\": 2}", 2 },
        { "[1, 2]", 0 },
        { "{ broken", 0 },
        { "", 0 },
    };
    for (const auto& [text, size] : cases)
    {
        const auto f = dir.getChildFile ("doc.json");
        f.replaceWithText (text);
        const auto v = tezmo::loadJsonObject (f);
        ASSERT_NE (v.getDynamicObject(), nullptr) << text;
        EXPECT_EQ (v.getDynamicObject()->getProperties().size(), size) << text;
    }

    EXPECT_NE (tezmo::loadJsonObject (dir.getChildFile ("missing.json")).getDynamicObject(), nullptr);
    EXPECT_NE (tezmo::loadJsonObject (dir).getDynamicObject(), nullptr);

    // Saving creates the missing folder and writes CR LF lines.
    const auto nested = dir.getChildFile ("a/b/doc.json");
    ASSERT_TRUE (tezmo::saveJsonFile (nested, tezmo::loadJsonObject (dir.getChildFile ("doc.json"))));
    EXPECT_EQ (nested.loadFileAsString(), "{\r\n}");
    dir.deleteRecursively();
}

TEST_F (SaveStoreTest, SavesThatWouldPassTheCapAreRefusedAndWhatWasSavedStays)
{
    // Strings of a fifth less than the cap: one fits, two in one file do not. The cap is lowered
    // to 1 MB, so that the strings are small.
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024);
    const auto big = [] (char c) { return juce::String::repeatedString (juce::String::charToString (c), (int) (tezmo::maxSaveFileBytes * 3 / 5)); };
    juce::StringArray messages;
    {
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
        ASSERT_TRUE (store.storeKey ("theme", object ({ { "theme", "X" } })));
        ASSERT_TRUE (store.storeKey ("fxPresets", object ({ { "Robot", big ('r') } })));
        const auto content = fileText (saveFile (3));
        const auto prefs = fileText (saveFile (0));

        // The staged file would be read back as nothing (and saved as null): refused before it.
        EXPECT_FALSE (store.storeKey ("theme", object ({ { "theme", big ('a') + big ('b') } })));
        // The staged file fits, the save file with both values would not.
        EXPECT_FALSE (store.storeKey ("arpSongs", object ({ { "Song", big ('s') } })));

        ASSERT_EQ (messages.size(), 2);
        EXPECT_EQ (messages[0], SaveStore::tooLargeMessage ("theme", true));
        EXPECT_TRUE (messages[1].contains ("tezmo_content.json")) << messages[1];
        EXPECT_EQ (fileText (saveFile (0)), prefs);
        EXPECT_EQ (fileText (saveFile (3)), content);
        EXPECT_EQ (juce::JSON::parse (store.getStagedFile ("theme").loadFileAsString())["theme"].toString(), "X");
        EXPECT_FALSE (store.getStagedFile ("arpSongs").exists()); // it had no saved value

        // The refused value is not kept for the next save of the file, which goes through.
        EXPECT_TRUE (store.storeKey ("arpSongs", object ({ { "Song", "short" } })));
    }

    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), "X");
    EXPECT_EQ (valueAfterRestart ("fxPresets")["Robot"].toString().length(), big ('r').length());
    EXPECT_EQ (valueAfterRestart ("arpSongs")["Song"].toString(), "short");
}

TEST_F (SaveStoreTest, TheStoreWritesASaveOfExactlyTheCapAndRefusesAByteMore)
{
    // The store's own write gate: a save file of exactly the cap is written and read back at the
    // next start, a byte more is refused with the file left as it was. The cap is lowered to 4 KB.
    // The file is on one line, as another tool left it, so the store writes it on one line too
    // and each character of the preset's text is a byte of it.
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (4096);
    const auto text = [] (int length) { return juce::String::repeatedString ("r", length); };
    const auto fileOf = [&] (int length) { return header + "\r\n{\"fxPresets\":{\"Robot\":\"" + text (length) + "\"}}"; };
    const int fill = (int) tezmo::maxSaveFileBytes - fileOf (0).length();
    ASSERT_TRUE (saveFile (3).replaceWithText (fileOf (1), false, false, nullptr));
    juce::StringArray messages;
    {
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
        ASSERT_TRUE (store.storeKey ("fxPresets", object ({ { "Robot", text (fill) } })));
        EXPECT_EQ (saveFile (3).getSize(), tezmo::maxSaveFileBytes);
        EXPECT_EQ (fileText (saveFile (3)), fileOf (fill));
        EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

        EXPECT_FALSE (store.storeKey ("fxPresets", object ({ { "Robot", text (fill + 1) } })));
        ASSERT_EQ (messages.size(), 1);
        EXPECT_EQ (messages[0], SaveStore::pastLimitsMessage ("fxPresets", "tezmo_content.json", tezmo::JsonRefusal::tooLarge, true,
                                                              { "fxPresets" }));
        EXPECT_EQ (fileText (saveFile (3)), fileOf (fill));
    }
    EXPECT_EQ (valueAfterRestart ("fxPresets")["Robot"].toString(), text (fill));
}

// At the program's own cap, 32 MB (the test above lowers it): a save file of exactly the cap is
// written and read back, a byte more is neither, and a save that would take a full file past the
// cap is refused with the file left as it was. Costly under the sanitizers, so only the release
// build runs it (tests/CMakeLists.txt).
class SaveStoreAtTheRealCap : public SaveStoreTest
{
};

TEST_F (SaveStoreAtTheRealCap, AFileOfExactlyTheCapIsWrittenAndReadAndAnythingMoreIsRefused)
{
    ASSERT_EQ (tezmo::maxSaveFileBytes, (juce::int64) 32 * 1024 * 1024);

    // One line, as a file near the cap is written: each character of the preset's text is a byte.
    const auto contentFile = [] (int length)
    {
        const juce::DynamicObject::Ptr root = new juce::DynamicObject();
        root->setProperty ("fxPresets", object ({ { "Robot", juce::String::repeatedString ("r", length) } }));
        auto refusal = tezmo::JsonRefusal::none;
        auto text = SaveStore::buildSaveTextWithin (*root, tezmo::maxSaveFileBytes, tezmo::JsonLayout::oneLine, &refusal);
        return std::make_pair (text, refusal);
    };
    const auto fill = (int) (tezmo::maxSaveFileBytes - contentFile (1).first->getNumBytesAsUTF8()) + 1;
    const auto [atTheCap, none] = contentFile (fill);
    ASSERT_TRUE (atTheCap.has_value());
    ASSERT_EQ ((juce::int64) atTheCap->getNumBytesAsUTF8(), tezmo::maxSaveFileBytes);
    const auto [pastTheCap, tooLarge] = contentFile (fill + 1);
    EXPECT_FALSE (pastTheCap.has_value());
    EXPECT_EQ (tooLarge, tezmo::JsonRefusal::tooLarge);

    ASSERT_TRUE (saveFile (3).replaceWithText (*atTheCap, false, false, nullptr));
    juce::MemoryBlock written;
    ASSERT_TRUE (saveFile (3).loadFileAsData (written));
    {
        SaveStore store;
        juce::StringArray messages;
        store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
        EXPECT_GT (store.exportKey ("fxPresets").getSize(), fill);   // the preset's text, handed to its owner

        // A save of a few bytes more in the full file.
        EXPECT_FALSE (store.storeKey ("arpSongs", object ({ { "Song", "short" } })));
        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].contains ("32 MB")) << messages[0];
        juce::MemoryBlock after;
        ASSERT_TRUE (saveFile (3).loadFileAsData (after));
        EXPECT_TRUE (after == written);
    }

    // A byte more on disk, as another tool may leave it: not read.
    ASSERT_TRUE (saveFile (3).appendText (" ", false, false, nullptr));
    SaveStore store;
    EXPECT_FALSE (store.exportKey ("fxPresets").exists());
}

TEST_F (SaveStoreTest, AFileThatReadsWithinTheCapIsNeverRewrittenPastIt)
{
    // Written on one line, as another tool may leave it: the store's own form indents every line
    // by its depth, so this 400 KB file would be written as more than the cap.
    juce::String nested = "[" + juce::String::repeatedString ("0,", 200000) + "0]";
    for (int depth = 0; depth < 100; ++depth)
        nested = "[" + nested + "]";
    const auto onDisk = header + "\r\n{\"language\": {\"language\": \"de\"}, \"rgb\": " + nested + "}";
    ASSERT_TRUE (saveFile (0).replaceWithText (onDisk, false, false, nullptr));
    ASSERT_LT (saveFile (0).getSize(), tezmo::maxSaveFileBytes);

    // Saved on one line instead, with every key it held.
    juce::StringArray messages;
    {
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
        EXPECT_TRUE (store.storeKey ("theme", object ({ { "theme", "Y" } })));
    }
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_LT (saveFile (0).getSize(), 2 * onDisk.length());
    EXPECT_EQ (valueAfterRestart ("language")["language"].toString(), "de");
    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), "Y");

    // The staged copy its owner reads is on one line as well, within the owner's own cap.
    SaveStore restarted;
    const auto rgb = restarted.exportKey ("rgb");
    EXPECT_LT (rgb.getSize(), SaveStore::maxStagedBytesForKey ("rgb"));
    EXPECT_TRUE (juce::JSON::parse (rgb.loadFileAsString()).isArray());
}

TEST_F (SaveStoreTest, SaveFilesThatCannotBeReadAreToldOnceTheMainWindowShowsWithWhereTheyAreKept)
{
    tezmo::test::OwnDisplay::ensure();
    struct Window : juce::Component, tezmo::ui::ToastHost
    {
        void showToast (const juce::String& text, int, int) override { shown.add (text); }
        juce::StringArray shown;
    };
    tezmo::test::CapturedLog log;
    tezmo::ui::WaitingFailureToasts failuresBeforeTheWindow;

    // Preferences past the names tezmo reads, and presets cut short by a hand edit.
    juce::MemoryOutputStream names;   // a string appended to would be copied whole at each name
    names << header << "\r\n{\"theme\": {\"theme\": \"Daylight (Light)\"}";
    for (int i = 0; i < tezmo::maxJsonNames; ++i)
        names << ", \"extra" << i << "\": 0";
    names << "}";
    const auto manyNames = names.toString();
    ASSERT_TRUE (saveFile (0).replaceWithText (manyNames, false, false, nullptr));
    const auto cutShort = header + "\r\n{\"fxPresets\": {\"Robot\": {\"pitch\": 4";
    ASSERT_TRUE (saveFile (3).replaceWithText (cutShort, false, false, nullptr));

    // Start-up reads them before the main window exists: the splash's short-lived store first,
    // gone before any window is built, then the window's own store, which saves the preferences
    // while the window still waits behind the splash.
    {
        SaveStore splashStore;
        splashStore.exportKey ("splashStyle");
    }
    Window window;
    window.setSize (300, 200);
    window.addToDesktop (0);
    SaveStore store;
    ASSERT_TRUE (store.storeKey ("supportPopup", object ({ { "shown", true } })));
    const auto keptAs = work.getChildFile ("tezmo_ui_prefs.json.unreadable");
    EXPECT_EQ (fileText (keptAs), manyNames);
    window.setVisible (true);
    EXPECT_TRUE (window.shown.isEmpty());

    // Once the application has shown its window: each file once, with why, in plain words; the
    // preferences where they are kept now, the presets as they stay until they are next saved.
    failuresBeforeTheWindow.showOnMainWindow();
    ASSERT_EQ (window.shown.size(), 2) << window.shown.joinIntoString ("\n");
    EXPECT_EQ (window.shown[0], SaveStore::unreadableMessage ("tezmo_content.json", "is not complete JSON (cut short, or broken by an edit)"));
    EXPECT_EQ (window.shown[1], SaveStore::keptAsideMessage ("tezmo_ui_prefs.json", "holds more than 16384 different names, more than tezmo reads", keptAs));
    EXPECT_EQ (fileText (saveFile (3)), cutShort);
    for (const auto& message : window.shown)
        EXPECT_TRUE (log.lines().contains (message)) << message;

    // From now on a message is shown when it is told.
    store.onSaveRefused ("later");
    EXPECT_EQ (window.shown[2], "later");
}

TEST_F (SaveStoreTest, SavesPastTheJsonLimitsAreRefusedAndWhatWasSavedStays)
{
    const auto manyNames = [] (const char* prefix, int count)
    {
        auto* o = new juce::DynamicObject();
        for (int i = 0; i < count; ++i)
            o->setProperty (prefix + juce::String (i), i);
        return juce::var (o);
    };

    juce::StringArray messages;
    {
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
        ASSERT_TRUE (store.storeKey ("theme", object ({ { "theme", "X" } })));
        ASSERT_TRUE (store.storeKey ("language", manyNames ("l", 9000)));
        const auto prefs = fileText (saveFile (0));

        // Past the names tezmo reads on its own: refused before its staged copy is written.
        EXPECT_FALSE (store.storeKey ("rgb", manyNames ("r", tezmo::maxJsonNames + 1)));
        // Within them on its own, past them with the names the file holds already.
        EXPECT_FALSE (store.storeKey ("rgb", manyNames ("r", 8000)));

        // The first is too many names by itself; the second fills the file that holds the
        // language's names already, and the message names them.
        ASSERT_EQ (messages.size(), 2);
        EXPECT_EQ (messages[0], SaveStore::pastLimitsMessage ("rgb", "tezmo_ui_prefs.json", tezmo::JsonRefusal::tooManyNames, false));
        EXPECT_EQ (messages[1], SaveStore::pastLimitsMessage ("rgb", "tezmo_ui_prefs.json", tezmo::JsonRefusal::tooManyNames, false, { "language" }));
        EXPECT_TRUE (messages[0].contains ("16384 different names")) << messages[0];
        EXPECT_EQ (fileText (saveFile (0)), prefs);
        EXPECT_FALSE (store.getStagedFile ("rgb").exists()); // it had no saved value

        // The refused value is not kept for the next save of the file, which goes through.
        EXPECT_TRUE (store.storeKey ("rgb", object ({ { "mode", 2 } })));
    }

    // Everything written reads back.
    EXPECT_EQ (valueAfterRestart ("theme")["theme"].toString(), "X");
    EXPECT_EQ (valueAfterRestart ("language").getDynamicObject()->getProperties().size(), 9000);
    EXPECT_EQ ((int) valueAfterRestart ("rgb")["mode"], 2);
}

// What the user is told names the file that is full and what fills it, not merely the key that
// was saved last.
TEST_F (SaveStoreTest, ARefusedSaveNamesTheFullFileAndWhatTakesItsRoom)
{
    // Empty objects of different names, as text: a file at the names tezmo reads is quick to make.
    const auto emptyObjects = [] (const char* prefix, int count)
    {
        juce::MemoryOutputStream text;
        text << "{";
        for (int i = 0; i < count; ++i)
            text << (i > 0 ? ", \"" : "\"") << prefix << i << "\": {}";
        text << "}";
        return text.toString();
    };
    // The names of the file less its key's own: with them, the file holds all it may.
    const int fillsTheFile = tezmo::maxJsonNames - 1;

    struct Case
    {
        const char* what;
        const char* fileName;
        juce::String onDisk;        // the save file's keys
        const char* savedKey;
        juce::String saved;         // the value saved, one name more than the file takes
        juce::StringArray takingTheRoom;
        bool savedBefore;           // the file holds a value of the key
        juce::StringArray saying;
    };
    const Case cases[] = {
        { "a first song after the FX presets filled the file", "tezmo_content.json",
          "\"fxPresets\": " + emptyObjects ("a", fillsTheFile), "arpSongs", emptyObjects ("t", 1), { "fxPresets" }, false,
          { "Not saved: tezmo_content.json is full", "most of them in its FX presets", "No songs have been saved yet",
            "delete some FX presets to make room" } },
        { "the colour cycling after the preferences reached the names limit", "tezmo_ui_prefs.json",
          "\"language\": " + emptyObjects ("a", fillsTheFile), "rgb", emptyObjects ("t", 1), { "language" }, false,
          { "Not saved: tezmo_ui_prefs.json is full", "most of them in its language choice",
            "The colour-cycling settings have not been saved yet, so tezmo starts with their defaults next time." } },
        { "a theme chosen again when the preferences are at the names limit", "tezmo_ui_prefs.json",
          "\"theme\": {\"theme\": \"Daylight\"}, \"language\": " + emptyObjects ("a", fillsTheFile - 2), "theme",
          "{\"theme\": \"Night\", \"x\": 1, \"y\": 1}", { "language" }, true,
          { "Not saved: tezmo_ui_prefs.json is full", "The last save of the theme choice is kept." } },
        { "one FX preset more, when the presets fill the file themselves", "tezmo_content.json",
          "\"arpSongs\": " + emptyObjects ("a", 100) + ", \"fxPresets\": " + emptyObjects ("s", fillsTheFile - 101),
          "fxPresets", emptyObjects ("t", fillsTheFile - 100), {}, true,
          { "Not saved: too many FX presets", "tezmo_content.json would hold more than 16384 different names",
            "The FX presets saved before are kept; delete some to make room." } },
    };

    for (const auto& c : cases)
    {
        const auto file = work.getChildFile (c.fileName);
        const auto before = header + "\r\n{" + c.onDisk + "}";
        ASSERT_TRUE (file.replaceWithText (before, false, false, nullptr));
        juce::StringArray told;
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { told.add (message); };
        ASSERT_TRUE (store.getStagedFile (c.savedKey).replaceWithText (c.saved, false, false, nullptr));

        EXPECT_FALSE (store.commitKey (c.savedKey)) << c.what;
        ASSERT_EQ (told.size(), 1) << c.what;
        EXPECT_EQ (told[0], SaveStore::pastLimitsMessage (c.savedKey, c.fileName, tezmo::JsonRefusal::tooManyNames, c.savedBefore,
                                                          c.takingTheRoom))
            << c.what;
        for (const auto& words : c.saying)
            EXPECT_TRUE (told[0].contains (words)) << c.what << "\n" << told[0] << "\nlacks: " << words;
        EXPECT_EQ (fileText (file), before) << c.what;
        file.deleteFile();
    }
}

// A slider dragged over a key whose save is refused is refused at every step: the log says so
// once, and however many different refusals come, it stops at its cap.
TEST_F (SaveStoreTest, RefusalsAreLoggedOnceEachUpToTheCap)
{
    tezmo::test::CapturedLog log;

    // Nested one level deeper than tezmo reads: a few bytes, refused at once.
    juce::var tooDeep = juce::Array<juce::var>();
    for (int i = 0; i < tezmo::maxJsonNesting; ++i)
        tooDeep = juce::Array<juce::var> { tooDeep };

    SaveStore store;
    for (int step = 0; step < 20; ++step)
        EXPECT_FALSE (store.storeKey ("rgb", tooDeep));
    ASSERT_EQ (log.lines().size(), 1);
    EXPECT_EQ (log.lines()[0], SaveStore::pastLimitsMessage ("rgb", "tezmo_ui_prefs.json", tezmo::JsonRefusal::tooDeep, false));

    // Keys of every name, each refused twice (their staged copies, as their owners write them).
    for (int key = 0; key < 2 * tezmo::CappedLog::maxLines; ++key)
    {
        const auto name = "modKey" + juce::String (key);
        for (int time = 0; time < 2; ++time)
        {
            ASSERT_TRUE (store.getStagedFile (name).replaceWithText (juce::JSON::toString (tooDeep, true)));
            EXPECT_FALSE (store.commitKey (name));
        }
    }
    ASSERT_EQ (log.lines().size(), tezmo::CappedLog::maxLines);
    EXPECT_TRUE (log.lines()[tezmo::CappedLog::maxLines - 1].endsWith ("(Further lines like this are not logged.)"))
        << log.lines()[tezmo::CappedLog::maxLines - 1];
}

TEST_F (SaveStoreTest, AOneLineFileWrittenByAnotherToolIsWrittenBackNoLarger)
{
    // Compact, UTF-8 as it is, numbers as a person or another tool writes them; one escaped
    // character and an escaped slash, which are written shorter.
    const auto json = juce::String::fromUTF8 (
        "{\"language\":{\"language\":\"\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9\"},"
        "\"device\":{\"mic\":\"\xe3\x83\x9e\xe3\x82\xa4\xe3\x82\xaf \xf0\x9f\x8e\xa4\",\"out\":\"a\\/b\"},"
        "\"background\":{\"opacity\":0.35,\"gain\":1e5,\"path\":\"\\u00e9t\xc3\xa9\",\"n\":[1,-0.0,2.5E-3,true,null]},"
        "\"mine\":{\"note\":\"\xe9\x9f\xb3\",\"big\":12345678901234}}");
    const auto onDisk = header + "\r\n" + json;
    ASSERT_TRUE (saveFile (0).replaceWithText (onDisk, false, false, nullptr));
    const auto sizeRead = saveFile (0).getSize();

    {
        SaveStore store;
        // Each key's staged copy is no larger than the key was in the file.
        const auto device = store.exportKey ("device");
        EXPECT_LE (device.getSize(), (juce::int64) juce::String::fromUTF8 ("{\"mic\":\"\xe3\x83\x9e\xe3\x82\xa4\xe3\x82\xaf \xf0\x9f\x8e\xa4\",\"out\":\"a\\/b\"}").getNumBytesAsUTF8());

        // Committed as exported, the key and the whole file come back no larger, on one line.
        store.exportKey ("background");
        ASSERT_TRUE (store.commitKey ("background"));
        EXPECT_LE (saveFile (0).getSize(), sizeRead);
        ASSERT_TRUE (store.commitKey ("device"));
        EXPECT_LE (saveFile (0).getSize(), sizeRead);
        EXPECT_TRUE (tezmo::isOnOneLine (fileText (saveFile (0)).fromFirstOccurrenceOf ("\n", false, false)));
    }

    // Every value reads back the same, of the same type.
    const auto original = SaveStore::parseSaveText (onDisk);
    const auto written = SaveStore::parseSaveText (fileText (saveFile (0)));
    ASSERT_TRUE (original != nullptr && written != nullptr);
    EXPECT_EQ (tezmo::toJsonText (juce::var (written.get())), tezmo::toJsonText (juce::var (original.get())));
}

TEST_F (SaveStoreTest, ALargeOneLinePrefsFileWithTextOtherThanAsciiStillTakesSaves)
{
    // Over a third of the cap on one line, mostly Cyrillic (the cap lowered to 1 MB: 11.5 MB of the
    // program's 32): three times that with each letter escaped, which made every later save of the
    // file too large to write.
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024);
    juce::Array<juce::var> notes;
    const auto line = juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\xb7\xd0\xb2\xd1\x83\xd0\xba "), 120);
    for (int i = 0; i < (int) (tezmo::maxSaveFileBytes * 23 / 64) / (int) line.getNumBytesAsUTF8(); ++i)
        notes.add (line + juce::String (i));
    auto* root = new juce::DynamicObject();
    root->setProperty ("theme", object ({ { "theme", "Default Green" } }));
    root->setProperty ("language", object ({ { "language", juce::String::fromUTF8 ("\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9") } }));
    root->setProperty ("notes", notes);
    const auto onDisk = tezmo::writeJson (juce::var (root), tezmo::JsonForm::oneLine, tezmo::maxSaveFileBytes, header + "\r\n");
    ASSERT_TRUE (onDisk.has_value());
    ASSERT_TRUE (saveFile (0).replaceWithText (*onDisk, false, false, nullptr));
    const auto sizeRead = saveFile (0).getSize();
    ASSERT_GT (sizeRead, tezmo::maxSaveFileBytes * 11 / 32);

    juce::StringArray messages;
    {
        SaveStore store;
        store.onSaveRefused = [&] (const juce::String& message) { messages.add (message); };
        EXPECT_EQ (juce::JSON::parse (store.exportKey ("theme").loadFileAsString())["theme"].toString(), "Default Green");
        EXPECT_TRUE (store.storeKey ("theme", object ({ { "theme", "Daylight (Light)" } })));
        EXPECT_TRUE (store.storeKey ("theme", object ({ { "theme", "Default Green" } })));
    }
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (saveFile (0).getSize(), sizeRead);
    EXPECT_EQ (fileText (saveFile (0)), *onDisk);
}
