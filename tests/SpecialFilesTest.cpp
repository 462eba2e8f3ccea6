// Files that are not what their names say, met where the program reads them: FIFOs and links to
// devices named like content, files past their kind's size cap, and tiny pictures that declare
// enormous canvases. Each must be refused at once, without blocking, growing or crashing.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "App/JsonFiles.h"
#include "Mods/ModLibrary.h"
#include "Platform/FilePatterns.h"
#include "Platform/FolderListing.h"
#include "Platform/RegularFiles.h"
#include "Soundboard/AudioFileLoader.h"
#include "Synth/SongLibrary.h"
#include "TestImages.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/LanguageManager.h"
#include "Themes/RgbSettings.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"
#include "UI/Pictures/PictureReader.h"

using namespace tezmo;

namespace
{
    // Runs the call on its own thread and waits for it with a deadline: a reader that blocks on a
    // FIFO fails the test instead of holding the whole run. The stuck thread cannot be stopped,
    // so the process (one per test) ends with the failure.
    void finishesInTime (const char* what, std::function<void()> call)
    {
        struct Shared
        {
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
        };
        auto shared = std::make_shared<Shared>();

        std::thread ([shared, call = std::move (call)]
        {
            call();
            const std::lock_guard<std::mutex> guard (shared->lock);
            shared->finished = true;
            shared->done.notify_all();
        }).detach();

        std::unique_lock<std::mutex> guard (shared->lock);
        if (! shared->done.wait_for (guard, std::chrono::seconds (30), [&] { return shared->finished; }))
        {
            std::fprintf (stderr, "%s did not return: blocked on a special file\n", what);
            std::fflush (stderr);
            std::_Exit (1);
        }
    }

    juce::File freshFolder (const juce::String& name)
    {
        auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        folder.deleteRecursively();
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }

    enum class Hostile { fifo, devZeroLink, overCap };

    const char* nameOf (Hostile kind)
    {
        switch (kind)
        {
            case Hostile::fifo:        return "a FIFO";
            case Hostile::devZeroLink: return "a link to /dev/zero";
            case Hostile::overCap:     return "a file over the cap";
        }
        return "";
    }

