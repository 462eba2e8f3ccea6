#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>
#include <memory>

#include "Themes/ColourEditing.h"
#include "Themes/ThemeManager.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

/** The Themes tab's theme editor: a working palette shown as 21 colour rows (caption, swatch that
    opens a colour picker, hex field), a "Start from" list of the registered themes, a name, the
    cursor style with its picture and sliders, "Save Theme" and "Revert to Current". Every edit is
    previewed live by publishing the working palette; only a successful save applies a theme and
    reports it through onThemeApplied (the Themes tab persists the choice there). Message thread
    only. */
class ThemeCreatorPanel : public juce::Component,
                          private juce::ChangeListener
{
public:
    static constexpr int numColourRows = 21;

    ThemeCreatorPanel (ThemeManager& themeManager, const juce::File& themesFolder);
    ~ThemeCreatorPanel() override;

    /** Called once after each successful save. */
    std::function<void()> onThemeApplied;

    /** Called when the custom-cursor controls were shown or hidden (the preferred height changed),
        so the owner can lay the panel out again. */
    std::function<void()> onPreferredHeightChanged;

    /** Shows the working palette in every control. */
    void refreshControls();

    /** Publishes the working palette as the current one and repaints the whole window. Counts as
        an edit that is not saved. */
    void applyLivePreview();

    /** The applied theme changed elsewhere (the Settings page, a mod reload): while nothing here
        is edited and unsaved, the working palette becomes that theme. */
    void followAppliedTheme();


    /** Refills "Start from" with the registered theme names; nothing stays selected. */
    void fillStartFromList();

    /** Shows the picture button and the three sliders only for the "custom" cursor style. */
    void updateCursorControls();

    /** Takes a row's hex text: a valid colour goes into the working palette and the preview;
        anything else shows a note and puts the row's colour back. */
    void applyRowHex (int rowIndex);

    /** "Save Theme", "Revert to Current" and a choice in "Start from". */
    void saveTheme();
    void revertToCurrent();
    void startFromChosen();

    /** Opens the colour picker for a row (a swatch click). */
    void openRowPicker (int rowIndex);

    /** "Choose Cursor Image..." and the chooser's answer. */
    void chooseCursorImage();
    void cursorImageChosen (const juce::Array<juce::File>& results);

    /** Launches the cursor-picture chooser. Tests replace it and answer through the callback. */
    std::function<void (juce::FileChooser&, std::function<void (const juce::Array<juce::File>&)>)> launchChooser;

    /** 1336 while the custom-cursor controls are shown, else 1234. */
    int getPreferredHeight() const noexcept { return hotspotXSlider.isVisible() ? 1336 : 1234; }

    const ThemePalette& getWorkingPalette() const noexcept { return working; }
    ColourPickerLauncher& getPicker() noexcept { return picker; }
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    /** A row's caption, display name and the palette field it edits. */
    struct RowInfo
    {
        const char* caption;
        juce::uint32 ThemePalette::* field;
    };
    static const std::array<RowInfo, numColourRows>& getRowInfo();

    /** The cursor styles of the cursor list, by item id - 1. */
    static const juce::StringArray& getCursorStyles();

    void resized() override;

    struct ColourRow
    {
        juce::Label label;
        ColourSwatchButton swatchButton;
        juce::TextEditor hexEditor;
        int colourIndex = -1;
    };

    juce::Label titleLabel, startFromLabel, nameLabel, statusLabel;
    WrappingLabel descriptionLabel;
    juce::ComboBox startFromBox;
    juce::TextEditor nameEditor;
    juce::TextButton saveButton { "Save Theme" }, revertButton { "Revert to Current" };
    std::array<ColourRow, numColourRows> colourRows;
    int rowCount = 0;
    juce::Label roleHeaderLabel, cursorLabel;
    juce::ComboBox cursorBox;
    juce::TextButton cursorImageButton { "Choose Cursor Image..." };
    juce::Label hotspotXLabel, hotspotYLabel, cursorSizeLabel;
    juce::Slider hotspotXSlider, hotspotYSlider, cursorSizeSlider;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void addColourRow (const juce::String& caption, int colourIndex);
    void addSliderRow (juce::Label& caption, const juce::String& text, juce::Slider& slider, double minimum,
                       double maximum, std::function<void (double)> onValue);
    void showRowColour (ColourRow& row);
    void showStatus (const juce::String& text, TextRole role);
    juce::uint32& colourOf (const ColourRow& row) { return working.*getRowInfo()[(size_t) row.colourIndex].field; }

    ThemeManager& themeManager;
    juce::File themesFolder;
    ThemePalette working;
    bool edited = false;
    std::unique_ptr<juce::FileChooser> fileChooser;

    // The row whose picker is open; rows live as long as the panel.
    int activeRow = -1;
    ColourPickerLauncher picker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeCreatorPanel)
};

} // namespace tezmo::ui
