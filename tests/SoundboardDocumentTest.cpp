#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "LoweredReaderLimits.h"
#include "App/JsonFiles.h"
#include "App/SaveStore.h"
#include "AudioFixtures.h"
#include "CapturedLog.h"
#include "FileSizeLimit.h"
#include "FreshWorkingDirectory.h"
#include "FullBoardsDocument.h"
#include "PumpUntil.h"
#include "Soundboard/SoundboardDocument.h"
#include "Soundboard/SlotLoader.h"
#include "Soundboard/SoundboardEngine.h"
#include "WorkFiles.h"

using tezmo::PlayMode;
using tezmo::SoundboardEngine;
namespace test = tezmo::test;

namespace
{
using test::workFile;

juce::File writeSound (const juce::String& relativePath, int frames = 441)
{
    return test::writeWorkSound (relativePath, frames);
}

/** The soundboard part of the save file as it is on disk. */
juce::var savedDocument (const juce::String& key = tezmo::soundboardConfigKey)
{
    const auto text = tezmo::readTextFile (workFile ("tezmo_soundboard.json"));
    if (! text)
        return {};
    const auto root = tezmo::SaveStore::parseSaveText (*text);
    return root != nullptr ? root->getProperty (key) : juce::var();
}

/** A store and an engine started as the program starts them, on the current working directory,
    with the start-up decoding done. */
struct Program
{
    tezmo::SaveStore store;
    SoundboardEngine engine;
    tezmo::SoundboardWorker worker;
    tezmo::SlotLoader loader { engine, worker };
    juce::File recordings = workFile ("saved_recordings");
    int changes = 0;

    Program()
    {
        recordings.createDirectory();
        engine.onChanged = [this]
        {
            ++changes;
            tezmo::saveSoundboardConfig (engine, store);
        };
        tezmo::readSoundboardDocuments (engine, store);
        loader.start (recordings);
        EXPECT_TRUE (test::pumpUntil ([this] { return ! loader.isLoading(); }));
    }
};

namespace
{
    /** A store that tells its refusals into a list, and the soundboard read from it as at a start. */
    struct StartedBoards
    {
        explicit StartedBoards (juce::StringArray& messages)
        {
            store.onSaveRefused = [&messages] (const juce::String& message) { messages.add (message); };
            tezmo::readSoundboardDocuments (engine, store);
        }

        tezmo::SaveStore store;
        SoundboardEngine engine;
    };
}

class SoundboardDocumentTest : public ::testing::Test
{
protected:
    test::FreshWorkingDirectory directory;
};
} // namespace

