#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "Synth/SongLibrary.h"
#include "Synth/SynthEngine.h"
#include "Synth/SynthKeyboard.h"
#include "Synth/SynthSettings.h"
#include "UI/AccentRepaint.h"
#include "UI/FxSection.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

/** One on-screen piano key: calls onNoteOn after every press and onNoteOff after the release
    that follows it (the framework delivers that release to this key even when the pointer has
    left it). From the press to that release the key is drawn pressed, wherever the pointer is,
    since its note sounds all that time. It has no click action of its own. */
class PianoKeyButton : public juce::Button,
                       public AccentPainter
{
public:
    explicit PianoKeyButton (bool black);
    ~PianoKeyButton() override;

    const bool isBlack;
    std::function<void()> onNoteOn, onNoteOff;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** A pressed key is drawn in the accent. */
    void repaintAccentParts() override;

    /** Between a press on the key and the release that follows it. */
    bool isSounding() const noexcept { return sounding; }

    /** How far a pressed key's colour at least looks from the key at rest (a colour difference),
        and how much a key's edge at least contrasts with the page behind it (a contrast ratio). */
    static constexpr double minimumPressedDifference = 20.0, minimumEdgeContrast = 3.0;

    /** The key's outline: the theme's stroke, or on a light page, where a white key's own tone
        does not show, the first theme colour that does. */
    static juce::Colour outlineColour (const ThemePalette& palette, bool black);

private:
    // The framework's own down state ends when the pointer leaves the key; the note does not.
    bool sounding = false;

    JUCE_DECLARE_NON_COPYABLE (PianoKeyButton)
};

/** The Synth tab's content: seven sections that each write one synthesizer setting the moment
    they change, the song chooser with its buttons, the thirteen piano keys and the Hold Tone row.
    The controls start at the settings' defaults; the page is built again from scratch by
    "Reset Patch", which resets the settings too. Nothing here is saved. Message thread. */
class SynthPage : public juce::Component
{
public:
    /** One line of the control table: the start of a section or one control in it. */
    struct ControlSpec
    {
        enum class Kind { section, slider, choice, toggle, song };

        Kind kind;
        const char* label;            // section title, or the row's label
        const char* badge = "";       // sections only
        double minimum = 0.0, maximum = 1.0, initial = 0.0;
        int decimals = 0;
        juce::StringArray items;      // choices: the item texts; initial is the item index
        // Stores a slider value, choice index or toggle state (0 or 1) into its field.
        void (*store) (SynthSettings&, double) = nullptr;
        bool rebuildsArpeggio = false; // the arpeggio is rebuilt after the store
    };

    /** The whole page, section by section and row by row, in the order it is built. */
    static const std::vector<ControlSpec>& table();

    /** songs may be null: the page then lists the built-in songs and plays nothing. */
    SynthPage (SynthEngine& engine, SynthSettings& settings, SongManager* songs);
    ~SynthPage() override;

    /** Creates the sections, rows, keys and Hold Tone controls and adds the buttons and labels. */
    void buildSynthPage();

    /** Places everything at this width and sizes the page to its content. */
    void layoutSynthPage (int width);

    /** Silences everything (through release), resets every setting and builds the page again. */
    void resetSynthPatch();

    /** Hold Tone from outside the page: on holds the tone at this frequency (the slider shows it),
        off lets it go (the frequency stays); the toggle follows. Nothing is notified. */
    void setHoldToneFromOutside (bool on, float frequency);

    /** Re-reads the songs and refills the Song list, keeping the chosen song when it still exists;
        then onSongsReloaded. Nothing starts or stops. */
    void reloadSongs();

    /** Plays the song the Song list shows. */
    void playChosenSong();

    /** Stops the song, every note and the held tone; "Arp On" keeps its state. */
    void stopSongAndNotes();

    /** The "Arp On" toggle's action. */
    void setArpOn (bool on);

    /** The Hold Tone toggle's action, from the toggle's state. */
    void applyHoldTone();

    /** Every song name in library order; the built-in names when there is no song manager. */
    static juce::StringArray getSongNames (const SongManager* songs);

    /** Refills a song list with the non-empty names without notification, keeping the chosen
        text when it is still among them and choosing the first item otherwise. */
    static void refillSongList (juce::ComboBox& combo, const juce::StringArray& names);

    /** Called after a user action that changes what the synth is doing (songs, arpeggio, reset). */
    std::function<void()> onPlayStateChanged;

    /** Called after "Reload Songs" with the new names, so other song lists can follow. */
    std::function<void (const juce::StringArray&)> onSongsReloaded;

    std::vector<std::unique_ptr<FxSection>> synthSections;
    juce::ComboBox* songCombo = nullptr; // the Song row's list, owned by its section
    juce::TextButton playSongButton { "Play Song" }, stopSynthButton { "Stop Song / Note" },
                     resetPatchButton { "Reset Patch" }, reloadSongsButton { "Reload Songs" };
    juce::Label keysHintLabel, holdToneHintLabel;
    juce::ToggleButton holdToneToggle { "Hold Tone" };
    juce::Slider holdToneSlider;
    std::vector<std::unique_ptr<PianoKeyButton>> pianoKeys; // in the order of the key table

    SynthKeyboard keyboard;

private:
    FxSection* addSynthSection (const juce::String& title, const juce::String& badge);
    void addControl (FxSection& section, const ControlSpec& spec);
    void chooseSong (int itemIndex);
    void notifyPlayState();
    void silenceEverything(); // song, arpeggio, key voices and held tone into release

    SynthEngine& engine;
    SynthSettings& settings;
    SongManager* songManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPage)
};

} // namespace tezmo::ui
