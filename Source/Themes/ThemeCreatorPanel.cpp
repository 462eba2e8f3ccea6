/*
 * Edits a ThemePalette copy, working, through colour rows (a swatch picker or a hex field) and
 * cursor controls. Each edit writes into working and calls applyLivePreview, which makes working
 * the current palette, reapplies the look-and-feel and refreshes the window. The edited flag stops
 * followAppliedTheme from overwriting unsaved work; revert and a successful save clear it. Saving
 * writes a theme file through ThemeManager and then applies that theme by name.
 */
#include "Themes/ThemeCreatorPanel.h"

#include "Platform/FileNames.h"
#include "Platform/FilePatterns.h"
#include "UI/DialogHost.h"
#include "UI/LookAndFeel.h"
#include "UI/Pictures/PictureReader.h"
#include "UI/TextOverPicture.h"

namespace tezmo::ui
{

namespace
{
    // Rows 0..10 are the base colours; the role colours follow the header.
    constexpr int lastBaseRow = 10;
}

// Each entry pairs a caption with the ThemePalette member it edits. The position of an entry is
// its row index, and rows 0..10 come before the role header.
const std::array<ThemeCreatorPanel::RowInfo, ThemeCreatorPanel::numColourRows>& ThemeCreatorPanel::getRowInfo()
{
    static const std::array<RowInfo, numColourRows> rows { {
        { "Background", &ThemePalette::bg },
        { "Panel", &ThemePalette::panel },
        { "Panel (Alt)", &ThemePalette::panelAlt },
        { "Stroke / Border", &ThemePalette::stroke },
        { "Accent", &ThemePalette::accent },
        { "Accent (Dim)", &ThemePalette::accentDim },
        { "Accent Glow (semi-transparent)", &ThemePalette::accentGlow },
        { "Text", &ThemePalette::text },
        { "Text (Dim)", &ThemePalette::textDim },
        { "Danger / Alert", &ThemePalette::danger },
        { "Accent 2 (gradient partner, same as Accent = off)", &ThemePalette::accent2 },
        { "Text Hover", &ThemePalette::textHover },
        { "Button Hover", &ThemePalette::buttonHover },
        { "Slider Track", &ThemePalette::sliderTrack },
        { "Slider Thumb", &ThemePalette::sliderThumb },
        { "Scrollbar", &ThemePalette::scrollbarThumb },
        { "Tooltip Background", &ThemePalette::tooltipBg },
        { "Tooltip Text", &ThemePalette::tooltipText },
        { "Selection", &ThemePalette::selectionBg },
        { "Link", &ThemePalette::linkColour },
        { "Focus Ring", &ThemePalette::focusRing },
    } };
    return rows;
}

// Each style's index + 1 is its cursorBox item id: "default" is id 1 and "custom" is id 6.
const juce::StringArray& ThemeCreatorPanel::getCursorStyles()
{
    static const juce::StringArray styles { "default", "hand", "crosshair", "ibeam", "none", "custom" };
    return styles;
}

ThemeCreatorPanel::ThemeCreatorPanel (ThemeManager& manager, const juce::File& folder)
    : themeManager (manager), themesFolder (folder)
{
    markSeeThrough (*this);
    styleLabel (titleLabel, "Theme Creator", juce::Font (18.0f, juce::Font::bold), TextRole::accent);
    styleLabel (descriptionLabel,
                "Edit every colour in the app's theme by hand, click a swatch to pick visually, or type/paste a hex "
                "code directly. Changes preview live across the whole app. Save when you're happy; it's written as a "
                "normal theme mod file.",
                juce::Font (12.0f), TextRole::textDim);
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    styleLabel (startFromLabel, "Start from:", juce::Font (12.0f), TextRole::textDim);
    styleLabel (nameLabel, "Theme name:", juce::Font (12.0f), TextRole::textDim);
    styleLabel (statusLabel, {}, juce::Font (11.5f), TextRole::textDim);
    styleLabel (roleHeaderLabel, "Hover & role colours (leave a swatch's alpha at 0 to leave it unset):",
                juce::Font (13.0f, juce::Font::bold), TextRole::accent);
    styleLabel (cursorLabel, "Cursor:", juce::Font (13.0f, juce::Font::bold), TextRole::accent);

    for (auto* component : std::initializer_list<juce::Component*> { &titleLabel, &descriptionLabel, &startFromLabel,
                                                                     &startFromBox, &nameLabel, &nameEditor,
                                                                     &roleHeaderLabel, &cursorLabel, &cursorBox })
        addAndMakeVisible (component);

    // Rows are added in table order, so row i edits the member in entry i.
    for (int i = 0; i < numColourRows; ++i)
        addColourRow (getRowInfo()[(size_t) i].caption, i);

    fillStartFromList();
    startFromBox.onChange = [this] { startFromChosen(); };
    setPlaceholder (nameEditor, "My Custom Theme", TextRole::textDim);

    const juce::StringArray cursorNames { "Default", "Hand", "Crosshair", "I-Beam", "None", "Custom Image..." };
    cursorBox.addItemList (cursorNames, 1);
    cursorBox.onChange = [this]
    {
        const int id = cursorBox.getSelectedId();
        // Ids 2..6 select styles[id - 1]. Id 1, and 0 when nothing is selected, fall back to
        // "default".
        working.cursorStyle = (id >= 2 && id <= getCursorStyles().size()) ? getCursorStyles()[id - 1]
                                                                           : getCursorStyles()[0];
        updateCursorControls();
        applyLivePreview();
    };

    cursorImageButton.onClick = [this] { chooseCursorImage(); };
    addChildComponent (cursorImageButton);

    // The slider rows are added hidden; updateCursorControls shows them only for the custom style.
    addSliderRow (hotspotXLabel, "Hotspot X (0-1)", hotspotXSlider, 0.0, 1.0,
                  [this] (double v) { working.cursorHotspotX = (float) v; });
    addSliderRow (hotspotYLabel, "Hotspot Y (0-1)", hotspotYSlider, 0.0, 1.0,
                  [this] (double v) { working.cursorHotspotY = (float) v; });
    addSliderRow (cursorSizeLabel, "Cursor Size (px)", cursorSizeSlider, (double) minCursorSize, (double) maxCursorSize,
                  [this] (double v) { working.cursorSize = (juce::int32) v; });
    cursorSizeSlider.setNumDecimalPlacesToDisplay (0);

    saveButton.getProperties().set ("primary", true);
    revertButton.getProperties().set ("danger", true);
    saveButton.onClick = [this] { saveTheme(); };
    revertButton.onClick = [this] { revertToCurrent(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (revertButton);
    addAndMakeVisible (statusLabel);

    // Held as a member function, so how the chooser opens can be swapped. By default it opens a
    // single-file dialog parented to this panel.
    launchChooser = [this] (juce::FileChooser& chooser, std::function<void (const juce::Array<juce::File>&)> onResult)
    {
        launchFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           std::move (onResult), this);
    };

    // Starts as the applied theme; nothing is published until the first edit.
    themeManager.getTheme (themeManager.getCurrentName(), working);
    refreshControls();
}

ThemeCreatorPanel::~ThemeCreatorPanel()
{
    // Closes any open colour picker before the panel's members, which its change callback uses,
    // are destroyed.
    picker.close();
}

void ThemeCreatorPanel::addColourRow (const juce::String& caption, int colourIndex)
{
    // rowCount doubles as the next free slot in the fixed array, so at most numColourRows rows can
    // be added.
    auto& row = colourRows[(size_t) rowCount];
    row.colourIndex = colourIndex;
    styleLabel (row.label, caption, juce::Font (12.5f), TextRole::text);
    addAndMakeVisible (row.label);

    const int index = rowCount;
    // The row index is captured by value, so each row's callbacks reach only that row.
    row.swatchButton.onClick = [this, index] { openRowPicker (index); };
    addAndMakeVisible (row.swatchButton);

    row.hexEditor.setFont (juce::Font (12.0f));
    row.hexEditor.setJustification (juce::Justification::centredLeft);
    // Both Return and losing focus commit the typed text, so leaving the field is enough to apply
    // it.
    row.hexEditor.onReturnKey = [this, index] { applyRowHex (index); };
    row.hexEditor.onFocusLost = [this, index] { applyRowHex (index); };
    addAndMakeVisible (row.hexEditor);
    ++rowCount;
}

void ThemeCreatorPanel::addSliderRow (juce::Label& caption, const juce::String& text, juce::Slider& slider,
                                      double minimum, double maximum, std::function<void (double)> onValue)
{
    styleLabel (caption, text, juce::Font (12.5f), TextRole::text);
    addChildComponent (caption);
    styleValueSlider (slider, minimum, maximum);
    // onValue updates working before the preview publishes it. The slider is a member, so the
    // captured reference lives as long as the callback.
    slider.onValueChange = [this, &slider, onValue = std::move (onValue)]
    {
        onValue (slider.getValue());
        applyLivePreview();
    };
    addChildComponent (slider);
}

void ThemeCreatorPanel::fillStartFromList()
{
    startFromBox.clear (juce::sendNotificationAsync);
    // Ids start at 1 and skip empty names, since a ComboBox uses id 0 for no selection.
    int id = 1;
    for (const auto& name : themeManager.getThemeNames())
        if (name.isNotEmpty())
            startFromBox.addItem (name, id++);
}

void ThemeCreatorPanel::showRowColour (ColourRow& row)
{
    const auto colour = colourOf (row);
    // The text is set without notification, so showing a colour is not treated as an edit.
    row.swatchButton.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    row.hexEditor.setText (ThemePalette::toColourText (colour), juce::dontSendNotification);
}

void ThemeCreatorPanel::refreshControls()
{
    for (int i = 0; i < rowCount; ++i)
        showRowColour (colourRows[(size_t) i]);

    const int styleIndex = getCursorStyles().indexOf (working.cursorStyle);
    // indexOf gives -1 for an unknown style and 0 for "default", and both map to id 1; "hand" at
    // index 1 maps to id 2.
    cursorBox.setSelectedId (styleIndex >= 1 ? styleIndex + 1 : 1, juce::dontSendNotification);

    cursorImageButton.setButtonText (working.cursorImage.isNotEmpty() ? platform::fileNameOf (working.cursorImage)
                                                                      : juce::String ("Choose Cursor Image..."));

    // Values are set without notification, so refreshing does not trigger applyLivePreview or mark
    // the panel edited.
    hotspotXSlider.setValue (working.cursorHotspotX, juce::dontSendNotification);
    hotspotYSlider.setValue (working.cursorHotspotY, juce::dontSendNotification);
    cursorSizeSlider.setValue (working.cursorSize, juce::dontSendNotification);

    updateCursorControls();
    repaint();
}

void ThemeCreatorPanel::updateCursorControls()
{
    // Visibility is compared before it is changed. The preferred-height callback then fires only
    // when the three slider rows appear or disappear.
    const bool visible = working.cursorStyle == "custom";
    const bool changed = visible != hotspotXSlider.isVisible();
    for (auto* component : std::initializer_list<juce::Component*> { &cursorImageButton, &hotspotXLabel, &hotspotYLabel,
                                                                     &cursorSizeLabel, &hotspotXSlider, &hotspotYSlider,
                                                                     &cursorSizeSlider })
        component->setVisible (visible);
    resized();
    if (changed && onPreferredHeightChanged)
        onPreferredHeightChanged();
}

void ThemeCreatorPanel::applyLivePreview()
{
    // Any preview counts as an edit and stops followAppliedTheme; revertToCurrent therefore clears
    // the flag after calling this.
    edited = true;
    ThemePalette::getCurrent() = working;
    themeManager.getLookAndFeel().applyPalette();
    refreshThemedComponents (*getTopLevelComponent());
}

void ThemeCreatorPanel::followAppliedTheme()
{
    // While edits are unsaved, a newly applied theme does not replace them.
    if (edited)
        return;

    themeManager.getTheme (themeManager.getCurrentName(), working);
    refreshControls();
}

void ThemeCreatorPanel::showStatus (const juce::String& text, TextRole role)
{
    statusLabel.setText (text, juce::dontSendNotification);
    setTextRole (statusLabel, role);
}

void ThemeCreatorPanel::applyRowHex (int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= rowCount)
        return;

    auto& row = colourRows[(size_t) rowIndex];
    // On success the palette field, the swatch and the preview change together, and any earlier
    // error is cleared.
    if (const auto colour = parseEditorHex (row.hexEditor.getText()))
    {
        colourOf (row) = *colour;
        row.swatchButton.setColour (juce::TextButton::buttonColourId, juce::Colour (*colour));
        statusLabel.setText ({}, juce::dontSendNotification);
        applyLivePreview();
        return;
    }

    // On failure the field shows the stored colour again, so the bad text is not left looking
    // applied.
    showStatus ("Invalid hex colour, use #RRGGBB or #AARRGGBB", TextRole::danger);
    row.hexEditor.setText (ThemePalette::toColourText (colourOf (row)), juce::dontSendNotification);
}

void ThemeCreatorPanel::openRowPicker (int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= rowCount)
        return;

