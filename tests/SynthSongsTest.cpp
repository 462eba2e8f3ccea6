/*
 * Tests song loading and playback. parseSongJson turns a JSON value into a pattern, with defaults
 * for missing or mistyped fields. loadSongLibrary layers eight built-in songs, a songs document
 * and a folder of .json files, each later source overriding earlier names. SongManager plays a
 * named song on a SynthEngine. Each test writes the files it needs under the current working
 * directory before constructing what reads them, since paths such as arpSongs.json are reused
 * between tests. Playback is checked with recordSynth by measuring pitch and RMS well inside each
 * step's time span.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Synth/SongLibrary.h"
#include "SynthTestHelpers.h"

using namespace tezmo;

namespace
{
juce::File writeFile (const juce::File& file, const juce::String& text)
{
    // The parent folder is created first so replaceWithText can succeed in a fresh working
    // directory. A failed write is reported, but the file is still returned.
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

/** A song at 120 BPM (half a second per beat): A4 for 0.5 s, C5 for 0.25 s, a rest of 0.25 s and
    A3 for 0.5 s, 1.5 s in all. */
juce::String fourStepSong (bool loops)
{
    // The loop flag is spliced in as a JSON literal, so the same four steps serve both the ending
    // test and the looping test.
    return juce::String (R"({ "loop": )") + (loops ? "true" : "false") + R"(, "steps": [
        { "note": "A4", "dur": 1 },
        { "note": "C5", "dur": 0.5, "vel": 0.9 },
        { "rest": true, "dur": 0.5 },
        { "note": "A3", "dur": 1 } ] })";
}

/** Checks the four steps, each measured well inside its own time span. */
void expectFourStepsFrom (const test::SynthRecording& r, double start)
{
    // Each window starts 30 ms after its step begins and ends 30 ms before the next, so
    // block-sized timing jitter cannot reach it.
    EXPECT_NEAR (r.frequencyBetween (start + 0.03, start + 0.47), 440.0, 2.0);
    EXPECT_NEAR (r.frequencyBetween (start + 0.53, start + 0.72), 523.25, 3.0);
    // The rest must be practically silent, below 1e-4 RMS.
    EXPECT_LT (r.rmsBetween (start + 0.77, start + 0.98), 1.0e-4f);
    EXPECT_NEAR (r.frequencyBetween (start + 1.03, start + 1.47), 220.0, 2.0);
}
} // namespace

TEST (SynthSongs, SongJsonTakesDefaultsForWhatIsMissing)
{
    const auto parse = [] (const char* json) { return parseSongJson (juce::JSON::parse (json)); };

    const auto full = parse (R"({ "loop": false, "steps": [ { "note": "Eb4", "dur": 0.5, "vel": 0.25, "rest": true } ] })");
    EXPECT_FALSE (full.loop);
    ASSERT_EQ (full.steps.size(), 1u);
    EXPECT_EQ (full.steps[0].note, "Eb4");
    EXPECT_FLOAT_EQ (full.steps[0].dur, 0.5f);
    EXPECT_FLOAT_EQ (full.steps[0].vel, 0.25f);
    EXPECT_TRUE (full.steps[0].rest);

    // Elements that are not objects and empty objects are default steps: C4, a quarter beat,
    // full velocity, not a rest. Other types are converted.
    const auto odd = parse (R"({ "steps": [ 5, {}, { "note": 62, "dur": "x", "vel": "0.5", "rest": "true" }, { "vel": 1e999 } ] })");
    // A document without "loop" gives a looping song.
    EXPECT_TRUE (odd.loop);
    ASSERT_EQ (odd.steps.size(), 4u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (odd.steps[(size_t) i].note, "C4");
        EXPECT_FLOAT_EQ (odd.steps[(size_t) i].dur, 0.25f);
        EXPECT_FLOAT_EQ (odd.steps[(size_t) i].vel, 1.0f);
        EXPECT_FALSE (odd.steps[(size_t) i].rest);
    }
    // The number 62 becomes the note text "62". The unparseable "x" gives a duration of 0, while
    // the text "0.5" and the text "true" are read as 0.5 and true.
    EXPECT_EQ (odd.steps[2].note, "62");
    EXPECT_FLOAT_EQ (odd.steps[2].dur, 0.0f);
    EXPECT_FLOAT_EQ (odd.steps[2].vel, 0.5f);
    EXPECT_TRUE (odd.steps[2].rest);

    // No steps at all, or steps of the wrong shape: an empty looping song.
    for (const char* json : { "{}", R"({ "steps": 3 })", R"({ "steps": { "note": "C4" } })", "[1, 2]", "7" })
    {
        const auto p = parse (json);
        EXPECT_TRUE (p.loop) << json;
        EXPECT_TRUE (p.steps.empty()) << json;
    }
}

