#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "CapturedLog.h"
#include "FreshWorkingDirectory.h"
#include "App/JsonFiles.h"
#include "Themes/LanguageManager.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"
#include "UI/Toast.h"
#include "UI/ToastHost.h"

using tezmo::ThemeManager;
using tezmo::ThemePalette;

namespace
{
    class ThemeManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ThemePalette::getCurrent() = ThemePalette();
            manager.onFileRead = [this] { ++filesRead; };
            folder.createDirectory();
        }

        void TearDown() override { ThemePalette::getCurrent() = ThemePalette(); }

        void writeThemeFile (const juce::String& fileName, const juce::String& json)
        {
            ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (json));
        }

        juce::var savedJson (const juce::String& path) { return juce::JSON::parse (juce::File (path)); }

        static juce::StringArray keysOf (const juce::var& object)
        {
            juce::StringArray keys;
            for (const auto& property : object.getDynamicObject()->getProperties())
                keys.add (property.name.toString());
            return keys;
        }

        static juce::File writePng (const juce::File& file, int size)
        {
            juce::Image image (juce::Image::ARGB, size, size, true);
            image.clear (image.getBounds(), juce::Colours::red);
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
            return file;
        }

        tezmo::test::FreshWorkingDirectory work;
        juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("mods/themes");
        tezmo::ui::LookAndFeel lookAndFeel;
        ThemeManager manager { lookAndFeel };
        int filesRead = 0;
    };
}

TEST_F (ThemeManagerTest, BuiltInThemesAreListedInByteOrderAndApplyNothingUntilAsked)
{
    manager.loadUserThemes (folder); // empty
    manager.loadUserThemes (folder.getChildFile ("missing"));

    // Byte order puts the capital Z of "Zavaza'v" after "Teal".
    EXPECT_EQ (manager.getThemeNames(),
               juce::StringArray ({ "Amethyst", "Bubblegum", "Crimson", "Cyberpunk Magenta", "Daylight (Light)",
                                    "Default Green", "Forest", "Gold", "Matrix", "Monochrome", "Ocean Blue",
                                    "Sunset Orange", "Teal", "Zavaza'v" }));
    EXPECT_EQ (manager.getCurrentName(), "Default Green");
    EXPECT_EQ (ThemePalette::getCurrent(), ThemePalette());

    ThemePalette palette;
    ASSERT_TRUE (manager.getTheme ("Default Green", palette));
    EXPECT_EQ (palette, ThemePalette());

    for (const auto& name : manager.getThemeNames())
    {
        ASSERT_TRUE (manager.getTheme (name, palette));
        EXPECT_EQ (palette.accent2, 0xff2ee66bu) << name;
        EXPECT_EQ (palette.cursorStyle, "default") << name;
        EXPECT_EQ (palette.focusRing, 0u) << name;
    }

    ASSERT_TRUE (manager.getTheme ("Zavaza'v", palette));
    EXPECT_EQ (palette.accentGlow, 0x66e31837u);
    ASSERT_TRUE (manager.getTheme ("Daylight (Light)", palette));
    EXPECT_EQ (palette.text, 0xff141414u);
}

TEST_F (ThemeManagerTest, ColourTextsReadByTheThemeFileRules)
{
    const juce::uint32 fallback = 0xff0a0b0c;
    const std::vector<std::pair<juce::var, juce::uint32>> cases {
        { "#80ff0000", 0x80ff0000 }, { "80FF0000", 0x80ff0000 }, { "  80ff0000 \t", 0x80ff0000 },
        { "ff0000", 0xffff0000 },    { "#ff0000", 0xffff0000 },  { "#fff", fallback },
        { "#1234567", fallback },    { juce::var (128), fallback },   { "#zz00ff00", 0x0000ff00 },
        { juce::var(), fallback },   { "", fallback },
    };

    for (const auto& [value, expected] : cases)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("bg", value);
        EXPECT_EQ (ThemeManager::readColour (juce::var (object), "bg", fallback), expected) << value.toString();
    }
    EXPECT_EQ (ThemeManager::readColour (juce::var (new juce::DynamicObject()), "bg", fallback), fallback);
}

