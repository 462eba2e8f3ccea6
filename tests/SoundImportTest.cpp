/*
 * Tests SoundImport, which loads chosen sound files into a board's empty slots, or unpacks a zip
 * archive into its own folder under imported_soundboards and fills a new board from it. The
 * fixture routes every importer callback into counters and lists, so a test can check which cards
 * were refreshed, which filter was applied, how often the engine saved or switched boards, and the
 * messages shown. Imports run on a SoundboardWorker and finish on the message loop, so each test
 * pumps until isImporting turns false before checking. The archive cases cover name order, slot
 * and budget limits, links, unsafe names, oversized or damaged ZIP and ZIP64 records, closing
 * mid-import and writes cut short on disk.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utility>
#include <vector>

#include "AudioFixtures.h"
#include "BoardRig.h"
#include "FileSizeLimit.h"
#include "FreshWorkingDirectory.h"
#include "PumpUntil.h"
#include "RawZip.h"
#include "Platform/FilePatterns.h"
#include "Soundboard/SoundImport.h"
#include "Soundboard/SoundboardEngine.h"
#include "WorkFiles.h"

using tezmo::SoundImport;
namespace test = tezmo::test;

namespace
{
using test::workFile;

// Writes a short test sound below the working folder; frames sets its length.
juce::File writeSound (const juce::String& relativePath, int frames = 64)
{
    return test::writeWorkSound (relativePath, frames);
}

// Writes a text file, making its folder first; given a .wav name it yields a file with a sound's
// extension that does not decode.
juce::File writeText (const juce::String& relativePath, const juce::String& text = "not a sound")
{
    const auto file = workFile (relativePath);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

/** Writes a zip archive of (file on disk, name stored in the archive) pairs. A file that is a
    symbolic link is stored as a link entry. */
juce::File writeZip (const juce::String& relativePath, const std::vector<std::pair<juce::File, juce::String>>& entries)
{
    // juce::FileOutputStream appends to a file that already exists, so the old archive is deleted
    // to keep entries from piling onto it.
    const auto zip = workFile (relativePath);
    zip.getParentDirectory().createDirectory();
    zip.deleteFile();
    juce::ZipFile::Builder builder;
    for (const auto& [file, storedName] : entries)
        builder.addFile (file, 0, storedName);
    juce::FileOutputStream out (zip);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return zip;
}

/** An entry whose ZIP64 extra fields hold the central header's marked fields (and, with local,
    the local header's sizes). */
test::RawZipEntry zip64Entry (std::string name, std::string data, int centralFields, bool local = true,
                              bool deflate = false)
{
    // With local false only the central header carries ZIP64 fields; deflate chooses compression
    // for the entry's data.
    test::RawZipEntry e { std::move (name), std::move (data), deflate };
    e.zip64Central = centralFields;
    e.zip64Local = local;
    return e;
}

bool isLink (const juce::File& f)
{
    // lstat reads the link itself rather than its target, so a link to a missing file or to a
    // folder still counts as a link.
    struct stat info {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** Every entry below the folder, links included, never following one. */
juce::Array<juce::File> everythingBelow (const juce::File& folder)
{
    juce::Array<juce::File> all;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        all.add (entry.getFile());
        // Links are listed but never descended into, so a link back to an ancestor cannot make the
        // recursion loop.
        if (! isLink (entry.getFile()) && entry.isDirectory())
            all.addArray (everythingBelow (entry.getFile()));
    }
    return all;
}

class SoundImportTest : public ::testing::Test
{
protected:
    SoundImportTest()
    {
        // Each callback records what it was given, so a test can compare the exact slots, filters
        // and messages the importer asked for.
        importer.refreshCard = [this] (int slot) { refreshedCards.add (slot); };
        importer.applySearchFilter = [this] (const juce::String& text) { filters.add (text); };
        // searchText always answers kick, so a test can tell whether the importer reapplied the
        // search text or cleared the filter.
        importer.searchText = [] { return juce::String ("kick"); };
        // Forwards to the engine so the new board becomes active and liveSlots shows its sounds,
        // then counts the switch.
        importer.switchBoard = [this] (int board)
        {
            engine.switchBoard (board);
            ++switches;
        };
        importer.rebuildChips = [this] { ++chipRebuilds; };
        importer.showMessage = [this] (const tezmo::ImportMessage& m) { messages.push_back (m); };
        // Each engine change is counted as a save.
        engine.onChanged = [this] { ++saves; };
    }

    // Only slots holding decoded audio are listed, so a file that failed to load never shows up
    // here.
    juce::StringArray loadedNames() const
    {
        juce::StringArray names;
        for (const auto& slot : engine.liveSlots)
            if (slot.buffer != nullptr)
                names.add (slot.name);
        return names;
    }

    /** Runs an archive import to its end, as the message loop would; returns the sounds loaded
        into the new board (0 when none was made). */
    int importZip (const juce::File& zip)
    {
        // Boards are counted first so a failed import that makes no board returns 0, even though
        // the active board may already hold sounds.
        const auto boardsBefore = engine.boards.size();
        importer.importSoundboardZip (zip);
        // The import's results are posted back to the message loop; pumping until isImporting is
        // false lets them all arrive.
        EXPECT_TRUE (test::pumpUntil ([this] { return ! importer.isImporting(); }));
        return engine.boards.size() > boardsBefore ? loadedNames().size() : 0;
    }

    void expectOneMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        // ASSERT returns from this helper when the count is wrong, so messages[0] is never read
        // out of range.
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].icon, icon);
        EXPECT_EQ (messages[0].title, title);
        EXPECT_EQ (messages[0].text, text);
    }

    // Members are built in declaration order and destroyed in reverse, so the working folder
    // exists before the engine and importer and outlives them.
    test::FreshWorkingDirectory directory;
    tezmo::SoundboardEngine engine;
    tezmo::SoundboardWorker worker;
    // Engine and worker are declared above the importer so both exist when it is built from them.
    SoundImport importer { engine, worker };
    juce::Array<int> refreshedCards;
    juce::StringArray filters;
    std::vector<tezmo::ImportMessage> messages;
    int saves = 0, switches = 0, chipRebuilds = 0;
};
} // namespace

