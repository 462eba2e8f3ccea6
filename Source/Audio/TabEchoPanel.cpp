/*
 * Builds the Tab Echo panel: an on/off toggle, an input device list, a refresh button, a volume
 * slider and a one-line status. The toggle and the list drive applyCapture(), which opens or
 * closes the DevicePath. Each state change of that path comes back through deviceChanged(), which
 * decides whether capture.active lets mixInto take frames. Device lists arrive from the main lists
 * or from the panel's own scan through follow(). The status text is recomputed from the device
 * state, and a 250 ms timer keeps it current while the path is busy.
 */
#include "Audio/TabEchoPanel.h"

#include "UI/ThemePalette.h"
#include "UI/UiStyle.h"

namespace tezmo::ui
{

// The three references are used again in the destructor, so they must outlive the panel.
TabEchoPanel::TabEchoPanel (FxParams& p, SystemAudioCapture& c, DevicePath& captureDevice)
    : params (p), capture (c), device (captureDevice)
{
    titleLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    setTextRole (titleLabel, TextRole::text);
    volumeLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    setTextRole (volumeLabel, TextRole::textDim);
    statusLabel.setFontHeight (11.0f);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Values from 0 to 1.5 are stored as they are into browserAudioVol.
    volumeSlider.setRange (0.0, 1.5);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 46, 20);
    // Continuous, but shown with two decimals like the other volume boxes.
    volumeSlider.setNumDecimalPlacesToDisplay (2);
    // Set without a notification, so this initial value is not written back to the parameter.
    volumeSlider.setValue (params.browserAudioVol.load(), juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &helpButton, &enabledToggle, &deviceCombo,
                                                                 &refreshButton, &volumeLabel, &volumeSlider, &statusLabel })
        addAndMakeVisible (child);

    helpButton.onClick = [this]
    {
        // An owner-supplied showMessage is used when set; otherwise a non-blocking JUCE alert box
        // is shown.
        if (showMessage)
            showMessage ("Tab Echo", helpText());
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Tab Echo", helpText());
    };
    // The toggle and the list both go through applyCapture(), which reads the toggle's state
    // itself.
    enabledToggle.onClick = [this] { applyCapture(); };
    deviceCombo.onChange = [this] { applyCapture(); };
    refreshButton.onClick = [this] { refreshDevices(); };
    volumeSlider.onValueChange = [this] { params.browserAudioVol.store ((float) volumeSlider.getValue()); };

    // Every DevicePath state change reaches deviceChanged(), which keeps capture.active in step
    // with the path.
    device.onStateChanged = [this] { deviceChanged(); };
    updateStatus();
}

TabEchoPanel::~TabEchoPanel()
{
    // The timer is stopped and the callback removed, so neither can call into a destroyed panel.
    stopTimer();
    device.onStateChanged = nullptr;
}

void TabEchoPanel::timerCallback()
{
    // While the echo waits on the device thread, its status says for how long.
    updateStatus();
    // The timer stops itself once isBusy() is false; the calls that start the path's work restart
    // it.
    if (! isBusy())
        stopTimer();
}

juce::String TabEchoPanel::chosenName() const
{
    // An id of 0 means nothing is selected, so placeholder text such as "No device found" is never
    // taken as a name.
    return deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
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
    // A case-insensitive substring test: "Monitor of Built-in Audio" matches on "monitor".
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

    // Ids are the position plus 1, so an id maps back to its index in names even when empty names
    // are skipped, and 0 stays free for "nothing selected".
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            deviceCombo.addItem (names[i], i + 1);

    // An empty list says so, rather than showing a blank box.
    deviceCombo.setTextWhenNoChoicesAvailable ("No device found");
    deviceCombo.setTextWhenNothingSelected (deviceCombo.getNumItems() == 0 ? "No device found" : "");
    if (deviceCombo.getNumItems() == 0)
        return {};

    // The choice keeps the previous name if it is still listed, else takes the first loopback-like
    // name, else the first item. Example: {"Mic", "Monitor of X"} with nothing remembered selects
    // id 2.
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
    // The panel's own Refresh: the lists read afresh through the main lists' type, then followed
    // as a refresh of the main lists is.
    ++listsOut;
    startTimer (250);
    device.scan (deviceType, lifeline, [this] (const platform::DeviceScan& scan, const platform::JackServerAnswer&)
    {
        --listsOut;
        follow (scan.lists.inputs);
    });
}