TEST_F (ThemeManagerTest, UserThemeFilesFillTheRegistry)
{
    writeThemeFile ("Accent.theme.json", R"({"name": "Only Accent", "accent": "#ff112233", "focusRing": "#ff00ff00"})");
    writeThemeFile ("Zed.theme.json", R"({"bg": "#ff010203"})");
    writeThemeFile ("Empty.theme.json", R"({"name": ""})");
    writeThemeFile ("LOUD.THEME.JSON", R"({"name": "Loud"})");
    writeThemeFile ("Broken.theme.json", "[1, 2");
    writeThemeFile ("List.theme.json", "[1, 2]");
    writeThemeFile ("Other.json", R"({"name": "Not a theme"})");
    writeThemeFile ("Cursor.theme.json",
                    R"({"name": "Cursor", "cursorStyle": "custom", "cursorImage": "c.png", "cursorHotspotX": "0.5", "cursorSize": 1e999})");

    manager.loadUserThemes (folder);

    auto names = manager.getThemeNames();
    names.removeRange (0, 14);
    EXPECT_EQ (names, juce::StringArray ({ "", "Cursor", "Loud", "Only Accent", "Zed.theme" }));
    EXPECT_EQ (filesRead, 5);

    ThemePalette palette;
    ASSERT_TRUE (manager.getTheme ("Only Accent", palette));
    EXPECT_EQ (palette.accent, 0xff112233u);
    EXPECT_EQ (palette.accent2, 0xff112233u);
    EXPECT_EQ (palette.focusRing, 0xff00ff00u);
    EXPECT_EQ (palette.bg, ThemePalette().bg);
    EXPECT_EQ (palette.sliderThumb, 0u);

    ASSERT_TRUE (manager.getTheme ("Zed.theme", palette));
    EXPECT_EQ (palette.bg, 0xff010203u);
    EXPECT_EQ (palette.accent2, ThemePalette().accent);

    ASSERT_TRUE (manager.getTheme ("Cursor", palette));
    EXPECT_EQ (palette.cursorStyle, "custom");
    EXPECT_EQ (palette.cursorImage, "c.png");
    EXPECT_FLOAT_EQ (palette.cursorHotspotX, 0.5f);
    EXPECT_EQ (palette.cursorSize, std::numeric_limits<int>::max()); // kept as stored, clamped when used
}

TEST_F (ThemeManagerTest, BuiltInNamesWinOverUserThemesOfTheSameName)
{
    writeThemeFile ("Crimson.theme.json", R"({"name": "Crimson", "accent": "#ff00ff00"})");
    manager.loadUserThemes (folder);

    EXPECT_EQ (manager.getThemeNames().size(), 15);
    EXPECT_EQ (manager.getThemeNames().indexOf ("Crimson"), 2);
    EXPECT_EQ (manager.getThemeNames()[14], "Crimson");

    ASSERT_TRUE (manager.applyTheme ("Crimson"));
    EXPECT_EQ (ThemePalette::getCurrent().accent, 0xffff5c5cu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId).getARGB(), 0xffff5c5cu);
    EXPECT_EQ (manager.getCurrentName(), "Crimson");

    // Unknown or differently cased names change nothing.
    EXPECT_FALSE (manager.applyTheme ("crimson"));
    EXPECT_FALSE (manager.applyTheme ("Nope"));
    EXPECT_EQ (manager.getCurrentName(), "Crimson");
    EXPECT_EQ (ThemePalette::getCurrent().accent, 0xffff5c5cu);
}

TEST_F (ThemeManagerTest, SelectionDocumentIsWrittenExactlyAndReadDefensively)
{
    ASSERT_TRUE (manager.applyTheme ("Ocean Blue"));
    const auto file = work.folder.getChildFile ("theme.json");
    ASSERT_TRUE (manager.writeSelection (file));
    EXPECT_EQ (file.loadFileAsString(), "{\r\n  \"theme\": \"Ocean Blue\"\r\n}");
    EXPECT_EQ (ThemeManager::readSelection (file), "Ocean Blue");

    const auto other = work.folder.getChildFile ("other.json");
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "[\"theme\"]", "" }, { "{}", "" }, { "{\"theme\": [1]}", "" }, { "not json", "" }, { "{\"theme\": 5}", "5" },
    };
    for (const auto& [text, expected] : cases)
    {
        ASSERT_TRUE (other.replaceWithText (text));
        EXPECT_EQ (ThemeManager::readSelection (other), expected) << text;
    }
    EXPECT_EQ (ThemeManager::readSelection (juce::File()), "");
    EXPECT_EQ (ThemeManager::readSelection (work.folder), "");
    EXPECT_EQ (ThemeManager::readSelection (work.folder.getChildFile ("missing.json")), "");
}

