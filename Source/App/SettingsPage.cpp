/*
 * Builds the Settings tab by appending FxSection rows in a fixed order: General, Background,
 * RezaVedur, Recorder, Experimental, Performance and Rich Presence. layoutSettingsPage finds each
 * section by its index and places the member controls that belong after it. The page keeps raw
 * pointers only to the rows it changes later, and clearSections nulls them before the sections are
 * deleted. The constructor installs, and the destructor removes, the recorder and hotkey callbacks
 * that reach those pointers. Choices the page can finish itself go straight to the managers and
 * the save store; all others go through owner callbacks, each called only when set.
 */
#include "App/SettingsPage.h"

#include "App/SaveStore.h"
#include "Audio/FxParams.h"
#include "UI/DesktopOpener.h"
#include "Soundboard/HotkeyDispatch.h"
#include "Soundboard/MicRecorder.h"
#include "Themes/LanguageManager.h"
#include "Themes/SelectionDocument.h"
#include "Themes/ThemeManager.h"
#include "Themes/UiPresetManager.h"
#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

namespace
{
    // showLowLatencyFailure appends the error and "), reverted." to this text.
    constexpr const char* lowLatencyFailurePrefix = "Low-latency buffer failed (";

    // The index of a name in a list, 0 when it is not there.
    int indexOrFirst (const juce::StringArray& names, const juce::String& name)
    {
        // indexOf returns -1 for a name that is not listed, and jmax turns that into 0. A saved
        // theme that no longer exists therefore shows the first entry instead of no selection.
        return juce::jmax (0, names.indexOf (name));
    }

    // The choice callbacks check this before they index their captured list, so an index that
    // names no entry does nothing.
    bool inRange (const juce::StringArray& names, int index) { return index >= 0 && index < names.size(); }
}

SettingsPage::SettingsPage (Context c)
    : context (c)
{
    markSeeThrough (*this);
    // The recorder and the binding report on the page's one status line.
    const auto showStatus = [this] (const juce::String& text, StatusTone tone) { setStatus (text, statusToneRole (tone)); };
    context.recorder.showStatus = showStatus;
    context.hotkeys.showStatus = showStatus;
    // The recorder reports changes in recording state here. The toggle is set without a
    // notification, so listeners on it are not told of a change the recorder made itself.
    context.recorder.showRecordingState = [this] (bool recording)
    {
        // Null between clearSections and the next build.
        if (recordingToggle != nullptr)
            recordingToggle->setToggleState (recording, juce::dontSendNotification);
    };
}

SettingsPage::~SettingsPage()
{
    // These std::functions capture this, so they are emptied first; otherwise a later report from
    // the recorder or the binding would call into a destroyed page.
    context.recorder.showStatus = nullptr;
    context.hotkeys.showStatus = nullptr;
    context.recorder.showRecordingState = nullptr;
    // Also empties the head widget's callback, whose lambda holds raw section and slider pointers.
    clearSections();
}

void SettingsPage::setStatus (const juce::String& text, TextRole role)
{
    // recordHotkeyLabel also serves as the status line. Reports overwrite the hotkey text until
    // buildRecorder writes it again.
    recordHotkeyLabel.setText (text, juce::dontSendNotification);
    setTextRole (recordHotkeyLabel, role);
}

FxSection* SettingsPage::addSettingsSection (const juce::String& title, const juce::String& badge)
{
    // Sections are stored in build order, and layoutSettingsPage depends on that order: index 0 is
    // General, 1 is Background, and so on.
    settingsSections.push_back (std::make_unique<FxSection> (title, badge));
    addAndMakeVisible (*settingsSections.back());
    return settingsSections.back().get();
}

void SettingsPage::clearSections()
{
    // The recorder may report while the sections go: it must not reach a deleted toggle.
    recordingToggle = nullptr;
    // These point into rows owned by the sections that are deleted below.
    uncappedRgbToggle = lowLatencyToggle = autoReclaimFocusToggle = nullptr;
    targetSlotChoice = nullptr;
    azimuthSlider = nullptr;
    // This lambda captured the section and slider pointers that are about to go.
    rezaVedurWidget.onAzimuthChanged = nullptr;
    settingsSections.clear();
}

