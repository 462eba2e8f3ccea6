/*
 * Builds and runs the Synth tab. buildSynthPage walks the static control table, opening an
 * FxSection at each section row. Every other row gets a callback that writes its SynthSettings
 * field through the row's store function and rebuilds the arpeggio where the row asks. It then
 * adds the song buttons, the piano keys wired to SynthKeyboard, and the Hold Tone row, which
 * layoutSynthPage must then place. Song, stop and reset actions go to SongManager and SynthEngine
 * and then fire onPlayStateChanged, while PianoKeyButton draws one key and reports its press and
 * release.
 */
#include "Synth/SynthPage.h"

#include "UI/LookAndFeel.h"
#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"

#include <cmath>

namespace tezmo::ui
{

namespace
{
    using Spec = SynthPage::ControlSpec;
    using Kind = Spec::Kind;

    // There is one function per settings field: the pointer to member is a template argument, so a
    // plain function pointer can sit in a ControlSpec.
    template <std::atomic<float> SynthSettings::* field>
    void storeFloat (SynthSettings& s, double v) { (s.*field).store ((float) v); }

    // Slider values and choice indexes stay well inside int, so the cast only truncates.
    template <std::atomic<int> SynthSettings::* field>
    void storeInt (SynthSettings& s, double v) { (s.*field).store ((int) v); }

    // Choice indexes outside the four patterns are clamped to 0..3.
    void storeArpPattern (SynthSettings& s, double index)
    {
        s.arpPattern.store (juce::jlimit (0, 3, (int) index));
    }

    void storeArpNoteLength (SynthSettings& s, double index)
    {
        // These are the beats per step for each list item: quarter, eighth, sixteenth, and eighth
        // triplet (three to a beat, so 1/3).
        static const float beats[] { 1.0f, 0.5f, 0.25f, 1.0f / 3.0f };
        s.arpNoteLength.store (beats[juce::jlimit (0, 3, (int) index)]);
    }

    // These builders fill every ControlSpec field in declaration order; a section row has no store
    // function.
    Spec section (const char* title, const char* badge)
    {
        return { Kind::section, title, badge, 0.0, 0.0, 0.0, 0, {}, nullptr, false };
    }

    // A row whose action is the page's own (Arp On, Song).
    Spec pageRow (Kind kind, const char* label) { return { kind, label, "", 0.0, 0.0, 0.0, 0, {}, nullptr, false }; }

    // rebuilds marks rows whose change must rebuild the arpeggio sequence after the store.
    Spec slider (const char* label, double minimum, double maximum, double initial, int decimals,
                 void (*store) (SynthSettings&, double), bool rebuilds = false)
    {
        return { Kind::slider, label, "", minimum, maximum, initial, decimals, {}, store, rebuilds };
    }

    Spec choice (const char* label, const juce::StringArray& items, int initial,
                 void (*store) (SynthSettings&, double), bool rebuilds = false)
    {
        // The initial item index travels in the double initial field.
        return { Kind::choice, label, "", 0.0, 0.0, (double) initial, 0, items, store, rebuilds };
    }

    // Both waveform choices share this list, so their indexes mean the same wave.
    const juce::StringArray waveforms { "Sine", "Square", "Saw", "Triangle", "Pulse", "SuperSaw", "Organ", "Wavefolder" };

    // Page layout, in page coordinates.
    constexpr int buttonHeight = 28, listHeight = 24, maxListWidth = 160, resetGap = 8;
    constexpr int whiteKeyHeight = 90, blackKeyHeight = 55, holdToggleWidth = 110, holdRowGap = 8;

    void styleHint (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (12.0f, juce::Font::plain));
        setTextRole (label, TextRole::textDim);
    }
}

//==============================================================================
namespace
{
    // An opaque grey with all three channels at v.
    juce::Colour grey (int v) { return juce::Colour ((juce::uint8) v, (juce::uint8) v, (juce::uint8) v); }
}

PianoKeyButton::PianoKeyButton (bool black) : juce::Button ({}), isBlack (black)
{
    // A drag from a key holds its note; it must not scroll the page under the hand.
    setViewportIgnoreDragFlag (true);
}