TEST_F (ThemeManagerTest, SavedThemeFilesHoldOnlyWhatIsSet)
{
    ThemePalette palette;
    palette.accent = 0xff123456;
    palette.textHover = 0x00ff0000;   // alpha 0: unset
    palette.buttonHover = 0x01000000; // the smallest set value

    const auto path = manager.saveTheme ("a/b:c", palette, folder);
    EXPECT_EQ (path, folder.getChildFile ("abc.theme.json").getFullPathName());

    const auto json = savedJson (path);
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "name", "bg", "panel", "panelAlt", "stroke", "accent", "accentDim",
                                                   "accentGlow", "text", "textDim", "danger", "accent2", "buttonHover" }));
    EXPECT_EQ (json["name"].toString(), "a/b:c");
    EXPECT_EQ (json["accent"].toString(), "#ff123456");
    EXPECT_EQ (json["buttonHover"].toString(), "#01000000");
    EXPECT_TRUE (juce::File (path).loadFileAsString().contains ("\r\n"));

    // Listed and applicable at once, and read back the same by a fresh manager.
    EXPECT_TRUE (manager.getThemeNames().contains ("a/b:c"));
    ASSERT_TRUE (manager.applyTheme ("a/b:c"));
    ThemeManager fresh { lookAndFeel };
    fresh.loadUserThemes (folder);
    ThemePalette readBack;
    ASSERT_TRUE (fresh.getTheme ("a/b:c", readBack));
    palette.textHover = 0;
    EXPECT_EQ (readBack, palette);

    // A blank name writes and registers nothing.
    EXPECT_EQ (manager.saveTheme ("   ", palette, folder), "");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_FALSE (manager.getThemeNames().contains ("   "));
}