//==============================================================================
void SettingsPage::buildSettingsPage()
{
    // Building over existing sections would push a second set and shift every index that the
    // layout switches on.
    jassert (settingsSections.empty());
    // Only the children take clicks; the page itself lets them pass.
    setInterceptsMouseClicks (false, true);

    buildGeneral();

    auto* background = addSettingsSection ("Background", "B");
    background->addSlider ("Background Opacity", 0.0, 1.0, backgroundOpacity ? backgroundOpacity() : 0.5,
                           [this] (double v) { if (onBackgroundOpacityChanged) onBackgroundOpacityChanged (v); }, 2);
    addAndMakeVisible (backgroundLabel);
    styleLabel (backgroundLabel, 11.5f, false, TextRole::textDim, juce::Justification::centredLeft);
    addAndMakeVisible (loadBackgroundButton);
    addAndMakeVisible (clearBackgroundButton);
    loadBackgroundButton.getProperties().set ("primary", true);
    clearBackgroundButton.getProperties().set ("danger", true);
    loadBackgroundButton.onClick = [this] { if (onLoadBackground) onLoadBackground(); };
    clearBackgroundButton.onClick = [this] { if (onClearBackground) onClearBackground(); };

    // Call order sets the indices: RezaVedur 2, Recorder 3, Experimental 4, Performance 5. Rich
    // Presence becomes 6, which the layout handles through its default case.
    buildRezaVedur();
    buildRecorder();
    buildExperimental();
    buildPerformance();

    auto* presence = addSettingsSection ("Discord Rich Presence", "D");
    presence->addToggle ("Show \"Using tezmo\" on Discord", richPresenceEnabled ? richPresenceEnabled() : true,
                         [this] (bool on) { if (onRichPresenceToggled) onRichPresenceToggled (on); });
}