// Drops the callbacks, which capture the owning page, before the Button base is torn down.
PianoKeyButton::~PianoKeyButton()
{
    onNoteOff = nullptr;
    onNoteOn = nullptr;
}

void PianoKeyButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& palette = ThemePalette::getCurrent();

    // A key at rest is grey, white or black whatever the theme; its middle tone is what a press
    // must stand apart from.
    const auto restTop = grey (isBlack ? 26 : 232), restBottom = grey (isBlack ? 5 : 196);
    const auto restMiddle = restTop.interpolatedWith (restBottom, 0.5f);

    juce::Colour top, bottom;
    // The key is drawn pressed while the framework reports it down, while its note still sounds
    // after the pointer has left, or when it is toggled on.
    if (down || sounding || getToggleState())
    {
        // The accent, unless it looks too much like the key's own tone (a light grey accent on a
        // white key, as in Monochrome): then darkened on white keys, brightened on black ones,
        // until the press shows.
        auto pressed = juce::Colour (palette.accent).withAlpha ((juce::uint8) 255);
        // Each pass starts again from the accent with a larger amount k, so the result is the
        // first step of 0.1 that clears the minimum difference. Once k reaches 4 the last try
        // stands. The comparison uses the accent made opaque.
        for (float k = 0.1f; ThemePalette::colourDifference (pressed, restMiddle) < minimumPressedDifference && k < 4.0f; k += 0.1f)
            pressed = isBlack ? juce::Colour (palette.accent).brighter (k) : juce::Colour (palette.accent).darker (k);
        // The accent's own alpha is restored after the opaque comparison.
        pressed = pressed.withAlpha (juce::Colour (palette.accent).getAlpha());
        top = pressed.brighter (0.2f);
        bottom = pressed.darker (0.15f);
    }
    else if (highlighted)
    {
        top = grey (isBlack ? 46 : 234);
        bottom = grey (isBlack ? 16 : 198);
    }
    else
    {
        top = restTop;
        bottom = restBottom;
    }

    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (outlineColour (palette, isBlack));
    // The outline is inset by half a pixel so a one-pixel stroke lands on whole pixels, and its
    // size is kept non-negative for keys with no width.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f, 1.0f);
}

juce::Colour PianoKeyButton::outlineColour (const ThemePalette& palette, bool black)
{
    // On a dark page the white keys' own tone sets them apart and the stroke only separates
    // neighbours. On a light page a white key's tone is the page's: its outline must draw the key,
    // in the first of the theme's line and text colours that shows on the page.
    const auto page = juce::Colour (palette.bg);
    // The rest tone's middle is grey 214, halfway between 232 and 196.
    const auto whiteKeyMiddle = grey (232).interpolatedWith (grey (196), 0.5f);
    // Black keys, and white keys that already contrast with the page, always use the stroke
    // colour.
    if (black || ThemePalette::contrastRatio (whiteKeyMiddle, page) >= minimumEdgeContrast)
        return juce::Colour (palette.stroke);

    for (auto candidate : { palette.stroke, palette.textDim, palette.text })
        if (ThemePalette::contrastRatio (juce::Colour (candidate), page) >= minimumEdgeContrast)
            return juce::Colour (candidate);
    // When no candidate reaches the contrast, text is used anyway.
    return juce::Colour (palette.text);
}

void PianoKeyButton::repaintAccentParts()
{
    // A key at rest shows no accent, so an accent change need not repaint it.
    if (sounding || isDown() || getToggleState())
        repaint();
}

void PianoKeyButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    // sounding is set before onNoteOn, so the key is already drawn pressed when the note starts.
    sounding = true;
    repaint();
    if (onNoteOn)
        onNoteOn();
}

void PianoKeyButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    // sounding ends only here, on the release that follows the press.
    sounding = false;
    repaint();
    if (onNoteOff)
        onNoteOff();
}

