/*
 * Puts into words what the save store tells the user. A table gives each routed key a name in the
 * user's words, a kind and whether it is plural. Helpers build from these a key's name, a subject
 * whose verb agrees in number, and a closing sentence about what is kept. The public message
 * functions join those with file names and paths, sizes in whole megabytes and
 * describeJsonRefusal's text. keysTakingTheRoom chooses which keys a "file is full" message names.
 */
#include "App/SaveStoreWords.h"

#include "App/SaveStore.h"

#include <algorithm>
#include <vector>

namespace tezmo
{

namespace savestore
{

juce::String whyFileIsUnreadable (const juce::File& file, platform::FileReadProblem problem)
{
    switch (problem)
    {
        case platform::FileReadProblem::missing:
            // Reported as missing although the file exists means it could not be opened. When it
            // is really absent the empty reason lets load treat it as no file at all.
            return file.exists() ? "cannot be opened (tezmo may not read it)" : juce::String();
        case platform::FileReadProblem::notRegularFile:
            return "is not a file tezmo can read (a folder, or a device)";
        case platform::FileReadProblem::tooLarge:
            // Integer division, so the size shown is rounded down to whole megabytes.
            return "is larger than " + juce::String (maxSaveFileBytes / (1024 * 1024)) + " MB, more than tezmo reads";
        case platform::FileReadProblem::unreadable:
            return "could not be read from the disk";
        case platform::FileReadProblem::none:
            break;
    }
    return {};
}

namespace
{
    // How the user knows what a key keeps, and whether it is a list of named things (said in the
    // plural) that the user deletes one by one in tezmo, so that deleting some makes room.
    enum class KeyKind
    {
        // Values replaced whole; the closing sentence speaks of "the last save".
        settings,
        // A plural list the user cannot shorten in tezmo, so no message asks to delete some.
        list,
        // A plural list the user can shorten, so messages ask to delete some to make room.
        listTheUserDeletes
    };

    struct KeyWords
    {
        const char* key;
        const char* name;
        KeyKind kind;
        bool plural;
    };

    // Every key of the routing table has words here: no text the user reads names one of them.
    const KeyWords keyWords[] = {
        { "theme", "theme choice", KeyKind::settings, false },
        { "uiPreset", "UI preset choice", KeyKind::settings, false },
        { "language", "language choice", KeyKind::settings, false },
        { "background", "background settings", KeyKind::settings, true },
        { "splashStyle", "splash screen style", KeyKind::settings, false },
        { "device", "audio device choice", KeyKind::settings, false },
        { "rgb", "colour-cycling settings", KeyKind::settings, true },
        { "startupSound", "startup sound settings", KeyKind::settings, true },
        { "supportPopup", "support popup settings", KeyKind::settings, true },
        { "recordHotkey", "record hotkey", KeyKind::settings, false },
        { "experimental", "experimental feature settings", KeyKind::settings, true },
        { "discordRpc", "Discord Rich Presence settings", KeyKind::settings, true },
        { "performance", "performance settings", KeyKind::settings, true },
        { "soundboardConfig", "soundboards", KeyKind::settings, true },
        { "deletedRecordings", "list of deleted recordings", KeyKind::settings, false },
        { "fxPresets", "FX presets", KeyKind::listTheUserDeletes, true },
        // Songs come with the save file; tezmo has no way to delete one.
        { "arpSongs", "songs", KeyKind::list, true },
    };

    // A linear search of the table; null for a key it lacks.
    const KeyWords* wordsOfKey (const juce::String& key)
    {
        for (const auto& words : keyWords)
            if (key == words.key)
                return &words;
        return nullptr;
    }

    KeyKind kindOfKey (const juce::String& key)
    {
        const auto* words = wordsOfKey (key);
        // A key outside the table is spoken of as settings.
        return words != nullptr ? words->kind : KeyKind::settings;
    }
}

juce::String nameOfKey (const juce::String& key)
{
    const auto* words = wordsOfKey (key);
    // A key outside the table is named in quotes: "foo" gives "\"foo\" settings", which the plural
    // fallback in isPlural matches.
    return words != nullptr ? juce::String (words->name) : "\"" + key + "\" settings";
}

namespace
{
    bool isPlural (const juce::String& key)
    {
        const auto* words = wordsOfKey (key);
        return words == nullptr || words->plural;
    }

