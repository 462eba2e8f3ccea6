#include "Audio/TabEchoPanel.h"

#include "Platform/AudioDeviceSetup.h"
#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo::ui
{

TabEchoPanel::TabEchoPanel (FxParams& p, SystemAudioCapture& c) : params (p), capture (c)
{
    titleLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    setTextRole (titleLabel, TextRole::text);
    volumeLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    setTextRole (volumeLabel, TextRole::textDim);
    statusLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    setTextRole (statusLabel, TextRole::textDim);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setRange (0.0, 1.5);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 46, 20);
    // Continuous, but shown with two decimals like the other volume boxes.
    volumeSlider.setNumDecimalPlacesToDisplay (2);
    volumeSlider.setValue (params.browserAudioVol.load(), juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &helpButton, &enabledToggle, &deviceCombo,
                                                                 &refreshButton, &volumeLabel, &volumeSlider, &statusLabel })
        addAndMakeVisible (child);

    helpButton.onClick = [this]
    {
        if (showMessage)
            showMessage ("Tab Echo", helpText());
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Tab Echo", helpText());
    };
    enabledToggle.onClick = [this] { applyCapture(); };
    deviceCombo.onChange = [this] { applyCapture(); };
    refreshButton.onClick = [this] { refreshDevices(); };
    volumeSlider.onValueChange = [this] { params.browserAudioVol.store ((float) volumeSlider.getValue()); };

    jack.onWaitingChanged = [this] { updateStatus(); };
    jack.closesDevicesOf (capture.getDeviceManager());
    refreshDevices();
    updateStatus();

    // A capture device that stops on its own (its JACK server went away) is told only this way;
    // the graph tells of the source program coming and going.
    capture.getDeviceManager().addChangeListener (this);
    jack.graph->addChangeListener (this);
}

TabEchoPanel::~TabEchoPanel()
{
    stopTimer();
    jack.graph->removeChangeListener (this);
    capture.getDeviceManager().removeChangeListener (this);
}

void TabEchoPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! capture.active.load() || isBusy())
        return;
    // The source program came back: its connections are put back at once.
    if (source == &jack.graph.get())
        readRoutes (false);
    updateStatus();
}

void TabEchoPanel::timerCallback()
{
    auto* device = capture.getDeviceManager().getCurrentAudioDevice();
    const bool changed = stall.update (capture.blocksCaptured.load (std::memory_order_relaxed),
                                       capture.active.load() && expectsBlocks (device),
                                       juce::Time::getMillisecondCounterHiRes());
    const bool incomplete = capture.active.load() && ! isBusy() && ! RouteRetry::isComplete (routes);
    if (incomplete)
        readRoutes (false);
    if (changed || jack.isSilent() || incomplete)
        updateStatus();
}

void TabEchoPanel::readRoutes (bool connectMissing)
{
    auto& graph = *jack.graph;
    auto& manager = capture.getDeviceManager();
    if (! graph.isWatching())
    {
        routes = {};
        return;
    }
    const bool connect = routeRetry.isDue (graph.arrivals(), juce::Time::getMillisecondCounterHiRes()) || connectMissing;
    routes = graph.routesOf (&manager, manager.getCurrentAudioDevice(), connect);
    if (RouteRetry::isComplete (routes))
        routeRetry.settle();
}

juce::String TabEchoPanel::helpText()
{
    return "Mixes whatever's coming out of a loopback/monitor INPUT DEVICE into your outgoing mic stream, "
           "e.g. so audio playing in another app gets echoed to whoever's listening.\n\n"
           "This is SYSTEM audio, not a surgically isolated single window or tab, close other noisy audio "
           "before relying on it.\n\n"
           "Linux: look for a device named like \"Monitor of ...\".\n"
           "Windows: look for \"(loopback)\".\n"
           "macOS: needs a virtual audio driver (e.g. BlackHole) installed.";
}

bool TabEchoPanel::looksLikeLoopback (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    for (const auto* word : { "monitor", "loopback", "stereo mix", "blackhole" })
        if (lower.contains (word))
            return true;
    return false;
}

