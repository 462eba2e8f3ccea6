#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

#include "AudioFixtures.h"
#include "BoardRig.h"
#include "FreshWorkingDirectory.h"
#include "PumpUntil.h"
#include "Soundboard/BoardPictures.h"
#include "WorkFiles.h"

namespace test = tezmo::test;
using test::workFile;

namespace
{
/** Holds the soundboard worker with a job of its own until released (or gone), so that what is
    queued behind it has certainly not run yet when the test looks. */
struct WorkerGate
{
    explicit WorkerGate (tezmo::SoundboardWorker& worker)
    {
        worker.run ([open = open] (const std::atomic<bool>&) { open->wait(); });
    }
    ~WorkerGate() { release(); }
    void release() { open->signal(); }

    std::shared_ptr<juce::WaitableEvent> open = std::make_shared<juce::WaitableEvent>();
};

// Twenty seconds each: long enough that a decode on the message thread would freeze the window.
juce::File writeLongSound (const juce::String& name) { return test::writeWorkSound ("sounds/" + name, 44100 * 20); }

/** Gives board 1 (added when missing) saved sounds in the first slots, as a saved document
    leaves them: paths, no audio. */
void saveSoundsOnBoard (test::BoardRig& rig, int board, const juce::StringArray& names)
{
    auto& engine = rig.soundboard;
    while ((int) engine.boards.size() <= board)
        engine.addBoard ({});
    for (int i = 0; i < names.size(); ++i)
    {
        auto& slot = engine.boardSlots[(size_t) board][(size_t) i];
        slot.path = writeLongSound (names[i]).getFullPathName();
        slot.name = names[i];
    }
    rig.page.rebuildChips();
}

void answerChooser (test::BoardRig& rig, const juce::StringArray& names)
{
    juce::Array<juce::File> files;
    for (const auto& name : names)
        files.add (writeLongSound (name));
    ASSERT_TRUE (rig.dialogs.answerFiles (files));
}

bool waitForWorker (test::BoardRig& rig)
{
    return test::pumpUntil ([&] { return ! rig.worker.isBusy(); });
}

/** True once a message posted now has been delivered. */
bool windowAnswers (const std::function<void()>& whenAnswered = {})
{
    bool answered = false;
    juce::MessageManager::callAsync ([&]
                                     {
                                         if (whenAnswered)
                                             whenAnswered();
                                         answered = true;
                                     });
    return test::pumpUntil ([&] { return answered; });
}
} // namespace