//==============================================================================
TEST_F (SoundImportTest, ArchiveSoundsLoadSortedByFileNameIntoANewBoard)
{
    // An AIFF written directly makes the archive mix formats; stored under sub/, it still loads
    // under its plain file name.
    const auto aif = workFile ("src/c.aif");
    aif.getParentDirectory().createDirectory();
    juce::AiffAudioFormat aiffFormat;
    ASSERT_TRUE (test::writeAudioFile (aiffFormat, aif, test::indexRamp (64), 44100.0));
    // The board is named after the archive with only its last extension removed: My Board.v2.zip
    // gives My Board.v2.
    const auto zip = writeZip ("downloads/My Board.v2.zip", {
        { writeSound ("src/b.wav"), "b.wav" },
        { writeSound ("src/A.wav"), "A.wav" },
        { writeSound ("src/a.wav"), "a.wav" },
        { writeSound ("src/D.WAV"), "deep/er/D.WAV" },
        { aif, "sub/c.aif" },
        { writeText ("src/readme.txt"), "readme.txt" },
        { writeText ("src/broken.wav", "RIFF but not really"), "broken.wav" },
    });

    // Seven entries give five sounds: readme.txt is not audio and broken.wav fails to decode.
    EXPECT_EQ (importZip (zip), 5);

    ASSERT_EQ (engine.boards.size(), 2u);
    EXPECT_EQ (engine.boards[1].name, "My Board.v2");
    EXPECT_EQ (engine.activeBoard, 1);
    EXPECT_EQ (switches, 1);
    // "broken.wav" sorts first but does not decode, so it uses no slot.
    EXPECT_EQ (loadedNames(), juce::StringArray ({ "A.wav", "D.WAV", "a.wav", "b.wav", "c.aif" }));
    EXPECT_EQ (engine.liveSlots[0].name, "A.wav");
    // One card refresh per filled slot, 0 to 4, but a single save for the whole archive.
    EXPECT_EQ (refreshedCards, juce::Array<int> ({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (saves, 1);
    // An archive import clears the filter to empty text, whereas a file import reapplies the
    // search text.
    EXPECT_EQ (filters, juce::StringArray ({ "" }));
    EXPECT_EQ (chipRebuilds, 1);
    expectOneMessage (juce::MessageBoxIconType::InfoIcon, "Import Soundboard",
                      "Imported 5 sound(s) into a new board, \"My Board.v2\".");

    const auto target = workFile ("imported_soundboards/My Board.v2");
    // Non-audio entries are unpacked as well; only loading skips them.
    EXPECT_TRUE (target.getChildFile ("readme.txt").existsAsFile());
    EXPECT_TRUE (engine.liveSlots[3].path.startsWith (target.getFullPathName()));

    // The same archive again: its own folder and a second board of the same name.
    messages.clear();
    // Importing the same archive again unpacks into a folder with _2 appended, leaving the first
    // board's files in place.
    EXPECT_EQ (importZip (zip), 5);
    EXPECT_TRUE (workFile ("imported_soundboards/My Board.v2_2").isDirectory());
    ASSERT_EQ (engine.boards.size(), 3u);
    EXPECT_EQ (engine.boards[2].name, "My Board.v2");
    EXPECT_TRUE (engine.liveSlots[0].path.startsWith (workFile ("imported_soundboards/My Board.v2_2").getFullPathName()));
}

TEST_F (SoundImportTest, ArchiveOfMoreSoundsThanSlotsFillsTheBoardInNameOrder)
{
    std::vector<std::pair<juce::File, juce::String>> entries;
    // Written from s149 down to s000, so the result shows that loading follows name order rather
    // than archive order: of 150 sounds the board takes 100, s000 to s099.
    for (int i = 149; i >= 0; --i)
    {
        // Zero padding to three digits makes name order match numeric order.
        const auto name = "s" + juce::String (i).paddedLeft ('0', 3) + ".wav";
        entries.push_back ({ writeSound ("src/" + name, 8), name });
    }
    EXPECT_EQ (importZip (writeZip ("many.zip", entries)), 100);

    EXPECT_EQ (engine.liveSlots[0].name, "s000.wav");
    EXPECT_EQ (engine.liveSlots[99].name, "s099.wav");
    expectOneMessage (juce::MessageBoxIconType::InfoIcon, "Import Soundboard",
                      "Imported 100 sound(s) into a new board, \"many\".");
}

TEST_F (SoundImportTest, ArchivesThatGiveNoBoardSayWhy)
{
    // An archive that opens but holds no audio gets its own message; unreadable, empty and missing
    // archives share one.
    const auto textOnly = writeZip ("texts.zip", { { writeText ("src/a.txt"), "a.txt" }, { writeText ("src/b.md"), "docs/b.md" } });
    const auto notAZip = writeText ("x.zip", "this is not an archive");
    const auto empty = writeZip ("empty.zip", {});

    struct Case
    {
        juce::File archive;
        juce::String text;
    };
    // Every case makes no board; an empty text means the import ends without any message.
    const std::vector<Case> cases {
        { textOnly, "\"texts.zip\" didn't contain any audio files (.wav/.aiff/.flac/.ogg/.mp3)." },
        { notAZip, "Couldn't read \"x.zip\" as a zip file, or it was empty." },
        { empty, "Couldn't read \"empty.zip\" as a zip file, or it was empty." },
        { workFile ("gone.zip"), "Couldn't read \"gone.zip\" as a zip file, or it was empty." },
        { juce::File(), {} },                 // the chooser was cancelled
        { workFile ("downloads"), {} },       // a folder
    };
    // The folder is created only now, so the case naming downloads is a directory by the time it
    // is imported.
    workFile ("downloads").createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archive.getFullPathName());
        messages.clear();
        EXPECT_EQ (importZip (c.archive), 0);
        if (c.text.isEmpty())
            EXPECT_TRUE (messages.empty());
        else
            expectOneMessage (juce::MessageBoxIconType::WarningIcon, "Import Soundboard", c.text);
        EXPECT_EQ (engine.boards.size(), 1u);
    }

    // No case saved or switched boards, so a failed or cancelled import leaves the engine
    // untouched.
    EXPECT_EQ (saves, 0);
    EXPECT_EQ (switches, 0);
    // An import that makes no board leaves nothing unpacked behind.
    EXPECT_EQ (everythingBelow (workFile ("imported_soundboards")).size(), 0);
}

TEST_F (SoundImportTest, EntriesNeverLandOutsideTheTargetFolderNorBecomeLinks)
{
    // Files the archive's links point at: a sound outside the target, a device, a folder loop.
    const auto privateSound = writeSound ("private/secret.wav");
    // Three links that point out of the target: at a real sound elsewhere, at a device, and back
    // at their own folder.
    const auto soundLink = workFile ("links/secret.wav");
    const auto deviceLink = workFile ("links/zero.wav");
    const auto loopLink = workFile ("links/loop");
    workFile ("links").createDirectory();
    ASSERT_TRUE (privateSound.createSymbolicLink (soundLink, true));
    // The device link carries a .wav name, so an extension check alone would let it through.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (deviceLink, true));
    ASSERT_TRUE (workFile ("links").createSymbolicLink (loopLink, true));

    // writeZip stores each link as a link entry; only real.wav is a plain file.
    const auto withLinks = writeZip ("links.zip", {
        { soundLink, "secret.wav" }, { deviceLink, "dev/zero.wav" }, { loopLink, "loop" },
        { writeSound ("src/real.wav"), "real.wav" },
    });
    // Only real.wav loads; the three link entries are skipped rather than unpacked as links or as
    // copies of their targets.
    EXPECT_EQ (importZip (withLinks), 1);
    EXPECT_EQ (loadedNames(), juce::StringArray ({ "real.wav" }));

    const auto target = workFile ("imported_soundboards/links");
    for (const auto& f : everythingBelow (target))
        EXPECT_FALSE (isLink (f)) << f.getFullPathName();
    // secret.wav must not appear even as a plain file, which would mean the link's target had been
    // copied in.
    EXPECT_FALSE (target.getChildFile ("secret.wav").exists());

    EXPECT_TRUE (messages.back().text.endsWith (" Skipped 3 entries that could not be unpacked safely (links, or names that "
                                                "are not UTF-8 or lead outside the folder)."));
}

TEST_F (SoundImportTest, HostileArchivesNeitherCrashNorWriteOutsideNorLeaveFilesBehind)
{
    // Scaled down so the bomb stays small: 1 MiB and 8 entries per archive.
    importer.archiveLimits = { 1 << 20, 8 };
    juce::MemoryBlock wav;
    ASSERT_TRUE (writeSound ("src/bytes.wav").loadFileAsData (wav));
    const std::string soundBytes (static_cast<const char*> (wav.getData()), wav.getSize());
    // 4 MiB of zeros, deflated, packs small but unpacks well past the 1 MiB limit.
    const std::string zeros (4 << 20, '\0');
    const auto outside = workFile ("outside");
    std::string deep;
    // "a/" repeated 1500 times gives a 3000-character path of nested folders, deeper than the
    // importer will unpack.
    while (deep.size() < 3000)
        deep += "a/";
    deep += "deep.wav";
    const auto skipped1 = juce::String (" Skipped 1 entry that could not be unpacked safely (links, or names that are not "
                                        "UTF-8 or lead outside the folder).");

    using test::RawZipEnd;
    using Field = test::RawZipEntry::Zip64Field;
    // An entry whose ZIP64 extra field declares the given uncompressed size in place of its true
    // one.
    const auto claimed = [&] (juce::int64 size)
    {
        auto e = zip64Entry ("claim.wav", soundBytes, Field::uncompressedSize);
        e.declaredSize = size;
        return e;
    };
    // Three fields are marked but the extra field holds only 16 bytes, two 8-byte values, leaving
    // no room for the third.
    auto shortExtra = zip64Entry ("short.wav", soundBytes, Field::uncompressedSize | Field::compressedSize | Field::offset);
    shortExtra.zip64ExtraBytes = 16;
    // The offset is marked in the central header only and points 2^40 bytes in, far past the
    // file's end.
    auto farOffset = zip64Entry ("far.wav", soundBytes, Field::offset, false);
    farOffset.declaredOffset = 1ll << 40;

    struct Case
    {
        const char* name;
        std::vector<test::RawZipEntry> entries;
        int loaded;              // sounds in the new board; 0: no board
        juce::String message;
        RawZipEnd ending {};
    };
    // Unsafe names, links and paths that are too deep are skipped one by one and counted in the
    // message, while the rest still load. Excess size or count, declared sizes that disagree with
    // the data, and misplaced or truncated ZIP64 records fail the whole archive with no board.
    const std::vector<Case> cases {
        { "folder name not UTF-8", { { "a/\xff/b.wav", soundBytes }, { "ok.wav", soundBytes } }, 1,
          "Imported 1 sound(s) into a new board, \"folder name not UTF-8\"." + skipped1 },
        { "file name not UTF-8", { { "\xfe\xff.wav", soundBytes }, { "overlong \xc0\xaf.wav", soundBytes } }, 0,
          "\"file name not UTF-8.zip\" didn't contain any audio files (.wav/.aiff/.flac/.ogg/.mp3). Skipped 2 entries that could "
          "not be unpacked safely (links, or names that are not UTF-8 or lead outside the folder)." },
        { "escaping", { { "../../outside/up.wav", soundBytes }, { "..\\..\\outside\\back.wav", soundBytes },
                        { (outside.getFullPathName() + "/abs.wav").toStdString(), soundBytes }, { "C:/x.wav", soundBytes },
                        { "ok.wav", soundBytes } }, 1,
          "Imported 1 sound(s) into a new board, \"escaping\". Skipped 4 entries that could not be unpacked safely (links, or "
          "names that are not UTF-8 or lead outside the folder)." },
        { "home and link", { { "~/tilde.wav", soundBytes }, { "link.wav", "/etc/passwd", false, -1, 0120777 } }, 1,
          "Imported 1 sound(s) into a new board, \"home and link\"." + skipped1 },
        { "too deep", { { deep, soundBytes }, { "ok.wav", soundBytes } }, 1,
          "Imported 1 sound(s) into a new board, \"too deep\"." + skipped1 },
        { "bomb", { { "zeros.wav", zeros, true } }, 0,
          "\"bomb.zip\" is too large to import: it holds more than 8 entries or unpacks to more than 1 MB." },
        { "lying bomb", { { "zeros.wav", zeros, true, 1000 } }, 0, "Failed to extract \"lying bomb.zip\"." },
        { "too many", std::vector<test::RawZipEntry> (9, { "same.wav", soundBytes }), 0,
          "\"too many.zip\" is too large to import: it holds more than 8 entries or unpacks to more than 1 MB." },
        { "damaged", { { "ok.wav", soundBytes }, { "bad.wav", soundBytes, false, (juce::int64) soundBytes.size() + 10 } }, 0,
          "Failed to extract \"damaged.zip\"." },
        { "zip64 bomb", { claimed (1ll << 40) }, 0,
          "\"zip64 bomb.zip\" is too large to import: it holds more than 8 entries or unpacks to more than 1 MB." },
        { "zip64 claims that would overflow", std::vector<test::RawZipEntry> (4, claimed (0x7fffffffffffffffll)), 0,
          "\"zip64 claims that would overflow.zip\" is too large to import: it holds more than 8 entries or unpacks to "
          "more than 1 MB." },
        { "zip64 count", { { "ok.wav", soundBytes } }, 0,
          "\"zip64 count.zip\" is too large to import: it holds more than 8 entries or unpacks to more than 1 MB.",
          { RawZipEnd::Zip64::allMarked, (1ll << 32) + 1 } },
        { "zip64 record elsewhere", { { "ok.wav", soundBytes } }, 0,
          "Couldn't read \"zip64 record elsewhere.zip\" as a zip file, or it was empty.",
          { RawZipEnd::Zip64::allMarked, -1, 1ll << 40 } },
        { "zip64 record not where it says", { { "ok.wav", soundBytes } }, 0,
          "Couldn't read \"zip64 record not where it says.zip\" as a zip file, or it was empty.",
          { RawZipEnd::Zip64::allMarked, -1, 0 } },
        { "zip64 field cut short", { shortExtra }, 0,
          "Couldn't read \"zip64 field cut short.zip\" as a zip file, or it was empty." },
        { "zip64 offset outside", { farOffset }, 0,
          "Couldn't read \"zip64 offset outside.zip\" as a zip file, or it was empty." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        messages.clear();
        const auto boardsBefore = engine.boards.size();
        // The snapshot lets the check below look only at files this case added, each of which must
        // lie within this case's own target.
        const auto unpackedBefore = everythingBelow (workFile ("imported_soundboards"));
        // Raw writing lets the headers hold values an ordinary zip writer would not produce.
        const auto zip = test::writeRawZip (workFile ("downloads/" + juce::String (c.name) + ".zip"), c.entries, c.ending);

        EXPECT_EQ (importZip (zip), c.loaded);
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].text, c.message);
        EXPECT_EQ (engine.boards.size(), boardsBefore + (c.loaded > 0 ? 1 : 0));

        const auto target = workFile ("imported_soundboards/" + juce::String (c.name));
        // The target folder exists exactly when a board was made, so a failed import removes
        // whatever it began to unpack.
        EXPECT_EQ (target.isDirectory(), c.loaded > 0);
        for (const auto& f : everythingBelow (workFile ("imported_soundboards")))
            if (! unpackedBefore.contains (f))
                EXPECT_TRUE ((f == target || f.isAChildOf (target)) && ! isLink (f)) << f.getFullPathName();
    }

    // Nothing was written anywhere else: the work folder holds only what the test made.
    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (workFile ("up.wav").exists());
    // JUCE expands a leading ~ to the home folder, which must not have received the entry.
    EXPECT_FALSE (juce::File ("~/tilde.wav").exists());
    // A leading ~ is kept as a literal folder name inside the target.
    EXPECT_TRUE (workFile ("imported_soundboards/home and link/~/tilde.wav").existsAsFile());
}