TEST_F (ThemeManagerTest, CustomCursorPictureIsCopiedBesideTheTheme)
{
    const auto picture = writePng (work.folder.getChildFile ("arrow.png"), 16);

    ThemePalette palette;
    palette.cursorStyle = "custom";
    palette.cursorImage = picture.getFullPathName();
    palette.cursorHotspotX = 0.25f;
    palette.cursorSize = 48;

    const auto json = savedJson (manager.saveTheme ("Pointy", palette, folder));
    const auto copy = folder.getChildFile ("Pointy_cursor.png");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_TRUE (copy.hasIdenticalContentTo (picture));
    EXPECT_EQ (json["cursorStyle"].toString(), "custom");
    EXPECT_EQ (json["cursorImage"].toString(), "Pointy_cursor.png");
    EXPECT_DOUBLE_EQ ((double) json["cursorHotspotX"], 0.25);
    EXPECT_EQ ((int) json["cursorSize"], 48);

    ThemePalette registered;
    ASSERT_TRUE (manager.getTheme ("Pointy", registered));
    EXPECT_EQ (registered.cursorImage, picture.getFullPathName());

    // Saving again from the copy itself, by its path or through a link, keeps it whole.
    const auto link = work.folder.getChildFile ("link.png");
    ASSERT_TRUE (copy.createSymbolicLink (link, true));
    for (const auto& source : { copy, link })
    {
        palette.cursorImage = source.getFullPathName();
        EXPECT_EQ (savedJson (manager.saveTheme ("Pointy", palette, folder))["cursorImage"].toString(), "Pointy_cursor.png");
        EXPECT_TRUE (copy.hasIdenticalContentTo (picture));
    }

    // A file that is no picture is never copied into the shared folder; its name is kept.
    const auto secret = work.folder.getChildFile ("id_rsa");
    ASSERT_TRUE (secret.replaceWithText ("-----BEGIN PRIVATE KEY-----"));
    palette.cursorImage = secret.getFullPathName();
    EXPECT_EQ (savedJson (manager.saveTheme ("Leaky", palette, folder))["cursorImage"].toString(), secret.getFullPathName());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "Leaky_cursor*").size(), 0);

    // A bare name is kept as it stands.
    palette.cursorImage = "arrow.png";
    EXPECT_EQ (savedJson (manager.saveTheme ("Bare", palette, folder))["cursorImage"].toString(), "arrow.png");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "Bare_cursor*").size(), 0);
}

