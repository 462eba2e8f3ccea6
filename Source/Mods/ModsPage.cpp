/*
 * Builds and lays out the Mods tab: the help texts, two buttons whose clicks are passed to the
 * onReloadAllMods and onOpenModsFolder callbacks, the loaded DLL mods list and one FxSection card
 * per App Mod. buildModsPage adds the fixed parts once. buildAppModsPanel throws the cards away
 * and makes them again from host.mods. Every change of visibility or cards needs layoutModsPage,
 * which places the children top to bottom and sizes the page to fit them. Card controls keep the
 * mod pointer and control index they were built with and call back into the host through them.
 */
#include "Mods/ModsPage.h"

#include "UI/LookAndFeel.h"
#include "UI/TextOverPicture.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

// Label of the toggle on the single placeholder card shown when the host has no mods; its callback
// does nothing.
const char* const ModsPage::noAppModsText = "(none found in mods/appmods, this is normal, not an error)";

namespace
{
    const char* const dllModsHelpText =
        "DLL mods are native shared libraries (.dll/.so/.dylib) that export a small fixed set of functions "
        "(see the SDK header below) and get run on the audio signal when enabled. IMPORTANT: a native mod is "
        "NOT sandboxed - it runs with the same privileges as the rest of the app, same as any VST plugin. Only "
        "enable mods from sources you trust. What's not built yet: per-mod parameter UIs, hot-reload without "
        "restarting, and drag-to-reorder - mods just run in the order they were loaded, in sequence, right before "
        "the MIDI mix stage.";

    const char* const reloadTooltip =
        "Reloads audio mods, visualizer mods, App Mods, themes, and language mods, everything below, all at once";

    const char* const sdkHintText =
        "SDK header: Source/Mods/SDK/TezmoModAPI.h (in the project source, with a full example mod in the comment "
        "at the top). Build a mod as a shared library and drop it in the mods/dll folder next to this app, then "
        "Reload All Mods above.";

    const char* const appModsHelpText =
        "App Mods are a different kind of mod entirely, instead of processing audio, they modify tezmo's own "
        "interface: adding a real button, slider, or QOL toggle to their card below, binding a global hotkey, "
        "remembering their own settings between launches, or drawing a fully custom panel (a \"canvas\") that can "
        "even take over the whole main view. See SDK.md section 5 and Source/Mods/SDK/TezmoAppModAPI.h. Drop one "
        "in mods/appmods, then use the Reload All Mods button above (or restart) to load it.";

    // Shared styling for the three help labels. Their bounds come only from layoutModsPage, so
    // they have no size until it runs.
    void showHelp (juce::Component& parent, juce::Label& label, const char* text, float fontHeight)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight));
        setTextRole (label, TextRole::textDim);
        label.setJustificationType (juce::Justification::topLeft);
        parent.addAndMakeVisible (label);
    }
}

ModsPage::ModsPage()
{
    markSeeThrough (*this);
    // Clicks go to the rows and buttons, never to the page itself.
    setInterceptsMouseClicks (false, true);
    // The list is a child from construction on, unlike the other children, which buildModsPage
    // adds.
    addAndMakeVisible (dllModsList);
}

void ModsPage::buildModsPage()
{
    showHelp (*this, dllModsHelpLabel, dllModsHelpText, 12.5f);

    addAndMakeVisible (reloadAllModsButton);
    reloadAllModsButton.getProperties().set ("primary", true);
    if (reloadAllModsButton.getButtonText() != "Reload All Mods")
        reloadAllModsButton.setButtonText ("Reload All Mods");
    reloadAllModsButton.setTooltip (reloadTooltip);
    addAndMakeVisible (openModsFolderButton);

    // Each lambda checks its std::function, so a click before the owner sets the callback does
    // nothing.
    reloadAllModsButton.onClick = [this] { if (onReloadAllMods) onReloadAllMods(); };
    openModsFolderButton.onClick = [this] { if (onOpenModsFolder) onOpenModsFolder(); };

    showHelp (*this, sdkHintLabel, sdkHintText, 12.0f);
    showHelp (*this, appModsHelpLabel, appModsHelpText, 12.0f);

    // Added hidden; showFolderStatus shows it only while its text is not empty.
    addChildComponent (folderStatusLabel);
    styleLabel (folderStatusLabel, 12.5f, false, TextRole::danger, juce::Justification::topLeft);
}

