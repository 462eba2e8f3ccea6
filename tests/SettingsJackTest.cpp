#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "App/SaveStore.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "E2EFixture.h"

// The device settings of the real main component on a JACK server of its own (dummy driver,
// 512-frame period).
namespace
{
    class SettingsJackTest : public tezmo::test::MainComponentFixture
    {
    protected:
        void SetUp() override {} // each test starts the component once its server runs

        void TearDown() override
        {
            MainComponentFixture::TearDown();
            // Later tests in this process look for a server nobody runs again.
            ::setenv ("JACK_DEFAULT_SERVER", noServer.toRawUTF8(), 1);
        }

        tezmo::test::FreshWorkingDirectory work;
        const juce::String noServer = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});

        static juce::var savedDevice()
        {
            const auto text = juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").loadFileAsString();
            return tezmo::SaveStore::parseSaveText (text)->getProperty ("device");
        }
    };
}

TEST_F (SettingsJackTest, SavedDevicesStayAndTheBufferShowsTheServersPeriod)
{
    const auto log = juce::File::getCurrentWorkingDirectory().getChildFile ("jackd.log");
    tezmo::test::e2e::JackServer jack (log);
    auto* probe = jack.openClient ("probe");
    ASSERT_NE (probe, nullptr) << log.loadFileAsString();
    jack_client_close (probe);
    ::setenv ("JACK_DEFAULT_SERVER", jack.getName().c_str(), 1);

    // The server's own client is both the capture and the playback device.
    ASSERT_TRUE (juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_ui_prefs.json").replaceWithText (
        juce::String (tezmo::SaveStore::headerLine) + "\n"
        + R"({ "device": { "mic": "system", "out": "system", "mon": "system" } })"));

    main = std::make_unique<MainComponent> (nullptr);
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
    auto* device = access->deviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getTypeName(), "JACK");

    EXPECT_EQ (access->microphoneCombo().getText(), "system");
    EXPECT_EQ (access->outputCombo().getText(), "system");
    EXPECT_EQ (static_cast<juce::ComboBox*> (access->sidebarControl ("monitorCombo"))->getText(), "system");

    // The lists' change notices arrive later and save again: the names stay.
    bool flushed = false;
    juce::MessageManager::callAsync ([&flushed] { flushed = true; });
    ASSERT_TRUE (tezmo::test::pumpUntil ([&flushed] { return flushed; }));
    const auto saved = savedDevice();
    EXPECT_EQ (saved["mic"].toString(), "system");
    EXPECT_EQ (saved["out"].toString(), "system");
    EXPECT_EQ (saved["mon"].toString(), "system");
    EXPECT_EQ (access->settings().bufferStatusLabel.getText(), "Buffer: driver default");

    // JACK only offers its period: the status says what is in force.
    for (auto& section : access->settings().settingsSections)
        for (auto& row : section->rows)
            if (row->label.getText() == "Audio Buffer Size")
                row->combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (access->performance().bufferSizeIndex, 2);
    EXPECT_EQ (access->settings().bufferStatusLabel.getText(), "Buffer: 512 samples");
    ASSERT_NE (access->deviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (access->deviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
}