TEST_F (ThemeManagerTest, AFailedWriteReportsNothingAndRegistersNothing)
{
    // A read-only file system refuses everyone, root too; permissions refuse other users.
    juce::Array<juce::File> unwritable { juce::File ("/proc/self") };
    const auto readOnly = work.folder.getChildFile ("readonly");
    if (::geteuid() != 0)
    {
        ASSERT_TRUE (readOnly.createDirectory());
        ::chmod (readOnly.getFullPathName().toRawUTF8(), 0555);
        unwritable.add (readOnly);
    }

    for (const auto& target : unwritable)
    {
        EXPECT_EQ (manager.saveTheme ("Lost", ThemePalette(), target), "") << target.getFullPathName();
        EXPECT_FALSE (manager.getThemeNames().contains ("Lost"));
        EXPECT_FALSE (manager.applyTheme ("Lost"));
    }
    ::chmod (readOnly.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (ThemeManagerTest, AThemeTooLargeToReadBackIsNotWritten)
{
    // A bare cursor name is kept as it stands, so it can make the file as large as it likes.
    ThemePalette palette;
    palette.cursorStyle = "custom";
    palette.cursorImage = juce::String::repeatedString ("a", (int) tezmo::maxContentFileBytes);
    EXPECT_EQ (manager.saveTheme ("Huge", palette, folder), "");
    EXPECT_FALSE (folder.getChildFile ("Huge.theme.json").exists());
    EXPECT_FALSE (manager.getThemeNames().contains ("Huge"));

    // Just under the cap it is written and loads again.
    palette.cursorImage = juce::String::repeatedString ("a", (int) tezmo::maxContentFileBytes - 4096);
    ASSERT_NE (manager.saveTheme ("Large", palette, folder), "");
    ThemeManager reader { lookAndFeel };
    reader.loadUserThemes (folder);
    ThemePalette loaded;
    ASSERT_TRUE (reader.getTheme ("Large", loaded));
    EXPECT_EQ (loaded.cursorImage.length(), palette.cursorImage.length());
}

TEST_F (ThemeManagerTest, HugeCursorSizeBuildsABoundedCursor)
{
    writeThemeFile ("Huge.theme.json", R"({"name": "Huge", "cursorStyle": "custom", "cursorImage": "big.png", "cursorSize": 100000})");
    writePng (folder.getChildFile ("big.png"), 64);
    manager.loadUserThemes (folder);
    lookAndFeel.setCursorImageFolder (folder.getFullPathName());

    ASSERT_TRUE (manager.applyTheme ("Huge"));
    EXPECT_EQ (ThemePalette::getCurrent().cursorSize, 100000);
    EXPECT_TRUE (lookAndFeel.getThemeCursor().has_value());

    const juce::Image source (juce::Image::ARGB, 64, 32, true);
    for (const auto& [size, expected] : std::vector<std::pair<int, int>> { { 100000, 128 }, { 129, 128 }, { 64, 64 }, { 1, 8 }, { -5, 8 } })
        EXPECT_EQ (tezmo::ui::scaleCursorPicture (source, size, 0.5f, std::nanf ("")).image.getWidth(), expected) << size;
    EXPECT_EQ (tezmo::ui::scaleCursorPicture (source, 64, 0.5f, std::nanf ("")).hotspot, juce::Point<int> (32, 0));
}

TEST_F (ThemeManagerTest, ReloadKeepsTheCurrentThemeOrFallsBackToTheDefault)
{
    writeThemeFile ("Mine.theme.json", R"({"name": "Mine", "accent": "#ff0000ff"})");
    manager.loadUserThemes (folder);
    ASSERT_TRUE (manager.applyTheme ("Mine"));

    writeThemeFile ("Mine.theme.json", R"({"name": "Mine", "accent": "#ff00ff00"})");
    manager.reloadUserThemes (folder);
    EXPECT_EQ (manager.getCurrentName(), "Mine");
    EXPECT_EQ (ThemePalette::getCurrent().accent, 0xff00ff00u);

    ASSERT_TRUE (folder.getChildFile ("Mine.theme.json").deleteFile());
    manager.reloadUserThemes (folder);
    EXPECT_EQ (manager.getCurrentName(), "Default Green");
    EXPECT_EQ (ThemePalette::getCurrent(), ThemePalette());
    EXPECT_EQ (manager.getThemeNames().size(), 14);
}

// Theme files that tezmo will not read for their size or the limits are told together, each
// with why, once: at start they wait for the main window, and a reload that finds them refused
// again is quiet; one refused anew is told alone, with its whole path.
TEST_F (ThemeManagerTest, ThemeFilesRefusedForTheirSizeOrTheLimitsAreToldOnce)
{
    tezmo::test::CapturedLog log;
    tezmo::ui::WaitingFailureToasts failuresBeforeTheWindow;

    writeThemeFile ("Deep.theme.json", juce::String::repeatedString ("[", tezmo::maxJsonNesting + 1));
    writeThemeFile ("Big.theme.json", "{\"name\": \"Big\", \"notes\": \""
                                          + juce::String::repeatedString ("x", (int) tezmo::maxContentFileBytes) + "\"}");
    writeThemeFile ("Broken.theme.json", "[1, 2"); // broken by an edit, not refused: skipped as before
    writeThemeFile ("Fine.theme.json", R"({"name": "Fine"})");

    manager.loadUserThemes (folder);
    const auto expected = ThemeManager::refusedFilesMessage ({ { folder.getChildFile ("Deep.theme.json"), tezmo::JsonRefusal::tooDeep },
                                                               { folder.getChildFile ("Big.theme.json"), tezmo::JsonRefusal::tooLarge } });
    EXPECT_EQ (log.lines(), juce::StringArray (expected));
    EXPECT_TRUE (tezmo::ui::isFailureToastWaiting (expected)) << expected;
    EXPECT_EQ (expected, "Themes not loaded from " + folder.getFullPathName() + ", each more than tezmo reads: Big.theme.json is "
                         "larger than 4 MB; Deep.theme.json holds more than 512 levels of nesting.");
    EXPECT_TRUE (manager.getThemeNames().contains ("Fine"));

    manager.reloadUserThemes (folder);
    EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");

    writeThemeFile ("Deeper.theme.json", juce::String::repeatedString ("{\"a\":", tezmo::maxJsonNesting + 1));
    manager.reloadUserThemes (folder);
    ASSERT_EQ (log.lines().size(), 2) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.lines()[1], "Theme not loaded: " + folder.getChildFile ("Deeper.theme.json").getFullPathName()
                                 + " holds more than 512 levels of nesting, more than tezmo reads.");
}

// Forty refused themes at start: the log names each, the notice only the first few and how many
// more, and where all of them are listed: a file in the working folder, which a user can open
// (the log is a terminal's, if any). On the window it is a few lines that break between words,
// never inside a file's name (one with spaces included), and it stays a bounded time. Once the
// files are mended, the list goes.
TEST_F (ThemeManagerTest, ManyRefusedThemesMakeAShortNoticeThatNamesTheFirstFewAndWhereAllAreListed)
{
    tezmo::test::CapturedLog log;
    tezmo::ui::WaitingFailureToasts failuresBeforeTheWindow;

    std::vector<tezmo::RefusedFiles::Refused> refused;
    for (int i = 1; i <= 40; ++i)
    {
        const auto name = "Neon Night " + juce::String (i).paddedLeft ('0', 2) + ".theme.json";
        writeThemeFile (name, juce::String::repeatedString ("[", tezmo::maxJsonNesting + 1));
        refused.push_back ({ folder.getChildFile (name), tezmo::JsonRefusal::tooDeep });
    }
    manager.loadUserThemes (folder);

    ASSERT_EQ (log.lines().size(), 1);
    for (const auto& r : refused)
        EXPECT_TRUE (log.lines()[0].contains (r.file.getFileName())) << r.file.getFileName();

    // The list: a line for each, in the order of their names, after what they are.
    const auto list = juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_refused_themes.txt");
    juce::StringArray listed;
    listed.addLines (list.loadFileAsString());
    listed.removeEmptyStrings();
    ASSERT_EQ (listed.size(), 41) << list.loadFileAsString();
    EXPECT_EQ (listed[0], "Themes not loaded from " + folder.getFullPathName() + ", each more than tezmo reads:");
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (listed[i + 1], refused[(size_t) i].file.getFileName() + " holds more than 512 levels of nesting");
    // The languages, read next from their own folder, keep a list of their own.
    {
        tezmo::LanguageManager languages;
        languages.onFilesRefused = nullptr;
        languages.loadUserLanguages (juce::File::getCurrentWorkingDirectory().getChildFile ("mods/languages"));
    }
    EXPECT_TRUE (list.existsAsFile());

    const auto notice = tezmo::RefusedFiles ("Theme", "Themes", ThemeManager::refusedListFileName).notice (refused);
    EXPECT_TRUE (tezmo::ui::isFailureToastWaiting (notice)) << notice;
    EXPECT_FALSE (tezmo::ui::isFailureToastWaiting (log.lines()[0]));
    const auto whole = [] (const juce::String& name) { return name.replaceCharacter (' ', (juce::juce_wchar) 0xa0); };
    EXPECT_EQ (notice, "Themes not loaded from " + whole (folder.getFullPathName()) + ", each more than tezmo reads (all 40 listed in "
                           + whole (list.getFullPathName()) + "): "
                           + whole ("Neon Night 01.theme.json") + " holds more than 512 levels of nesting; "
                           + whole ("Neon Night 02.theme.json") + " holds more than 512 levels of nesting; "
                           + whole ("Neon Night 03.theme.json") + " holds more than 512 levels of nesting; "
                           "and 37 more.");

    // Shown over the window, as the notice lays it out.
    juce::Component window;
    window.setSize (1280, 860);
    tezmo::ui::ToastStack stack (window);
    stack.showNotice (notice, 560, 4000);
    ASSERT_EQ (stack.shown.size(), 1u);
    auto& shown = *stack.shown[0];
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g (image);
        window.paintEntireComponent (g, false);
    }
    // The list's path shows whole, broken after its slashes where it is wider than the notice
    // (a long temp folder), and so does every name, unbroken.
    const auto lines = tezmo::ui::Toast::linesFor (notice, shown.getWidth());
    const auto squashed = [] (const juce::String& text) { return text.removeCharacters (" ").replace (juce::String::charToString (0xa0), ""); };
    EXPECT_TRUE (squashed (lines.joinIntoString ("")).contains (squashed (list.getFullPathName()))) << lines.joinIntoString ("|");
    for (int i = 1; i <= 3; ++i)
    {
        const auto name = whole ("Neon Night 0" + juce::String (i) + ".theme.json");
        EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [&] (const juce::String& line) { return line.contains (name); }))
            << name << " broken in: " << lines.joinIntoString ("|");
    }
    EXPECT_LE (shown.getHeight(), window.getHeight() / 4);
    EXPECT_TRUE (shown.isTimerRunning());
    EXPECT_LE (shown.getTimerInterval(), tezmo::ui::Toast::maxOnScreenMs);

    // All but two mended (told before, so told no more): the list is gone.
    for (size_t i = 2; i < refused.size(); ++i)
        ASSERT_TRUE (refused[i].file.replaceWithText (R"({"name": "Mended"})"));
    manager.reloadUserThemes (folder);
    EXPECT_FALSE (list.exists());
}

