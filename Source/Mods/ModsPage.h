#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

#include "Mods/AppModHost.h"
#include "Mods/LoadedDllModsList.h"
#include "UI/FxSection.h"

namespace tezmo::ui
{

/** The Mods tab's content: the help texts, "Reload All Mods" and "Open Mods Folder", the loaded
    DLL mods list and one card per App Mod with its buttons, toggles and in-page canvases. The
    canvas components and the takeover canvases belong to the main window, which ticks them. */
class ModsPage : public juce::Component
{
public:
    ModsPage();

    juce::Label dllModsHelpLabel, sdkHintLabel, appModsHelpLabel;
    juce::TextButton reloadAllModsButton { "Reload All Mods" }, openModsFolderButton { "Open Mods Folder" };
    juce::Label folderStatusLabel;   // under the buttons, only while it has something to say
    LoadedDllModsList dllModsList;
    std::vector<std::unique_ptr<FxSection>> appModSections;

    std::function<void()> onReloadAllMods, onOpenModsFolder;

    /** Shows the texts and buttons; called once. */
    void buildModsPage();

    /** Places everything for a content of this width and takes the height it needs (14 pixels
        after the last card). */
    void layoutModsPage (int width);

    /** Shows a failure of "Open Mods Folder" under the buttons, in the danger colour; empty
        text takes the line away. The page lays itself out again. */
    void showFolderStatus (const juce::String& text);

    /** Deletes the App Mod cards. */
    void clearAppModsPanel();

    /** Builds the App Mod cards from the host's mods (one "App Mods" card saying there are none
        when it has none). Each in-page canvas row hosts the component canvasRow returns for it;
        the caller owns those. */
    void buildAppModsPanel (AppModHost& host, const std::function<juce::Component& (AppMod&, AppModCanvas&)>& canvasRow);

    /** "name by author (vversion)". */
    static juce::String cardTitle (const AppMod& mod);

    static const char* const noAppModsText;

private:
    JUCE_DECLARE_NON_COPYABLE (ModsPage)
};

} // namespace tezmo::ui