TEST_F (SoundImportTest, ArchivesWithZip64RecordsImportLikeAnyOther)
{
    // Writers mark fields for ZIP64 even in small archives, each in its own way; the reader takes
    // the marked ones, and only those, from the ZIP64 records.
    juce::MemoryBlock wav;
    // Both entries hold the same 300-frame sound, so each unpacked file can be compared byte for
    // byte with it.
    ASSERT_TRUE (writeSound ("src/bytes.wav", 300).loadFileAsData (wav));
    const std::string soundBytes (static_cast<const char*> (wav.getData()), wav.getSize());
    using test::RawZipEnd;
    using Field = test::RawZipEntry::Zip64Field;
    // The cases combine which central fields are marked, whether local headers use ZIP64 sizes,
    // and how the end records are written.
    constexpr int all = Field::uncompressedSize | Field::compressedSize | Field::offset;

    struct Case
    {
        const char* name;
        int centralFields;
        bool local;
        RawZipEnd::Zip64 ending;
    };
    const Case cases[] = {
        { "forced by zip -fz", Field::uncompressedSize, true, RawZipEnd::Zip64::offsetMarked },
        { "streamed through zip", 0, true, RawZipEnd::Zip64::unmarked },
        { "forced by python", 0, true, RawZipEnd::Zip64::none },
        { "every field marked", all, true, RawZipEnd::Zip64::allMarked },
        { "offset alone", Field::offset, false, RawZipEnd::Zip64::allMarked },
        { "packed size and offset", Field::compressedSize | Field::offset, false, RawZipEnd::Zip64::offsetMarked },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        messages.clear();
        // b.wav is deflated and sub/a.wav stored, so both unpacking paths must read sizes from the
        // right record.
        const auto zip = test::writeRawZip (workFile ("downloads/" + juce::String (c.name) + ".zip"),
                                            { zip64Entry ("b.wav", soundBytes, c.centralFields, c.local, true),
                                              zip64Entry ("sub/a.wav", soundBytes, c.centralFields, c.local) },
                                            { c.ending });
        EXPECT_EQ (importZip (zip), 2);
        // a.wav comes before b.wav although it is stored second and sits in a folder.
        EXPECT_EQ (loadedNames(), juce::StringArray ({ "a.wav", "b.wav" }));
        expectOneMessage (juce::MessageBoxIconType::InfoIcon, "Import Soundboard",
                          "Imported 2 sound(s) into a new board, \"" + juce::String (c.name) + "\".");
        const auto target = workFile ("imported_soundboards/" + juce::String (c.name));
        for (const auto* name : { "b.wav", "sub/a.wav" })
        {
            juce::MemoryBlock unpacked;
            // Any size or offset read from the wrong record would show here as unpacked bytes that
            // differ from the original.
            EXPECT_TRUE (target.getChildFile (name).loadFileAsData (unpacked) && unpacked == wav) << name;
        }
    }
}