TEST (SynthSongs, LibraryLayersBuiltInsDocumentAndFolder)
{
    // A "library" folder keeps this test's files apart from the arpSongs.json and songs folder
    // that other tests write directly in the working directory.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile ("library");
    const auto document = writeFile (root.getChildFile ("arpSongs.json"), R"({
        "Major Scale": { "steps": [ { "note": "D4" } ] },
        "Riff": { "loop": false, "steps": [ { "note": "G4" } ] },
        "Not A Song": 12 })");
    const auto folder = root.getChildFile ("songs");
    writeFile (folder.getChildFile ("riff.json"), R"({ "steps": [ { "note": "A4" } ] })");
    writeFile (folder.getChildFile ("riff.live.json"), R"({ "steps": [ { "note": "B4" } ] })");
    writeFile (folder.getChildFile ("Loud.JSON"), R"({ "steps": [ { "note": "E4" } ] })");
    writeFile (folder.getChildFile ("Major Scale.json"), R"({ "steps": [ { "note": "F4" } ] })");
    writeFile (folder.getChildFile ("notes.txt"), R"({ "steps": [] })");
    writeFile (folder.getChildFile ("sub").getChildFile ("deep.json"), R"({ "steps": [] })");
    // Broken or foreign files are skipped without a trace.
    writeFile (folder.getChildFile ("broken.json"), R"({ "steps": [ { "note": )");
    writeFile (folder.getChildFile ("array.json"), "[1, 2, 3]");
    writeFile (folder.getChildFile ("empty.json"), "");
    const char garbage[] = { 1, -1, '{', '[', '"', 0, -128, '}' };
    EXPECT_TRUE (folder.getChildFile ("garbage.json").replaceWithData (garbage, sizeof (garbage)));
    folder.getChildFile ("folder.json").createDirectory();

    const auto songs = loadSongLibrary (document, folder);
    const auto firstNote = [&] (const char* name) { return songs.at (name).steps.at (0).note; };

    EXPECT_EQ (firstNote ("Major Scale"), "F4"); // folder over document over built-in
    EXPECT_EQ (firstNote ("Riff"), "G4");
    EXPECT_FALSE (songs.at ("Riff").loop);
    // Song names are file names without the extension, with their case kept. "riff" and "Riff" are
    // therefore different songs, "riff.live" keeps its inner dot and "Loud.JSON" is found despite
    // the upper-case extension.
    EXPECT_EQ (firstNote ("riff"), "A4");
    EXPECT_EQ (firstNote ("riff.live"), "B4");
    EXPECT_EQ (firstNote ("Loud"), "E4");
    // A non-object entry in the document still becomes a song, with no steps, just like the parse
    // of "7" above.
    EXPECT_TRUE (songs.at ("Not A Song").steps.empty());
    // Blues Scale exists only among the built-ins.
    EXPECT_EQ (firstNote ("Blues Scale"), "C4");

    // A .txt file, a subfolder's file, a directory named folder.json and every unparseable or
    // non-object file stay out of the library.
    for (const char* absent : { "notes", "deep", "broken", "array", "empty", "garbage", "folder" })
        EXPECT_EQ (songs.count (absent), 0u) << absent;
    // 8 built-ins, plus Riff and Not A Song from the document, plus riff, riff.live and Loud from
    // the folder. Major Scale replaces a built-in rather than adding a song.
    EXPECT_EQ (songs.size(), 8u + 2u + 3u);

    // Missing or unreadable sources leave the built-ins.
    EXPECT_EQ (loadSongLibrary (root.getChildFile ("missing.json"), root.getChildFile ("nowhere")).size(), 8u);
    // The kinds of source are swapped here: a broken document and a file passed as the folder
    // still leave the 8 built-ins.
    EXPECT_EQ (loadSongLibrary (folder.getChildFile ("broken.json"), folder.getChildFile ("riff.json")).size(), 8u);
}