void SettingsPage::buildGeneral()
{
    auto* general = addSettingsSection ("General", "G");

    // advancedMode is a const reference read only here, so the toggle shows the value at the time
    // of the build.
    general->addToggle ("Advanced Mode", context.advancedMode,
                        [this] (bool on) { if (onAdvancedModeChanged) onAdvancedModeChanged (on); });
    general->addToggle ("Play Startup Sound", startupSoundEnabled ? startupSoundEnabled() : true,
                        [this] (bool on) { if (onStartupSoundToggled) onStartupSoundToggled (on); });
    general->addButton ("Reload All Mods",
                        "Reloads audio mods, visualizer mods, App Mods, themes, and language mods from disk without restarting tezmo",
                        [this] { if (onReloadAllMods) onReloadAllMods(); });
    general->addButton ("Modder View",
                        "In-app element inspector, hover to see any component's class/bounds, click to pin it. "
                        "Ctrl+Shift+M also toggles this. Advanced Mode only.",
                        [this] { if (onToggleModderView) onToggleModderView(); });

    addAndMakeVisible (startupSoundLabel);
    styleLabel (startupSoundLabel, 11.5f, false, TextRole::textDim, juce::Justification::centredLeft);
    addAndMakeVisible (chooseStartupSoundButton);
    chooseStartupSoundButton.onClick = [this] { if (onChooseStartupSound) onChooseStartupSound(); };

    // Each list is taken now; new themes or languages show after the next rebuild.
    const auto themeNames = context.themes.getThemeNames();
    general->addChoice ("Theme", themeNames, indexOrFirst (themeNames, context.themes.getCurrentName()),
                        [this, themeNames] (int index)
                        {
                            // The lambda indexes its own copy of the names, so the name sent
                            // matches the entry shown even if the manager's list has changed
                            // since.
                            if (inRange (themeNames, index) && onThemeChosen)
                                onThemeChosen (themeNames[index]);
                        });

    const auto presetNames = context.uiPresets.getPresetNames();
    general->addChoice ("UI Preset", presetNames, indexOrFirst (presetNames, context.uiPresets.getCurrentName()),
                        [this, presetNames] (int index)
                        {
                            if (! inRange (presetNames, index))
                                return;
                            context.uiPresets.applyPreset (presetNames[index]);
                            context.uiPresets.saveSelection (context.saveStore);
                            if (onUiPresetChanged)
                                onUiPresetChanged();
                        });

    // The chosen index is the position in this fixed list; for example "Purple" is 6.
    general->addChoice ("Loading Screen",
                        { "Blue", "Green", "Red", "Pink", "Gray", "Retro 95", "Purple", "Orange", "Cyan", "Amber Terminal" },
                        context.splashStyleIndex,
                        [this] (int index)
                        {
                            // Shown by the splash screen at the next start.
                            context.splashStyleIndex = index;
                            // Stored as the document {"style": index} under the key "splashStyle".
                            juce::DynamicObject::Ptr document (new juce::DynamicObject());
                            document->setProperty ("style", index);
                            context.saveStore.storeKey ("splashStyle", juce::var (document.get()));
                        });

    const auto languageNames = context.languages.getLanguageNames();
    general->addChoice ("Language", languageNames,
                        indexOrFirst (languageNames, context.languages.getCurrentLanguageName()),
                        [this, languageNames] (int index)
                        {
                            if (! inRange (languageNames, index))
                                return;
                            context.languages.setLanguage (languageNames[index]);
                            // Saves the manager's current name after setLanguage, not the list
                            // entry, so the store holds whatever the manager actually settled on.
                            selection::save (context.saveStore, "language", context.languages.getCurrentLanguageName());
                            if (onLanguageChanged)
                                onLanguageChanged();
                        });

    addAndMakeVisible (recordingsFolderLabel);
    styleLabel (recordingsFolderLabel, 11.0f, false, TextRole::textDim, juce::Justification::centredLeft);
    // The path is fixed when the page is built, from the context's folder.
    recordingsFolderLabel.setText ("Recordings folder: " + context.recordingsFolder.getFullPathName(),
                                   juce::dontSendNotification);
    addAndMakeVisible (openRecordingsFolderButton);
    // Added hidden; showRecordingsFolderStatus shows it only while it has text.
    addChildComponent (recordingsFolderStatusLabel);
    styleLabel (recordingsFolderStatusLabel, 12.5f, false, TextRole::danger, juce::Justification::topLeft);
    openRecordingsFolderButton.onClick = [this]
    {
        // A failure from an earlier click goes.
        showRecordingsFolderStatus ({});

        // Creates the folder first, so a click before any recording still has a folder to open.
        // The result is not checked here; an open failure comes back through the message callback.
        context.recordingsFolder.createDirectory();
        // Told beside the button, where the user is looking; the opener may report after the
        // page has gone.
        ui::openFolder (context.recordingsFolder, [safeThis = juce::Component::SafePointer<SettingsPage> (this)] (const juce::String& message)
        {
            // The SafePointer becomes null once the page is deleted, so a late report is dropped.
            if (auto* page = safeThis.getComponent())
                page->showRecordingsFolderStatus (message);
        });
    };
}

void SettingsPage::showRecordingsFolderStatus (const juce::String& text)
{
    recordingsFolderStatusLabel.setText (text, juce::dontSendNotification);
    recordingsFolderStatusLabel.setVisible (text.isNotEmpty());
    // Relayout is needed because the label's visibility adds 40 pixels to the Recorder block and
    // so changes the page height.
    layoutSettingsPage (getWidth());

    // The line comes under the button, which may stand at the bottom of the view.
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    auto* viewed = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
    if (text.isEmpty() || viewed == nullptr)
        return;
    // Maps the label into the viewed component's coordinates, the ones the view area is given in.
    const auto line = viewed->getLocalArea (this, recordingsFolderStatusLabel.getBounds());
    const auto view = viewport->getViewArea();
    if (line.getBottom() > view.getBottom())
        viewport->setViewPosition (view.getX(), juce::jmin (line.getY(), line.getBottom() - view.getHeight()));
}