void TabEchoPanel::followMainDevices (const juce::String& typeName, const juce::StringArray& inputs)
{
    // The main lists' type is kept, so later opens and this panel's own scans use it.
    deviceType = typeName;
    startTimer (250);
    follow (inputs);
}

void TabEchoPanel::follow (const juce::StringArray& names)
{
    const auto wanted = chosenName();
    // The list is not refilled on this path, so the combo still shows the missing name and Refresh
    // can find it again.
    if (echoOn && wanted.isNotEmpty() && ! names.contains (wanted))
    {
        // The user's device is away (its server is down): the echo stays on, with that device
        // chosen, until a later refresh finds it again.
        device.close();
        capture.active.store (false);
        awaitedDevice = wanted;
        updateStatus();
        return;
    }

    // Otherwise the list is refilled; with the echo on, the (possibly newly chosen) device is
    // opened again.
    fillList (names);
    if (echoOn)
        keepCapturing();
    else
        updateStatus();
}

void TabEchoPanel::keepCapturing()
{
    awaitedDevice.clear();
    const auto name = chosenName();
    // With nothing selectable, applyCapture() turns the echo off with the pick prompt if the
    // toggle is on.
    if (name.isEmpty())
    {
        applyCapture();
        return;
    }
    // Left alone while it plays there: the device path keeps it and puts back what it lost.
    pickedByUser = false;
    device.open ({ deviceType, name, {} });
    updateStatus();
}

void TabEchoPanel::applyCapture()
{
    awaitedDevice.clear();
    // The toggle is the source of echoOn; capture.active is set later, in deviceChanged(), once
    // the path reports itself open.
    echoOn = enabledToggle.getToggleState();
    if (! echoOn)
    {
        capture.active.store (false);
        device.close();
        updateStatus();
        return;
    }

    const auto name = chosenName();
    if (name.isEmpty())
    {
        // Nothing may keep flowing while the panel says the echo is off.
        capture.active.store (false);
        device.close();
        setStatus ("Pick a device from the list below first.", TextRole::danger);
        // echoOn and the toggle are both reset without a notification, so applyCapture() is not
        // run again.
        echoOn = false;
        enabledToggle.setToggleState (false, juce::dontSendNotification);
        return;
    }

    // Marks this open as the user's own pick, so deviceChanged() switches the echo off if it
    // fails.
    pickedByUser = true;
    device.open ({ deviceType, name, {} });
    startTimer (250);
    updateStatus();
}

void TabEchoPanel::deviceChanged()
{
    const auto& state = device.getState();
    // Frames flow only while the echo is on and the device is open and not stopped.
    capture.active.store (echoOn && state.isOpen() && ! state.stopped);

    // The check waits until the path is no longer busy, so only a final failure counts, not one it
    // is still retrying.
    if (echoOn && pickedByUser && ! device.isBusy() && state.phase == DevicePath::State::Phase::failed)
    {
        // The user's pick did not open, tried as often as a refusal of a moment is: off.
        pickedByUser = false;
        echoOn = false;
        setStatus ("Device error: " + state.error, TextRole::danger);
        enabledToggle.setToggleState (false, juce::dontSendNotification);
        device.close();
        return;
    }
    if (! device.isBusy())
        pickedByUser = false;
    updateStatus();
}