//==============================================================================
const std::vector<SynthPage::ControlSpec>& SynthPage::table()
{
    using S = SynthSettings;
    // The table is built once on first use and kept for the program's life, so controls may hold
    // references to its rows. Only the pattern, note-length and octave-range rows set the rebuild
    // flag; Arp BPM does not.
    static const std::vector<ControlSpec> rows {
        section ("Oscillator 1", "O"),
        choice ("Waveform", waveforms, 0, storeInt<&S::waveform>),
        slider ("Unison Voices", 1, 7, 1, 0, storeInt<&S::unisonVoices>),
        slider ("Unison Detune (cents)", 0, 50, 10, 0, storeFloat<&S::unisonDetuneCents>),
        slider ("Detune (cents)", -100, 100, 0, 0, storeFloat<&S::detuneCents>),
        slider ("Portamento (s)", 0, 1, 0, 2, storeFloat<&S::portamentoSeconds>),

        section ("Oscillator 2 / Sub / Noise", "S"),
        slider ("OSC2 Mix", 0, 1, 0, 2, storeFloat<&S::osc2Mix>),
        slider ("OSC2 Detune (cents)", -1200, 1200, 700, 0, storeFloat<&S::osc2DetuneCents>),
        choice ("OSC2 Waveform", waveforms, 2, storeInt<&S::osc2Waveform>),
        slider ("Sub Oscillator Mix", 0, 1, 0, 2, storeFloat<&S::subMix>),
        slider ("Noise Mix", 0, 1, 0, 2, storeFloat<&S::noiseMix>),

        section ("FM", "F"),
        slider ("FM Depth", 0, 5, 0, 2, storeFloat<&S::fmDepth>),
        slider ("FM Frequency (Hz)", 1, 2000, 440, 0, storeFloat<&S::fmFrequencyHz>),

        section ("Envelope (ADSR)", "E"),
        slider ("Attack (s)", 0.001, 3, 0.05, 3, storeFloat<&S::attackSeconds>),
        slider ("Decay (s)", 0.001, 3, 0.2, 3, storeFloat<&S::decaySeconds>),
        slider ("Sustain", 0, 1, 0.7, 2, storeFloat<&S::sustainLevel>),
        slider ("Release (s)", 0.001, 5, 0.3, 3, storeFloat<&S::releaseSeconds>),
        slider ("Velocity Sensitivity", 0, 1, 0, 2, storeFloat<&S::velocitySensitivity>),

        section ("Filter & Modulation", "M"),
        choice ("Filter Type", { "Low-Pass", "High-Pass", "Band-Pass", "Notch" }, 0, storeInt<&S::filterType>),
        slider ("Filter Cutoff", 0.01, 1, 1, 2, storeFloat<&S::filterCutoff>),
        slider ("Filter Resonance", 0, 1, 0, 2, storeFloat<&S::filterResonance>),
        slider ("Filter Envelope Amount", -1, 1, 0, 2, storeFloat<&S::filterEnvAmount>),
        choice ("Mod LFO Target", { "None", "Pitch", "Amplitude", "Filter", "OSC2 Mix" }, 0, storeInt<&S::lfoTarget>),
        choice ("Mod LFO Shape", { "Sine", "Triangle", "Square", "Sample & Hold" }, 0, storeInt<&S::lfoShape>),
        slider ("Mod LFO Rate (Hz)", 0.05, 20, 5, 2, storeFloat<&S::lfoRateHz>),
        slider ("Mod LFO Depth", 0, 1, 0, 2, storeFloat<&S::lfoDepth>),

        section ("Synth FX & Output", "X"),
        slider ("Drive", 0, 1, 0, 2, storeFloat<&S::drive>),
        slider ("Distortion", 0, 1, 0, 2, storeFloat<&S::distortion>),
        slider ("Bitcrush (bits)", 0, 16, 0, 0, storeFloat<&S::bitcrushBits>), // 0 is off
        slider ("Chorus Rate (Hz)", 0.05, 5, 0.8, 2, storeFloat<&S::chorusRateHz>),
        slider ("Chorus Depth", 0, 1, 0, 2, storeFloat<&S::chorusDepth>),
        slider ("Chorus Mix", 0, 1, 0, 2, storeFloat<&S::chorusMix>),
        slider ("Delay Time (ms)", 10, 1500, 280, 0, storeFloat<&S::delayTimeMs>),
        slider ("Delay Feedback", 0, 0.95, 0.3, 2, storeFloat<&S::delayFeedback>),
        slider ("Delay Mix", 0, 1, 0, 2, storeFloat<&S::delayMix>),
        slider ("Pan", -1, 1, 0, 2, storeFloat<&S::pan>),
        slider ("Master Volume", 0, 1, 0.5, 2, storeFloat<&S::masterVolume>),

        section ("Arpeggiator / Song", "A"),
        pageRow (Kind::toggle, "Arp On"),
        slider ("Arp BPM", 40, 300, 120, 0, storeFloat<&S::arpBpm>),
        choice ("Arp Pattern", { "Up", "Down", "Up / Down", "Random" }, 0, storeArpPattern, true),
        choice ("Arp Note Length", { "1/4 Notes", "1/8 Notes", "1/16 Notes", "1/8 Triplets" }, 1, storeArpNoteLength, true),
        slider ("Arp Octave Range", 1, 3, 1, 0, storeInt<&S::arpOctaveRange>, true),
        pageRow (Kind::song, "Song"),
    };
    return rows;
}

