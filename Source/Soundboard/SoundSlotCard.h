#pragma once

#include <JuceHeader.h>
#include <array>

#include "Themes/ColourEditing.h"
#include "UI/AccentRepaint.h"
#include "UI/Compositor/SplitPicture.h"
#include "UI/UiStyle.h"
#include <functional>
#include <optional>

#include "Soundboard/SoundboardEngine.h"

namespace tezmo::ui
{

/** The board page's tile for one slot of the active board: the slot's name, a large play button,
    a row of six glyph buttons (load, stop, hotkey, colour, play mode, clear) and, for a loaded
    slot, a progress strip that seeks when pressed or dragged.

    The card never changes the engine: every action goes out through a callback that the page
    sets (an empty one is skipped). It reads the slot it points at in refresh(); the UI tick feeds
    it the slot's progress in between (tick()). Colours come from the current palette and style
    at paint time. Message thread only. */
class SoundSlotCard : public juce::Component,
                      public juce::ChangeListener,
                      public AccentPainter
{
public:
    /** The large button: "Load" on an empty slot, else "Play" or "Playing". */
    class PlayButton : public juce::Button
    {
    public:
        PlayButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        bool isEmpty = true;
        bool isPlaying = false;

    private:
        void paintLook (juce::Graphics&, bool highlighted, bool down) const;
    };

    /** One small button of the glyph row: 0 load, 1 stop, 2 hotkey, 3 colour, 4 clear, 5 play mode. */
    class GlyphButton : public juce::Button
    {
    public:
        explicit GlyphButton (int glyph);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        int glyph;
        bool active = false;     // accent outline and a corner dot
        std::optional<juce::Colour> colour;   // the colour glyph's swatch; none: the accent

    private:
        void paintLook (juce::Graphics&, bool highlighted, bool down) const;
    };

    explicit SoundSlotCard (int slotIndex);
    ~SoundSlotCard() override;

    std::function<void()> onPlay, onStop, onLoad, onBindHotkey, onRemoveHotkey, onClear;
    std::function<void (juce::Colour)> onColourChanged;
    std::function<void (float fraction)> onSeek;
    std::function<void (PlayMode)> onPlayModeChanged;

    /** Reads the slot and updates everything the card shows. */
    void refresh();

    /** The play-mode button's outline and tooltip follow playMode. */
    void updatePlayModeTooltip();

    /** The UI tick: takes the slot's progress (0 without a slot) and repaints only when it moved
        by more than half a percent or the playing state flipped. Skipped while seeking. */
    void tick();

    /** Opens the colour picker over the colour button. */
    void openColourPicker();

    /** The millisecond counter that times hotkey taps; replaceable for tests. */
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    /** The colour picker while it is open, else null. */
    juce::ColourSelector* getOpenColourPicker() const noexcept { return colourPicker.getSelector(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Border, colour dot, progress bar and buttons are drawn in the accent colours: the whole
        card repaints, over a kept picture of its body. */
    void repaintAccentParts() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const int slotIndex;
    SoundSlot* slot = nullptr;   // not owned; the page re-points it after every board change

    bool isEmpty = true;
    bool isPlaying = false;
    bool isHovered = false;
    bool isSeeking = false;
    float progress = 0.0f;       // percent 0..100
    juce::uint32 lastHotkeyTapMs = 0;
    int playMode = 0;
    juce::String displayName { "Empty" };
    // The card's own colour (the slot's, or one picked); without one the card follows the accent.
    std::optional<juce::Colour> ownColour;
    juce::Colour getColour() const;

    PlayButton playButton;
    GlyphButton loadButton { 0 }, stopButton { 1 }, hotkeyButton { 2 }, colourButton { 3 },
                playModeButton { 5 }, clearButton { 4 };

private:
    // The card's body as last painted (shadow, panel, name and progress track), with what it
    // was painted from: colour cycling repaints the border and the buttons many times a second,
    // and the body under them looks the same each time.
    struct BodyPicture
    {
        SplitPicture picture;
        std::array<juce::uint32, 9> key {};
        juce::String name;
        UiStyle style;
        float scale = 0.0f;   // the display's, and where in a pixel the card begins
        juce::Point<float> phase;
    };
    BodyPicture body;
    void paintBody (juce::Graphics&) const;

    void hotkeyTapped();
    void cyclePlayMode();
    void seekAt (juce::Point<float> position);

    // Inside the card's window, like the theme editors' pickers; closed when the card goes.
    ColourPickerLauncher colourPicker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSlotCard)
};

} // namespace tezmo::ui