//==============================================================================
TEST_F (SoundboardDocumentTest, ReadsDocumentsAsStoredAndFallsBackOnBadOnes)
{
    const auto sound = writeSound ("sounds/a.wav");
    const auto soundPath = sound.getFullPathName().toStdString();

    struct Case
    {
        std::string name, text;
        std::function<void (SoundboardEngine&)> check;
    };

    const std::vector<Case> cases {
        { "unnamed second board", R"({"boards":[{"name":"Drums"},{"name":""},{"icon":"pic.png"}]})",
          [] (SoundboardEngine& e)
          {
              ASSERT_EQ (e.boards.size(), 3u);
              EXPECT_EQ (e.boards[0].name, "Drums");
              EXPECT_EQ (e.boards[1].name, "Soundboard 2");
              EXPECT_EQ (e.boards[2].name, "Soundboard 3");
              EXPECT_EQ (e.boards[2].icon, "pic.png");
              EXPECT_EQ (e.activeBoard, 0);
              for (const auto& slots : e.boardSlots)
                  EXPECT_EQ (slots.size(), 100u);
          } },
        { "active board past the end", R"({"activeBoard":7,"boards":[{"name":"A"},{"name":"B"}]})",
          [] (SoundboardEngine& e) { EXPECT_EQ (e.activeBoard, 1); } },
        { "negative active board", R"({"activeBoard":-4,"boards":[{"name":"A"},{"name":"B"}]})",
          [] (SoundboardEngine& e) { EXPECT_EQ (e.activeBoard, 0); } },
        { "huge active board", R"({"activeBoard":1e999,"boards":[{"name":"A"},{"name":"B"}]})",
          [] (SoundboardEngine& e) { EXPECT_EQ (e.activeBoard, 1); } },
        { "malformed", R"({"boards":[{"name":"A"},)",
          [] (SoundboardEngine& e)
          {
              ASSERT_EQ (e.boards.size(), 1u);
              EXPECT_EQ (e.boards[0].name, "Soundboard 1");
              for (const auto& slot : e.liveSlots)
                  EXPECT_TRUE (slot.path.isEmpty());
          } },
        { "not an object", R"([1,2,3])",
          [] (SoundboardEngine& e) { ASSERT_EQ (e.boards.size(), 1u); EXPECT_EQ (e.boards[0].name, "Soundboard 1"); } },
        { "no boards left", R"({"boards":[1,"x",[]]})",
          [] (SoundboardEngine& e) { ASSERT_EQ (e.boards.size(), 1u); EXPECT_EQ (e.boards[0].name, "Soundboard 1"); } },
        { "legacy single board", R"({"3":{"path":")" + soundPath + R"("}})",
          [&] (SoundboardEngine& e)
          {
              ASSERT_EQ (e.boards.size(), 1u);
              EXPECT_EQ (e.boards[0].name, "Soundboard 1");
              EXPECT_EQ (e.liveSlots[3].path, sound.getFullPathName());
              EXPECT_EQ (e.liveSlots[3].name, "a.wav");
              EXPECT_NE (e.liveSlots[3].buffer, nullptr);
          } },
        { "slot keys", R"({"boards":[{"slots":{"abc":{"hotkey":"f1"},"150":{"hotkey":"f2"},"7x":{"hotkey":"f3"},"-1":{"hotkey":"f4"},"99999999999999999999":{"hotkey":"f5"},"5":"not an object"}}]})",
          [] (SoundboardEngine& e)
          {
              EXPECT_EQ (e.liveSlots[0].hotkey, "f1");
              EXPECT_EQ (e.liveSlots[7].hotkey, "f3");
              int withHotkey = 0;
              for (const auto& slot : e.liveSlots)
                  withHotkey += slot.hotkey.isNotEmpty() ? 1 : 0;
              EXPECT_EQ (withHotkey, 2);
          } },
        { "slot fields", R"({"boards":[{"slots":{"1":{"path":"C:\\Sounds\\a very long file name.wav","tags":"foo","play_mode":"Retrigger","trim_start":0.25,"trim_end":0.5},"2":{"tags":["x",3],"play_mode":"stop_others","trim_start":1e999},"3":{"play_mode":"retrigger"}}}]})",
          [] (SoundboardEngine& e)
          {
              const auto& s1 = e.liveSlots[1];
              EXPECT_EQ (s1.path, "C:\\Sounds\\a very long file name.wav");
              EXPECT_EQ (s1.name, "a very long file nam");
              EXPECT_EQ (s1.buffer, nullptr);
              EXPECT_TRUE (s1.tags.isEmpty());
              EXPECT_EQ (s1.playMode, PlayMode::Overlap);
              EXPECT_FLOAT_EQ (s1.trimStart, 0.25f);
              EXPECT_FLOAT_EQ (s1.trimEnd, 0.5f);
              EXPECT_EQ (e.liveSlots[2].tags, juce::StringArray ({ "x", "3" }));
              EXPECT_EQ (e.liveSlots[2].playMode, PlayMode::StopOthers);
              EXPECT_EQ (e.liveSlots[2].trimStart, 0.0f); // a non-finite trim keeps the default
              EXPECT_EQ (e.liveSlots[3].playMode, PlayMode::Retrigger);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = workFile ("document.json");
        ASSERT_TRUE (file.replaceWithText (c.text));
        SoundboardEngine engine;
        engine.loadConfig (file);
        c.check (engine);
    }

    SoundboardEngine missing;
    missing.loadConfig (workFile ("no such file.json"));
    ASSERT_EQ (missing.boards.size(), 1u);
    EXPECT_EQ (missing.boards[0].name, "Soundboard 1");
}

TEST_F (SoundboardDocumentTest, ASaveWithOneLatin1ByteKeepsEveryOtherNameAndIsWrittenBackInUtf8)
{
    const auto u = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const auto cyrillic = u ("\xd0\x94\xd0\xbe\xd1\x81\xd0\xba\xd0\xb0");
    const auto cjk = u ("\xe9\x9f\xb3\xe5\xa3\xb0 \xf0\x9f\x8e\xb5");
    const auto sound = writeSound (u ("\xd0\x97\xd0\xb2\xd1\x83\xd0\xba\xd0\xb8/\xe9\x9f\xb3\xe5\xa3\xb0.wav"), 321);
    const auto other = writeSound (u ("caf\xc3\xa9/n\xc3\xbc.wav"), 123);

    // One board name was edited in an editor that wrote Latin-1: its byte 0xE9 is no UTF-8.
    juce::MemoryOutputStream out;
    out << tezmo::SaveStore::headerLine << "\r\n{\"soundboardConfig\":{\"activeBoard\":1,\"boards\":["
        << "{\"name\":\"Caf\xe9\",\"icon\":\"\",\"slots\":{\"2\":{\"path\":\"" << other.getFullPathName() << "\"}}},"
        << "{\"name\":\"" << cyrillic << "\",\"icon\":\"" << u ("\xd0\xb8\xd0\xba\xd0\xbe\xd0\xbd\xd0\xba\xd0\xb0.png")
        << "\",\"slots\":{\"0\":{\"path\":\"" << sound.getFullPathName() << "\",\"tags\":[\"" << cjk << "\"]}}},"
        << "{\"name\":\"" << cjk << "\",\"icon\":\"\",\"slots\":{}}]},\"deletedRecordings\":[]}";
    const auto saveFile = workFile ("tezmo_soundboard.json");
    ASSERT_TRUE (saveFile.replaceWithData (out.getData(), out.getDataSize()));

    const auto expectBoards = [&] (SoundboardEngine& e)
    {
        ASSERT_EQ (e.boards.size(), 3u);
        EXPECT_EQ (e.boards[0].name, u ("Caf\xc3\xa9"));
        EXPECT_EQ (e.boards[1].name, cyrillic);
        EXPECT_EQ (e.boards[1].icon, u ("\xd0\xb8\xd0\xba\xd0\xbe\xd0\xbd\xd0\xba\xd0\xb0.png"));
        EXPECT_EQ (e.boards[2].name, cjk);
        EXPECT_EQ (e.boardSlots[0][2].path, other.getFullPathName());
        // The active board's sound is found and decoded.
        EXPECT_EQ (e.liveSlots[0].path, sound.getFullPathName());
        EXPECT_EQ (e.liveSlots[0].tags, juce::StringArray (cjk));
        ASSERT_NE (e.liveSlots[0].buffer, nullptr);
        EXPECT_EQ (e.liveSlots[0].buffer->getNumSamples(), 321);
    };

    {
        Program first;
        expectBoards (first.engine);
        first.engine.onChanged();
    }

    // Written back as UTF-8, the Latin-1 name with it.
    juce::MemoryBlock written;
    ASSERT_TRUE (saveFile.loadFileAsData (written));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (written.getData()), (int) written.getSize()));
    EXPECT_TRUE (written.toString().contains (u ("\"Caf\xc3\xa9\"")));

    Program second;
    expectBoards (second.engine);
}

TEST_F (SoundboardDocumentTest, ASaveFileThatIsOnlyAByteOrderMarkStartsEmptyAndIsWrittenOver)
{
    const auto saveFile = workFile ("tezmo_soundboard.json");
    ASSERT_TRUE (saveFile.replaceWithData ("\xef\xbb\xbf", 3));

    Program program;
    ASSERT_EQ (program.engine.boards.size(), 1u);
    EXPECT_EQ (program.engine.boards[0].name, "Soundboard 1");
    program.engine.onChanged();
    EXPECT_EQ (savedDocument()["boards"][0]["name"].toString(), "Soundboard 1");
}

TEST_F (SoundboardDocumentTest, FreshInstallationSavesOneEmptyBoardInKeyOrder)
{
    Program program;
    ASSERT_EQ (program.engine.boards.size(), 1u);
    EXPECT_FALSE (workFile ("tezmo_soundboard.json").exists()); // start-up saves nothing

    program.engine.onChanged();
    const auto document = savedDocument();
    EXPECT_EQ (juce::JSON::toString (document, true),
               R"({"activeBoard": 0, "boards": [{"name": "Soundboard 1", "icon": "", "slots": {}}]})");
}

