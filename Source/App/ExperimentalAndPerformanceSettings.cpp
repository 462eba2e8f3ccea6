/*
 * Loads the experimental and performance settings groups from the save store, writes each group
 * back when a settings-page row changes, and pushes the values to the device buffer,
 * colour-cycling rate, background and overlay visibility, and UI tick rate. load() fills the two
 * public groups, and attach() stores the page and wires its callbacks, which call the apply and
 * save methods. Buffer-size requests get their answer in a device callback. A size that no open
 * device has taken yet is kept in bufferSizeAwaitingDevice until mainDeviceChanged() can report
 * it.
 */
#include "App/ExperimentalAndPerformanceSettings.h"

#include "App/SaveStore.h"
#include "App/SettingsPage.h"
#include "App/UiTick.h"
#include "Audio/DevicePath.h"
#include "Themes/BackgroundLayer.h"
#include "Themes/RgbEngine.h"
#include "UI/JellyfishOverlay.h"

namespace tezmo
{

ExperimentalAndPerformanceSettings::ExperimentalAndPerformanceSettings (SaveStore& storeToUse, Targets targetsToUse)
    : store (storeToUse), targets (targetsToUse)
{
}

void ExperimentalAndPerformanceSettings::load()
{
    // Each group is read from the store's export under its own key.
    experimental = loadSettingsGroup<ExperimentalSettings> (store.exportKey (ExperimentalSettings::key));
    performance = loadSettingsGroup<PerformanceSettings> (store.exportKey (PerformanceSettings::key));
}

void ExperimentalAndPerformanceSettings::saveExperimental() { saveSettingsGroup (store, experimental); }

void ExperimentalAndPerformanceSettings::savePerformance() { saveSettingsGroup (store, performance); }

void ExperimentalAndPerformanceSettings::attach (ui::SettingsPage& settingsPage)
{
    page = &settingsPage;
    settingsPage.onExperimentalChanged = [this]
    {
        saveExperimental();
        applyExperimental (true);
    };
    settingsPage.onBufferSizeChosen = [this] (int index)
    {
        applyBufferSize (index);
        savePerformance();
    };
    settingsPage.onReducedEffectsChanged = [this]
    {
        applyRgbFrameRate();
        applyReducedEffects();
        savePerformance();
    };
    settingsPage.onUiRateChosen = [this]
    {
        targets.uiTick.setRate (PerformanceSettings::uiRateFor (performance.uiRateIndex));
        savePerformance();
    };
}

void ExperimentalAndPerformanceSettings::applyRgbFrameRate()
{
    targets.rgb.setFrameRate (ui::RgbEngine::frameRateFor (performance.reducedEffects, experimental.enabled,
                                                           experimental.uncappedRgb));
}

void ExperimentalAndPerformanceSettings::applyReducedEffects()
{
    targets.background.setVisible (! performance.reducedEffects);
    targets.jellyfish.setVisible (! performance.reducedEffects);
}

void ExperimentalAndPerformanceSettings::applyExperimental (bool userChange)
{
    applyRgbFrameRate();

    // 128 only when both the experimental switch and low latency are on; either off asks for 0.
    const int size = experimental.enabled && experimental.lowLatency ? 128 : 0;
    targets.mainDevice.setBufferSize (size, lifeline, [this, userChange] (const platform::BufferSizeResult& result)
    {
        if (result.error.isNotEmpty())
        {
            // The user's own change is taken back in the file too; at start only the option in
            // force goes off, and the saved choice stays until the user changes a setting.
            experimental.lowLatency = false;
            // Only a user's change rewrites the file. A failure at start clears the flag in memory
            // only.
            if (userChange)
                saveExperimental();
            if (page != nullptr)
                page->showLowLatencyFailure (result.error);
        }
    });

    if (page != nullptr)
        page->updateExperimentalStatus();
}

void ExperimentalAndPerformanceSettings::applyBufferSize (int index)
{
    const int size = PerformanceSettings::bufferSizeFor (index);
    targets.mainDevice.setBufferSize (size, lifeline, [this, size] (const platform::BufferSizeResult& result)
    {
        // For example, asking for 256 with no device open gives no error and sizeInForce 0, so 256
        // waits. An error, or a device that already reports a size, clears the wait.
        bufferSizeAwaitingDevice = result.error.isEmpty() && result.sizeInForce <= 0 ? size : 0;
        if (page != nullptr)
            page->showBufferStatus (result.error, size, result.sizeInForce, targets.mainDevice.getState().device.typeName);
        // Called here so that a device already open with a positive size reports the waiting size
        // at once.
        mainDeviceChanged();
    });
}

void ExperimentalAndPerformanceSettings::mainDeviceChanged()
{
    // The device opens later with the size asked for, or the one it offers instead.
    const auto& state = targets.mainDevice.getState();
    // Nothing to report unless a size waits and an open device states a positive buffer size.
    if (bufferSizeAwaitingDevice <= 0 || ! state.isOpen() || state.bufferSize <= 0)
        return;
    if (page != nullptr)
        page->showBufferStatus ({}, bufferSizeAwaitingDevice, state.bufferSize, state.device.typeName);
    // Cleared so the status line is shown once per request.
    bufferSizeAwaitingDevice = 0;
}

void ExperimentalAndPerformanceSettings::applyPerformance()
{
    // The buffer is asked for first; its answer arrives later through the callback.
    applyBufferSize (performance.bufferSizeIndex);
    applyRgbFrameRate();
    applyReducedEffects();
    targets.uiTick.setRate (PerformanceSettings::uiRateFor (performance.uiRateIndex));
}

void ExperimentalAndPerformanceSettings::reclaimFocus (juce::Component& window, bool capturingKey)
{
    // Returns at once unless both experimental flags are on, and while a hotkey is being captured.
    if (! (experimental.enabled && experimental.autoReclaimFocus) || capturingKey)
        return;

    // Only while tezmo is the foreground program: elsewhere the grab would pull the focus away
    // from whatever the user is typing into. An open dialog keeps its focus too.
    if (! juce::Process::isForegroundProcess() || window.isCurrentlyBlockedByAnotherModalComponent())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // A text field keeps its focus so typing is not cut off, and a window that already has focus
    // is left alone.
    if (dynamic_cast<juce::TextEditor*> (focused) == nullptr && focused != &window)
        window.grabKeyboardFocus();
}

} // namespace tezmo