    // Makes the hostile file. One over the cap is sparse: its size costs no disk.
    void makeHostile (const juce::File& file, Hostile kind, juce::int64 cap = 0)
    {
        const auto path = file.getFullPathName().toStdString();
        ::unlink (path.c_str());
        switch (kind)
        {
            case Hostile::fifo:
                ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
                break;
            case Hostile::devZeroLink:
                ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0);
                break;
            case Hostile::overCap:
            {
                const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ASSERT_GE (fd, 0);
                ASSERT_EQ (::write (fd, "{", 1), 1);
                ASSERT_EQ (::ftruncate (fd, (off_t) cap + 1), 0);
                ::close (fd);
                break;
            }
        }
    }

    // "good" + extension with the given content, and "bad" + extension the hostile kind (over
    // the content cap when it is the large one), in a new folder.
    void putGoodAndHostile (const juce::File& folder, const char* goodJson, const char* extension, Hostile kind)
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        folder.getChildFile (juce::String ("good") + extension).replaceWithText (goodJson);
        makeHostile (folder.getChildFile (juce::String ("bad") + extension), kind, maxContentFileBytes);
    }

    constexpr Hostile allKinds[] = { Hostile::fifo, Hostile::devZeroLink, Hostile::overCap };

    juce::uint32 crc32Of (const juce::uint8* data, size_t size)
    {
        juce::uint32 crc = 0xffffffffu;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    // A well-formed PNG (correct checksums) of the given canvas, black and transparent, with
    // image data for that many rows (all of them when negative). With no rows it is about a
    // hundred bytes however large the canvas.
    juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height, int rows = 0)
    {
        juce::MemoryOutputStream out;
        out.write ("\x89PNG\r\n\x1a\n", 8);
        const auto chunk = [&out] (const char* type, const juce::MemoryBlock& body)
        {
            out.writeIntBigEndian ((int) body.getSize());
            juce::MemoryBlock typed (type, 4);
            typed.append (body.getData(), body.getSize());
            out.write (typed.getData(), typed.getSize());
            out.writeIntBigEndian ((int) crc32Of (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
        };

        juce::MemoryOutputStream header;
        header.writeIntBigEndian ((int) width);
        header.writeIntBigEndian ((int) height);
        const char rest[] = { 8, 6, 0, 0, 0 }; // 8-bit RGBA, no interlace
        header.write (rest, sizeof (rest));
        chunk ("IHDR", header.getMemoryBlock());

        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream zlib (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsRaw + 15);
            const auto rowBytes = (size_t) width * 4 + 1;
            const auto count = rows < 0 ? (size_t) height : (size_t) rows;
            const juce::HeapBlock<char> row (rowBytes, true);
            for (size_t r = 0; r < count; ++r)
                zlib.write (row.get(), rowBytes);
        }
        chunk ("IDAT", compressed.getMemoryBlock());
        chunk ("IEND", {});
        return out.getMemoryBlock();
    }

    // A GIF whose first frame declares frameW by frameH on a canvas of canvasW by canvasH.
    juce::MemoryBlock gifDeclaring (int canvasW, int canvasH, int frameW, int frameH)
    {
        juce::MemoryOutputStream out;
        const auto u16 = [&out] (int v) { out.writeByte ((char) (v & 0xff)); out.writeByte ((char) ((v >> 8) & 0xff)); };
        out.write ("GIF89a", 6);
        u16 (canvasW);
        u16 (canvasH);
        out.writeByte (0);
        out.writeByte (0);
        out.writeByte (0);
        out.writeByte (0x2c);
        u16 (0);
        u16 (0);
        u16 (frameW);
        u16 (frameH);
        out.writeByte (0);
        out.writeByte (2);
        const unsigned char data[] = { 2, 0x4c, 0x01, 0 };
        out.write (data, sizeof (data));
        out.writeByte (0x3b);
        return out.getMemoryBlock();
    }

    juce::File writeFile (const juce::File& file, const juce::MemoryBlock& data)
    {
        file.deleteFile();
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    }
}