TEST_F (SoundboardDocumentTest, SlotsAreWrittenWithTheirFieldsInOrder)
{
    Program program;
    auto& e = program.engine;
    const auto sound = writeSound ("sounds/b.wav");
    ASSERT_TRUE (e.loadSlot (10, sound.getFullPathName(), false));
    e.liveSlots[10].playMode = PlayMode::StopOthers;
    e.liveSlots[10].tags = { "loud", "fx" };
    e.liveSlots[10].trimStart = 0.3f;
    e.liveSlots[2].hotkey = "ctrl + f1";
    e.liveSlots[2].playMode = PlayMode::Retrigger;
    e.liveSlots[5].tags = { "a tag alone is not saved" };

    ASSERT_TRUE (tezmo::saveSoundboardConfig (e, program.store));
    const auto slots = savedDocument()["boards"][0]["slots"];
    ASSERT_NE (slots.getDynamicObject(), nullptr);

    const auto& properties = slots.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 2);
    EXPECT_EQ (properties.getName (0).toString(), "2"); // ascending index
    EXPECT_EQ (juce::JSON::toString (slots["2"], true),
               R"({"path": "", "hotkey": "ctrl + f1", "trim_start": 0.0, "trim_end": 1.0, "play_mode": "retrigger", "tags": []})");
    EXPECT_EQ (slots["10"]["path"].toString(), sound.getFullPathName());
    EXPECT_EQ (slots["10"]["play_mode"].toString(), "stop_others");
    // The float's own short text, which reads back as the same float.
    EXPECT_TRUE (tezmo::readTextFile (workFile ("tezmo_soundboard.json"))->contains ("\"trim_start\": 0.3,"));
    EXPECT_EQ ((float) (double) slots["10"]["trim_start"], 0.3f);
    EXPECT_EQ (juce::JSON::toString (slots["10"]["tags"], true), R"(["loud", "fx"])");
}

TEST_F (SoundboardDocumentTest, BoardsSlotsAndActiveBoardSurviveARestart)
{
    const auto a = writeSound ("sounds/a.wav", 300);
    const auto b = writeSound ("sounds/b.wav", 500);
    const auto gone = workFile ("sounds/gone.wav");

    {
        Program first;
        auto& e = first.engine;
        ASSERT_TRUE (e.loadSlot (0, a.getFullPathName(), false));
        e.liveSlots[0].hotkey = "f5";
        e.liveSlots[0].trimStart = 0.125f;
        e.liveSlots[0].trimEnd = 0.75f;
        e.liveSlots[0].playMode = PlayMode::Retrigger;
        e.liveSlots[0].tags = { "one", "two" };
        e.liveSlots[4].path = gone.getFullPathName();
        e.liveSlots[4].name = "gone.wav";

        e.boards[0].icon = "pics/board.png";
        const int second = e.addBoard ("Second");
        e.switchBoard (second);
        ASSERT_TRUE (e.loadSlot (99, b.getFullPathName(), false));
        e.liveSlots[99].playMode = PlayMode::StopOthers;
        e.liveSlots[50].hotkey = "ctrl + x";
        e.addBoard ("");
        e.onChanged();
    }

    Program second;
    auto& e = second.engine;
    ASSERT_EQ (e.boards.size(), 3u);
    EXPECT_EQ (e.boards[0].name, "Soundboard 1");
    EXPECT_EQ (e.boards[0].icon, "pics/board.png");
    EXPECT_EQ (e.boards[1].name, "Second");
    EXPECT_EQ (e.boards[2].name, "Soundboard 3");
    EXPECT_EQ (e.activeBoard, 1);

    // The active board's sounds are decoded again.
    EXPECT_EQ (e.liveSlots[99].path, b.getFullPathName());
    EXPECT_EQ (e.liveSlots[99].name, "b.wav");
    ASSERT_NE (e.liveSlots[99].buffer, nullptr);
    EXPECT_EQ (e.liveSlots[99].buffer->getNumSamples(), 500);
    EXPECT_EQ (e.liveSlots[99].playMode, PlayMode::StopOthers);
    EXPECT_EQ (e.liveSlots[50].hotkey, "ctrl + x");
    EXPECT_EQ (e.liveSlots[50].path, "");

    const auto& s0 = e.boardSlots[0][0];
    EXPECT_EQ (s0.path, a.getFullPathName());
    EXPECT_EQ (s0.hotkey, "f5");
    EXPECT_EQ (s0.trimStart, 0.125f);
    EXPECT_EQ (s0.trimEnd, 0.75f);
    EXPECT_EQ (s0.playMode, PlayMode::Retrigger);
    EXPECT_EQ (s0.tags, juce::StringArray ({ "one", "two" }));

    // A sound file that has gone keeps its slot's path and name and is written back as it was.
    e.switchBoard (0);
    second.loader.loadLiveBoard();
    ASSERT_TRUE (test::pumpUntil ([&] { return ! second.loader.isLoading(); }));
    EXPECT_EQ (e.liveSlots[4].path, gone.getFullPathName());
    EXPECT_EQ (e.liveSlots[4].name, "gone.wav");
    EXPECT_EQ (e.liveSlots[4].buffer, nullptr);
    ASSERT_NE (e.liveSlots[0].buffer, nullptr);
    e.onChanged();
    EXPECT_EQ (savedDocument()["boards"][0]["slots"]["4"]["path"].toString(), gone.getFullPathName());
    EXPECT_EQ ((int) savedDocument()["activeBoard"], 0);
}

//==============================================================================
namespace
{
    juce::String slotPath (int board, int slot)
    {
        return "/home/someone/Sounds/board " + juce::String (board) + "/"
               + juce::String::repeatedString ("long name ", 20) + juce::String (slot) + ".wav";
    }

    // The slots filled on each board of the file below.
    constexpr int filledSlots[] = { 0, 7, 50, 99 };