// The list of refused files is bounded, whatever their number, and written anew at each read: a
// smaller one replaces it, so it never grows from start to start. Where it cannot be written the
// notice says so.
TEST_F (ThemeManagerTest, TheListOfRefusedThemesIsBoundedAndReplacedAtEachRead)
{
    tezmo::RefusedFiles refusedFiles ("Theme", "Themes", ThemeManager::refusedListFileName);
    const auto list = refusedFiles.listFile();
    juce::StringArray shown;
    const auto read = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
            refusedFiles.refused (folder.getChildFile ("Theme " + juce::String (i).paddedLeft ('0', 5) + ".theme.json"),
                                  tezmo::JsonRefusal::tooManyNames);
        refusedFiles.readEnded ([&] (const juce::String&, const juce::String& notice) { shown.add (notice); });
    };

    read (20000);
    ASSERT_TRUE (list.existsAsFile());
    EXPECT_LE (list.getSize(), tezmo::RefusedFiles::maxListBytes + 100);
    EXPECT_GT (list.getSize(), tezmo::RefusedFiles::maxListBytes / 2);
    juce::StringArray lines;
    lines.addLines (list.loadFileAsString().trimEnd());
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("and ") && lines[lines.size() - 1].endsWith (" more")) << lines[lines.size() - 1];
    EXPECT_EQ (lines.size() - 2 + lines[lines.size() - 1].fromFirstOccurrenceOf ("and ", false, false).getIntValue(), 20000);
    ASSERT_EQ (shown.size(), 1);
    EXPECT_TRUE (shown[0].contains ("all 20000 listed in")) << shown[0];

    read (10);
    lines.clear();
    lines.addLines (list.loadFileAsString().trimEnd());
    EXPECT_EQ (lines.size(), 11);
    EXPECT_EQ (shown.size(), 1);   // told before

    // A folder where the list should be: nothing written, and the notice says where it failed.
    ASSERT_TRUE (list.deleteFile());
    ASSERT_TRUE (list.createDirectory());
    refusedFiles.refused (folder.getChildFile ("Other.theme.json"), tezmo::JsonRefusal::tooDeep);
    for (int i = 0; i < 5; ++i)
        refusedFiles.refused (folder.getChildFile ("More " + juce::String (i) + ".theme.json"), tezmo::JsonRefusal::tooDeep);
    refusedFiles.readEnded ([&] (const juce::String&, const juce::String& notice) { shown.add (notice); });
    ASSERT_EQ (shown.size(), 2);
    EXPECT_TRUE (shown[1].contains ("their list could not be written to")) << shown[1];
    EXPECT_TRUE (list.isDirectory());
}