juce::String TabEchoPanel::fillList (const juce::StringArray& names)
{
    const auto remembered = deviceCombo.getText();
    // Filled without a notification: a refresh opens the echo once, below, not again from here.
    deviceCombo.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            deviceCombo.addItem (names[i], i + 1);

    // An empty list says so, rather than showing a blank box.
    deviceCombo.setTextWhenNoChoicesAvailable ("No device found");
    deviceCombo.setTextWhenNothingSelected (deviceCombo.getNumItems() == 0 ? "No device found" : "");
    if (deviceCombo.getNumItems() == 0)
        return {};

    int chosen = remembered.isNotEmpty() ? names.indexOf (remembered) : -1;
    for (int i = 0; chosen < 0 && i < names.size(); ++i)
        if (names[i].isNotEmpty() && looksLikeLoopback (names[i]))
            chosen = i;

    if (chosen >= 0)
        deviceCombo.setSelectedId (chosen + 1, juce::dontSendNotification);
    else
        deviceCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    return deviceCombo.getText();
}

void TabEchoPanel::refreshDevices()
{
    // The panel's own Refresh: what a refresh of the main lists does, through the same type.
    jack.whenAnswered (0, [this] { followMainDevices (capture.getDeviceType()); }, true);
}

void TabEchoPanel::followMainDevices (const juce::String& deviceType)
{
    capture.setDeviceType (deviceType);
    listStep.run ([this] (bool last) -> juce::String
    {
        const auto names = capture.getInputDeviceNames();
        // A JACK server that answers lists its own ports at least: a list without any met a
        // refusal of a moment, as a busy server gives the scan's client.
        if (! last && names.isEmpty() && jack.graph->isWatching() && capture.getDeviceType() != "ALSA")
            return "the JACK server did not list its devices";
        follow (names);
        return {};
    }, [] (const juce::String&) {}, platform::deviceOpenAttempts);
}

void TabEchoPanel::follow (const juce::StringArray& names)
{
    const auto wanted = deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
    if (enabledToggle.getToggleState() && wanted.isNotEmpty() && ! names.contains (wanted))
    {
        // The user's device is away (its server is down): the echo stays on, with that device
        // chosen, until a later refresh finds it again.
        captureOpen.cancel();
        capture.close();
        refreshError.clear();
        awaitedDevice = wanted;
        updateStatus();
        return;
    }

    fillList (names);
    if (enabledToggle.getToggleState())
        keepCapturing();
    else
        updateStatus();
}

void TabEchoPanel::keepCapturing()
{
    awaitedDevice.clear();
    const auto name = deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
    if (name.isEmpty())
    {
        applyCapture();
        return;
    }

    // Capturing from it already: left running, its lost connections put back.
    if (capture.isOpenOn (name) && ! capture.hasStopped() && ! stall.isStalled())
    {
        captureOpen.cancel();
        refreshError.clear();
        readRoutes (true);
        updateStatus();
        return;
    }
    openCapture (name, false);
}

void TabEchoPanel::openCapture (const juce::String& name, bool pickedByUser)
{
    refreshError.clear();
    // Without a server there is nobody to refuse for a moment: an open of JACK fails at once.
    const bool mayRetry = capture.getDeviceType() != "JACK" || jack.serverAnswers();
    captureOpen.run ([this, name] (bool) { return capture.open (name); },
                     [this, name, pickedByUser] (const juce::String& error)
                     {
                         if (error.isEmpty())
                         {
                             stall.reset();
                             readRoutes (true);
                             startTimer (250);
                             updateStatus();
                         }
                         else if (pickedByUser)
                         {
                             setStatus ("Device error: " + error, TextRole::danger);
                             enabledToggle.setToggleState (false, juce::dontSendNotification);
                         }
                         else
                         {
                             // Opened again by a refresh: it stays on, and says why it is silent.
                             juce::Logger::writeToLog ("Tab Echo: " + name + " did not open: " + error);
                             refreshError = error;
                             updateStatus();
                         }
                     }, mayRetry ? platform::deviceOpenAttempts : 1);
    if (captureOpen.isRunning())
        updateStatus();
}

void TabEchoPanel::applyCapture()
{
    awaitedDevice.clear();
    refreshError.clear();
    if (! enabledToggle.getToggleState())
    {
        captureOpen.cancel();
        capture.close();
        stopTimer();
        updateStatus();
        return;
    }

    const auto name = deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
    if (name.isEmpty())
    {
        // Nothing may keep flowing while the panel says the echo is off.
        captureOpen.cancel();
        capture.close();
        setStatus ("Pick a device from the list below first.", TextRole::danger);
        enabledToggle.setToggleState (false, juce::dontSendNotification);
        return;
    }

    jack.whenAnswered (1, [this]
    {
        const auto chosen = deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
        if (enabledToggle.getToggleState() && chosen.isNotEmpty())
            openCapture (chosen, true);
    });
}