    // Every board, each with a few slots, written on one line without blanks as another tool may
    // write it.
    juce::MemoryBlock fullBoardsSaveFile()
    {
        juce::MemoryOutputStream out;
        out << tezmo::SaveStore::headerLine << "\r\n{\"soundboardConfig\":{\"activeBoard\":999,\"boards\":[";
        for (int b = 0; b < SoundboardEngine::maxBoards; ++b)
        {
            out << (b > 0 ? "," : "") << "{\"name\":\"Board " << b << "\",\"icon\":\"\",\"slots\":{";
            for (const int s : filledSlots)
                out << (s > 0 ? "," : "") << "\"" << s << "\":{\"path\":\"" << slotPath (b, s)
                    << "\",\"hotkey\":\"\",\"trim_start\":0.0,\"trim_end\":1.0,\"play_mode\":\"overlap\",\"tags\":[\"t\"]}";
            out << "}}";
        }
        out << "]},\"deletedRecordings\":[]}";
        return out.getMemoryBlock();
    }
}

TEST_F (SoundboardDocumentTest, ASaveFileNearTheCapReachesTheBoardsAndEverySaveKeepsThem)
{
    // The file is just under the cap as it is (the cap is lowered to a fortieth above it, 1.3 MB:
    // the program's own 32 MB takes every slot of every board), but past it with a blank after
    // each comma and colon (the framework's one line) and far past it multi-line.
    const auto saveFile = workFile ("tezmo_soundboard.json");
    const auto content = fullBoardsSaveFile();
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles ((juce::int64) content.getSize() + (juce::int64) content.getSize() / 40);
    ASSERT_TRUE (saveFile.replaceWithData (content.getData(), content.getSize()));
    ASSERT_GT (saveFile.getSize(), tezmo::maxSaveFileBytes * 15 / 16);
    ASSERT_LT (saveFile.getSize(), tezmo::maxSaveFileBytes);
    // No comma or colon in the names and paths: each one is a blank more in the framework's form.
    const auto* bytes = static_cast<const char*> (content.getData());
    const auto blanks = std::count_if (bytes, bytes + content.getSize(), [] (char c) { return c == ',' || c == ':'; });
    ASSERT_GT (saveFile.getSize() + blanks, tezmo::maxSaveFileBytes);
    const auto recordings = workFile ("saved_recordings");
    const auto cleared = recordings.getChildFile ("cleared.wav").getFullPathName();
    juce::StringArray messages;

    {
        StartedBoards started (messages);
        auto& store = started.store;
        auto& engine = started.engine;

        // Every board reaches the soundboard, through a staged copy on one line like the file.
        ASSERT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
        EXPECT_EQ (engine.activeBoard, 999);
        EXPECT_EQ (engine.liveSlots[99].path, slotPath (999, 99));
        EXPECT_EQ (engine.boardSlots[0][0].path, slotPath (0, 0));
        EXPECT_FALSE (store.getStagedFile (tezmo::soundboardConfigKey).loadFileAsString().containsChar ('\n'));

        // A save of the file's other key keeps every board in it.
        ASSERT_TRUE (tezmo::saveDeletedRecordings (engine, store, recordings, cleared));
        const auto text = saveFile.loadFileAsString();
        EXPECT_TRUE (text.contains (slotPath (0, 0)) && text.contains (slotPath (999, 99)));

        // So does the soundboard's own save of all of them.
        engine.liveSlots[7].hotkey = "f7";
        EXPECT_TRUE (tezmo::saveSoundboardConfig (engine, store));
    }
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    // Written back on one line, no larger than it was read but for the path and hotkey added.
    EXPECT_LE (saveFile.getSize(), (juce::int64) (content.getSize() + cleared.getNumBytesAsUTF8() + 4));
    EXPECT_TRUE (tezmo::isOnOneLine (saveFile.loadFileAsString().fromFirstOccurrenceOf ("\n", false, false)));

    tezmo::SaveStore store;
    SoundboardEngine engine;
    tezmo::readSoundboardDocuments (engine, store);
    ASSERT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
    EXPECT_EQ (engine.liveSlots[7].hotkey, "f7");
    EXPECT_EQ (engine.boardSlots[500][50].path, slotPath (500, 50));
    EXPECT_EQ (engine.deletedRecordings, std::set<juce::String> ({ cleared }));
}

namespace
{
    // Counts the bytes written to it, keeping none.
    struct ByteCount final : juce::OutputStream
    {
        bool write (const void*, size_t n) override { bytes += (juce::int64) n; return true; }
        juce::int64 getPosition() override { return bytes; }
        bool setPosition (juce::int64) override { return false; }
        void flush() override {}
        juce::int64 bytes = 0;
    };
}