//==============================================================================
TEST (BoardDecoding, SwitchesAndChosenFilesDecodeWhileTheWindowAnswers)
{
    struct Case
    {
        const char* name;
        std::function<void (test::BoardRig&)> ask;
        std::vector<std::pair<int, juce::String>> filled;   // slot, sound
    };
    const std::vector<Case> cases {
        { "board switch",
          [] (test::BoardRig& rig)
          {
              saveSoundsOnBoard (rig, 1, { "a.wav", "b.wav", "c.wav" });
              rig.page.boardBar.chips[1]->onClick();
          },
          { { 0, "a.wav" }, { 1, "b.wav" }, { 2, "c.wav" } } },
        { "several files",
          [] (test::BoardRig& rig)
          {
              rig.soundImport.onImportMenuResult (1);
              answerChooser (rig, { "d.wav", "e.wav", "f.wav" });
          },
          { { 0, "d.wav" }, { 1, "e.wav" }, { 2, "f.wav" } } },
        { "one file into a slot",
          [] (test::BoardRig& rig)
          {
              rig.page.slotCards[5]->onLoad();
              answerChooser (rig, { "g.wav" });
          },
          { { 5, "g.wav" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::FreshWorkingDirectory directory;
        test::BoardRig rig;
        auto& slots = rig.soundboard.liveSlots;
        {
            WorkerGate gate { rig.worker };
            c.ask (rig);

            // The window answers with the decoding still to come.
            EXPECT_TRUE (windowAnswers ([&]
                                        {
                                            EXPECT_TRUE (rig.worker.isBusy());
                                            for (const auto& [slot, name] : c.filled)
                                                EXPECT_EQ (slots[(size_t) slot].buffer, nullptr) << name;
                                        }));
        }

        // Each card fills in as its sound arrives.
        ASSERT_TRUE (waitForWorker (rig));
        for (const auto& [slot, name] : c.filled)
        {
            EXPECT_NE (slots[(size_t) slot].buffer, nullptr) << name;
            EXPECT_EQ (slots[(size_t) slot].name, name);
            EXPECT_FALSE (rig.page.slotCards[(size_t) slot]->isEmpty) << name;
            EXPECT_EQ (rig.page.slotCards[(size_t) slot]->displayName, name);
        }
        EXPECT_EQ (rig.dialogs.getPending(), nullptr);
    }
}

TEST (BoardDecoding, SoundsArrivingAfterTheirBoardWentOrTheirSlotChangedAreDropped)
{
    test::FreshWorkingDirectory directory;
    test::BoardRig rig;
    auto& engine = rig.soundboard;
    saveSoundsOnBoard (rig, 1, { "a.wav", "b.wav", "c.wav" });
    saveSoundsOnBoard (rig, 2, {});
    {
        WorkerGate gate { rig.worker };
        // Board 1: its saved sounds, a file chosen for slot 5 and two imported files...
        rig.page.boardBar.chips[1]->onClick();
        rig.page.slotCards[5]->onLoad();
        answerChooser (rig, { "chosen.wav" });
        rig.soundImport.onImportMenuResult (1);
        answerChooser (rig, { "d.wav", "e.wav" });
        // ...then board 2 before any of it has arrived, where slot 6 is loaded and cleared again.
        rig.page.boardBar.chips[2]->onClick();
        rig.page.slotCards[6]->onLoad();
        answerChooser (rig, { "cleared.wav" });
        rig.page.slotCards[6]->onClear();
    }
    ASSERT_TRUE (waitForWorker (rig));

    EXPECT_EQ (engine.activeBoard, 2);
    for (const auto& slot : engine.liveSlots)
        EXPECT_EQ (slot.buffer, nullptr) << slot.name;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (engine.boardSlots[1][(size_t) i].buffer, nullptr);
        EXPECT_TRUE (engine.boardSlots[1][(size_t) i].path.isNotEmpty());   // still saved, decoded when live again
    }
    EXPECT_TRUE (engine.boardSlots[1][5].path.isEmpty());
    EXPECT_TRUE (engine.boardSlots[1][3].path.isEmpty());
    EXPECT_EQ (engine.audioBudget.used(), 0);
    EXPECT_EQ (rig.dialogs.getPending(), nullptr);   // no "Import Sounds" warning for a board that went

    // Live again, board 1 gets its saved sounds.
    rig.page.boardBar.chips[1]->onClick();
    ASSERT_TRUE (waitForWorker (rig));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE (engine.liveSlots[(size_t) i].buffer, nullptr) << i;
}

TEST (BoardDecoding, ABoardMadeLiveBeforeTheStartStepDecodesFromItOn)
{
    test::FreshWorkingDirectory directory;
    tezmo::SoundboardEngine engine;
    tezmo::SoundboardWorker worker;
    tezmo::SlotLoader loader { engine, worker };
    engine.addBoard ("Two");
    engine.boardSlots[1][0].path = writeLongSound ("a.wav").getFullPathName();

    // An App Mod switching boards while the window is built: nothing runs yet.
    engine.switchBoard (1);
    loader.loadLiveBoard();
    EXPECT_FALSE (worker.isBusy());

    loader.start (workFile ("saved_recordings"));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! worker.isBusy(); }));
    EXPECT_NE (engine.liveSlots[0].buffer, nullptr);
}

TEST (BoardDecoding, ClosingTheWindowWhileSoundsDecodeCancelsAndDeliversNothing)
{
    test::FreshWorkingDirectory directory;
    // The first sound is short, so that it arrives at once; the others are ten minutes each (one
    // file and its copy), so that their decoding is still under way when the window closes.
    const juce::StringArray names { "short0.flac", "long1.flac", "long2.flac" };
    ASSERT_TRUE (workFile ("sounds").createDirectory());
    juce::FlacAudioFormat flac;
    juce::AudioBuffer<float> silence (2, 4410);
    silence.clear();
    ASSERT_TRUE (test::writeAudioFile (flac, workFile ("sounds/" + names[0]), silence, 44100.0, 16));
    {
        // A tenth of a second at a time: ten minutes in one buffer take 200 MB.
        auto stream = std::make_unique<juce::FileOutputStream> (workFile ("sounds/" + names[1]));
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();   // the writer owns it now
        for (int i = 0; i < 6000; ++i)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }
    ASSERT_TRUE (workFile ("sounds/" + names[1]).copyFileTo (workFile ("sounds/" + names[2])));

    std::optional<test::BoardRig> rig;
    rig.emplace();
    auto& engine = rig->soundboard;
    engine.addBoard ("Long");
    for (int i = 0; i < names.size(); ++i)
        engine.boardSlots[1][(size_t) i].path = workFile ("sounds/" + names[i]).getFullPathName();
    rig->page.rebuildChips();
    rig->page.boardBar.chips[1]->onClick();
    rig->soundImport.onImportMenuResult (1);
    ASSERT_TRUE (rig->dialogs.answerFiles ({ workFile ("sounds/" + names[0]), workFile ("sounds/" + names[1]) }));
    ASSERT_TRUE (test::pumpUntil ([&] { return engine.liveSlots[0].buffer != nullptr; }));

    const auto saveFile = workFile ("tezmo_soundboard.json");
    const auto savedBefore = saveFile.loadFileAsString();
    rig.reset();   // the window closes: the worker stops and is waited for

    // Whatever the worker had posted runs before this: none of it may arrive (the engine is gone).
    EXPECT_TRUE (windowAnswers());
    EXPECT_EQ (saveFile.loadFileAsString(), savedBefore);
}