TEST (RegularFileReader, ReadsRegularFilesAndRefusesEverythingElseWithoutBlocking)
{
    const auto folder = freshFolder ("reader");
    const auto plain = folder.getChildFile ("plain.json");
    plain.replaceWithText ("{\"a\": 1}");

    platform::FileReadProblem problem {};
    const auto data = platform::readRegularFile (plain, 100, &problem);
    ASSERT_TRUE (data.has_value());
    EXPECT_EQ (data->toString(), "{\"a\": 1}");
    EXPECT_EQ (problem, platform::FileReadProblem::none);
    EXPECT_TRUE (platform::isReadableRegularFile (plain));

    // Exactly at the cap is fine; one byte less of cap refuses it.
    EXPECT_TRUE (platform::readRegularFile (plain, 8).has_value());
    EXPECT_FALSE (platform::readRegularFile (plain, 7, &problem).has_value());
    EXPECT_EQ (problem, platform::FileReadProblem::tooLarge);

    // A link to a regular file is that file.
    const auto link = folder.getChildFile ("link.json");
    ASSERT_EQ (::symlink (plain.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (platform::readRegularFile (link, 100).has_value());

    struct Case { const char* what; juce::File file; platform::FileReadProblem expected; bool regular = false; };
    const auto fifo = folder.getChildFile ("fifo.json");
    makeHostile (fifo, Hostile::fifo);
    const auto zero = folder.getChildFile ("zero.json");
    makeHostile (zero, Hostile::devZeroLink);
    const auto big = folder.getChildFile ("big.json");
    makeHostile (big, Hostile::overCap, 1000);
    const Case cases[] = {
        { "a FIFO", fifo, platform::FileReadProblem::notRegularFile },
        { "a link to /dev/zero", zero, platform::FileReadProblem::notRegularFile },
        { "a folder", folder, platform::FileReadProblem::notRegularFile },
        { "a missing file", folder.getChildFile ("none.json"), platform::FileReadProblem::missing },
        { "a file over the cap", big, platform::FileReadProblem::tooLarge, true },
    };
    for (const auto& c : cases)
    {
        finishesInTime (c.what, [&]
        {
            platform::FileReadProblem why {};
            EXPECT_FALSE (platform::readRegularFile (c.file, 1000, &why).has_value()) << c.what;
            EXPECT_EQ (why, c.expected) << c.what;
            EXPECT_EQ (platform::isReadableRegularFile (c.file), c.regular) << c.what;
        });
    }
}

TEST (RegularFileReader, FolderListingsLeaveOutFifosAndDevices)
{
    const auto folder = freshFolder ("listing");
    folder.getChildFile ("real.theme.json").replaceWithText ("{}");
    makeHostile (folder.getChildFile ("fifo.theme.json"), Hostile::fifo);
    makeHostile (folder.getChildFile ("zero.theme.json"), Hostile::devZeroLink);
    folder.getChildFile ("sub").createDirectory();

    juce::StringArray names;
    for (const auto& f : platform::listFolder (folder, platform::FolderEntries::filesAndFolders))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "real.theme.json,sub");

    const auto matching = platform::findFilesMatching (folder, "*.theme.json");
    ASSERT_EQ (matching.size(), 1);
    EXPECT_EQ (matching[0].getFileName(), "real.theme.json");
}

// Each reader met by each hostile file in its own folder: the call returns, the hostile file
// adds nothing, and a good file beside it still counts.
TEST (RegularFileReader, EveryContentReaderSkipsHostileFiles)
{
    for (const auto kind : allKinds)
    {
        SCOPED_TRACE (nameOf (kind));
        const auto folder = freshFolder ("content");

        // Text and JSON files of every kind: save files, staging files, soundboard documents.
        const auto saveFile = folder.getChildFile ("tezmo_ui_prefs.json");
        makeHostile (saveFile, kind, maxSaveFileBytes);
        finishesInTime ("readTextFile", [&]
        {
            EXPECT_FALSE (readTextFile (saveFile).has_value());
            EXPECT_EQ (loadJsonObject (saveFile).getDynamicObject()->getProperties().size(), 0);
        });

        // Theme files.
        const auto themes = folder.getChildFile ("themes");
        putGoodAndHostile (themes, "{\"name\": \"Good\"}", ".theme.json", kind);
        finishesInTime ("loadUserThemes", [&]
        {
            ui::LookAndFeel lookAndFeel;
            ThemeManager manager (lookAndFeel);
            const auto before = manager.getThemeNames().size();
            manager.loadUserThemes (themes);
            EXPECT_EQ (manager.getThemeNames().size(), before + 1);
        });

        // Language files.
        const auto languages = folder.getChildFile ("languages");
        putGoodAndHostile (languages, "{\"name\": \"Good\", \"strings\": {}}", ".lang.json", kind);
        finishesInTime ("loadUserLanguages", [&]
        {
            LanguageManager manager;
            manager.loadUserLanguages (languages);
            EXPECT_TRUE (manager.getLanguageNames().contains ("Good"));
            EXPECT_EQ (manager.getLanguageNames().size(), LanguageManager().getLanguageNames().size() + 1);
        });

        // Song files, and the songs document.
        const auto songs = folder.getChildFile ("songs");
        putGoodAndHostile (songs, "{\"loop\": false, \"steps\": []}", ".json", kind);
        const auto songsDocument = folder.getChildFile ("songs_document.json");
        makeHostile (songsDocument, kind, maxContentFileBytes);
        finishesInTime ("loadSongLibrary", [&]
        {
            const auto library = loadSongLibrary (songsDocument, songs);
            EXPECT_EQ (library.count ("good"), 1u);
            EXPECT_EQ (library.count ("bad"), 0u);
        });

        // Colour-cycling file.
        const auto rgb = folder.getChildFile ("rgb.json");
        makeHostile (rgb, kind, maxContentFileBytes);
        finishesInTime ("RgbSettings::readFile", [&] { EXPECT_FALSE (RgbSettings::readFile (rgb).has_value()); });

        // A sound or a recording.
        const auto sound = folder.getChildFile ("rec_0_1.wav");
        makeHostile (sound, kind, 1000);
        finishesInTime ("loadAudioFile44k", [&]
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            if (kind != Hostile::overCap) // a sparse WAV is merely broken, tested elsewhere
                EXPECT_EQ (loadAudioFile44k (sound, formats), nullptr);
            else
                loadAudioFile44k (sound, formats);
        });

        // A mod library: the loader's own open() would block on a FIFO.
        const auto mod = folder.getChildFile ("x.so");
        makeHostile (mod, kind, 1000);
        finishesInTime ("ModLibrary::open", [&]
        {
            ModLibrary library;
            EXPECT_FALSE (library.open (mod));
        });

        // Pictures: the cursor, a board's picture, the background.
        const auto picture = folder.getChildFile ("picture.png");
        makeHostile (picture, kind, pictureLimits::cursor.maxFileBytes);
        finishesInTime ("readPictureFile", [&]
        {
            EXPECT_FALSE (readPictureFile (picture, pictureLimits::cursor).isValid());
            EXPECT_FALSE (readPictureFileCached (picture, pictureLimits::boardIcon).isValid());
        });
    }
}