void SettingsPage::buildRezaVedur()
{
    auto& params = context.params;
    auto* section = addSettingsSection ("Stereo Mic / RezaVedur", "H");

    // Rows start at the live values, so a rebuild never shows something other than what plays.
    section->addToggle ("Enable RezaVedur", params.rezaVedurEnabled.load(),
                        [&params] (bool on) { params.rezaVedurEnabled.store (on); });
    // Kept so that dragging on the head widget can move this slider.
    azimuthSlider = section->addSlider ("Azimuth (deg)", -180.0, 180.0, params.rezaVedurAzimuth.load(),
                                        [this] (double v)
                                        {
                                            // The slider and the widget each write the parameter
                                            // and mirror the value onto the other. No loop arises
                                            // because the widget sets the slider without a
                                            // notification.
                                            context.params.rezaVedurAzimuth.store ((float) v);
                                            rezaVedurWidget.azimuthDegrees = (float) v;
                                            rezaVedurWidget.repaint();
                                        }, 0);
    section->addSlider ("Width", 0.0, 1.0, params.rezaVedurWidth.load(),
                        [&params] (double v) { params.rezaVedurWidth.store ((float) v); }, 2);

    addAndMakeVisible (rezaVedurWidget);
    rezaVedurWidget.azimuthDegrees = params.rezaVedurAzimuth.load();
    // Captures the slider pointer by value rather than reading the azimuthSlider member.
    // clearSections empties this lambda at the same time as the rows it points to go.
    rezaVedurWidget.onAzimuthChanged = [this, section, slider = azimuthSlider] (float degrees)
    {
        context.params.rezaVedurAzimuth.store (degrees);
        slider->setValue (degrees, juce::dontSendNotification);
        // Unnotified, the slider's caption would keep the old value.
        for (auto& row : section->rows)
            if (&row->slider == slider)
                row->label.setText (FxSection::formatValueLabel ("Azimuth (deg)", degrees, 0), juce::dontSendNotification);
    };

    addAndMakeVisible (rezaVedurHelpLabel);
    rezaVedurHelpLabel.setText (rezaVedurHelpText(), juce::dontSendNotification);
    styleLabel (rezaVedurHelpLabel, 12.5f, false, TextRole::textDim, juce::Justification::topLeft);
}

void SettingsPage::buildRecorder()
{
    auto& recorder = context.recorder;
    auto* section = addSettingsSection ("Recorder", "R");

    juce::StringArray slots { "Next Empty Slot" };
    for (int i = 1; i <= 100; ++i)
        slots.add ("Slot " + juce::String (i));
    // Combo index 0 ("Next Empty Slot") maps to recordTargetChoice -1, and "Slot k" is index k,
    // stored as k-1: "Slot 5" is index 5, stored 4. jlimit pulls a stored value outside -1..99 to
    // the nearer end.
    targetSlotChoice = section->addChoice ("Target Slot", slots, juce::jlimit (-1, 99, recorder.recordTargetChoice) + 1,
                                           [&recorder] (int index) { recorder.recordTargetChoice = index - 1; });
    // Later changes reach this toggle through showRecordingState.
    recordingToggle = section->addToggle ("Recording", recorder.isRecording(),
                                          [&recorder] (bool on) { recorder.setRecording (on); });

    addAndMakeVisible (setRecordHotkeyButton);
    setRecordHotkeyButton.setTooltip ("Single-tap to bind, double-tap to remove the current record hotkey");
    setRecordHotkeyButton.onClick = [this] { recordHotkeyButtonClicked(); };

    addAndMakeVisible (recordHotkeyLabel);
    styleLabel (recordHotkeyLabel, 11.5f, false, TextRole::textDim, juce::Justification::topLeft);
    // A rebuild replaces any status report left in the label.
    recordHotkeyLabel.setText (recordHotkeyText (context.hotkeys.recordHotkey), juce::dontSendNotification);
}

