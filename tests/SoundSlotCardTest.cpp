#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PainterTestUtil.h"
#include "PumpUntil.h"
#include "Soundboard/SoundSlotCard.h"
#include "UI/Compositor/DirectPixels.h"
#include "OwnDisplay.h"

using tezmo::ui::SoundSlotCard;

namespace
{
    class SoundSlotCardTest : public painter_test::StyleGuard
    {
    protected:
        void SetUp() override
        {
            StyleGuard::SetUp();
            card = std::make_unique<SoundSlotCard> (4);
            card->setSize (200, 130);
            card->onPlay = [this] { calls.push_back ("play"); };
            card->onLoad = [this] { calls.push_back ("load"); };
            card->onBindHotkey = [this] { calls.push_back ("bind"); };
            card->onRemoveHotkey = [this] { calls.push_back ("remove"); };
            card->onSeek = [this] (float f) { seeks.push_back (f); };
            card->onPlayModeChanged = [this] (tezmo::PlayMode m) { calls.push_back ("mode " + juce::String ((int) m)); };
        }

        static tezmo::SharedAudioBuffer someAudio() { return std::make_shared<juce::AudioBuffer<float>> (2, 100); }

        void press (float x, float y)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> at (x, y);
            card->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                               card.get(), card.get(), now, at, now, 1, false));
        }

        juce::Colour pixelAt (int x, int y)
        {
            auto image = painter_test::blankImage (200, 130);
            juce::Graphics g (image);
            card->paint (g);
            return image.getPixelAt (x, y);
        }

        std::unique_ptr<SoundSlotCard> card;
        std::vector<juce::String> calls;
        std::vector<float> seeks;
        tezmo::SoundSlot slot;
    };
}

TEST_F (SoundSlotCardTest, FreshCardIsEmptyInTheAccentAndItsPlayButtonLoads)
{
    EXPECT_TRUE (card->isEmpty);
    EXPECT_EQ (card->displayName, "Empty");
    EXPECT_EQ (card->getColour(), juce::Colour (palette().accent));
    EXPECT_TRUE (card->playButton.isEmpty);

    card->playButton.onClick();
    EXPECT_EQ (calls, std::vector<juce::String> { "load" });

    // No dot and no progress strip on an empty card; a loaded one shows both in its colour.
    EXPECT_NE (pixelAt (16, 14), card->getColour());
    slot.buffer = someAudio();
    slot.name = "drum.wav";
    card->slot = &slot;
    card->refresh();
    EXPECT_EQ (pixelAt (16, 14), card->getColour());

    // A card with no colour of its own follows the accent of the theme in force.
    const auto saved = tezmo::ThemePalette::getCurrent();
    tezmo::ThemePalette::getCurrent().accent = 0xffff2ea6;
    EXPECT_EQ (pixelAt (16, 14), juce::Colour (0xffff2ea6));
    tezmo::ThemePalette::getCurrent() = saved;

    calls.clear();
    card->playButton.onClick();
    EXPECT_EQ (calls, std::vector<juce::String> { "play" });
}

TEST_F (SoundSlotCardTest, HotkeyTapsWithin400MsRemoveOtherwiseBind)
{
    juce::uint32 now = 1000;
    card->millisecondCounter = [&] { return now; };

    card->hotkeyButton.onClick();
    now += 300;
    card->hotkeyButton.onClick();
    EXPECT_EQ (calls, (std::vector<juce::String> { "bind", "remove" }));

    calls.clear();
    now += 2000;
    card->hotkeyButton.onClick();
    now += 500;
    card->hotkeyButton.onClick();
    EXPECT_EQ (calls, (std::vector<juce::String> { "bind", "bind" }));
}

TEST_F (SoundSlotCardTest, LaysOutThePlayButtonAndTheGlyphRow)
{
    EXPECT_EQ (card->playButton.getBounds(), juce::Rectangle<int> (12, 32, 176, 36));

    const std::vector<SoundSlotCard::GlyphButton*> row { &card->loadButton, &card->stopButton, &card->hotkeyButton,
                                                         &card->colourButton, &card->playModeButton, &card->clearButton };
    for (size_t k = 0; k < row.size(); ++k)
        EXPECT_EQ (row[k]->getBounds(), juce::Rectangle<int> (14 + 29 * (int) k, 78, 25, 18)) << k;

    // Too small a card leaves the buttons with no size rather than negative ones.
    card->setSize (20, 30);
    EXPECT_EQ (card->clearButton.getWidth(), 0);
    EXPECT_GE (card->playButton.getHeight(), 0);
}