void TabEchoPanel::updateStatus()
{
    const auto name = deviceCombo.getText();
    const auto& state = device.getState();
    const bool on = echoOn;
    const auto waiting = device.getWorker().waiting();
    using Phase = DevicePath::State::Phase;

    // The first matching case wins: a missing awaited device, then a failed open, a silent or slow
    // worker, opening, off, stopped or stalled, missing or unreached routes, and finally the
    // loopback name test.
    if (awaitedDevice.isNotEmpty())
        setStatus ("Waiting for \"" + awaitedDevice + "\", which is not there now. Refresh Devices once it is back.",
                   TextRole::danger);
    else if (on && state.phase == Phase::failed && ! device.isBusy())
        setStatus ("\"" + name + "\" did not open (" + state.error.upToFirstOccurrenceOf ("\n", false, false)
                       + "). Still on: Refresh Devices to try again.",
                   TextRole::danger);
    else if (on && isBusy() && waiting.isShown())
    {
        // A silent worker is reported in the danger colour; one that is only slow is shown dimmed.
        const bool silent = waiting.isSilent();
        const bool jack = waiting.onJackServer();
        setStatus (silent ? (jack ? "The JACK server does not answer. The echo starts once it does."
                                  : "The sound card does not answer. The echo starts once it does.")
                          : (jack ? "Waiting for the JACK server to answer..." : "Waiting for the sound card to answer..."),
                   silent ? TextRole::danger : TextRole::textDim);
    }
    else if (on && (state.phase == Phase::opening || (device.isBusy() && ! state.isOpen())))
        setStatus ("Opening \"" + name + "\"...", TextRole::textDim);
    else if (! on || ! state.isOpen())
        setStatus ("Off, pick a loopback/monitor device and enable it to echo.", TextRole::textDim);
    else if (state.stopped || state.stalled)
        setStatus (describeStop (name, state.device.typeName, state.stopped), TextRole::danger);
    else if (state.routes.known && ! state.routes.inputPresent)
        setStatus ("\"" + name + "\" is not there now. The echo goes on once it is back.", TextRole::danger);
    else if (state.routes.known && ! state.routes.inputReached)
        setStatus ("\"" + name + "\" is not connected: the echo hears nothing. Refresh Devices connects it.",
                   TextRole::danger);
    else if (looksLikeLoopback (name))
        setStatus ("Echoing system audio into your mic.", TextRole::textDim);
    else
        setStatus ("Active, but \"" + name
                       + "\" doesn't look like a loopback/monitor device, it may just be a mic and capture silence.",
                   TextRole::danger);
}

juce::String TabEchoPanel::describeStop (const juce::String& name, const juce::String& typeName, bool stopped)
{
    // What the main status line says of its device (platform::describeStoppedDevice and
    // describeStalledDevice), on the panel's one line: a JACK server that went away is started
    // again, one that does not answer is waited for; a card that went away is plugged in again.
    const auto device = "\"" + name + "\"";
    // Any type other than JACK gets the sound-card text whatever stopped says; for JACK, stopped
    // means the server went away, and otherwise it is stalled.
    if (typeName != "JACK")
        return "Stopped: " + device + " went away with its sound card. Plug it in again, then Refresh Devices.";
    if (stopped)
        return "Stopped: " + device + " went away with its JACK server. Start it again, then Refresh Devices.";
    return "Stopped: the JACK server of " + device + " does not answer. The echo comes back once it runs again.";
}

void TabEchoPanel::refreshFromState()
{
    // The toggle shows on while either the capture is active or the echo is still wanted.
    enabledToggle.setToggleState (capture.active.load() || echoOn, juce::dontSendNotification);
    volumeSlider.setValue (params.browserAudioVol.load(), juce::dontSendNotification);
    updateStatus();
}

void TabEchoPanel::setStatus (const juce::String& text, TextRole role)
{
    // One line, whose device names give way in their middles where it does not fit.
    statusLabel.setLines ({ { text.replaceCharacters ("\r\n", "  "), { deviceCombo.getText(), awaitedDevice }, role } });
}

void TabEchoPanel::paint (juce::Graphics& g)
{
    const auto& palette = ThemePalette::getCurrent();
    const auto& style = UiStyle::current;
    const float radius = 0.7f * style.cornerRadius;
    const auto bounds = getLocalBounds().toFloat();

    // The fill is inset by 1 px and the outline by 1.5 px; jmax keeps both sizes from going
    // negative when the panel is tiny.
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
    // 8 px of padding at the sides and 4 px at the top and bottom; the status line takes the
    // bottom 16 px, then a 2 px gap.
    auto inner = juce::Rectangle<int> (8, 4, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 8));

    statusLabel.setBounds (inner.removeFromBottom (16));
    inner.removeFromBottom (2);
    auto row = inner;

    const int w = row.getWidth();
    // The header takes a fifth of the row, capped at 150 px: a 784 px row gives 150. The help
    // button sits in its right 22 px.
    auto header = row.removeFromLeft (juce::jmin (w / 5, 150, w));
    helpButton.setBounds (header.removeFromRight (22));
    titleLabel.setBounds (header);

    row.removeFromLeft (10);
    enabledToggle.setBounds (row.removeFromLeft (90));
    row.removeFromLeft (8);

    refreshButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (8);

    volumeLabel.setBounds (row.removeFromLeft (26));
    // The slider takes half of what is left, capped at 170 px, after its 26 px label; the list
    // fills the rest.
    volumeSlider.setBounds (row.removeFromLeft (juce::jmin (row.getWidth() / 2, 170)));
    row.removeFromLeft (8);
    deviceCombo.setBounds (row);
}

} // namespace tezmo::ui