void SettingsPage::buildExperimental()
{
    auto& experimental = context.experimental;

    addAndMakeVisible (experimentalWarningLabel);
    experimentalWarningLabel.setText ("Warning: Experimental, these are unfinished/unproven features. They may crash the app, "
                                      "break audio routing, or simply not work on your machine. Off by default; nothing "
                                      "here is needed for normal use. Enable at your own risk.",
                                      juce::dontSendNotification);
    styleLabel (experimentalWarningLabel, 12.0f, true, TextRole::danger, juce::Justification::topLeft);

    auto* section = addSettingsSection ("Experimental Features", "!");
    // Returns a callback bound by reference to one field of the experimental settings. Each toggle
    // writes its own field, then tells the owner.
    const auto option = [this] (bool& field)
    {
        return [this, &field] (bool on)
        {
            field = on;
            if (onExperimentalChanged)
                onExperimentalChanged();
        };
    };
    section->addToggle ("Enable Experimental Features", experimental.enabled, option (experimental.enabled));
    uncappedRgbToggle = section->addToggle ("Uncapped RGB Framerate (smoother, more CPU)", experimental.uncappedRgb,
                                            option (experimental.uncappedRgb));
    lowLatencyToggle = section->addToggle ("Low-Latency Audio Buffer (128 samples, may glitch or drop routing)",
                                           experimental.lowLatency, option (experimental.lowLatency));
    autoReclaimFocusToggle = section->addToggle ("Auto-Reclaim Keyboard Focus for Hotkeys (may interrupt clicks/drags)",
                                                 experimental.autoReclaimFocus, option (experimental.autoReclaimFocus));

    addAndMakeVisible (experimentalStatusLabel);
    styleLabel (experimentalStatusLabel, 11.5f, false, TextRole::textDim, juce::Justification::topLeft);
    // Sets the enabled and dimmed state as soon as the toggles exist. The label is a member, so a
    // low-latency failure shown before a rebuild stays visible while the master switch is on.
    updateExperimentalStatus();
}

void SettingsPage::buildPerformance()
{
    auto& performance = context.performance;
    auto* section = addSettingsSection ("Performance", "P");

    // An index outside a list (a hand-edited file) shows no selection; applying clamps it.
    section->addChoice ("Audio Buffer Size", PerformanceSettings::bufferSizeItems(), performance.bufferSizeIndex,
                        [this] (int index)
                        {
                            // Stored before the callback, so the owner reads the new index.
                            context.performance.bufferSizeIndex = index;
                            if (onBufferSizeChosen)
                                onBufferSizeChosen (index);
                        });
    section->addToggle ("Reduce Visual Effects (lowers CPU/GPU usage)", performance.reducedEffects,
                        [this] (bool on)
                        {
                            context.performance.reducedEffects = on;
                            if (onReducedEffectsChanged)
                                onReducedEffectsChanged();
                        });
    section->addChoice ("UI Refresh Rate", PerformanceSettings::uiRateItems(), performance.uiRateIndex,
                        [this] (int index)
                        {
                            context.performance.uiRateIndex = index;
                            if (onUiRateChosen)
                                onUiRateChosen();
                        });

    addAndMakeVisible (bufferStatusLabel);
    styleLabel (bufferStatusLabel, 11.5f, false, TextRole::textDim, juce::Justification::topLeft);
    bufferStatusLabel.setText ("Lower buffer sizes reduce latency but use more CPU; smaller is not always better.",
                               juce::dontSendNotification);
}