TEST_F (SoundImportTest, ArchiveSoundsShareTheDecodedAudioBudget)
{
    // Budget of 2500 frames' worth: a and b take 2000, c's 1000 would make 3000 and is refused,
    // and d's 400 brings the total to 2400.
    engine.audioBudget = tezmo::DecodedAudioBudget (tezmo::DecodedAudioBudget::bytesFor (2500));
    const auto zip = writeZip ("budget.zip", { { writeSound ("src/a.wav", 1000), "a.wav" },
                                               { writeSound ("src/b.wav", 1000), "b.wav" },
                                               { writeSound ("src/c.wav", 1000), "c.wav" },
                                               { writeSound ("src/d.wav", 400), "d.wav" } });
    // c would pass the budget and uses no slot; the shorter d still fits.
    EXPECT_EQ (importZip (zip), 3);
    EXPECT_EQ (loadedNames(), juce::StringArray ({ "a.wav", "b.wav", "d.wav" }));
    EXPECT_EQ (engine.audioBudget.used(), tezmo::DecodedAudioBudget::bytesFor (2400));
}

TEST_F (SoundImportTest, ClosingDuringAnImportStopsItAndRemovesWhatItUnpacked)
{
    std::vector<std::pair<juce::File, juce::String>> entries;
    // Twenty sounds of three seconds at 44100 Hz, so the import is still running when the window
    // closes.
    for (int i = 0; i < 20; ++i)
        entries.push_back ({ writeSound ("src/long" + juce::String (i) + ".wav", 44100 * 3), "long" + juce::String (i) + ".wav" });
    const auto zip = writeZip ("long.zip", entries);
    const auto target = workFile ("imported_soundboards/long");

    {
        // This worker and importer are destroyed at the brace while the import runs, as closing
        // the window would do.
        tezmo::SoundboardWorker closingWorker;
        SoundImport closing { engine, closingWorker };
        closing.showMessage = [this] (const tezmo::ImportMessage& m) { messages.push_back (m); };
        EXPECT_TRUE (closing.importSoundboardZip (zip));
        // The window closes once the worker has started unpacking.
        EXPECT_TRUE (test::pumpUntil ([&] { return target.isDirectory(); }));
    }

    // Whatever the worker had posted runs before this marker: none of it may arrive.
    bool marker = false;
    juce::MessageManager::callAsync ([&marker] { marker = true; });
    EXPECT_TRUE (test::pumpUntil ([&] { return marker; }));
    // Once the marker has run, nothing posted earlier may have shown a message, added a board,
    // kept budget in use or left the folder.
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (engine.boards.size(), 1u);
    EXPECT_EQ (engine.audioBudget.used(), 0);
    EXPECT_FALSE (target.exists());
}