    auto& row = colourRows[(size_t) rowIndex];
    // The picker opens 300 by 380 at the swatch with the row's colour. activeRow tells
    // changeListenerCallback which row its changes belong to.
    picker.open (juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                     | juce::ColourSelector::showSliders,
                 300, 380, juce::Colour (colourOf (row)), row.swatchButton);
    activeRow = rowIndex;
}

void ThemeCreatorPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (activeRow < 0 || activeRow >= rowCount || ! picker.isOpenSelector (source))
        return;

    auto& row = colourRows[(size_t) activeRow];
    // The picker's colour is taken as ARGB, alpha included; for role rows an alpha of 0 leaves the
    // role unset.
    colourOf (row) = picker.getSelector()->getCurrentColour().getARGB();
    showRowColour (row);
    applyLivePreview();
}

void ThemeCreatorPanel::chooseCursorImage()
{
    // The chooser is held in a member so that it outlives this call while the dialog is open.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a cursor image", juce::File(),
                                                       platform::chooserPatternsIgnoringCase ("*.png"));
    // If the panel is deleted before the dialog returns, the SafePointer is null and the result is
    // dropped.
    juce::Component::SafePointer<ThemeCreatorPanel> safeThis (this);
    launchChooser (*fileChooser, [safeThis] (const juce::Array<juce::File>& results)
    {
        if (auto* panel = safeThis.getComponent())
            panel->cursorImageChosen (results);
    });
}