//==============================================================================
SynthPage::SynthPage (SynthEngine& e, SynthSettings& s, SongManager* songs)
    : keyboard (e, s), engine (e), settings (s), songManager (songs)
{
    markSeeThrough (*this);
    buildSynthPage();
}

SynthPage::~SynthPage() = default;

juce::StringArray SynthPage::getSongNames (const SongManager* songs)
{
    // With a manager, its list is used as is. Without one, the built-in map's names come in its
    // key order.
    if (songs != nullptr)
        return songs->getSongNames();

    juce::StringArray names;
    for (const auto& entry : makeBuiltInSongs())
        names.add (entry.first);
    return names;
}

void SynthPage::refillSongList (juce::ComboBox& combo, const juce::StringArray& names)
{
    // The chosen text is read before clearing, since clear drops the selection.
    const auto chosen = combo.getText();
    combo.clear (juce::dontSendNotification);
    for (const auto& name : names)
        if (name.isNotEmpty())
            combo.addItem (name, combo.getNumItems() + 1);

    // keep stays 0 when the old text is gone; a chosen name no longer listed leaves the first item
    // chosen.
    int keep = 0;
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i) == chosen)
        {
            keep = i;
            break;
        }
    // An empty list is left with nothing chosen.
    if (combo.getNumItems() > 0)
        combo.setSelectedItemIndex (keep, juce::dontSendNotification);
}

FxSection* SynthPage::addSynthSection (const juce::String& title, const juce::String& badge)
{
    // Each section sits behind a unique_ptr, so the returned pointer stays valid as the vector
    // grows.
    synthSections.push_back (std::make_unique<FxSection> (title, badge));
    addAndMakeVisible (*synthSections.back());
    return synthSections.back().get();
}

void SynthPage::addControl (FxSection& section, const ControlSpec& spec)
{
    // spec is a row of the static table, so the reference captured here still refers to it when
    // the callbacks run later.
    const auto afterStore = [this, &spec]
    {
        if (spec.rebuildsArpeggio)
            keyboard.rebuildArpSequence();
    };

    switch (spec.kind)
    {
        case Kind::slider:
            section.addSlider (spec.label, spec.minimum, spec.maximum, spec.initial,
                               [this, &spec, afterStore] (double v) { spec.store (settings, v); afterStore(); },
                               spec.decimals);
            break;

        case Kind::choice:
            // The choice passes its int index to store, which takes a double.
            section.addChoice (spec.label, spec.items, (int) spec.initial,
                               [this, &spec, afterStore] (int i) { spec.store (settings, i); afterStore(); });
            break;

        case Kind::toggle:
            // The toggle row ignores store and goes through setArpOn, which also stops notes when
            // it is turned off.
            section.addToggle (spec.label, false, [this] (bool on) { setArpOn (on); });
            break;

        case Kind::song:
            // songCombo points into the section that owns the list; resetSynthPatch nulls it
            // before the sections are destroyed.
            songCombo = section.addChoice (spec.label, getSongNames (songManager), 0,
                                           [this] (int i) { chooseSong (i); });
            break;

        case Kind::section:
            break;
    }
}