//==============================================================================
void SettingsPage::updateExperimentalStatus()
{
    const bool on = context.experimental.enabled;
    // A null pointer, as between a clear and a build, is skipped.
    for (auto* toggle : { uncappedRgbToggle, lowLatencyToggle, autoReclaimFocusToggle })
    {
        if (toggle != nullptr)
        {
            toggle->setEnabled (on);
            toggle->setAlpha (on ? 1.0f : 0.45f);
        }
    }

    // While the master switch is on, a shown failure keeps its text. Turning the switch off clears
    // the flag, so switching on again shows the normal text.
    if (on && lowLatencyFailureShown)
        return;

    lowLatencyFailureShown = false;
    setTextRole (experimentalStatusLabel, TextRole::textDim);
    experimentalStatusLabel.setText (on ? "Experimental features are ON. Turn the master toggle off any time to fall back to normal behaviour."
                                        : "Experimental features are OFF (default, recommended).",
                                     juce::dontSendNotification);
}

void SettingsPage::showLowLatencyFailure (const juce::String& error)
{
    lowLatencyFailureShown = true;
    // With error "no device" this reads "Low-latency buffer failed (no device), reverted."
    experimentalStatusLabel.setText (lowLatencyFailurePrefix + error + "), reverted.", juce::dontSendNotification);
    setTextRole (experimentalStatusLabel, TextRole::danger);
    // Unticked without a notification, so the option callback does not run; this method does not
    // change experimental.lowLatency.
    if (lowLatencyToggle != nullptr)
        lowLatencyToggle->setToggleState (false, juce::dontSendNotification);
}

void SettingsPage::showBufferStatus (const juce::String& error, int requestedSize, int sizeInForce, const juce::String& deviceType)
{
    if (error.isNotEmpty())
    {
        bufferStatusLabel.setText ("Buffer size change failed (" + error + ").", juce::dontSendNotification);
        setTextRole (bufferStatusLabel, TextRole::danger);
        return;
    }

    // The size the device really runs at: the framework falls back to a size the device offers.
    // Without an open device, the size it will be asked for.
    const int shown = sizeInForce > 0 ? sizeInForce : requestedSize;
    // A request of 0 or less means the driver default was asked for. Example: a request of 256
    // with no open device (sizeInForce 0) shows "Buffer: 256 samples" with no note.
    juce::String text = requestedSize <= 0 ? juce::String ("Buffer: driver default") : "Buffer: " + juce::String (shown) + " samples";
    // Another size than the one chosen would read as a choice that did not take.
    if (requestedSize > 0 && sizeInForce > 0 && sizeInForce != requestedSize)
        text << (deviceType == "JACK" ? ": the JACK server sets the size." : ": the nearest size the device offers.");
    bufferStatusLabel.setText (text, juce::dontSendNotification);
    setTextRole (bufferStatusLabel, TextRole::textDim);
}

//==============================================================================
void SettingsPage::recordHotkeyButtonClicked()
{
    const auto now = millisecondCounter();
    auto& hotkeys = context.hotkeys;

    // The difference is cast to uint32 so it stays right when the millisecond counter wraps. Zero
    // marks no pending first tap. Example: last 1000, now 1300 gives 300 < 400, so the hotkey is
    // removed.
    if (lastRecordHotkeyClickMs != 0 && (juce::uint32) (now - lastRecordHotkeyClickMs) < 400)
    {
        // The first tap started a binding; the second ends it and removes the hotkey.
        lastRecordHotkeyClickMs = 0;
        hotkeys.removeRecordHotkey();
        return;
    }

    // A first tap, or any tap more than 400 ms after the last, starts a binding and records its
    // time.
    lastRecordHotkeyClickMs = now;
    hotkeys.beginRecordBinding();
    if (onRecordBindingStarted)
        onRecordBindingStarted();
}

juce::String SettingsPage::recordHotkeyText (const juce::String& hotkey)
{
    if (hotkey.isEmpty())
        return "No record hotkey set yet. Click \"Set Record Hotkey\" and press a key, or use the toggle above. "
               "Click a soundboard card's keyboard icon to bind a slot hotkey.";
    // For example "ctrl + r" becomes "CTRL + R".
    return "Record hotkey: " + hotkey.toUpperCase() + ". Click a soundboard card's keyboard icon to bind a slot hotkey.";
}