//==============================================================================
namespace
{
juce::File writePicture (const juce::String& relativePath, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::navy, (float) width, (float) height, false));
    g.fillAll();
    const auto file = workFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return file;
}
} // namespace

TEST (BoardPictures, DecodeFromTheStartStepOnOnceForEachVersionOfTheFile)
{
    test::FreshWorkingDirectory directory;
    tezmo::SoundboardWorker worker;
    tezmo::BoardPictures pictures { worker };
    juce::StringArray arrived;
    pictures.onPictureReady = [&] (const juce::String& path, const juce::Image&) { arrived.add (path); };

    const auto wide = writePicture ("wide.png", 100, 50).getFullPathName();
    const auto text = workFile ("text.png");
    ASSERT_TRUE (text.replaceWithText ("not a picture"));

    // Asked for while the window is being built: nothing runs before the start step.
    EXPECT_FALSE (pictures.thumbnailFor (wide).isValid());
    EXPECT_FALSE (pictures.thumbnailFor (text.getFullPathName()).isValid());
    EXPECT_FALSE (pictures.thumbnailFor (workFile ("missing.png").getFullPathName()).isValid());
    EXPECT_TRUE (windowAnswers());
    EXPECT_FALSE (worker.isBusy());
    EXPECT_TRUE (arrived.isEmpty());

    pictures.start();
    ASSERT_TRUE (test::pumpUntil ([&] { return ! worker.isBusy(); }));
    EXPECT_EQ (arrived, juce::StringArray { wide });
    // The centred square, never scaled up; what cannot be shown is not read again.
    EXPECT_EQ (pictures.thumbnailFor (wide).getBounds(), juce::Rectangle<int> (0, 0, 50, 50));
    EXPECT_FALSE (pictures.thumbnailFor (text.getFullPathName()).isValid());
    EXPECT_FALSE (worker.isBusy());

    // A changed file is decoded again, scaled down to the chip's thumbnail.
    writePicture ("wide.png", 400, 300);
    EXPECT_FALSE (pictures.thumbnailFor (wide).isValid());
    ASSERT_TRUE (test::pumpUntil ([&] { return ! worker.isBusy(); }));
    EXPECT_EQ (arrived.size(), 2);
    EXPECT_EQ (pictures.thumbnailFor (wide).getBounds(),
               juce::Rectangle<int> (0, 0, tezmo::BoardPictures::thumbnailSide, tezmo::BoardPictures::thumbnailSide));
}

TEST (BoardPictures, AThousandBoardsWithLargePicturesLeaveTheWindowFree)
{
    test::FreshWorkingDirectory directory;
    // A photo-sized picture, the largest a board picture may be, for every board.
    const auto first = writePicture ("pictures/board0.png", 4096, 4096);
    {
        tezmo::SaveStore store;
        tezmo::SoundboardEngine engine;
        while ((int) engine.boards.size() < tezmo::SoundboardEngine::maxBoards)
            engine.addBoard ({});
        for (size_t b = 0; b < engine.boards.size(); ++b)
        {
            const auto file = workFile ("pictures/board" + juce::String ((int) b) + ".png");
            if (b > 0)
                ASSERT_EQ (::link (first.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
            engine.boards[b].icon = file.getFullPathName();
        }
        ASSERT_TRUE (tezmo::saveSoundboardConfig (engine, store));
    }

    // The board page is built and started with every chip waiting for its picture.
    std::optional<test::BoardRig> rig;
    rig.emplace();
    auto& chips = rig->page.boardBar.chips;
    ASSERT_EQ ((int) chips.size(), tezmo::SoundboardEngine::maxBoards);
    const auto shown = [&]
    {
        int count = 0;
        for (const auto& chip : chips)
            count += chip->picture.isValid() ? 1 : 0;
        return count;
    };
    EXPECT_EQ (shown(), 0);
    EXPECT_TRUE (windowAnswers ([&] { EXPECT_LT (shown(), tezmo::SoundboardEngine::maxBoards); }));

    // Each chip shows its thumbnail as it arrives.
    ASSERT_TRUE (test::pumpUntil ([&] { return chips[0]->picture.isValid(); }));
    EXPECT_EQ (chips[0]->picture.getWidth(), tezmo::BoardPictures::thumbnailSide);

    // Closed with most still to decode: the worker stops, and nothing arrives afterwards.
    rig.reset();
    EXPECT_TRUE (windowAnswers());
}
