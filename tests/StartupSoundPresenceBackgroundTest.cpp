// The startup sound, rich-presence and background settings: their controllers with the Settings
// page, and how the window holds the background and hands the presence switch to App Mods.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "BackgroundLoading.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "SettingsPageFixture.h"
#include "TestImages.h"

using tezmo::test::savedSetting;

namespace
{
    // Adds shortcuts to the rig's startup-sound and presence/background controllers, plus helpers
    // that answer the Settings page's file choosers and write test files into the working
    // directory.
    class StartupSoundPresenceBackground : public tezmo::test::SettingsPageFixture
    {
    protected:
        tezmo::PresenceAndBackgroundSettings& presenceAndBackground() { return rig->presenceAndBackground; }
        tezmo::StartupSound& startupSound() { return rig->startupSound; }
        // Decoded means the controller holds a non-null buffer, and playing is read from an atomic
        // flag, so neither check needs a decode or playback to finish.
        bool startupSoundDecoded() { return startupSound().buffer.get() != nullptr; }
        bool startupSoundPlaying() { return startupSound().playing.load(); }

        // Clicks the button and answers its file chooser with these files (none: cancelled).
        void choose (juce::Button& button, const juce::Array<juce::File>& files, const juce::String& title)
        {
            // The click must open exactly one pending dialog with the expected title before it is
            // answered. Because ASSERT_* only returns from this helper, a failure here is recorded
            // but the calling test keeps running.
            button.onClick();
            const auto* pending = rig->dialogs.getPending();
            ASSERT_NE (pending, nullptr);
            EXPECT_EQ (pending->title, title);
            ASSERT_TRUE (rig->dialogs.answerFiles (files));
        }

        void chooseSound (const juce::Array<juce::File>& files)
        {
            choose (page().chooseStartupSoundButton, files, "Choose a startup sound");
        }

        void chooseBackground (const juce::Array<juce::File>& files)
        {
            choose (page().loadBackgroundButton, files, "Choose a background image or GIF");
        }

        // The label while the picture decodes, then once it has arrived.
        void expectBackgroundLabels (const juce::String& whenDecoded)
        {
            // Must be called straight after a choice, while the decode is still in flight. The
            // first label is checked before any pumping, then the message loop is pumped until the
            // layer reports it has stopped loading.
            EXPECT_EQ (page().backgroundLabel.getText(), "Loading background...");
            ASSERT_TRUE (tezmo::test::pumpUntil ([this] { return ! rig->background.isLoading(); }));
            EXPECT_EQ (page().backgroundLabel.getText(), whenDecoded);
        }

        // Reads one key back from the UI save file, so each check sees what was written to disk
        // and not only the controller's fields.
        static juce::var savedUi (const char* key) { return savedSetting ("tezmo_ui_prefs.json", key); }

        static juce::File writeSound (const juce::String& name)
        {
            // One channel of 4410 samples at amplitude 0.25. sin(i * 0.05) repeats every 2π / 0.05
            // ≈ 125.7 samples, which gives about 35 cycles: a real, decodable tone.
            juce::AudioBuffer<float> audio (1, 4410);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f));
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
            EXPECT_TRUE (tezmo::test::writeWav (file, audio));
            return file;
        }

        static juce::File writeText (const juce::String& name)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
            // Plain text under an audio or image extension: the file exists, so it can be picked,
            // but decoding it fails.
            file.replaceWithText ("not what its name says");
            return file;
        }
    };

    class PresenceAndBackgroundInMain : public tezmo::test::MainComponentFixture
    {
    protected:
        tezmo::test::FreshWorkingDirectory work; // no save files of an earlier test
    };
}