void TabEchoPanel::updateStatus()
{
    const auto name = deviceCombo.getText();
    if (awaitedDevice.isNotEmpty())
        setStatus ("Waiting for \"" + awaitedDevice + "\", which is not there now. Refresh Devices once it is back.",
                   TextRole::danger);
    else if (refreshError.isNotEmpty())
        setStatus ("\"" + name + "\" did not open (" + refreshError.upToFirstOccurrenceOf ("\n", false, false)
                       + "). Still on: Refresh Devices to try again.",
                   TextRole::danger);
    else if (captureOpen.isRunning())
        setStatus ("Opening \"" + name + "\"...", TextRole::textDim);
    else if (jack.isWaiting() && enabledToggle.getToggleState())
        setStatus (jack.isSilent() ? "The JACK server does not answer. The echo starts once it does."
                                   : "Waiting for the JACK server to answer...",
                   jack.isSilent() ? TextRole::danger : TextRole::textDim);
    else if (! capture.active.load())
        setStatus ("Off, pick a loopback/monitor device and enable it to echo.", TextRole::textDim);
    else if (capture.hasStopped() || stall.isStalled())
        setStatus ("Stopped: \"" + deviceCombo.getText() + "\" went away"
                       + juce::String (capture.getDeviceType() == "JACK" ? " with its JACK server" : "")
                       + ". Start it again, then Refresh Devices.",
                   TextRole::danger);
    else if (routes.known && ! routes.inputPresent)
        setStatus ("\"" + name + "\" is not there now. The echo goes on once it is back.", TextRole::danger);
    else if (looksLikeLoopback (deviceCombo.getText()))
        setStatus ("Echoing system audio into your mic.", TextRole::textDim);
    else
        setStatus ("Active, but \"" + deviceCombo.getText()
                       + "\" doesn't look like a loopback/monitor device, it may just be a mic and capture silence.",
                   TextRole::danger);
}

void TabEchoPanel::refreshFromState()
{
    // An echo waiting for its device, or to open it again, is still on.
    enabledToggle.setToggleState (capture.active.load() || awaitedDevice.isNotEmpty() || refreshError.isNotEmpty()
                                      || captureOpen.isRunning() || (jack.isWaiting() && enabledToggle.getToggleState()),
                                  juce::dontSendNotification);
    volumeSlider.setValue (params.browserAudioVol.load(), juce::dontSendNotification);
    updateStatus();
}

void TabEchoPanel::setStatus (const juce::String& text, TextRole role)
{
    statusLabel.setText (text, juce::dontSendNotification);
    setTextRole (statusLabel, role);
}

void TabEchoPanel::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const float radius = 0.7f * style.cornerRadius;
    const auto bounds = getLocalBounds().toFloat();

    const auto fill = juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                              juce::jmax (0.0f, bounds.getHeight() - 2.0f));
    g.setColour (juce::Colour (palette.panelAlt));
    g.fillRoundedRectangle (fill, radius);

    const auto outline = juce::Rectangle<float> (1.5f, 1.5f, juce::jmax (0.0f, bounds.getWidth() - 3.0f),
                                                 juce::jmax (0.0f, bounds.getHeight() - 3.0f));
    g.setColour (juce::Colour (palette.stroke));
    g.drawRoundedRectangle (outline, radius, style.borderWidth);
}

void TabEchoPanel::resized()
{
    auto inner = juce::Rectangle<int> (8, 4, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 8));

    statusLabel.setBounds (inner.removeFromBottom (16));
    inner.removeFromBottom (2);
    auto row = inner;

    const int w = row.getWidth();
    auto header = row.removeFromLeft (juce::jmin (w / 5, 150, w));
    helpButton.setBounds (header.removeFromRight (22));
    titleLabel.setBounds (header);

    row.removeFromLeft (10);
    enabledToggle.setBounds (row.removeFromLeft (90));
    row.removeFromLeft (8);

    refreshButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (8);

    volumeLabel.setBounds (row.removeFromLeft (26));
    volumeSlider.setBounds (row.removeFromLeft (juce::jmin (row.getWidth() / 2, 170)));
    row.removeFromLeft (8);
    deviceCombo.setBounds (row);
}

} // namespace tezmo::ui