TEST (SynthSongs, SongFromAFilePlaysOnASilentEngineAndEnds)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("mods/songs");
    writeFile (folder.getChildFile ("four.json"), fourStepSong (false));

    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    // An empty File stands for no songs document; only the folder is read.
    SongManager songs (engine, juce::File(), folder);

    ASSERT_FALSE (engine.active.load());
    ASSERT_TRUE (songs.playSong ("four"));
    EXPECT_EQ (songs.currentSong, "four");
    // Playing a song raises the active flag by itself, so recordSynth below renders from the first
    // block.
    EXPECT_TRUE (engine.active.load());

    const auto r = test::recordSynth (engine, s, 2.5);

    // The first note starts with the first block.
    EXPECT_GT (r.rmsBetween (0.0, 0.01), 0.1f);
    expectFourStepsFrom (r, 0.0);

    // The step boundaries fall on their times (within a block).
    EXPECT_NEAR (r.frequencyBetween (0.40, 0.49), 440.0, 5.0);
    EXPECT_NEAR (r.frequencyBetween (0.52, 0.60), 523.25, 5.0);

    // The rest keeps the sequence running; after the last step the note fades and all is quiet.
    EXPECT_TRUE (r.soundingAt (0.9));
    // The window starts 30 ms after the 1.5 s end, leaving room for the 1 ms release.
    EXPECT_LT (r.rmsBetween (1.53, 2.5), 1.0e-4f);
    EXPECT_FALSE (r.soundingAt (2.0));
    EXPECT_FALSE (engine.edit ([] (SynthEngine& e) { return e.sequencePlaying; }));

    // The ended song's voice is not left held: a key press plays only the key's own voice.
    s.toneFrequency = 330.0f;
    engine.startKeyVoice (81, 880.0f);
    const auto after = test::recordSynth (engine, s, 0.3);
    EXPECT_NEAR (after.frequencyBetween (0.02, 0.3), 880.0, 3.0);
    EXPECT_EQ (engine.edit ([] (SynthEngine& e) { return e.monoVoice.envStage; }), (int) SynthVoice::idle);
}

TEST (SynthSongs, SongFromTheSongsDocumentLoops)
{
    const auto document = writeFile (juce::File::getCurrentWorkingDirectory().getChildFile ("arpSongs.json"),
                                     "{ \"Round\": " + fourStepSong (true) + " }");

    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    // Only the document is given here, with no folder.
    SongManager songs (engine, document, juce::File());
    ASSERT_TRUE (songs.getSongNames().contains ("Round"));

    ASSERT_TRUE (songs.playSong ("Round"));
    const auto r = test::recordSynth (engine, s, 3.2);
    expectFourStepsFrom (r, 0.0);
    // A 1.5 s song replays from 1.5 s, and at 3.1 s the third pass is sounding.
    expectFourStepsFrom (r, 1.5);
    EXPECT_TRUE (r.soundingAt (3.1));

    // Stopping lets the note fade instead of droning on at the tone frequency.
    songs.stopSong();
    const auto stopped = test::recordSynth (engine, s, 0.3);
    EXPECT_LT (stopped.rmsBetween (0.05, 0.3), 1.0e-4f);
    EXPECT_FALSE (engine.active.load());
}