TEST_F (StartupSoundPresenceBackground, StartupSoundWithoutDefaultFileAndItsOption)
{
    // The default path points into an existing assets directory, but no file is there. That is why
    // the label below asks for a file and nothing is decoded.
    const auto defaultPath = juce::File::getCurrentWorkingDirectory().getChildFile ("assets/windows_95.mp3").getFullPathName();
    EXPECT_TRUE (juce::File::getCurrentWorkingDirectory().getChildFile ("assets").isDirectory());
    EXPECT_EQ (startupSound().path, defaultPath);
    EXPECT_FALSE (startupSoundDecoded());
    EXPECT_FALSE (startupSoundPlaying());
    EXPECT_EQ (page().startupSoundLabel.getText(), "No startup sound file found, pick any audio file below.");

    // Switching it off saves both properties and arms or stops nothing.
    row ("Play Startup Sound").toggle.setToggleState (false, juce::sendNotificationSync);
    // Switching the row off stores both the flag and the current path under one key, so the
    // default path is saved even though it was never decoded.
    const auto stored = savedUi ("startupSound");
    EXPECT_EQ (stored["enabled"], juce::var (false));
    EXPECT_EQ (stored["path"].toString(), defaultPath);
    EXPECT_FALSE (startupSoundPlaying());

    // Cancelling or picking a folder changes nothing.
    chooseSound ({});
    // A directory is treated like a cancelled chooser: the path stays the default.
    chooseSound ({ juce::File::getCurrentWorkingDirectory() });
    EXPECT_EQ (startupSound().path, defaultPath);

    // A sound picked after start is decoded and saved, but plays only at the next start.
    const auto sound = writeSound ("chime.wav");
    chooseSound ({ sound });
    EXPECT_EQ (page().startupSoundLabel.getText(), "Startup sound: chime.wav");
    EXPECT_TRUE (startupSoundDecoded());
    EXPECT_FALSE (startupSoundPlaying());
    EXPECT_EQ (savedUi ("startupSound")["path"].toString(), sound.getFullPathName());

    // Switched off, the next start decodes it and names it but does not play it.
    restart();
    EXPECT_TRUE (startupSoundDecoded());
    EXPECT_FALSE (startupSoundPlaying());
    EXPECT_EQ (page().startupSoundLabel.getText(), "Startup sound: chime.wav");

    // Switched on, it is armed at the start after.
    row ("Play Startup Sound").toggle.setToggleState (true, juce::sendNotificationSync);
    // Enabling takes effect only at the next start; nothing starts playing now.
    EXPECT_FALSE (startupSoundPlaying());
    restart();
    EXPECT_TRUE (startupSoundPlaying());

    // An undecodable pick keeps its path, saved, for the next start to try.
    const auto broken = writeText ("broken.wav");
    chooseSound ({ broken });
    EXPECT_EQ (page().startupSoundLabel.getText(), "Couldn't decode that file, try a different one.");
    EXPECT_FALSE (startupSoundDecoded());
    EXPECT_EQ (savedUi ("startupSound")["path"].toString(), broken.getFullPathName());
    // After the restart, the saved broken path fails to decode and the label reads the same as
    // when no file exists.
    restart();
    EXPECT_FALSE (startupSoundPlaying());
    EXPECT_EQ (page().startupSoundLabel.getText(), "No startup sound file found, pick any audio file below.");
}

TEST_F (StartupSoundPresenceBackground, RichPresenceChoiceIsStoredAndHandedToTheClient)
{
    // The client is told at once, and the choice is in the behaviour save file.
    const auto expectSwitched = [this] (bool on)
    {
        // All three must agree: the controller field, the client object and the behaviour save
        // file.
        EXPECT_EQ (presenceAndBackground().richPresenceEnabled, on);
        EXPECT_EQ (rig->richPresence.isEnabled(), on);
        EXPECT_EQ (savedSetting ("tezmo_behavior_prefs.json", "discordRpc")["enabled"], juce::var (on));
    };
    // Looks the row up by its label on each call rather than holding a reference across restart().
    const auto toggle = [this]() -> juce::ToggleButton& { return row ("Show \"Using tezmo\" on Discord").toggle; };

    // With no save file, rich presence starts on.
    EXPECT_TRUE (presenceAndBackground().richPresenceEnabled);
    EXPECT_TRUE (rig->richPresence.isEnabled());
    EXPECT_TRUE (toggle().getToggleState());
    toggle().setToggleState (false, juce::sendNotificationSync);
    expectSwitched (false);

    restart();
    EXPECT_FALSE (presenceAndBackground().richPresenceEnabled);
    EXPECT_FALSE (rig->richPresence.isEnabled());
    EXPECT_FALSE (toggle().getToggleState());
    toggle().setToggleState (true, juce::sendNotificationSync);
    expectSwitched (true);
}

