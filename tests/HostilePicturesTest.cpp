// Pictures made to crash, hang or bloat image decoders, one after another in one process, through
// every place that reads a picture file: the theme's cursor, a board's picture (decoded on the
// soundboard worker), the background (still, and animated for a GIF) and the theme save that
// copies the cursor picture. Each returns with that place's fallback, and none takes memory
// beyond the file itself unless the picture is shown on a large canvas. A picture that hung a
// decoder would hang its test here until the test runner's time-out.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "FreshWorkingDirectory.h"
#include "HostilePictures.h"
#include "PainterTestUtil.h"
#include "PumpUntil.h"
#include "Soundboard/BoardPictures.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/ThemeManager.h"
#include "UI/LookAndFeel.h"
#include "UI/Pictures/PictureReader.h"
#include "BackgroundLoading.h"

using namespace tezmo;

TEST (HostilePictures, EveryReaderFallsBackUnderAnyName)
{
    test::FreshWorkingDirectory work;
    const auto themes = work.folder.getChildFile ("themes");
    themes.createDirectory();

    SoundboardWorker worker;
    BoardPictures boardPictures { worker };
    boardPictures.start();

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

            // The board picture decodes on the worker while the others decode here.
            EXPECT_TRUE (boardPictures.thumbnailFor (file.getFullPathName()).isNull());

            test::AllocationCounter counter;

            ThemePalette palette;
            palette.cursorStyle = "custom";
            palette.cursorImage = file.getFullPathName();
            EXPECT_EQ (ui::makeThemeCursor (palette, themes.getFullPathName()).has_value(), picture.shown) << "cursor";

            // The background decodes on its layer's own worker.
            ui::BackgroundLayer layer;
            const auto message = test::loadBackground (layer, file.getFullPathName());
            EXPECT_EQ (layer.getFrames().empty(), ! picture.shown) << "background";
            if (! picture.shown)
                EXPECT_EQ (message, extension == ".gif" ? ui::BackgroundLayer::gifUndecodableText
                                                        : ui::BackgroundLayer::unsupportedImageText);
            if (extension == ".gif")
                EXPECT_EQ (message.isEmpty(), picture.shown && picture.extension == ".gif") << "background animation";

            // Saving a theme copies only a picture that can be shown; otherwise the name stays.
            ui::LookAndFeel lookAndFeel;
            ThemeManager manager { lookAndFeel };
            const auto name = "Theme" + juce::String (index);
            const auto saved = juce::JSON::parse (juce::File (manager.saveTheme (name, palette, themes)));
            const auto copy = themes.getChildFile (name + "_cursor" + extension);
            EXPECT_EQ (copy.existsAsFile(), picture.shown) << "theme save";
            EXPECT_EQ (saved["cursorImage"].toString(), picture.shown ? copy.getFileName() : file.getFullPathName());

            if (! picture.bigCanvas)
                EXPECT_LT (counter.largest(), picture.data.getSize() + 1024 * 1024) << "memory";

            ASSERT_TRUE (test::pumpUntil ([&] { return ! worker.isBusy(); }));
            EXPECT_EQ (boardPictures.thumbnailFor (file.getFullPathName()).isValid(), picture.shown) << "board picture";
        }
    }
}
