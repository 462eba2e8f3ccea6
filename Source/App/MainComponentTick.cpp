// The UI tick: the one periodic refresh of the main window, and the sidebar's level meter.

#include "App/MainComponent.h"

#include "UI/ThemePalette.h"

void MainComponent::setUiRefreshRate (int hz)
{
    uiTimer.callback = [this] { uiTimerTick(); };

    if (hz < 1)
        uiTimer.stopTimer();
    else
        uiTimer.startTimer (1000 / hz);
}

void MainComponent::uiTimerTick()
{
    tickLevelMeter();
    tickCpuLabel();
    tickAppMods();
    boardPage->tickCards();
    tickPresence();
    tickRecordingClock();
    tickFocusReclaim();
    tickVisualizer();
}

void MainComponent::tickLevelMeter()
{
    dotVu.levelLeft = engine.peakLeft.load (std::memory_order_relaxed);
    dotVu.levelRight = engine.peakRight.load (std::memory_order_relaxed);
    dotVu.repaint();
}

void MainComponent::tickCpuLabel()
{
    // Truncated toward zero: 99.9 shows as 99.
    cpuLabel.setText ("CPU " + juce::String ((int) engine.cpuLoadPercent.load()) + "%", juce::dontSendNotification);
}

void MainComponent::tickPresence()
{
    // Board and TTS show live activity; other tabs refresh when they are selected.
    if (currentTab != 0 && currentTab != 7)
        return;

    const auto now = millisecondCounter();
    if ((juce::uint32) (now - lastPresenceUpdateMs) >= 750)
    {
        lastPresenceUpdateMs = now;
        updateRichPresence();
    }
}

void MainComponent::tickRecordingClock()
{
    if (! micRecorder->isRecording())
        return;

    auto& recordHotkeyLabel = settingsContent->recordHotkeyLabel;
    recordHotkeyLabel.setText (micRecorder->runningClockText(), juce::dontSendNotification);
    recordHotkeyLabel.setColour (juce::Label::textColourId, juce::Colour (tezmo::ThemePalette::getCurrent().danger));
}

void MainComponent::tickFocusReclaim()
{
    if (! (experimental.enabled && experimental.autoReclaimFocus) || hotkeys->bindMode != 0)
        return;

    // Only while tezmo is the foreground program: elsewhere the grab would pull the focus away
    // from whatever the user is typing into. An open dialog keeps its focus too.
    if (! juce::Process::isForegroundProcess() || isCurrentlyBlockedByAnotherModalComponent())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (dynamic_cast<juce::TextEditor*> (focused) == nullptr && focused != this)
        grabKeyboardFocus();
}

void MainComponent::tickVisualizer()
{
    // Only the Visualizer tab's shown display is fed; hidden ones keep their last picture.
    if (currentTab != 3)
        return;
    visualizerContent.updateFromEngine();
}

//==============================================================================
void MainComponent::DotVu::paint (juce::Graphics& g)
{
    const auto& palette = tezmo::ThemePalette::getCurrent();
    const float d = (float) getWidth() / 20.0f;

    for (int i = 0; i < 20; ++i)
    {
        const float t = (float) i / 20.0f;
        juce::uint32 colour = t > 0.85f ? palette.danger : (t > 0.6f ? 0xffe6c93fu : palette.accent);
        if (! (levelLeft > t || levelRight > t))
            colour = palette.panelAlt;

        g.setColour (juce::Colour (colour));
        g.fillRoundedRectangle ((float) i * d + 1.0f, 0.0f, d - 2.0f, (float) getHeight(), 2.0f);
    }
}