    // The key's words as the subject of a sentence that goes on with "is" or "are".
    juce::String nameWithVerb (const juce::String& key, const juce::String& verbOne, const juce::String& verbSeveral)
    {
        // For example, "theme" with "is"/"are" gives "theme choice is", and "rgb" gives
        // "colour-cycling settings are".
        return nameOfKey (key) + " " + (isPlural (key) ? verbSeveral : verbOne);
    }

    // What stays of the key after a save was refused: the value saved before, when there is one.
    // A sentence without its full stop.
    juce::String whatIsKept (const juce::String& key, bool savedBefore)
    {
        const auto name = nameOfKey (key);
        // Lists always read as plural: "The FX presets saved before are kept", or "No songs have
        // been saved yet".
        if (kindOfKey (key) != KeyKind::settings)
            return savedBefore ? "The " + name + " saved before are kept" : "No " + name + " have been saved yet";

        if (savedBefore)
            return "The last save of the " + name + " is kept";
        // For "language" never saved: "The language choice has not been saved yet, so tezmo starts
        // with its default next time".
        return "The " + nameWithVerb (key, "has", "have") + " not been saved yet, so tezmo starts with "
               + (isPlural (key) ? "their defaults" : "its default") + " next time";
    }

    // The same for a key refused on its own: a list the user can shorten says so.
    juce::String whatIsKeptOfAlone (const juce::String& key, bool savedBefore)
    {
        // Only a list the user deletes from gets the hint. Settings and songs end with a plain
        // full stop.
        return whatIsKept (key, savedBefore) + (kindOfKey (key) == KeyKind::listTheUserDeletes ? "; delete some to make room." : ".");
    }

    juce::String megabytes (juce::int64 bytes)
    {
        // Rounds down: 5,767,168 bytes gives "5 MB".
        return juce::String (bytes / (1024 * 1024)) + " MB";
    }