void SynthPage::buildSynthPage()
{
    // The page takes no clicks itself, but its children still do.
    setInterceptsMouseClicks (false, true);

    FxSection* current = nullptr;
    // A section row opens a new section and the rows after it join that section; a control row met
    // before any section row is skipped.
    for (const auto& spec : table())
    {
        if (spec.kind == Kind::section)
            current = addSynthSection (spec.label, spec.badge);
        else if (current != nullptr)
            addControl (*current, spec);
    }

    addAndMakeVisible (reloadSongsButton);
    reloadSongsButton.setTooltip ("Re-scan the save file and mods/songs/*.json for new/edited songs without restarting");
    reloadSongsButton.onClick = [this] { reloadSongs(); };

    for (auto* button : { &playSongButton, &stopSynthButton, &resetPatchButton })
        addAndMakeVisible (button);
    playSongButton.getProperties().set ("primary", true);
    stopSynthButton.getProperties().set ("danger", true);
    playSongButton.onClick = [this] { playChosenSong(); };
    stopSynthButton.onClick = [this] { stopSongAndNotes(); };
    resetPatchButton.onClick = [this] { resetSynthPatch(); };

    addAndMakeVisible (keysHintLabel);
    styleHint (keysHintLabel, "Play: click and hold a key (hold several + Arp On for a chord)");

    for (const auto& key : SynthKeyboard::pianoKeyTable())
    {
        // Keys are made in key-table order. layoutSynthPage relies on that order to place each
        // black key after the white key before it.
        auto button = std::make_unique<PianoKeyButton> (key.isBlack);
        const auto note = key.note;
        // note is captured by value for each key's own callbacks.
        button->onNoteOn = [this, note] { keyboard.pianoKeyPressed (note); };
        button->onNoteOff = [this, note] { keyboard.pianoKeyReleased (note); };
        addAndMakeVisible (*button);
        pianoKeys.push_back (std::move (button));
    }

    addAndMakeVisible (holdToneHintLabel);
    styleHint (holdToneHintLabel, "Or hold a single tone at any frequency:");

    addAndMakeVisible (holdToneSlider);
    holdToneSlider.setRange (20.0, 5000.0, 1.0);
    holdToneSlider.setSkewFactorFromMidPoint (440.0); // 440 Hz in the middle of the track
    holdToneSlider.setValue (440.0, juce::dontSendNotification);
    holdToneSlider.setTextValueSuffix (" Hz");
    holdToneSlider.onValueChange = [this]
    {
        // The slider retunes only a tone that is being held.
        if (holdToneToggle.getToggleState())
            settings.toneFrequency.store ((float) holdToneSlider.getValue());
    };

    addAndMakeVisible (holdToneToggle);
    holdToneToggle.onClick = [this] { applyHoldTone(); };
}

void SynthPage::layoutSynthPage (int width)
{
    const int w = juce::jmax (0, width);

    // stackSections places the sections from the top and returns the y just below them, where the
    // buttons start.
    const int y = stackSections (synthSections, 0, w);

    // b is the content width after 16-pixel margins on both sides. Example at width 400: b = 368
    // and half = 180, so Play spans 16 to 196 and Stop spans 204 to 384.
    const int b = juce::jmax (0, w - 32);
    const int half = juce::jmax (0, b / 2 - 4);
    playSongButton.setBounds (16, y, half, buttonHeight);
    stopSynthButton.setBounds (b / 2 + 20, y, half, buttonHeight);

    // The song list itself is the Song row of the last section.
    const int listWidth = juce::jmin (b, maxListWidth);
    reloadSongsButton.setBounds (16, y + 68, listWidth, listHeight);
    resetPatchButton.setBounds (16 + listWidth + resetGap, y + 68, listWidth, listHeight);

    keysHintLabel.setBounds (16, y + 102, b, 18);

    // Eight white keys fill the width; each black key straddles the gap after the white key
    // before it.
    const int k = b / 8;
    int whitesBefore = 0;
    for (auto& key : pianoKeys)
    {
        if (key->isBlack)
        {
            key->setBounds (16 + whitesBefore * k - k / 4, y + 124, k / 2, blackKeyHeight);
            // Black keys go to the front so they draw over the white keys they overlap.
            key->toFront (false);
        }
        else
        {
            key->setBounds (16 + whitesBefore * k, y + 124, juce::jmax (0, k - 2), whiteKeyHeight);
            ++whitesBefore;
        }
    }

    holdToneHintLabel.setBounds (16, y + 234, b, 18);
    auto toneRow = juce::Rectangle<int> (16, y + 256, b, 28);
    holdToneToggle.setBounds (toneRow.removeFromLeft (holdToggleWidth));
    toneRow.removeFromLeft (holdRowGap);
    holdToneSlider.setBounds (toneRow);

    // The height ends 10 pixels below the 28-pixel tone row at y + 256.
    setBounds (getX(), getY(), w, y + 294);
}