TEST_F (SoundboardDocumentTest, ALargeMultiLineSaveWithTextOtherThanAsciiReachesEveryBoardAndEverySaveKeepsIt)
{
    // Names in Cyrillic and paths of Cyrillic, Japanese and a note outside the first plane (two,
    // three and four bytes in UTF-8), almost twice as large with each of them escaped. The cap is
    // lowered to a fifth above the file (3 MB; the program's own 32 MB takes 40 such slots a board).
    const auto document = tezmo::test::fullBoardsDocument (
        8, [] (int b) { return juce::String::fromUTF8 ("\xd0\x94\xd0\xbe\xd1\x81\xd0\xba\xd0\xb0 ") + juce::String (b); },
        [] (int b, int s)
        {
            return juce::String::fromUTF8 ("/home/\xd0\xb0\xd0\xbd\xd1\x8f/\xd0\x97\xd0\xb2\xd1\x83\xd0\xba\xd0\xb8/") + juce::String (b) + "/"
                   + juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3\xe5\xa3\xb0 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba "), 25)
                   + juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5 ") + juce::String (s) + ".wav";
        });

    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    root->setProperty (tezmo::soundboardConfigKey, document);
    const auto text = tezmo::writeJson (juce::var (root.get()), tezmo::JsonForm::multiLine, tezmo::maxSaveFileBytes,
                                        tezmo::SaveStore::headerLine + juce::String ("\r\n"));
    ASSERT_TRUE (text.has_value());
    const auto saveFile = workFile ("tezmo_soundboard.json");
    ASSERT_TRUE (saveFile.replaceWithText (*text, false, false, nullptr));
    const auto sizeRead = saveFile.getSize();
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (sizeRead + sizeRead / 5);
    ASSERT_GT (sizeRead, tezmo::maxSaveFileBytes * 3 / 4);

    // What the framework's writer made of it, the form every save took before.
    ByteCount frameworkForm;
    juce::JSON::writeToStream (frameworkForm, juce::var (root.get()), false);
    ASSERT_GT (frameworkForm.bytes, tezmo::maxSaveFileBytes);

    juce::StringArray messages;
    {
        StartedBoards started (messages);
        auto& store = started.store;
        auto& engine = started.engine;

        ASSERT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
        EXPECT_EQ (engine.activeBoard, SoundboardEngine::maxBoards - 1);
        EXPECT_EQ (engine.boards[500].name, document["boards"][500]["name"].toString());
        EXPECT_EQ (engine.liveSlots[7].path, document["boards"][999]["slots"]["7"]["path"].toString());
        EXPECT_EQ (engine.boardSlots[0][0].path, document["boards"][0]["slots"]["0"]["path"].toString());

        // The soundboard's own save of every board.
        engine.liveSlots[7].hotkey = "f7";
        EXPECT_TRUE (tezmo::saveSoundboardConfig (engine, store));
    }
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // Written back multi-line, as it was, no larger but for the hotkey set, with every board (read
    // as a start reads it above).
    EXPECT_LE (saveFile.getSize(), sizeRead + 2);
    const auto written = tezmo::readTextFile (saveFile);
    ASSERT_TRUE (written.has_value());
    EXPECT_FALSE (tezmo::isOnOneLine (written->fromFirstOccurrenceOf ("\n", false, false)));
    const auto reread = tezmo::SaveStore::parseSaveText (*written);
    ASSERT_NE (reread, nullptr);
    const auto saved = reread->getProperty (tezmo::soundboardConfigKey);
    ASSERT_EQ (saved["boards"].size(), SoundboardEngine::maxBoards);
    EXPECT_EQ (saved["boards"][999]["slots"]["7"]["hotkey"].toString(), "f7");
    EXPECT_EQ (saved["boards"][500]["slots"]["5"]["path"].toString(), document["boards"][500]["slots"]["5"]["path"].toString());
    EXPECT_EQ (saved["boards"][500]["name"].toString(), document["boards"][500]["name"].toString());
}

TEST_F (SoundboardDocumentTest, BoardsTooLargeToStageAreKeptAndTheUserIsTold)
{
    // Names of raw control characters, which JSON allows only escaped but the parser takes (left
    // by another tool): a third of the cap in the file (lowered to 1 MB: 11 MB of the program's
    // 32), but written as the six-byte escapes JSON asks for, not even one line of them fits it.
    tezmo::test::LoweredReaderLimits lowered;
    lowered.saveFiles (1024 * 1024);
    const auto name = juce::String::repeatedString (juce::String::charToString (1), (int) (tezmo::maxSaveFileBytes * 11 / 32 / 10));
    juce::MemoryOutputStream written;
    written << tezmo::SaveStore::headerLine << "\r\n{\"soundboardConfig\": {\"boards\": [";
    for (int b = 0; b < 10; ++b)
        written << (b > 0 ? ", " : "") << "{\"name\": \"" << name << "\"}";
    written << "]}}";
    const auto text = written.toString();
    const auto saveFile = workFile ("tezmo_soundboard.json");
    ASSERT_TRUE (saveFile.replaceWithText (text, false, false, nullptr));
    const auto onDisk = saveFile.loadFileAsString();
    juce::StringArray messages;

    {
        StartedBoards started (messages);
        auto& store = started.store;
        auto& engine = started.engine;

        // The soundboard starts with its default board, and the user is told why.
        EXPECT_EQ (engine.boards.size(), 1u);
        ASSERT_EQ (messages.size(), 1);
        EXPECT_EQ (messages[0], tezmo::SaveStore::tooLargeToShowMessage (tezmo::soundboardConfigKey, "tezmo_soundboard.json"));
        EXPECT_TRUE (messages[0].startsWith ("The saved soundboards in tezmo_soundboard.json are too large")) << messages[0];

        // Saved, its one board would take the place of the ten it never saw.
        engine.liveSlots[0].hotkey = "f1";
        EXPECT_FALSE (tezmo::saveSoundboardConfig (engine, store));
        ASSERT_EQ (messages.size(), 2);
        EXPECT_EQ (messages[1], tezmo::SaveStore::heldKeyMessage (tezmo::soundboardConfigKey, "tezmo_soundboard.json"));
        EXPECT_FALSE (store.getStagedFile (tezmo::soundboardConfigKey).exists());
    }

    EXPECT_EQ (saveFile.loadFileAsString(), onDisk);
    tezmo::SaveStore restarted;
    EXPECT_EQ (restarted.getSaveFile (2).root->getProperty (tezmo::soundboardConfigKey)["boards"].size(), 10);
}

namespace
{
    const juce::String boardsPastTheMostRead ("holds 1001 boards, more than the 1000 there can be; only the first 1000 are read");

    /** One board more than there can be, each with a slot, as a hand edit or another tool may
        leave them, in the boards' save file. The file's bytes. */
    juce::MemoryBlock writeBoardsPastTheMost()
    {
        juce::MemoryOutputStream out;
        out << tezmo::SaveStore::headerLine << "\r\n{\"soundboardConfig\":{\"activeBoard\":0,\"boards\":[";
        for (int b = 0; b < SoundboardEngine::maxBoards + 1; ++b)
            out << (b > 0 ? "," : "") << "{\"name\":\"B" << b << "\",\"slots\":{\"5\":{\"path\":\"/s/" << b << ".wav\"}}}";
        out << "]},\"deletedRecordings\":[]}";
        EXPECT_TRUE (workFile ("tezmo_soundboard.json").replaceWithData (out.getData(), out.getDataSize()));
        return out.getMemoryBlock();
    }
}

