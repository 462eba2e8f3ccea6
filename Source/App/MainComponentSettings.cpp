// The experimental, performance and device settings groups: loading, saving and applying them.

#include "App/MainComponent.h"

void MainComponent::loadExperimentalPrefs()
{
    experimental = tezmo::loadSettingsGroup<tezmo::ExperimentalSettings> (saveStore.exportKey (tezmo::ExperimentalSettings::key));
}

void MainComponent::loadPerformancePrefs()
{
    performance = tezmo::loadSettingsGroup<tezmo::PerformanceSettings> (saveStore.exportKey (tezmo::PerformanceSettings::key));
}

void MainComponent::loadDevicePrefs()
{
    const auto prefs = tezmo::loadSettingsGroup<tezmo::DevicePrefs> (saveStore.exportKey (tezmo::DevicePrefs::key));
    savedMicName = prefs.mic;
    savedOutputName = prefs.out;
    savedMonitorName = prefs.mon;
}

void MainComponent::saveExperimentalPrefs() { tezmo::saveSettingsGroup (saveStore, experimental); }

void MainComponent::savePerformancePrefs() { tezmo::saveSettingsGroup (saveStore, performance); }

void MainComponent::saveDevicePrefs()
{
    const tezmo::DevicePrefs prefs { microphoneCombo.getText(), outputCombo.getText(), monitorCombo.getText() };
    tezmo::saveSettingsGroup (saveStore, prefs);

    // A later "Refresh Devices" keeps what the user chose since the start rather than going back
    // to the devices saved before it.
    savedMicName = prefs.mic;
    savedOutputName = prefs.out;
    savedMonitorName = prefs.mon;
}