TEST_F (SoundImportTest, AnEntryCutShortOnDiskFailsTheImport)
{
    // The file stream writes pieces of its buffer's size or more straight through, and keeps a
    // smaller tail until its last flush, whose short write leaves the stream's status OK. A
    // file-size limit (as a full disk) cuts each sound below just inside that last flush: after a
    // 64 KiB piece that was written whole, and in a sound the flush writes alone.
    const auto small = writeSound ("src/small.wav", 10);
    struct Case
    {
        const char* name;
        juce::File cut;
    };
    const std::vector<Case> cases {
        { "after a whole piece", writeSound ("src/long.wav", 20000) },
        { "all in the buffer", writeSound ("src/short.wav", 1000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        messages.clear();
        // The limit is 100 bytes below b.wav's size but above a.wav's, so a.wav unpacks whole and
        // b.wav is cut just short of its end.
        const auto size = c.cut.getSize();
        ASSERT_GT (size - 100, small.getSize());
        const auto zip = writeZip ("downloads/" + juce::String (c.name) + ".zip", { { small, "a.wav" }, { c.cut, "b.wav" } });
        {
            // The limit lasts only for this scope, so the files written for the next case are not
            // cut.
            test::FileSizeLimit limit ((rlim_t) size - 100);
            EXPECT_EQ (importZip (zip), 0);
        }
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].text, "Failed to extract \"" + juce::String (c.name) + ".zip\".");
        EXPECT_EQ (engine.boards.size(), 1u);
        EXPECT_FALSE (workFile ("imported_soundboards/" + juce::String (c.name)).exists());
    }
    // After both failed imports no decoded audio is still counted against the budget.
    EXPECT_EQ (engine.audioBudget.used(), 0);
}