TEST_F (SoundboardDocumentTest, BoardsPastTheMostThereCanBeAreKeptWithTheirFileAndTheUserIsTold)
{
    const int held = SoundboardEngine::maxBoards + 1;
    writeBoardsPastTheMost();
    const auto saveFile = workFile ("tezmo_soundboard.json");
    const auto keptAs = workFile ("tezmo_soundboard.json.kept");
    const auto why = boardsPastTheMostRead;
    const auto cleared = workFile ("saved_recordings/cleared.wav").getFullPathName();
    juce::StringArray messages;

    {
        StartedBoards started (messages);
        auto& store = started.store;
        auto& engine = started.engine;
        ASSERT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
        ASSERT_EQ (messages, juce::StringArray (tezmo::SaveStore::partlyReadMessage (tezmo::soundboardConfigKey, "tezmo_soundboard.json", why)));
        EXPECT_TRUE (messages[0].startsWith ("Not all of the soundboards in tezmo_soundboard.json could be read")) << messages[0];

        // A save of the file's other key writes the boards back as they were read, every one.
        ASSERT_TRUE (tezmo::saveDeletedRecordings (engine, store, workFile ("saved_recordings"), cleared));
        EXPECT_EQ (savedDocument()["boards"].size(), held);
        EXPECT_FALSE (keptAs.exists());

        // The soundboard's own save would leave the last board out: the file is kept aside first.
        engine.liveSlots[1].hotkey = "f1";
        EXPECT_TRUE (tezmo::saveSoundboardConfig (engine, store));
        ASSERT_EQ (messages.size(), 2);
        EXPECT_EQ (messages[1], tezmo::SaveStore::partlyReadKeptAsideMessage (tezmo::soundboardConfigKey, "tezmo_soundboard.json", why, keptAs));
        EXPECT_EQ (savedDocument()["boards"].size(), SoundboardEngine::maxBoards);

        // Later saves replace only the new file.
        engine.liveSlots[1].hotkey = "f2";
        EXPECT_TRUE (tezmo::saveSoundboardConfig (engine, store));
        EXPECT_EQ (messages.size(), 2);
    }

    const auto keptRoot = tezmo::SaveStore::parseSaveText (keptAs.loadFileAsString());
    ASSERT_NE (keptRoot, nullptr);
    const auto keptBoards = keptRoot->getProperty (tezmo::soundboardConfigKey)["boards"];
    ASSERT_EQ (keptBoards.size(), held);
    EXPECT_EQ (keptBoards[held - 1]["slots"]["5"]["path"].toString(), "/s/1000.wav");
    EXPECT_EQ (keptRoot->getProperty (tezmo::deletedRecordingsKey)[0].toString(), cleared);
    EXPECT_FALSE (workFile ("tezmo_soundboard.json.kept2").exists());

    // The next start reads the boards saved, without a word.
    StartedBoards started (messages);
    auto& store = started.store;
    auto& engine = started.engine;
    EXPECT_EQ (messages.size(), 2);
    ASSERT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
    EXPECT_EQ (engine.liveSlots[1].hotkey, "f2");
    EXPECT_EQ (engine.boardSlots[999][5].path, "/s/999.wav");
    EXPECT_EQ (engine.deletedRecordings, std::set<juce::String> ({ cleared }));
}

TEST_F (SoundboardDocumentTest, BoardsPastTheMostThereCanBeStayWholeInTheirFileWhenTheirSaveCannotBeWritten)
{
    const auto onDisk = writeBoardsPastTheMost();
    const auto saveFile = workFile ("tezmo_soundboard.json");
    const auto read = tezmo::SaveStore::partlyReadMessage (tezmo::soundboardConfigKey, "tezmo_soundboard.json", boardsPastTheMostRead);
    juce::StringArray messages;

    {
        StartedBoards started (messages);
        auto& store = started.store;
        auto& engine = started.engine;
        ASSERT_EQ (messages, juce::StringArray (read));

        // The boards' own save is staged, but the save file's write stops part-way (a file-size
        // limit, as a full disk would).
        engine.liveSlots[1].hotkey = "f1";
        ASSERT_TRUE (tezmo::saveJsonFile (store.getStagedFile (tezmo::soundboardConfigKey), engine.buildConfigDocument()));
        {
            test::FileSizeLimit limit (4096);
            EXPECT_FALSE (store.commitKey (tezmo::soundboardConfigKey));
        }

        // Not saved, and said so: the file is where it was, whole, and nothing is kept aside.
        ASSERT_EQ (messages.size(), 2) << messages.joinIntoString ("\n");
        EXPECT_EQ (messages[1], tezmo::SaveStore::partlyReadNotWrittenMessage (
                                    tezmo::soundboardConfigKey, saveFile, "writing it failed: a full disk, or a folder tezmo may not write in"));
        EXPECT_TRUE (messages[1].startsWith ("Not saved: tezmo could not write ")) << messages[1];
        EXPECT_FALSE (messages[1].contains ("in its place")) << messages[1];
        juce::StringArray names;
        for (const auto& f : juce::File::getCurrentWorkingDirectory().findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        EXPECT_EQ (names, juce::StringArray (".tezmo_soundboard.json.lock", "tezmo_soundboard.json"));
        juce::MemoryBlock now;
        ASSERT_TRUE (saveFile.loadFileAsData (now));
        EXPECT_EQ (now, onDisk);
    }

    // tezmo ends there: the next start reads the boards as before, and says again what it will
    // do with the file.
    StartedBoards started (messages);
    EXPECT_EQ ((int) started.engine.boards.size(), SoundboardEngine::maxBoards);
    EXPECT_EQ (started.engine.boardSlots[999][5].path, "/s/999.wav");
    ASSERT_EQ (messages.size(), 3);
    EXPECT_EQ (messages[2], read);

    // A save that can be written keeps it aside then, beside a copy kept before.
    const auto before = workFile ("tezmo_soundboard.json.kept");
    ASSERT_TRUE (before.replaceWithText ("kept before"));
    started.engine.liveSlots[1].hotkey = "f1";
    EXPECT_TRUE (tezmo::saveSoundboardConfig (started.engine, started.store));
    const auto keptAs = workFile ("tezmo_soundboard.json.kept2");
    ASSERT_EQ (messages.size(), 4);
    EXPECT_EQ (messages[3], tezmo::SaveStore::partlyReadKeptAsideMessage (tezmo::soundboardConfigKey, "tezmo_soundboard.json",
                                                                           boardsPastTheMostRead, keptAs));
    juce::MemoryBlock kept;
    ASSERT_TRUE (keptAs.loadFileAsData (kept));
    EXPECT_EQ (kept, onDisk);
    EXPECT_EQ (before.loadFileAsString(), "kept before");
    EXPECT_EQ (savedDocument()["boards"][0]["slots"]["1"]["hotkey"].toString(), "f1");
}

TEST_F (SoundboardDocumentTest, BoardsLeftOnlyInTheirKeptCopyAreToldOfAtStart)
{
    // A boards' save that stopped between keeping the file aside and putting the new one in its
    // place (tezmo killed, the power gone) leaves only the copy kept; an older copy is beside it.
    const auto boards = writeBoardsPastTheMost();
    const auto older = workFile ("tezmo_soundboard.json.kept");
    ASSERT_TRUE (older.replaceWithText ("older"));
    ASSERT_TRUE (older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (1)));
    const auto newest = workFile ("tezmo_soundboard.json.kept2");
    ASSERT_TRUE (workFile ("tezmo_soundboard.json").moveFileTo (newest));

    test::CapturedLog log;
    juce::StringArray messages;
    StartedBoards started (messages);
    EXPECT_EQ (started.engine.boards.size(), 1u);
    const auto told = tezmo::SaveStore::missingButKeptMessage ("tezmo_soundboard.json", newest);
    EXPECT_TRUE (log.lines().contains (told)) << log.lines().joinIntoString ("\n");
    EXPECT_TRUE (told.contains (newest.getFullPathName() + " ")) << told;

    // Once the boards are saved again, the file is there and nothing more is said.
    ASSERT_TRUE (tezmo::saveSoundboardConfig (started.engine, started.store));
    test::CapturedLog restartLog;
    tezmo::SaveStore restarted;
    EXPECT_TRUE (restartLog.lines().isEmpty()) << restartLog.lines().joinIntoString ("\n");
    EXPECT_EQ (newest.getSize(), (juce::int64) boards.getSize());
}