TEST_F (SoundSlotCardTest, SeekZoneOfALoadedCard)
{
    // An empty card seeks nowhere.
    press (100.0f, 100.0f);
    EXPECT_TRUE (seeks.empty());

    slot.buffer = someAudio();
    card->slot = &slot;
    card->refresh();

    press (15.0f, 93.0f);
    press (184.0f, 107.0f);
    press (100.0f, 100.0f);
    ASSERT_EQ (seeks.size(), 3u);
    EXPECT_FLOAT_EQ (seeks[0], 0.0f);
    EXPECT_FLOAT_EQ (seeks[1], 169.0f / 170.0f);
    EXPECT_FLOAT_EQ (seeks[2], 85.0f / 170.0f);
    EXPECT_TRUE (card->isSeeking);
    EXPECT_FLOAT_EQ (card->progress, 50.0f);

    // Just outside the zone on every side.
    for (const auto& [x, y] : { std::pair { 14.0f, 100.0f }, std::pair { 185.0f, 100.0f }, std::pair { 100.0f, 92.0f },
                                std::pair { 100.0f, 108.0f } })
        press (x, y);
    EXPECT_EQ (seeks.size(), 3u);

    // While seeking the tick leaves the strip to the mouse.
    slot.progress = 90.0f;
    card->tick();
    EXPECT_FLOAT_EQ (card->progress, 50.0f);
    card->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, card.get(), card.get(), {}, {}, {}, 1, false));
    card->tick();
    EXPECT_FLOAT_EQ (card->progress, 90.0f);
}

TEST_F (SoundSlotCardTest, RefreshShowsNameHotkeyModeAndKeepsThePickedColourWhenCleared)
{
    slot.buffer = someAudio();
    slot.name = "";
    slot.hotkey = "ctrl + q";
    slot.playMode = tezmo::PlayMode::StopOthers;
    slot.colour = 0xff123456;
    slot.hasColour = true;
    card->slot = &slot;
    card->refresh();

    EXPECT_FALSE (card->isEmpty);
    EXPECT_EQ (card->displayName, "Untitled");
    EXPECT_EQ (card->getColour(), juce::Colour (0xff123456));
    EXPECT_EQ (*card->colourButton.colour, juce::Colour (0xff123456));
    EXPECT_TRUE (card->hotkeyButton.active);
    EXPECT_EQ (card->hotkeyButton.getTooltip(), "Hotkey: CTRL + Q, double-tap to remove, single-tap to rebind");
    EXPECT_TRUE (card->playModeButton.active);

    // Cycling from Stop Others comes back to Overlap.
    card->playModeButton.onClick();
    EXPECT_EQ (card->playMode, 0);
    EXPECT_FALSE (card->playModeButton.active);
    EXPECT_EQ (card->playModeButton.getTooltip(),
               "Playback mode: Overlap (default, can play on top of itself and others). Click to cycle.");
    EXPECT_EQ (calls.back(), "mode 0");

    // Cleared: empty again, but the colour stays.
    slot.buffer = nullptr;
    slot.name = "Empty";
    slot.hotkey.clear();
    card->refresh();
    EXPECT_TRUE (card->isEmpty);
    EXPECT_EQ (card->displayName, "Empty");
    EXPECT_EQ (card->getColour(), juce::Colour (0xff123456));
    EXPECT_FALSE (card->hotkeyButton.active);
    EXPECT_EQ (card->hotkeyButton.getTooltip(), "Click, then press a key to bind a hotkey to this slot");

    // A slot with a path whose audio did not load is empty too.
    slot.path = "/nowhere/missing.wav";
    slot.name = "missing.wav";
    card->refresh();
    EXPECT_TRUE (card->isEmpty);
    EXPECT_EQ (card->displayName, "Empty");
}