TEST (FilePatterns, RecursiveSearchListsOnlyRegularFilesAndNeverFollowsLinks)
{
    test::FreshWorkingDirectory directory;
    const auto root = workFile ("root");
    writeSound ("root/a.WAV");
    writeSound ("root/sub/deeper/b.mp3");
    writeText ("root/c.txt");
    writeSound ("outside/d.wav");
    // A link to a file, a link to a folder outside, a link back to root and a named pipe called
    // .wav: none is a regular file, so none may be listed.
    ASSERT_TRUE (workFile ("outside/d.wav").createSymbolicLink (root.getChildFile ("linked.wav"), true));
    ASSERT_TRUE (workFile ("outside").createSymbolicLink (root.getChildFile ("sub/outside"), true));
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("sub/loop"), true));
    ASSERT_EQ (::mkfifo (root.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    juce::StringArray found;
    // Patterns are separated by ';' and matched ignoring case, so *.wav finds a.WAV.
    for (const auto& f : tezmo::platform::findFilesMatchingRecursively (root, "*.wav;*.mp3"))
        found.add (f.getRelativePathFrom (root));
    // Sorted case-sensitively so the comparison does not depend on the order the search returns.
    found.sort (false);
    EXPECT_EQ (found, juce::StringArray ({ "a.WAV", "sub/deeper/b.mp3" }));

    // The one-folder form takes the same ';' lists, ignoring case.
    juce::StringArray direct;
    // A space after ';' is accepted, and *.MP3 matches b.mp3.
    for (const auto& f : tezmo::platform::findFilesMatching (workFile ("root/sub/deeper"), "*.wav; *.MP3"))
        direct.add (f.getFileName());
    EXPECT_EQ (direct, juce::StringArray ({ "b.mp3" }));
}

//==============================================================================
TEST_F (SoundImportTest, SeveralFilesFillTheEmptySlotsInChosenOrder)
{
    const auto filler = writeSound ("filler.wav");
    // Every slot except 0, 1 and 3 is filled, leaving three gaps for the five chosen files.
    for (int i = 0; i < tezmo::SoundboardEngine::slotsPerBoard; ++i)
        if (i != 0 && i != 1 && i != 3)
            ASSERT_TRUE (engine.loadSlot (i, filler.getFullPathName(), false));

    const juce::Array<juce::File> chosen { writeSound ("one.wav"), writeSound ("two.wav"), writeSound ("three.wav"),
                                           writeSound ("four.wav"), writeSound ("five.wav") };
    importer.importSoundFiles (chosen);
    ASSERT_TRUE (test::pumpUntil ([this] { return ! importer.isImporting(); }));
    EXPECT_EQ (engine.liveSlots[0].name, "one.wav");
    EXPECT_EQ (engine.liveSlots[1].name, "two.wav");
    EXPECT_EQ (engine.liveSlots[3].name, "three.wav");
    // The files land in choice order in the gaps, 0, 1 then 3, with the rest reported as not
    // loaded.
    EXPECT_EQ (refreshedCards, juce::Array<int> ({ 0, 1, 3 }));
    EXPECT_EQ (saves, 3); // one save as each sound lands
    EXPECT_EQ (filters, juce::StringArray ({ "kick" })); // the search box's text stays in force
    expectOneMessage (juce::MessageBoxIconType::WarningIcon, "Import Sounds",
                      "Loaded 3 of 5 files, ran out of empty slots on this board.");
}

TEST_F (SoundImportTest, FilesThatDoNotLoadLeaveTheirSlotToTheNext)
{
    struct Case
    {
        juce::Array<juce::File> chosen;
        juce::StringArray loaded;
        int saves;
        juce::String warning;
    };
    const auto good1 = writeSound ("good1.wav"), good2 = writeSound ("good2.wav");
    // A file that does not load gives up its slot to the next: good2 takes slot 1 after bad.wav
    // fails. A missing file and a folder both fail the same way, and an empty choice does nothing
    // and shows nothing.
    const std::vector<Case> cases {
        { { good1, writeText ("bad.wav"), good2 }, { "good1.wav", "good2.wav" }, 2, "Loaded 2 of 3 files, ran out of empty slots on this board." },
        { { workFile ("missing.wav"), workFile ("."), good1 }, { "good1.wav" }, 1, "Loaded 1 of 3 files, ran out of empty slots on this board." },
        { { good1, good2 }, { "good1.wav", "good2.wav" }, 2, {} },
        { {}, {}, 0, {} },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own engine, worker and importer, so slots start empty and counts
        // start at zero.
        tezmo::SoundboardEngine fresh;
        tezmo::SoundboardWorker freshWorker;
        SoundImport import (fresh, freshWorker);
        int changes = 0;
        fresh.onChanged = [&] { ++changes; };
        std::vector<tezmo::ImportMessage> shown;
        import.showMessage = [&] (const tezmo::ImportMessage& m) { shown.push_back (m); };

        import.importSoundFiles (c.chosen);
        ASSERT_TRUE (test::pumpUntil ([&] { return ! import.isImporting(); }));
        juce::StringArray loaded;
        for (int i = 0; i < c.loaded.size(); ++i)
            loaded.add (fresh.liveSlots[(size_t) i].name);
        EXPECT_EQ (loaded, c.loaded);
        // The slot after the last loaded sound stays empty, showing that failed files took no
        // slot.
        EXPECT_EQ (fresh.liveSlots[(size_t) c.loaded.size()].buffer, nullptr);
        EXPECT_EQ (changes, c.saves);
        if (c.warning.isEmpty())
            EXPECT_TRUE (shown.empty());
        else
            EXPECT_TRUE (shown.size() == 1 && shown[0].text == c.warning) << c.warning;
    }
}

TEST_F (SoundImportTest, LoadIntoOneSlotTakesTheFirstChosenFile)
{
    const auto sound = writeSound ("pick.wav");
    // Only the first of the chosen files is used for the one slot.
    EXPECT_TRUE (importer.loadSlotFromChooser (7, { sound, writeSound ("second.wav") }));
    ASSERT_TRUE (test::pumpUntil ([this] { return ! importer.isImporting(); }));
    EXPECT_EQ (engine.liveSlots[7].name, "pick.wav");
    EXPECT_EQ (refreshedCards, juce::Array<int> ({ 7 }));
    EXPECT_EQ (saves, 1);

    // A file that does not decode is only found out on the worker: it changes nothing.
    EXPECT_TRUE (importer.loadSlotFromChooser (7, { writeText ("bad.wav") }));
    // An empty choice, a missing file and slot index slotsPerBoard, one past the last, are refused
    // at once and return false.
    EXPECT_FALSE (importer.loadSlotFromChooser (7, {}));
    EXPECT_FALSE (importer.loadSlotFromChooser (7, { workFile ("missing.wav") }));
    EXPECT_FALSE (importer.loadSlotFromChooser (tezmo::SoundboardEngine::slotsPerBoard, { sound }));
    ASSERT_TRUE (test::pumpUntil ([this] { return ! importer.isImporting(); }));
    EXPECT_EQ (engine.liveSlots[7].name, "pick.wav");
    EXPECT_EQ (saves, 1);
    // Neither the failed decode nor the refusals showed any message.
    EXPECT_TRUE (messages.empty());
}

TEST_F (SoundImportTest, ImportMenuOpensTheMatchingChooser)
{
    struct Opened
    {
        juce::String title, patterns;
        bool several;
    };
    std::vector<Opened> opened;
    juce::Array<juce::File> answer;
    // Replaces the dialog with one that records its arguments and answers at once with answer.
    importer.openChooser = [&] (const juce::String& title, const juce::String& patterns, bool several,
                                SoundImport::ChooserCallback callback)
    {
        opened.push_back ({ title, patterns, several });
        callback (answer);
    };

    answer = { writeSound ("menu.wav") };
    // Item 1 imports sound files and item 2 an archive; 0 is a dismissed menu and 3 opens no
    // chooser, hence three choosers opened in all.
    importer.onImportMenuResult (1);
    ASSERT_TRUE (test::pumpUntil ([this] { return ! importer.isImporting(); }));
    EXPECT_EQ (engine.liveSlots[0].name, "menu.wav");

    answer = { writeZip ("menu.zip", { { writeSound ("src/z.wav"), "z.wav" } }) };
    importer.onImportMenuResult (2);
    ASSERT_TRUE (test::pumpUntil ([this] { return ! importer.isImporting(); }));
    EXPECT_EQ (engine.boards.back().name, "menu");

    answer = {};
    importer.onImportMenuResult (2); // cancelled
    importer.onImportMenuResult (0); // dismissed menu
    importer.onImportMenuResult (3);

    ASSERT_EQ (opened.size(), 3u);
    EXPECT_EQ (opened[0].title, "Import sounds");
    EXPECT_EQ (opened[0].patterns, "*.wav;*.aiff;*.flac;*.ogg;*.mp3;*.WAV;*.AIFF;*.FLAC;*.OGG;*.MP3");
    EXPECT_TRUE (opened[0].several);
    EXPECT_EQ (opened[1].title, "Import soundboard");
    EXPECT_EQ (opened[1].patterns, "*.zip;*.ZIP");
    EXPECT_FALSE (opened[1].several);
    // The cancelled archive choice made no board, leaving the first board and the one named menu.
    EXPECT_EQ (engine.boards.size(), 2u);
}

//==============================================================================
namespace
{
// The importer as the Board tab's controller wires it: its dialogs and the soundboard's save.
class SoundImportBoardTest : public ::testing::Test
{
protected:
    test::FreshWorkingDirectory directory;
    test::BoardRig rig;
};
} // namespace

TEST_F (SoundImportBoardTest, ImportMenuRunsThroughTheDialogsAndSaves)
{
    auto& dialogs = rig.dialogs;
    const auto zip = writeZip ("downloads/Party.zip", { { writeSound ("src/horn.wav"), "horn.wav" } });

    // Opens the rig's file chooser, which stays pending until the test answers it.
    rig.soundImport.onImportMenuResult (2);
    ASSERT_NE (dialogs.getPending(), nullptr);
    EXPECT_EQ (dialogs.getPending()->kind, tezmo::ui::DialogHost::Kind::fileChooser);
    EXPECT_EQ (dialogs.getPending()->title, "Import soundboard");
    // The archive chooser allows only a single selection.
    EXPECT_EQ (dialogs.getPending()->chooserFlags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    ASSERT_TRUE (dialogs.answerFiles ({ zip }));

    // Unpacked and decoded off the message thread; the board and the message follow.
    auto& soundboard = rig.soundboard;
    // Waits for both conditions, since the new board can appear before the result message is
    // posted.
    ASSERT_TRUE (test::pumpUntil ([&] { return soundboard.boards.size() == 2 && dialogs.getPending() != nullptr; }));
    ASSERT_EQ (soundboard.boards.size(), 2u);
    EXPECT_EQ (soundboard.activeBoard, 1);
    EXPECT_EQ (soundboard.liveSlots[0].name, "horn.wav");
    ASSERT_NE (dialogs.getPending(), nullptr);
    EXPECT_EQ (dialogs.getPending()->kind, tezmo::ui::DialogHost::Kind::message);
    EXPECT_EQ (dialogs.getPending()->icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (dialogs.getPending()->message, "Imported 1 sound(s) into a new board, \"Party\".");
    // Answering the message clears it; by then the soundboard save file should hold the new board.
    ASSERT_TRUE (dialogs.answer (0));

    // The save must show board 1 active and named Party, with slot 0's path equal to the loaded
    // one; slots are keyed by the slot number as text.
    const auto saved = tezmo::SaveStore::parseSaveText (workFile ("tezmo_soundboard.json").loadFileAsString());
    ASSERT_NE (saved, nullptr);
    const auto document = saved->getProperty ("soundboardConfig");
    EXPECT_EQ ((int) document["activeBoard"], 1);
    EXPECT_EQ (document["boards"][1]["name"].toString(), "Party");
    EXPECT_EQ (document["boards"][1]["slots"]["0"]["path"].toString(), soundboard.liveSlots[0].path);

    // Several files: the chooser takes several, and a short import warns.
    rig.soundImport.onImportMenuResult (1);
    ASSERT_NE (dialogs.getPending(), nullptr);
    EXPECT_EQ (dialogs.getPending()->title, "Import sounds");
    EXPECT_NE (dialogs.getPending()->chooserFlags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    // bad.wav is text, so only one.wav lands, in slot 1 after horn.wav, and the warning counts 1
    // of 2.
    ASSERT_TRUE (dialogs.answerFiles ({ writeSound ("one.wav"), writeText ("bad.wav") }));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! rig.soundImport.isImporting(); }));
    EXPECT_EQ (soundboard.liveSlots[1].name, "one.wav");
    ASSERT_NE (dialogs.getPending(), nullptr);
    EXPECT_EQ (dialogs.getPending()->icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialogs.getPending()->title, "Import Sounds");
    EXPECT_EQ (dialogs.getPending()->message, "Loaded 1 of 2 files, ran out of empty slots on this board.");
}