//==============================================================================
void SynthPage::notifyPlayState()
{
    if (onPlayStateChanged)
        onPlayStateChanged();
}

void SynthPage::chooseSong (int itemIndex)
{
    // By the item's text: the list leaves out empty names, so its positions need not match the
    // library's.
    if (songManager == nullptr || songCombo == nullptr || ! juce::isPositiveAndBelow (itemIndex, songCombo->getNumItems()))
        return;

    // Held keys are cleared before the song starts on the engine.
    keyboard.heldNotes.clear();
    songManager->playSong (songCombo->getItemText (itemIndex));
    notifyPlayState();
}

void SynthPage::playChosenSong()
{
    // An empty list reports index -1, which chooseSong rejects.
    if (songCombo != nullptr)
        chooseSong (songCombo->getSelectedItemIndex());
}

void SynthPage::silenceEverything()
{
    keyboard.heldNotes.clear();
    if (songManager != nullptr)
        songManager->stopSong();
    engine.releaseAll();
    // The toggle is turned off without notification, so applyHoldTone does not run again.
    holdToneToggle.setToggleState (false, juce::dontSendNotification);
}

void SynthPage::stopSongAndNotes()
{
    silenceEverything();
    notifyPlayState();
}

void SynthPage::setArpOn (bool on)
{
    settings.arpOn.store (on);
    if (! on)
    {
        // Also stops a song: it plays on the same sequence.
        keyboard.heldNotes.clear();
        engine.stopSequence();
        engine.releaseMonoVoice();
    }
    notifyPlayState();
}

void SynthPage::applyHoldTone()
{
    // The frequency is stored before the engine is told, so a tone that starts begins at the
    // slider's value.
    if (holdToneToggle.getToggleState())
        settings.toneFrequency.store ((float) holdToneSlider.getValue());
    engine.setHoldTone (holdToneToggle.getToggleState());
}

void SynthPage::setHoldToneFromOutside (bool on, float frequency)
{
    if (on)
    {
        settings.toneFrequency.store (frequency);
        engine.setHoldTone (true);
        // This is set without notification, so the slider's onValueChange does not store the
        // frequency a second time.
        holdToneSlider.setValue (frequency, juce::dontSendNotification);
    }
    else
    {
        engine.setHoldTone (false);
    }
    holdToneToggle.setToggleState (on, juce::dontSendNotification);
}

void SynthPage::resetSynthPatch()
{
    // Notes go into release before the settings return to their defaults.
    silenceEverything();
    settings.resetToDefaults();

    // The sections own their controls and songCombo points into one of them, so it is cleared with
    // them. The remaining children (the member buttons, labels and Hold Tone controls) are removed
    // so buildSynthPage adds everything afresh in the same order.
    synthSections.clear();
    pianoKeys.clear();
    songCombo = nullptr;
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    buildSynthPage();
    // The page is laid out at its current width, since freshly built children have no bounds.
    layoutSynthPage (getWidth());
    notifyPlayState();
}

void SynthPage::reloadSongs()
{
    if (songManager == nullptr)
        return;

    songManager->reloadSongs();
    const auto names = getSongNames (songManager);
    // Nothing is played here; the current choice is kept by its text.
    if (songCombo != nullptr)
        refillSongList (*songCombo, names);
    if (onSongsReloaded)
        onSongsReloaded (names);
}

} // namespace tezmo::ui