TEST_F (PresenceAndBackgroundInMain, AnAppModSwitchesRichPresenceAndItIsStored)
{
    // An App Mod's switch is stored as the Settings row's is.
    EXPECT_EQ (main->handleAppModQuery ("set_discord_rpc_enabled", "false"), "true");
    // The setter answered with the text "true"; the getter returns the current state as the text
    // "false".
    EXPECT_EQ (main->handleAppModQuery ("get_discord_rpc_enabled", ""), "false");
    EXPECT_EQ (access->richPresenceEnabled(), false);
    EXPECT_EQ (access->richPresence().isEnabled(), false);
    EXPECT_EQ (savedSetting ("tezmo_behavior_prefs.json", "discordRpc")["enabled"], juce::var (false));
}

TEST_F (PresenceAndBackgroundInMain, BackgroundLayerIsBehindEveryPageOverTheWholeWindow)
{
    auto& layer = access->backgroundLayer();
    // Index 0 is the first child in z-order, so every later child, each page included, paints over
    // it.
    EXPECT_EQ (main->getChildComponent (0), &layer);
    EXPECT_EQ (layer.getBounds(), main->getLocalBounds());
}

TEST_F (StartupSoundPresenceBackground, BackgroundControlsLoadClearAndSave)
{
    auto& layer = rig->background;
    // Default opacity before anything is saved.
    EXPECT_EQ (layer.getOpacity(), 0.5f);
    EXPECT_EQ (page().backgroundLabel.getText(), "No background set - any static image or an animated GIF works.");

    // Every slider step is committed at once.
    auto& opacity = row ("Background Opacity").slider;
    // Each value is read back from the save file straight after its step, within 1e-6. No debounce
    // is expected.
    for (double value : { 0.2, 0.35, 0.8 })
    {
        opacity.setValue (value, juce::sendNotificationSync);
        EXPECT_NEAR ((double) savedUi ("background")["opacity"], value, 1.0e-6);
    }

    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile ("bg.png");
    tezmo::test::writePng (png, 4, 4, juce::Colours::blue);
    chooseBackground ({ png });
    expectBackgroundLabels ("Background: bg.png");
    // A static PNG decodes to exactly one frame.
    EXPECT_EQ (layer.getFrames().size(), 1u);
    EXPECT_EQ (savedUi ("background")["path"].toString(), png.getFullPathName());

    // Clearing empties the frames and the saved path but keeps opacity at 0.8, the last value the
    // slider loop set.
    presenceAndBackground().clearBackground();
    EXPECT_EQ (page().backgroundLabel.getText(), "No background set.");
    EXPECT_TRUE (layer.getFrames().empty());
    EXPECT_EQ (savedUi ("background")["path"].toString(), "");
    EXPECT_NEAR ((double) savedUi ("background")["opacity"], 0.8, 1.0e-6);
    EXPECT_NEAR (layer.getOpacity(), 0.8f, 1.0e-6f);

    // A corrupt picture: its text, and its path kept for the next start.
    const auto corrupt = writeText ("corrupt.png");
    chooseBackground ({ corrupt });
    // The path is saved as soon as it is chosen, before the decode fails, so the next start tries
    // it again.
    EXPECT_EQ (savedUi ("background")["path"].toString(), corrupt.getFullPathName());
    expectBackgroundLabels ("Unsupported or corrupt image file");

    // Reduced effects hide the layer.
    row ("Reduce Visual Effects").toggle.setToggleState (true, juce::sendNotificationSync);
    // Reduced effects hide the layer without clearing its frames or path; switching it back shows
    // it again.
    EXPECT_FALSE (layer.isVisible());
    row ("Reduce Visual Effects").toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (layer.isVisible());
}