juce::String SettingsPage::rezaVedurHelpText()
{
    return juce::StringArray {
        "To let Discord (or similar apps) carry your RezaVedur stereo mic through instead of collapsing it to mono:",
        "1. Set this app's Output to your virtual cable (e.g. VB-Cable), and set that cable as your input device inside Discord.",
        "2. In Discord: Settings -> Voice & Video -> Audio Subsystem -> switch to \"Legacy\". The standard/new subsystem forces mono.",
        "3. Turn off Discord's Noise Suppression / Krisp for that input, since those also collapse to mono.",
        "Other people in the call will then hear left/right placement, not just volume.",
    }.joinIntoString ("\n");
}

//==============================================================================
void SettingsPage::layoutSettingsPage (int width)
{
    int y = 0;
    for (size_t i = 0; i < settingsSections.size(); ++i)
    {
        // The warning goes above the Experimental section, 48 pixels tall, and y advances by 58 to
        // leave a 10-pixel gap.
        if (i == 4)
        {
            experimentalWarningLabel.setBounds (0, y, width, 48);
            y += 58;
        }

        auto& section = *settingsSections[i];
        const int height = section.getNaturalHeight();
        section.setBounds (0, y, width, height);
        const int bottom = y + height;
        // By default the next item starts 14 pixels below the section; each case below sets y
        // itself.
        y = bottom + 14;

        switch (i)
        {
            case 0:
                // The label spans bottom+14..32, the button bottom+36..64, and the next section
                // starts at bottom+78, again 14 pixels below the button.
                startupSoundLabel.setBounds (0, y, width, 18);
                chooseStartupSoundButton.setBounds (0, bottom + 36, width, 28);
                y = bottom + 78;
                break;
            case 1:
            {
                // Two thirds and one third, each 4 pixels short of its share.
                const int w1 = juce::jmin (width, 2 * width / 3 - 4);
                const int w2 = juce::jmin (width - w1, width / 3 - 4);
                backgroundLabel.setBounds (0, y, width, 18);
                loadBackgroundButton.setBounds (0, bottom + 38, w1, 30);
                clearBackgroundButton.setBounds (width - w2, bottom + 38, w2, 30);
                y = bottom + 82;
                break;
            }
            case 2:
                // The widget is at most 320 wide and spans bottom+14..234. The help label follows
                // at bottom+248, and the next section starts at bottom+414.
                rezaVedurWidget.setBounds (0, y, juce::jmin (width, 320), 220);
                rezaVedurHelpLabel.setBounds (0, bottom + 248, width, 150);
                y = bottom + 414;
                break;
            case 3:
                setRecordHotkeyButton.setBounds (0, y, juce::jmin (width, 220), 28);
                recordHotkeyLabel.setBounds (0, bottom + 52, width, 36);
                recordingsFolderLabel.setBounds (0, bottom + 98, width, 18);
                openRecordingsFolderButton.setBounds (0, bottom + 120, width, 28);
                y = bottom + 162;
                if (recordingsFolderStatusLabel.isVisible())
                {
                    // Two lines: the message names the folder, whose path may be long.
                    recordingsFolderStatusLabel.setBounds (0, bottom + 154, width, 34);
                    // Moves the next section 40 pixels down so it starts below the status label.
                    y += 40;
                }
                break;
            case 4:
                // Both status lines are 36 pixels tall at bottom+14, with the next section at
                // bottom+60.
                experimentalStatusLabel.setBounds (0, y, width, 36);
                y = bottom + 60;
                break;
            case 5:
                bufferStatusLabel.setBounds (0, y, width, 36);
                y = bottom + 60;
                break;
            default:
                break;
        }
    }

    // The page height is where the last gap ended; the Rich Presence section adds its 14 pixels
    // below its bottom.
    setSize (width, y);
}

} // namespace tezmo::ui
