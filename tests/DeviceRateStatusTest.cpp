#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "MainComponentTestAccess.h"
// After the program's headers: X11's macros would clash with their names.
#include "E2EFixture.h"
#include "FreshWorkingDirectory.h"
#include "TestEnvironment.h"

// The main component on a JACK server at 48000 Hz, as PipeWire's runs by default.
TEST (DeviceRateStatus, DeviceAtAnotherRateIsResampledAndItsRateShown)
{
    tezmo::test::e2e::MachineWideTurn turn;
    tezmo::test::FreshWorkingDirectory work;
    const auto log = juce::File::getCurrentWorkingDirectory().getChildFile ("jackd.log");
    // Under the name the process's environment gives the program's clients.
    tezmo::test::e2e::JackServer jack (log, 48000, tezmo::test::processJackServerName());
    auto probe = jack.openClient ("probe");
    ASSERT_NE (probe, nullptr) << log.loadFileAsString();

    tezmo::test::OwnDisplay::ensure();

    auto main = std::make_unique<MainComponent> (nullptr);
    main->start();
    MainComponentTestAccess access { *main };
    ASSERT_TRUE (tezmo::test::pumpUntil ([&] { return access.devicesSettled(); }));
    auto* status = dynamic_cast<tezmo::ui::StatusLines*> (access.sidebarControl ("deviceStatus"));
    ASSERT_NE (status, nullptr);
    EXPECT_TRUE (status->getText().endsWith (" (48000 Hz)")) << status->getText();
    EXPECT_TRUE (access.rateBoundary().isResampling());
    EXPECT_EQ (access.rateBoundary().getDeviceRate(), 48000.0);
    main.reset();
}