TEST (SynthSongs, HeldToneTakesOverWhenASongEnds)
{
    SynthEngine engine;
    SynthSettings s;
    test::plainSinePatch (s);
    s.velocitySensitivity = 1.0f;
    s.toneFrequency = 330.0f;
    engine.setHoldTone (true);

    // One A4 step of 0.5 beats that does not loop, started over an already held 330 Hz tone.
    auto once = makeArpPattern ({ { "A4", 0.5f } }, 0.5f);
    once.loop = false;
    engine.startSequence (once, false);
    const auto r = test::recordSynth (engine, s, 0.6);
    EXPECT_NEAR (r.frequencyBetween (0.02, 0.23), 440.0, 3.0);
    EXPECT_NEAR (r.frequencyBetween (0.3, 0.6), 330.0, 3.0);
    // Back at the held tone's own full level, not the song's velocity.
    EXPECT_NEAR (r.rmsBetween (0.3, 0.6), 0.7071f, 0.01f);
}

TEST (SynthSongs, SongVelocitiesAreHeldToZeroToOne)
{
    SynthSettings s;
    test::plainSinePatch (s);
    // With full sensitivity, the level follows the step velocity directly.
    s.velocitySensitivity = 1.0f;

    struct Case
    {
        const char* vel;
        float level;
    };
    // Velocities above 1, including one too large for a float, give the full-scale level of
    // 0.7071. 0.5 gives half of that (0.3536), and −2 gives silence.
    for (const auto& c : { Case { "1", 0.7071f }, Case { "3", 0.7071f }, Case { "1e999", 0.7071f },
                           Case { "0.5", 0.3536f }, Case { "-2", 0.0f } })
    {
        SynthEngine engine;
        // The velocity is spliced in as raw JSON text, so it has to pass through the JSON parser
        // first.
        engine.startSequence (parseSongJson (juce::JSON::parse (juce::String (R"({ "steps": [ { "note": "A4", "vel": )") + c.vel + " } ] }")), false);
        const auto r = test::recordSynth (engine, s, 0.3);
        EXPECT_NEAR (r.rmsBetween (0.05, 0.3), c.level, 0.01f) << "vel " << c.vel;
    }
}

TEST (SynthSongs, UnknownAndEmptySongsStartNothing)
{
    const auto document = writeFile (juce::File::getCurrentWorkingDirectory().getChildFile ("arpSongs.json"),
                                     R"({ "Nothing": {} })");
    SynthEngine engine;
    SynthSettings s;
    SongManager songs (engine, document, juce::File());

    EXPECT_FALSE (songs.playSong ("No Such Song"));
    EXPECT_TRUE (songs.currentSong.isEmpty());
    EXPECT_FALSE (engine.active.load());

    // A known song with no steps counts as played, yet starts nothing and leaves the engine
    // silent.
    EXPECT_TRUE (songs.playSong ("Nothing"));
    EXPECT_FALSE (engine.edit ([] (SynthEngine& e) { return e.sequencePlaying; }));
    EXPECT_FALSE (engine.active.load());
}

TEST (SynthSongs, ReloadPicksUpNewFiles)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("songs");
    folder.createDirectory();
    SynthEngine engine;
    SongManager songs (engine, juce::File(), folder);
    // Only the 8 built-ins are listed, so this relies on the songs folder holding no .json files
    // yet.
    EXPECT_EQ (songs.getSongNames().size(), 8);

    writeFile (folder.getChildFile ("new.json"), R"({ "steps": [ { "note": "G4" } ] })");
    // The list is read when the manager is constructed, so a newly written file stays unknown
    // until reloadSongs runs.
    EXPECT_FALSE (songs.playSong ("new"));
    songs.reloadSongs();
    EXPECT_TRUE (songs.playSong ("new"));
}