void ModsPage::showFolderStatus (const juce::String& text)
{
    folderStatusLabel.setText (text, juce::dontSendNotification);
    folderStatusLabel.setVisible (text.isNotEmpty());
    // Showing or hiding the line moves everything under it, so the page is laid out again at its
    // current width.
    layoutModsPage (getWidth());
}

void ModsPage::layoutModsPage (int width)
{
    width = juce::jmax (0, width);
    dllModsHelpLabel.setBounds (0, 0, width, 110);
    // For example, a width of 600 gives two buttons 294 wide, at x 0 and x 306, with a 12-pixel
    // gap between them.
    const int buttonWidth = width / 2 - 6;
    reloadAllModsButton.setBounds (0, 122, buttonWidth, 30);
    openModsFolderButton.setBounds (width - buttonWidth, 122, buttonWidth, 30);

    // The buttons end at 152. With the status line, which runs from 160 to 194, the list starts at
    // 206 instead.
    int y = 166;
    if (folderStatusLabel.isVisible())
    {
        // Two lines: the message names the folder, whose path may be long.
        folderStatusLabel.setBounds (0, 160, width, 34);
        y += 40;
    }
    dllModsList.setBounds (0, y, width, dllModsList.getNaturalHeight());
    y = dllModsList.getBottom();

    sdkHintLabel.setBounds (0, y, width, 60);
    appModsHelpLabel.setBounds (0, y + 76, width, 68);
    // The card stack starts 16 below the App Mods help, which ends at y + 144. Its returned bottom
    // becomes the page height.
    y = stackSections (appModSections, y + 160, width);

    setSize (width, y);
}

void ModsPage::clearAppModsPanel()
{
    appModSections.clear();
}

juce::String ModsPage::cardTitle (const AppMod& mod)
{
    return mod.getName() + " by " + mod.getAuthor() + " (v" + mod.getVersion() + ")";
}

void ModsPage::buildAppModsPanel (AppModHost& host,
                                  const std::function<juce::Component& (AppMod&, AppModCanvas&)>& canvasRow)
{
    // Clearing first makes a rebuild replace the cards instead of adding to them.
    clearAppModsPanel();

    if (host.mods.empty())
    {
        auto section = std::make_unique<FxSection> ("App Mods", "A");
        section->addToggle (noAppModsText, false, [] (bool) {});
        addAndMakeVisible (*section);
        appModSections.push_back (std::move (section));
        return;
    }

    for (auto& listed : host.mods)
    {
        auto* mod = listed.get();
        auto section = std::make_unique<FxSection> (cardTitle (*mod), "A");
        addAndMakeVisible (*section);

        const auto description = mod->getDescription();
        if (description.isNotEmpty())
            section->addToggle (description, false, [] (bool) {})->setEnabled (false);

        // Actions find their control by position: the mod may add more while the card lives, and
        // the card is rebuilt before the mod can go.
        for (size_t i = 0; i < mod->controls.size(); ++i)
        {
            const auto& control = mod->controls[i];
            if (control.isToggle)
            {
                section->addToggle (control.label, control.state, [&host, mod, i] (bool on)
                {
                    auto& c = mod->controls[i];
                    // The new state is stored in the mod's control before runAction, so the card
                    // and the mod agree on it. The mod receives 1 for on and 0 for off.
                    c.state = on;
                    host.runAction (*mod, c.id, on ? 1 : 0);
                });
            }
            else
            {
                section->addButton (control.label, control.tooltip, [&host, mod, i]
                {
                    // Buttons always send the value 0.
                    host.runAction (*mod, mod->controls[i].id, 0);
                });
            }
        }

        // Only in-page canvases get a row here; takeover canvases are not added to the card. A row
        // is at least 24 high: a canvas 10 high gets 24, one 200 high gets 200.
        for (auto& canvas : mod->canvases)
            if (! canvas.takesOverMainView)
                section->addCustom (canvasRow (*mod, canvas), juce::jmax (canvas.height, 24));

        appModSections.push_back (std::move (section));
    }
}

} // namespace tezmo::ui