TEST_F (StartupSoundPresenceBackground, ABackgroundChosenWhileAnotherDecodesWins)
{
    const auto first = juce::File::getCurrentWorkingDirectory().getChildFile ("first.png");
    const auto second = juce::File::getCurrentWorkingDirectory().getChildFile ("second.png");
    tezmo::test::writePng (first, 4, 4, juce::Colours::red);
    tezmo::test::writePng (second, 4, 4, juce::Colours::blue);

    // Holds the decode of the first file once it has started, so the second choice is made while
    // that decode is still running. sawStop, checked at the end, shows that the first decode was
    // asked to stop.
    tezmo::test::WatchedDecode decode (rig->background, first.getFullPathName());
    chooseBackground ({ first });
    ASSERT_TRUE (decode.waitUntilEntered());
    chooseBackground ({ second });
    decode.release();

    expectBackgroundLabels ("Background: second.png");
    // The later choice wins in the layer, the label and the save file, even though the first
    // decode was released after it.
    EXPECT_EQ (rig->background.getCurrentPath(), second.getFullPathName());
    EXPECT_EQ (savedUi ("background")["path"].toString(), second.getFullPathName());
    EXPECT_TRUE (decode.state->sawStop);
}

TEST_F (StartupSoundPresenceBackground, SavedBackgroundIsRestoredAtStart)
{
    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile ("bg.png");
    tezmo::test::writePng (png, 4, 4, juce::Colours::blue);

    struct Case
    {
        double opacity;
        float applied;
    };
    // Saved opacities outside the range are clamped when applied: 1.7 gives 1.0 and -0.2 gives
    // 0.0, on both the layer and the slider.
    for (auto c : { Case { 1.7, 1.0f }, Case { -0.2, 0.0f } })
    {
        // The var takes ownership of the reference-counted DynamicObject, so no delete is needed.
        auto* o = new juce::DynamicObject();
        o->setProperty ("path", png.getFullPathName());
        o->setProperty ("opacity", c.opacity);
        // Writes the key straight into the store, skipping the page, to test how a start reads a
        // save it did not write itself.
        ASSERT_TRUE (rig->saveStore.storeKey ("background", juce::var (o)));
        restart();
        EXPECT_EQ (rig->background.getOpacity(), c.applied);
        EXPECT_EQ (row ("Background Opacity").slider.getValue(), (double) c.applied);
        EXPECT_EQ (presenceAndBackground().backgroundPath, png.getFullPathName());
        expectBackgroundLabels ("Background: bg.png");
        EXPECT_EQ (rig->background.getFrames().size(), 1u);
    }

    // Reduced effects saved on: hidden from the start.
    rig->experimentalAndPerformance.performance.reducedEffects = true;
    rig->experimentalAndPerformance.savePerformance();
    // A picture that has gone: nothing loaded, and the next save drops its path.
    png.deleteFile();
    // One restart checks two things: reduced effects saved on, and a saved picture file that no
    // longer exists.
    restart();
    EXPECT_FALSE (rig->background.isVisible());
    EXPECT_TRUE (rig->background.getFrames().empty());
    EXPECT_EQ (presenceAndBackground().backgroundPath, "");
    // Moving the slider triggers a save. The path written is empty because the missing file was
    // dropped at start.
    row ("Background Opacity").slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (savedUi ("background")["path"].toString(), "");
}
