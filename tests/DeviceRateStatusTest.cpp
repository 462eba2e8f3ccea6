#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "MainComponentTestAccess.h"
// After the program's headers: X11's macros would clash with their names.
#include "E2EFixture.h"
#include "FreshWorkingDirectory.h"

// The main component on a JACK server at 48000 Hz, as PipeWire's runs by default.
TEST (DeviceRateStatus, DeviceAtAnotherRateIsResampledAndItsRateShown)
{
    tezmo::test::e2e::MachineWideTurn turn;
    tezmo::test::FreshWorkingDirectory work;
    const auto log = juce::File::getCurrentWorkingDirectory().getChildFile ("jackd.log");
    tezmo::test::e2e::JackServer jack (log, 48000);
    auto* probe = jack.openClient ("probe");
    ASSERT_NE (probe, nullptr) << log.loadFileAsString();
    jack_client_close (probe);
    // The tests after it in the process look for the server the process names again.
    const struct NamedAgain
    {
        juce::String server = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
        ~NamedAgain() { ::setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1); }
    } namedAgain;
    ::setenv ("JACK_DEFAULT_SERVER", jack.getName().c_str(), 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);

    tezmo::test::OwnDisplay::ensure();

    auto main = std::make_unique<MainComponent> (nullptr);
    main->start();
    MainComponentTestAccess access { *main };
    auto* status = dynamic_cast<juce::Label*> (access.sidebarControl ("deviceStatus"));
    ASSERT_NE (status, nullptr);
    EXPECT_TRUE (status->getText().endsWith (" (48000 Hz)")) << status->getText();
    EXPECT_TRUE (access.rateBoundary().isResampling());
    EXPECT_EQ (access.rateBoundary().getDeviceRate(), 48000.0);
    main.reset();
}