TEST (PictureReader, HeadersAreCheckedBeforeDecoding)
{
    const auto limits = pictureLimits::cursor;
    struct Case { const char* what; juce::MemoryBlock data; int expectedW, expectedH; bool headerFits = false; };
    const Case cases[] = {
        // Declared sizes that would take gigabytes: refused from the header alone.
        { "a PNG declaring 100000 x 100000", pngDeclaring (100000, 100000), 0, 0 },
        { "a PNG declaring 20000 x 20000", pngDeclaring (20000, 20000), 0, 0 },
        { "a GIF frame of 65535 x 65535 on a 1 x 1 canvas", gifDeclaring (1, 1, 65535, 65535), 0, 0 },
        { "a GIF canvas of 65535 x 65535", gifDeclaring (65535, 65535, 1, 1), 0, 0 },
        { "a PNG of 5000 x 1 (one side too long)", pngDeclaring (5000, 1), 0, 0 },
        // Readable pictures; larger ones are scaled down to a few hundred pixels.
        { "a 16 x 8 PNG", pngDeclaring (16, 8, -1), 16, 8 },
        { "a 1024 x 512 PNG", pngDeclaring (1024, 512, -1), 256, 128 },
        { "a 4 x 4 GIF", test::makeGif (4, 4, { { 0, 2 } }), 4, 4 },
        { "a 6 x 3 BMP", test::makeBmp (6, 3, juce::Colours::red), 6, 3 },
        // Nothing a decoder knows.
        { "text", juce::MemoryBlock ("hello", 5), 0, 0 },
        { "a cut-off PNG header", juce::MemoryBlock (pngDeclaring (16, 8).getData(), 20), 0, 0 },
        // A header that fits, then too little data: the decoder says no (the framework's PNG
        // loader crashed on it).
        { "a PNG whose image data is cut short", pngDeclaring (64, 64, 16), 0, 0, true },
        { "nothing", juce::MemoryBlock(), 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto image = decodePicture (c.data.getData(), c.data.getSize(), limits);
        EXPECT_EQ (image.getWidth(), c.expectedW) << c.what;
        EXPECT_EQ (image.getHeight(), c.expectedH) << c.what;
        EXPECT_EQ (pictureHeaderFits (c.data.getData(), c.data.getSize(), limits), c.expectedW > 0 || c.headerFits) << c.what;
    }

    // The tiny PNG of 100000 x 100000 is really tiny.
    EXPECT_LT (pngDeclaring (100000, 100000).getSize(), 128u);
}

// The places that show a picture from a saved setting fall back to their default instead of
// dying at every start.
TEST (PictureReader, CursorBoardPictureAndBackgroundFallBackOnHugeDeclaredPictures)
{
    const auto folder = freshFolder ("pictures");
    const auto png = writeFile (folder.getChildFile ("huge.png"), pngDeclaring (100000, 100000));
    const auto gif = writeFile (folder.getChildFile ("huge.gif"), gifDeclaring (1, 1, 65535, 65535));

    for (const auto& file : { png, gif })
    {
        SCOPED_TRACE (file.getFileName().toStdString());

        ThemePalette palette;
        palette.cursorStyle = "custom";
        palette.cursorImage = file.getFullPathName();
        EXPECT_FALSE (ui::makeThemeCursor (palette, folder.getFullPathName()).has_value());

        EXPECT_TRUE (readPictureFileCached (file, pictureLimits::boardIcon).isNull());

        const auto background = ui::BackgroundLayer::decodeFile (file.getFullPathName());
        EXPECT_TRUE (background.message.isNotEmpty());
        EXPECT_TRUE (background.frames.empty());
    }

    // A cursor picture larger than any cursor is taken, scaled to the cursor size.
    const auto photo = folder.getChildFile ("photo.png");
    test::writePng (photo, 2000, 1000, juce::Colours::blue);
    ThemePalette palette;
    palette.cursorStyle = "custom";
    palette.cursorImage = photo.getFullPathName();
    palette.cursorSize = 32;
    EXPECT_TRUE (ui::makeThemeCursor (palette, folder.getFullPathName()).has_value());
    EXPECT_EQ (readPictureFile (photo, pictureLimits::cursor).getWidth(), 256);
}

TEST (ThemeFiles, NameThatIsNoTextLeavesTheFileOutAndCursorPathsStayInTheFolder)
{
    const auto root = freshFolder ("themeroot");
    const auto themes = root.getChildFile ("themes");
    themes.createDirectory();

    struct Case { const char* file; const char* json; const char* listedAs; };
    const Case cases[] = {
        { "object.theme.json", "{\"name\": {\"a\": 1}}", nullptr },
        { "list.theme.json", "{\"name\": [1, 2]}", nullptr },
        { "number.theme.json", "{\"name\": 42}", "42" },
        { "text.theme.json", "{\"name\": \"Plain\"}", "Plain" },
    };
    for (const auto& c : cases)
        themes.getChildFile (c.file).replaceWithText (c.json);

    ui::LookAndFeel lookAndFeel;
    ThemeManager manager (lookAndFeel);
    const auto before = manager.getThemeNames();
    manager.loadUserThemes (themes);
    const auto after = manager.getThemeNames();

    EXPECT_EQ (after.size(), before.size() + 2);
    for (const auto& name : after)
        EXPECT_FALSE (name.startsWith ("Object 0x")) << name;
    for (const auto& c : cases)
        if (c.listedAs != nullptr)
            EXPECT_TRUE (after.contains (c.listedAs)) << c.file;

    // Cursor picture names: inside the themes folder only.
    const auto outside = root.getChildFile ("outside.png");
    test::writePng (outside, 16, 16, juce::Colours::red);
    const auto inside = themes.getChildFile ("sub").getChildFile ("inside.png");
    inside.getParentDirectory().createDirectory();
    test::writePng (inside, 16, 16, juce::Colours::red);

    struct PathCase { const char* name; bool resolves; };
    const PathCase paths[] = {
        { "sub/inside.png", true },
        { "sub\\inside.png", true },
        { "sub/../sub/inside.png", true },
        { "../outside.png", false },
        { "..\\outside.png", false },
        { "sub/../../outside.png", false },
        { "..", false },
    };
    for (const auto& p : paths)
    {
        ThemePalette palette;
        palette.cursorStyle = "custom";
        palette.cursorImage = p.name;
        const auto file = ui::resolveCursorImageFile (palette, themes.getFullPathName());
        EXPECT_EQ (file != juce::File(), p.resolves) << p.name;
        EXPECT_EQ (ui::makeThemeCursor (palette, themes.getFullPathName()).has_value(), p.resolves) << p.name;
    }
}
