// Pictures made to crash or hang image decoders, through every place that reads a picture file:
// the theme's cursor, a board's picture, the background (still, and animated for a GIF) and the
// theme save that copies the cursor picture. Each returns with that place's fallback. A picture
// that hung a decoder would hang its test here until the test runner's time-out.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "FreshWorkingDirectory.h"
#include "HostilePictures.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"
#include "UI/PictureReader.h"

using namespace tezmo;

TEST (HostilePictures, EveryReaderFallsBackUnderAnyName)
{
    test::FreshWorkingDirectory work;
    const auto themes = work.folder.getChildFile ("themes");
    themes.createDirectory();

    int index = 0;
    for (const auto& picture : test::hostilePictures())
    {
        // The name says nothing: every picture is tried under its own extension, as a PNG and as
        // a GIF (which the background decodes as an animation).
        for (const auto& extension : { picture.extension, juce::String (".png"), juce::String (".gif") })
        {
            const auto file = work.folder.getChildFile ("picture" + juce::String (++index) + extension);
            ASSERT_TRUE (file.replaceWithData (picture.data.getData(), picture.data.getSize()));
            SCOPED_TRACE (juce::String (picture.what) + " as " + file.getFileName());

            ThemePalette palette;
            palette.cursorStyle = "custom";
            palette.cursorImage = file.getFullPathName();
            EXPECT_EQ (ui::makeThemeCursor (palette, themes.getFullPathName()).has_value(), picture.shown) << "cursor";

            EXPECT_EQ (readPictureFileCached (file, pictureLimits::boardIcon).isValid(), picture.shown) << "board picture";

            // The background's worker decodes with this.
            const auto background = ui::BackgroundLayer::decodeFile (file.getFullPathName());
            EXPECT_EQ (background.frames.empty(), ! picture.shown) << "background";
            if (! picture.shown)
                EXPECT_EQ (background.message, extension == ".gif" ? ui::BackgroundLayer::gifUndecodableText
                                                                   : ui::BackgroundLayer::unsupportedImageText);
            if (extension == ".gif")
                EXPECT_EQ (background.message.isEmpty(), picture.shown && picture.extension == ".gif") << "background animation";

            // Saving a theme copies only a picture that can be shown; otherwise the name stays.
            ui::LookAndFeel lookAndFeel;
            ThemeManager manager { lookAndFeel };
            const auto name = "Theme" + juce::String (index);
            const auto saved = juce::JSON::parse (juce::File (manager.saveTheme (name, palette, themes)));
            const auto copy = themes.getChildFile (name + "_cursor" + extension);
            EXPECT_EQ (copy.existsAsFile(), picture.shown) << "theme save";
            EXPECT_EQ (saved["cursorImage"].toString(), picture.shown ? copy.getFileName() : file.getFullPathName());
        }
    }
}