//==============================================================================
TEST_F (SoundboardDocumentTest, NewRecordingsFillEmptySlotsOfTheActiveBoardWithoutSaving)
{
    const auto held = writeSound ("elsewhere/held.wav");
    writeSound ("saved_recordings/a.wav");
    writeSound ("saved_recordings/sub/c.wav");
    workFile ("saved_recordings/note.txt").replaceWithText ("not a sound");
    const bool withMp3 = test::encodeMp3 (writeSound ("scratch/b.wav", 4410), workFile ("saved_recordings/b.mp3"));
    writeSound ("saved_recordings/UPPER.WAV");

    {
        tezmo::SaveStore store;
        SoundboardEngine engine;
        ASSERT_TRUE (engine.loadSlot (0, held.getFullPathName(), false));
        tezmo::saveSoundboardConfig (engine, store);
    }
    const auto savedBefore = workFile ("tezmo_soundboard.json").loadFileAsString();

    Program program;
    auto& e = program.engine;
    juce::StringArray loaded;
    for (int i = 1; i < 4; ++i)
        if (e.liveSlots[(size_t) i].buffer != nullptr)
            loaded.add (e.liveSlots[(size_t) i].name);
    loaded.sort (false);

    juce::StringArray expected { "a.wav", "UPPER.WAV" };
    if (withMp3)
        expected.add ("b.mp3");
    expected.sort (false);
    EXPECT_EQ (loaded, expected) << (withMp3 ? "" : "(no MP3 encoder: the MP3 case is not checked)");
    EXPECT_EQ (e.liveSlots[0].path, held.getFullPathName());
    EXPECT_EQ (e.liveSlots[(size_t) expected.size() + 1].buffer, nullptr); // nothing from subfolders or text files

    EXPECT_EQ (program.changes, 0);
    EXPECT_EQ (workFile ("tezmo_soundboard.json").loadFileAsString(), savedBefore);
}

TEST_F (SoundboardDocumentTest, ClearedRecordingsStayOutAndOthersComeBack)
{
    const auto kept = writeSound ("saved_recordings/rec_0_1.wav");
    const auto cleared = writeSound ("saved_recordings/rec_1_2.wav");
    const auto notARecording = writeSound ("sounds/x.wav");

    {
        Program first;
        auto& e = first.engine;
        ASSERT_NE (e.liveSlots[0].buffer, nullptr);
        ASSERT_NE (e.liveSlots[1].buffer, nullptr);

        // Cleared from its slot by the user: remembered and saved at once.
        const auto path = e.clearSlot (e.liveSlots[0].path == cleared.getFullPathName() ? 0 : 1);
        EXPECT_EQ (path, cleared.getFullPathName());
        EXPECT_TRUE (tezmo::saveDeletedRecordings (e, first.store, first.recordings, path));
        EXPECT_FALSE (tezmo::saveDeletedRecordings (e, first.store, first.recordings, notARecording.getFullPathName()));
        EXPECT_FALSE (tezmo::saveDeletedRecordings (e, first.store, first.recordings, {}));

        // The kept recording moves to another board; the active board is the one without it.
        const int other = e.addBoard ("Other");
        e.switchBoard (other);
        e.onChanged();
    }

    EXPECT_EQ (juce::JSON::toString (savedDocument (tezmo::deletedRecordingsKey), true),
               juce::JSON::toString (juce::Array<juce::var> { cleared.getFullPathName() }, true));

    Program second;
    auto& e = second.engine;
    EXPECT_EQ (e.deletedRecordings, std::set<juce::String> { cleared.getFullPathName() });
    EXPECT_EQ (e.activeBoard, 1);
    // Held by the first board only, so loaded again here; the cleared one stays out.
    EXPECT_EQ (e.liveSlots[0].path, kept.getFullPathName());
    EXPECT_EQ (e.liveSlots[1].buffer, nullptr);
    for (const auto& slots : e.boardSlots)
        for (const auto& slot : slots)
            EXPECT_NE (slot.path, cleared.getFullPathName());
}

TEST_F (SoundboardDocumentTest, DeletedRecordingsReadOnlyFromAnArrayOfPaths)
{
    const auto file = workFile ("deleted.json");
    SoundboardEngine engine;
    for (const auto* text : { R"({"a": 1})", "[\"a\",", "" })
    {
        file.replaceWithText (text);
        engine.deletedRecordings.insert ("stale");
        engine.loadDeletedRecordings (file);
        EXPECT_TRUE (engine.deletedRecordings.empty()) << text;
    }
    file.replaceWithText (R"(["b", "a", "b"])");
    engine.loadDeletedRecordings (file);
    EXPECT_EQ (engine.deletedRecordings, (std::set<juce::String> { "a", "b" }));
    EXPECT_EQ (juce::JSON::toString (engine.deletedRecordingsDocument(), true), R"(["a", "b"])");
}

