#pragma once

#include <JuceHeader.h>

namespace tezmo
{

/** The program's folders in the working folder, created when this is made. A folder that cannot
    be created is not reported: each folder's users cope with a missing one. */
struct AppFolders
{
    static juce::File created (const juce::String& relativePath)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (relativePath);
        folder.createDirectory();
        return folder;
    }

    juce::File recordings = created ("saved_recordings"), audioMods = created ("mods/dll"),
               songs = created ("mods/songs"), visualizerMods = created ("mods/visualizers"),
               appMods = created ("mods/appmods"), themes = created ("mods/themes"),
               languages = created ("mods/languages");
};

} // namespace tezmo