void ThemeCreatorPanel::cursorImageChosen (const juce::Array<juce::File>& results)
{
    // A cancelled dialog gives no results and changes nothing.
    if (results.isEmpty())
        return;

    const auto& file = results.getFirst();
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    working.cursorImage = file.getFullPathName();
    cursorImageButton.setButtonText (file.getFileName());
    // Kept as chosen all the same; the user only hears that it will not show. Read through the
    // look-and-feel, which keeps the decoded picture for the preview's cursor.
    if (themeManager.getLookAndFeel().getCursorPicture (file).isValid())
        showStatus ({}, TextRole::textDim);
    else
        showStatus (unreadablePictureText, TextRole::danger);
    applyLivePreview();
}

void ThemeCreatorPanel::startFromChosen()
{
    ThemePalette chosen;
    // If no theme matches the chosen name, working and the preview are left as they were.
    if (! themeManager.getTheme (startFromBox.getText(), chosen))
        return;

    working = chosen;
    refreshControls();
    applyLivePreview();
}

void ThemeCreatorPanel::revertToCurrent()
{
    themeManager.getTheme (themeManager.getCurrentName(), working);
    refreshControls();
    applyLivePreview();
    // Set after the preview, which marks the panel edited, so a revert leaves the panel following
    // the applied theme again.
    edited = false;
}