TEST_F (SoundboardDocumentTest, FailedWriteKeepsTheLastGoodDocument)
{
    Program program;
    auto& e = program.engine;
    e.liveSlots[1].hotkey = "f1";
    ASSERT_TRUE (tezmo::saveSoundboardConfig (e, program.store));
    const auto good = workFile ("tezmo_soundboard.json").loadFileAsString();

    // The staged file cannot be written (a folder stands in its place).
    const auto staged = program.store.getStagedFile (tezmo::soundboardConfigKey);
    ASSERT_TRUE (staged.deleteFile());
    ASSERT_TRUE (staged.createDirectory().wasOk());

    e.liveSlots[1].hotkey.clear();
    e.boards[0].name = "Renamed";
    EXPECT_FALSE (tezmo::saveSoundboardConfig (e, program.store));
    EXPECT_EQ (workFile ("tezmo_soundboard.json").loadFileAsString(), good);
    EXPECT_EQ (savedDocument()["boards"][0]["slots"]["1"]["hotkey"].toString(), "f1");
}

//==============================================================================
TEST_F (SoundboardDocumentTest, ADocumentBringsItsFirstBoardsUpToTheCap)
{
    juce::String text ("{\"activeBoard\": 99999, \"boards\": [");
    for (int i = 0; i < SoundboardEngine::maxBoards + 500; ++i)
        text << (i > 0 ? "," : "") << "{\"name\": \"B" << i << "\"}";
    text << ", 7, []]}"; // no boards
    const auto file = workFile ("many boards.json");
    ASSERT_TRUE (file.replaceWithText (text));

    SoundboardEngine engine;
    EXPECT_EQ (engine.readConfig (file), SoundboardEngine::maxBoards + 500);
    ASSERT_EQ ((int) engine.boards.size(), SoundboardEngine::maxBoards);
    EXPECT_EQ (engine.boards.front().name, "B0");
    EXPECT_EQ (engine.boards.back().name, "B" + juce::String (SoundboardEngine::maxBoards - 1));
    EXPECT_EQ (engine.activeBoard, SoundboardEngine::maxBoards - 1);
}

TEST_F (SoundboardDocumentTest, StartUpDecodingFillsTheSlotsAfterwardsAndOnlyOnItsOwnBoard)
{
    const auto a = writeSound ("sounds/a.wav", 300);
    const auto b = writeSound ("sounds/b.wav", 500);
    writeSound ("saved_recordings/rec_9_1.wav", 200);
    {
        Program first;
        ASSERT_TRUE (first.engine.loadSlot (0, a.getFullPathName(), false));
        ASSERT_TRUE (first.engine.loadSlot (2, b.getFullPathName(), false));
        first.engine.addBoard ("Other");
        first.engine.onChanged();
    }

    tezmo::SaveStore store;
    SoundboardEngine engine;
    tezmo::SoundboardWorker worker;
    tezmo::SlotLoader loader { engine, worker };
    juce::Array<int> filled;
    loader.onSlotLoaded = [&] (int slot) { filled.add (slot); };
    tezmo::readSoundboardDocuments (engine, store);
    loader.start (workFile ("saved_recordings"));

    // Nothing is decoded on the caller's thread: the slots have their names, not yet their sounds.
    EXPECT_EQ (engine.liveSlots[0].name, "a.wav");
    EXPECT_EQ (engine.liveSlots[0].buffer, nullptr);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! loader.isLoading(); }));

    // Saved sounds in slot order, then the recording in the first free slot.
    EXPECT_EQ (filled, juce::Array<int> ({ 0, 2, 1 }));
    ASSERT_NE (engine.liveSlots[2].buffer, nullptr);
    EXPECT_EQ (engine.liveSlots[2].buffer->getNumSamples(), 500);
    EXPECT_EQ (engine.liveSlots[1].name, "rec_9_1.wav");
    EXPECT_EQ (engine.boardSlots[0][2].buffer, engine.liveSlots[2].buffer);

    // Started again, and the user switches board at once: the first board's sounds never land on
    // the board now live.
    SoundboardEngine again;
    tezmo::SoundboardWorker secondWorker;
    tezmo::SlotLoader secondLoader { again, secondWorker };
    tezmo::readSoundboardDocuments (again, store);
    secondLoader.start (workFile ("saved_recordings"));
    again.switchBoard (1);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! secondLoader.isLoading(); }));
    for (const auto& slot : again.liveSlots)
        EXPECT_EQ (slot.buffer, nullptr);
}

TEST_F (SoundboardDocumentTest, QuittingDuringStartUpDecodingStopsItCleanly)
{
    // Long enough that the decoding is still running when the loader goes.
    juce::AudioBuffer<float> silence (2, 44100 * 600);
    silence.clear();
    juce::FlacAudioFormat flac;
    const auto longSound = workFile ("sounds/long.flac");
    longSound.getParentDirectory().createDirectory();
    ASSERT_TRUE (test::writeAudioFile (flac, longSound, silence, 44100.0, 16));
    {
        Program first;
        for (int slot = 0; slot < 3; ++slot)
            first.engine.liveSlots[(size_t) slot].path = longSound.getFullPathName();
        first.engine.onChanged();
    }

    tezmo::SaveStore store;
    SoundboardEngine engine;
    {
        tezmo::SoundboardWorker worker;
        tezmo::SlotLoader loader { engine, worker };
        tezmo::readSoundboardDocuments (engine, store);
        loader.start (workFile ("saved_recordings"));
    } // quit: the loader stops and waits for its thread

    bool marker = false;
    juce::MessageManager::callAsync ([&marker] { marker = true; });
    EXPECT_TRUE (test::pumpUntil ([&] { return marker; }));
    for (const auto& slot : engine.liveSlots)
        EXPECT_EQ (slot.buffer, nullptr);
    EXPECT_EQ (engine.audioBudget.used(), 0);
}