    // "a", "a and b", "a, b and c".
    juce::String listInWords (const juce::StringArray& items, const juce::String& lastJoin = " and ")
    {
        juce::String text;
        for (int i = 0; i < items.size(); ++i)
            text << (i == 0 ? "" : i == items.size() - 1 ? lastJoin : juce::String (", ")) << items[i];
        return text;
    }
}

} // namespace savestore

using namespace savestore;

juce::String SaveStore::tooLargeMessage (const juce::String& key, bool savedBefore)
{
    return "Not saved: the " + nameOfKey (key) + " would take more than " + megabytes (maxSaveFileBytes)
           + ", more than tezmo can read back. " + whatIsKeptOfAlone (key, savedBefore);
}

juce::String SaveStore::tooLargeToShowMessage (const juce::String& key, const juce::String& fileName)
{
    const bool plural = isPlural (key);
    // The file name is folded into the verb so it agrees in number: "The saved theme choice in X
    // is too large...".
    return "The saved " + nameWithVerb (key, "in " + fileName + " is", "in " + fileName + " are")
           + " too large for tezmo to show (more than " + megabytes (maxStagedBytesForKey (key)) + " as tezmo writes "
           + (plural ? "them" : "it") + "). " + (plural ? "They are kept as they are, and changes to them are not saved."
                                                         : "It is kept as it is, and changes to it are not saved.");
}

juce::String SaveStore::heldKeyMessage (const juce::String& key, const juce::String& fileName)
{
    const bool plural = isPlural (key);
    // The same opening as tooLargeToShowMessage. It adds that the refused save would have replaced
    // the held value.
    return "Not saved: the saved " + nameWithVerb (key, "in " + fileName + " is", "in " + fileName + " are")
           + " too large for tezmo to show (more than " + megabytes (maxStagedBytesForKey (key)) + " as tezmo writes "
           + (plural ? "them" : "it") + "), and this save would replace " + (plural ? "them. They are kept as they are."
                                                                                  : "it. It is kept as it is.");
}

juce::StringArray SaveStore::keysTakingTheRoom (const juce::DynamicObject& root, JsonRefusal refusal)
{
    struct Share
    {
        juce::String key;
        juce::int64 taken;
    };
    std::vector<Share> shares;
    juce::int64 total = 0;
    // The framework's objects give their properties through a non-const call only.
    for (const auto& property : const_cast<juce::DynamicObject&> (root).getProperties())
    {
        shares.push_back ({ property.name.toString(), jsonShareOfLimit (property.value, refusal) });
        total += shares.back().taken;
    }
    // A stable sort keeps the root's property order among equal shares, so ties are named in the
    // order the file holds them.
    std::stable_sort (shares.begin(), shares.end(), [] (const Share& a, const Share& b) { return a.taken > b.taken; });

    // Nesting is too deep in one place: the deepest part is the one to name.
    const size_t most = refusal == JsonRefusal::tooDeep ? 1 : 3;
    juce::StringArray keys;
    juce::int64 taken = 0;
    for (const auto& share : shares)
    {
        // Stops at the cap, at a key taking nothing (every later one takes nothing too, as the
        // order is descending), or once the keys named take more than half. Shares 60, 30, 10 of
        // 100 name one key, since 2 × 60 > 100. Shares 40, 35, 25 name two, since 40 is not past
        // half but 75 is.
        if (keys.size() == (int) most || share.taken == 0 || (! keys.isEmpty() && 2 * taken > total))
            break;
        keys.add (share.key);
        taken += share.taken;
    }
    return keys;
}

juce::String SaveStore::pastLimitsMessage (const juce::String& key, const juce::String& fileName, JsonRefusal refusal,
                                           bool savedBefore, const juce::StringArray& takingTheRoom)
{
    const auto name = nameOfKey (key);
    const auto refusalText = describeJsonRefusal (refusal, maxSaveFileBytes);

    // The key saved takes the file past the limit, alone or with little else.
    if (takingTheRoom.isEmpty() || takingTheRoom == juce::StringArray (key))
    {
        // A list past the size or the counts has too many in it; one nested too deep has not.
        if (kindOfKey (key) != KeyKind::settings && refusal != JsonRefusal::tooDeep)
            return "Not saved: too many " + name + " for tezmo to read back (" + fileName + " would hold " + refusalText
                   + "). " + whatIsKeptOfAlone (key, savedBefore);

        return "Not saved: the " + name + " would take " + fileName + " past what tezmo can read back (it would hold "
               + refusalText + "). " + whatIsKeptOfAlone (key, savedBefore);
    }

    // Every named key goes into the sentence; only lists the user deletes from are offered for
    // deleting.
    juce::StringArray parts, lists;
    for (const auto& part : takingTheRoom)
    {
        parts.add (nameOfKey (part));
        if (kindOfKey (part) == KeyKind::listTheUserDeletes)
            lists.add (nameOfKey (part));
    }

    juce::String full;
    switch (refusal)
    {
        case JsonRefusal::tooLarge:
            full = "it would be larger than " + megabytes (maxSaveFileBytes) + ", more than tezmo can read back, most of it taken by its "
                   + listInWords (parts);
            break;
        case JsonRefusal::tooDeep:
            full = "it would hold " + refusalText + ", more than tezmo can read back, in its " + listInWords (parts);
            break;
        case JsonRefusal::tooManyNames:
        case JsonRefusal::tooManyMembers:
        // none shares the counting wording, so the switch covers each JsonRefusal value and full
        // is always set.
        case JsonRefusal::none:
            full = "it would hold " + refusalText + ", more than tezmo can read back, most of them in its " + listInWords (parts);
            break;
    }

    // With FX presets among the keys, the ending reads "...; delete some FX presets to make room."
    // Without such a list it ends with a plain full stop after whatIsKept.
    auto message = "Not saved: " + fileName + " is full: " + full + ". " + whatIsKept (key, savedBefore);
    if (! lists.isEmpty())
        message << "; delete some " << listInWords (lists, " or ") << " to make room";
    return message + ".";
}

juce::String SaveStore::notWrittenMessage (const juce::File& saveFile, const juce::String& why)
{
    return "Not saved: tezmo could not write " + saveFile.getFullPathName() + " (" + why
           + "). The change is kept while tezmo runs and saved with the next change that can be written.";
}

juce::String SaveStore::stagedNotWrittenMessage (const juce::String& key, const juce::File& stagedFile, bool savedBefore)
{
    // An empty File stands for a staging folder that could not be made. Otherwise the sentence
    // names the staged file whose write failed.
    const auto where = stagedFile == juce::File() ? juce::String ("its temporary folder could not be made")
                                                  : "writing " + stagedFile.getFullPathName() + " failed";
    return "Not saved: tezmo could not keep the " + nameOfKey (key) + " (" + where
           + "; a full disk, or a folder tezmo may not write in). " + whatIsKept (key, savedBefore) + ".";
}

juce::String SaveStore::unreadableMessage (const juce::String& fileName, const juce::String& why)
{
    // Said at load: the file is left untouched until its settings are next saved, and then it is
    // kept under another name.
    return "Could not read " + fileName + ": it " + why + ". The settings in it start from their defaults; the file "
           + "stays as it is until they are next saved, and is then kept under another name.";
}

juce::String SaveStore::keptAsideMessage (const juce::String& fileName, const juce::String& why, const juce::File& keptAs)
{
    return "Could not read " + fileName + ": it " + why + ". It is kept as " + keptAs.getFullPathName()
           + ", and the settings in it start from their defaults.";
}

juce::String SaveStore::partlyReadMessage (const juce::String& key, const juce::String& fileName, const juce::String& why)
{
    return "Not all of the " + nameOfKey (key) + " in " + fileName + " could be read: it " + why + ". The file stays as it is until the "
           + nameWithVerb (key, "is", "are") + " next saved, and is then kept under another name.";
}

juce::String SaveStore::partlyReadKeptAsideMessage (const juce::String& key, const juce::String& fileName, const juce::String& why,
                                                    const juce::File& keptAs)
{
    // Said once the file holding the partly read value has been moved aside, naming where it now
    // is.
    return "Not all of the " + nameOfKey (key) + " in " + fileName + " could be read: it " + why + ". It is kept as "
           + keptAs.getFullPathName() + ", with all it holds, and the " + nameWithVerb (key, "is", "are") + " saved in its place.";
}

juce::String SaveStore::partlyReadNotWrittenMessage (const juce::String& key, const juce::File& saveFile, const juce::String& why)
{
    return "Not saved: tezmo could not write " + saveFile.getFullPathName() + " (" + why + "). It stays as it was, with all the "
           + nameOfKey (key) + " it holds, and is kept under another name once a save can be written. The change is kept while "
           + "tezmo runs and saved with the next change that can be written.";
}

juce::String SaveStore::partlyReadLeftAsideMessage (const juce::String& key, const juce::File& saveFile, const juce::String& why,
                                                    const juce::File& keptAs)
{
    // The file was already moved aside but the new one could not take its place, so the message
    // names both paths.
    return "Not saved: tezmo kept " + saveFile.getFullPathName() + " aside as " + keptAs.getFullPathName() + ", with all the "
           + nameOfKey (key) + " it holds, but the new file could not take its place (" + why + "). The change is kept while "
           + "tezmo runs and saved with the next change that can be written.";
}

juce::String SaveStore::missingButKeptMessage (const juce::String& fileName, const juce::File& keptAs)
{
    // Tells the user how to get the settings back by hand, since at start the store only reports
    // the kept copy.
    return "Could not find " + fileName + ", but tezmo kept it aside as " + keptAs.getFullPathName() + " (a save of it may have "
           + "been cut short). The settings in it start from their defaults; to have them back, close tezmo and rename that file to "
           + fileName + ".";
}

} // namespace tezmo