TEST_F (SoundSlotCardTest, TickRepaintsOnlyForHalfAPercentOrAPlayingFlip)
{
    slot.buffer = someAudio();
    card->slot = &slot;
    card->refresh();

    slot.progress = 10.0f;
    card->tick();
    EXPECT_TRUE (card->isPlaying);
    EXPECT_TRUE (card->playButton.isPlaying);
    EXPECT_FLOAT_EQ (card->progress, 10.0f);

    slot.progress = 10.4f;
    card->tick();
    EXPECT_FLOAT_EQ (card->progress, 10.0f);
    slot.progress = 10.6f;
    card->tick();
    EXPECT_FLOAT_EQ (card->progress, 10.6f);

    // 100 and 0 count as not playing.
    slot.progress = 100.0f;
    card->tick();
    EXPECT_FALSE (card->isPlaying);
    EXPECT_FALSE (card->playButton.isPlaying);
}

namespace
{
    // The colour picker opens in a call-out box on the desktop, so these need a display.
    class SoundSlotCardPickerTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { tezmo::test::OwnDisplay::ensure(); }
    };
}

TEST_F (SoundSlotCardPickerTest, PickerOpensInsideTheWindowAndChangesReachTheCardUntilTheCardGoes)
{
    juce::Component window;
    window.setSize (300, 200);
    window.addToDesktop (0);
    window.setVisible (true);

    auto card = std::make_unique<SoundSlotCard> (0);
    card->setBounds (0, 0, 200, 130);
    window.addAndMakeVisible (*card);

    std::vector<juce::Colour> changes;
    card->onColourChanged = [&] (juce::Colour c) { changes.push_back (c); };

    card->colourButton.onClick();
    juce::Component::SafePointer<juce::ColourSelector> picker (card->getOpenColourPicker());
    ASSERT_NE (picker.getComponent(), nullptr);
    EXPECT_EQ (picker->getCurrentColour(), card->getColour());

    // Inside the card's window, not a window of its own: where no compositor blends a window's
    // see-through corners, those show as a black frame around it.
    auto* box = picker->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isOnDesktop());
    EXPECT_EQ (box->getParentComponent(), &window);

    const juce::Colour red (0x80ff0000);
    picker->setCurrentColour (red, juce::sendNotificationAsync);
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return ! changes.empty(); }));
    EXPECT_EQ (changes.back(), red);
    EXPECT_EQ (card->getColour(), red);
    const auto seen = changes.size();

    // The card goes while its picker is open: the picker closes and never calls it.
    card.reset();
    if (picker != nullptr)
        picker->setCurrentColour (juce::Colours::blue, juce::sendNotificationAsync);
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return picker == nullptr; }));
    EXPECT_EQ (changes.size(), seen);
}

TEST_F (SoundSlotCardTest, AtEveryDisplayScaleItsKeptPicturesShowWhatPaintingItShows)
{
    // The body and the button looks are kept as pictures on the window's pixels; painted through
    // a context that cannot take them, the card paints itself. Both at a place between pixels.
    slot.buffer = someAudio();
    slot.name = "kick.wav";
    card->slot = &slot;
    card->refresh();
    for (float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        const auto draw = [&] (bool kept)
        {
            auto image = painter_test::blankImage ((int) std::ceil (203.0f * scale), (int) std::ceil (133.0f * scale));
            std::unique_ptr<juce::LowLevelGraphicsContext> context;
            if (kept)
                context = std::make_unique<tezmo::ui::DirectPixelsContext> (image, juce::Point<int>(), image.getBounds());
            else
                context = std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (image);
            juce::Graphics g (*context);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setOrigin ({ 3, 3 });
            card->paintEntireComponent (g, false);
            return image;
        };
        const auto kept = draw (true), painted = draw (false);
        int differing = 0, largest = 0;
        for (int y = 0; y < kept.getHeight(); ++y)
            for (int x = 0; x < kept.getWidth(); ++x)
            {
                const auto p = kept.getPixelAt (x, y), q = painted.getPixelAt (x, y);
                const int step = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()));
                largest = juce::jmax (largest, step);
                differing += step > 3 ? 1 : 0;
            }
        // A picture laid over the window as a whole rounds an antialiased edge a few levels off; and
        // once scaled, the framework draws an edge a level or more apart at another whole-pixel
        // offset, as a picture drawn ahead is: a few pixels of the card's many edges.
        EXPECT_LE (differing, scale == 1.0f ? 0 : kept.getWidth() * kept.getHeight() / 2000)
            << "scale " << scale << ": " << differing << " differ, largest difference " << largest;
    }
}
