#include "Audio/TabEchoPanel.h"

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

    refreshDevices();
    updateStatus();

    // A capture device that stops on its own (its JACK server went away) is told only this way.
    capture.getDeviceManager().addChangeListener (this);
}

TabEchoPanel::~TabEchoPanel()
{
    capture.getDeviceManager().removeChangeListener (this);
}

void TabEchoPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (capture.active.load() && capture.hasStopped())
        updateStatus();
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

void TabEchoPanel::refreshDevices()
{
    const auto remembered = deviceCombo.getText();
    // The asynchronous notification runs applyCapture once more after this refresh.
    deviceCombo.clear (juce::sendNotificationAsync);

    const auto names = capture.getInputDeviceNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            deviceCombo.addItem (names[i], i + 1);

    // An empty list says so, rather than showing a blank box.
    deviceCombo.setTextWhenNoChoicesAvailable ("No device found");
    deviceCombo.setTextWhenNothingSelected (deviceCombo.getNumItems() == 0 ? "No device found" : "");
    if (deviceCombo.getNumItems() == 0)
        return;

    int chosen = remembered.isNotEmpty() ? names.indexOf (remembered) : -1;
    for (int i = 0; chosen < 0 && i < names.size(); ++i)
        if (names[i].isNotEmpty() && looksLikeLoopback (names[i]))
            chosen = i;

    if (chosen >= 0)
        deviceCombo.setSelectedId (chosen + 1, juce::dontSendNotification);
    else
        deviceCombo.setSelectedItemIndex (0, juce::dontSendNotification);

    if (enabledToggle.getToggleState())
        applyCapture();
    else
        updateStatus();
}

void TabEchoPanel::followMainDevices (const juce::String& deviceType)
{
    capture.setDeviceType (deviceType);

    const auto wanted = deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
    if (enabledToggle.getToggleState() && wanted.isNotEmpty() && ! capture.getInputDeviceNames().contains (wanted))
    {
        // The user's device is away (its server is down): the echo stays on, with that device
        // chosen, until a later refresh finds it again.
        capture.close();
        awaitedDevice = wanted;
        updateStatus();
        return;
    }
    refreshDevices();
}

void TabEchoPanel::applyCapture()
{
    awaitedDevice.clear();
    if (! enabledToggle.getToggleState())
    {
        capture.close();
        updateStatus();
        return;
    }

    const auto name = deviceCombo.getSelectedId() != 0 ? deviceCombo.getText() : juce::String();
    if (name.isEmpty())
    {
        // Nothing may keep flowing while the panel says the echo is off.
        capture.close();
        setStatus ("Pick a device from the list below first.", TextRole::danger);
        enabledToggle.setToggleState (false, juce::dontSendNotification);
        return;
    }

    const auto error = capture.open (name);
    if (error.isNotEmpty())
    {
        setStatus ("Device error: " + error, TextRole::danger);
        enabledToggle.setToggleState (false, juce::dontSendNotification);
        return;
    }
    updateStatus();
}

void TabEchoPanel::updateStatus()
{
    if (awaitedDevice.isNotEmpty())
        setStatus ("Waiting for \"" + awaitedDevice + "\", which is not there now. Refresh Devices once it is back.",
                   TextRole::danger);
    else if (! capture.active.load())
        setStatus ("Off, pick a loopback/monitor device and enable it to echo.", TextRole::textDim);
    else if (capture.hasStopped())
        setStatus ("Stopped: \"" + deviceCombo.getText() + "\" went away"
                       + juce::String (capture.getDeviceType() == "JACK" ? " with its JACK server" : "")
                       + ". Start it again, then Refresh Devices.",
                   TextRole::danger);
    else if (looksLikeLoopback (deviceCombo.getText()))
        setStatus ("Echoing system audio into your mic.", TextRole::textDim);
    else
        setStatus ("Active, but \"" + deviceCombo.getText()
                       + "\" doesn't look like a loopback/monitor device, it may just be a mic and capture silence.",
                   TextRole::danger);
}

void TabEchoPanel::refreshFromState()
{
    // An echo waiting for its device is still on.
    enabledToggle.setToggleState (capture.active.load() || awaitedDevice.isNotEmpty(), juce::dontSendNotification);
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