void ThemeCreatorPanel::saveTheme()
{
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
    {
        showStatus ("Give your theme a name first.", TextRole::danger);
        return;
    }

    // On an empty path or a missing file, edited stays set and working is kept, so nothing the
    // user made is lost.
    const auto path = themeManager.saveTheme (name, working, themesFolder);
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
    {
        showStatus ("Could not save theme file.", TextRole::danger);
        return;
    }

    // Cleared before the theme is applied, so the panel follows the theme it just saved.
    edited = false;
    themeManager.applyTheme (name);
    refreshThemedComponents (*getTopLevelComponent());
    // Refilled so the saved name appears under "Start from".
    fillStartFromList();
    showStatus ("Saved: " + platform::fileNameOf (path), TextRole::accent);
    if (onThemeApplied)
        onThemeApplied();
}

void ThemeCreatorPanel::resized()
{
    auto area = getLocalBounds().reduced (4);
    // take never returns more than the remaining height, so on a short panel later rows get a
    // height of 0 instead of running past the bounds.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto cutLeft = [] (juce::Rectangle<int>& row, int width) { return row.removeFromLeft (juce::jmin (width, row.getWidth())); };

    titleLabel.setBounds (take (28));
    descriptionLabel.setBounds (take (50));
    take (10);

    auto startRow = take (28);
    startFromLabel.setBounds (cutLeft (startRow, 90));
    startFromBox.setBounds (startRow);
    take (10);

    auto nameRow = take (28);
    nameLabel.setBounds (cutLeft (nameRow, 90));
    nameEditor.setBounds (nameRow);
    take (14);

    for (int i = 0; i < rowCount; ++i)
    {
        auto& colourRow = colourRows[(size_t) i];
        auto row = take (36);
        colourRow.label.setBounds (cutLeft (row, 180));
        cutLeft (row, 2);
        // The swatch is 44 wide, at most 32 tall, and moved 2 down inside its 36 px row.
        colourRow.swatchButton.setBounds (cutLeft (row, 44).withHeight (juce::jmin (32, row.getHeight())).translated (0, 2));
        cutLeft (row, 10);
        colourRow.hexEditor.setBounds (cutLeft (row, 140));
        take (6);

        // After row 10 a 32 px block (6 + 20 + 6) holds the role header.
        if (i == lastBaseRow)
        {
            take (6);
            roleHeaderLabel.setBounds (take (20));
            take (6);
        }
    }

    take (10);
    cursorLabel.setBounds (take (20));
    take (4);
    auto cursorRow = take (28);
    cursorBox.setBounds (cutLeft (cursorRow, 180));
    cutLeft (cursorRow, 8);
    cursorImageButton.setBounds (cursorRow);
    take (6);

    // The slider rows take space only while shown; updateCursorControls calls resized whenever
    // their visibility changes.
    if (hotspotXSlider.isVisible())
    {
        for (auto [caption, slider] : { std::pair { &hotspotXLabel, &hotspotXSlider }, std::pair { &hotspotYLabel, &hotspotYSlider },
                                        std::pair { &cursorSizeLabel, &cursorSizeSlider } })
        {
            auto row = take (28);
            caption->setBounds (cutLeft (row, 140));
            slider->setBounds (row);
            take (6);
        }
    }

    take (10);
    auto buttons = take (34);
    // Save gets two thirds of the width less 4, and revert the rest after an 8 px gap: a width of
    // 300 gives 196 and 96.
    saveButton.setBounds (cutLeft (buttons, juce::jmax (0, buttons.getWidth() * 2 / 3 - 4)));
    cutLeft (buttons, 8);
    revertButton.setBounds (buttons);
    take (8);
    statusLabel.setBounds (take (18));
}

} // namespace tezmo::ui
