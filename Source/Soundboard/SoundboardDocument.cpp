/*
 * Reads and writes the soundboard's two saved documents: the boards with their slots, and the list
 * of recordings the user cleared. readConfig turns the JSON into the engine's boards and per-board
 * slot vectors. It accepts either a list of boards or an older form whose root object is one
 * board's slots, and it reports how many boards the file held so readSoundboardDocuments can keep
 * an oversized file aside. buildConfigDocument goes the other way, after first copying the live
 * slots back into their board. Unknown, malformed or out-of-range values are skipped or clamped
 * rather than failing the whole read.
 */
#include "Soundboard/SoundboardDocument.h"

#include "App/JsonFiles.h"
#include "Platform/FilePatterns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tezmo
{
namespace
{
// The saved words round-trip only while this order matches the PlayMode values: wordOfPlayMode
// indexes it by (int) mode, and playModeOfWord maps entry 1 to Retrigger and entry 2 to
// StopOthers.
const char* const playModeWords[] = { "overlap", "retrigger", "stop_others" };

/** A slot key's index from its leading digits (none reads as 0), saturating instead of overflowing. */
int slotIndexOfKey (const juce::String& key)
{
    // At most one sign is read. The loop stops once the value reaches INT_MAX, and one further
    // digit still fits in int64, so the clamp below keeps the result in range: "12abc" gives 12,
    // "-3" gives -3 (which parseSlots skips), and "99999999999" gives INT_MAX.
    auto p = key.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (juce::CharacterFunctions::isDigit (*p) && value < std::numeric_limits<int>::max())
        value = value * 10 + (p.getAndAdvance() - '0');

    value = juce::jmin (value, (juce::int64) std::numeric_limits<int>::max());
    return (int) (negative ? -value : value);
}

/** A document number as an int; out-of-range and non-finite values are clamped rather than cast. */
int intOf (const juce::var& v)
{
    // A string value goes through getIntValue, so "3" reads as 3.
    if (v.isString())
        return v.toString().getIntValue();
    const double d = (double) v;
    // NaN is neither above nor below zero and falls to 0; the infinities go to the matching int
    // limit.
    if (! std::isfinite (d))
        return d > 0 ? std::numeric_limits<int>::max() : (d < 0 ? std::numeric_limits<int>::min() : 0);
    // Clamping in double before the cast avoids the undefined behaviour of casting an out-of-range
    // double to int: 1e12 becomes INT_MAX.
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
}

/** A stored trim: a value that is not a finite float leaves the slot's trim as it was. */
void readTrim (const juce::var& v, float& trim)
{
    // A value beyond float's range would turn into infinity when narrowed, so it is rejected too.
    // The trim is not clamped to [0, 1] here; usableTrim in the engine does that at play time.
    const double d = (double) v;
    if (std::isfinite (d) && std::abs (d) <= (double) std::numeric_limits<float>::max())
        trim = (float) d;
}

// Any other word, including a misspelled one, reads as Overlap.
PlayMode playModeOfWord (const juce::String& word)
{
    if (word == playModeWords[1])
        return PlayMode::Retrigger;
    if (word == playModeWords[2])
        return PlayMode::StopOthers;
    return PlayMode::Overlap;
}

const char* wordOfPlayMode (PlayMode mode)
{
    // An out-of-range mode is written as "overlap", which matches what playModeOfWord reads for an
    // unknown word.
    const int i = (int) mode;
    return playModeWords[i >= 0 && i < 3 ? i : 0];
}

// The slot's name is not written because parseSlots derives it from the path; the buffer and
// progress are never saved.
juce::var slotDocument (const SoundSlot& slot)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("path", slot.path);
    o->setProperty ("hotkey", slot.hotkey);
    o->setProperty ("trim_start", jsonDoubleOfFloat (slot.trimStart));
    o->setProperty ("trim_end", jsonDoubleOfFloat (slot.trimEnd));
    o->setProperty ("play_mode", wordOfPlayMode (slot.playMode));
    juce::Array<juce::var> tags;
    for (const auto& tag : slot.tags)
        tags.add (tag);
    o->setProperty ("tags", tags);
    return juce::var (o.get());
}
} // namespace

//==============================================================================
void SoundboardEngine::parseSlots (const juce::var& slotsObject, std::vector<SoundSlot>& slots)
{
    // A missing value or an array gives nothing to read, and the slots keep their defaults.
    auto* object = slotsObject.getDynamicObject();
    if (object == nullptr || slotsObject.isArray())
        return;

    for (const auto& property : object->getProperties())
    {
        // Keys are decimal slot indices, as buildConfigDocument writes them. Two keys that read as
        // the same index (say "1" and "01") are both applied in property order, and the later one
        // overrides the fields it sets.
        const int index = slotIndexOfKey (property.name.toString());
        if (index < 0 || index >= (int) slots.size() || ! property.value.isObject())
            continue;

        auto& slot = slots[(size_t) index];
        const auto& v = property.value;

        const auto path = v.getProperty ("path", {}).toString();
        // An empty or missing path or hotkey leaves the slot's existing value, so an entry only
        // adds what it holds.
        if (path.isNotEmpty())
        {
            slot.path = path;
            slot.name = slotNameForPath (path);
        }

        const auto hotkey = v.getProperty ("hotkey", {}).toString();
        if (hotkey.isNotEmpty())
            slot.hotkey = hotkey;

        if (v.hasProperty ("trim_start"))
            readTrim (v["trim_start"], slot.trimStart);
        if (v.hasProperty ("trim_end"))
            readTrim (v["trim_end"], slot.trimEnd);

        if (v.hasProperty ("play_mode"))
            slot.playMode = playModeOfWord (v["play_mode"].toString());

        // A tags entry that is present but is not an array clears the slot's tags.
        if (v.hasProperty ("tags"))
        {
            slot.tags.clear();
            if (const auto* tags = v["tags"].getArray())
                for (const auto& tag : *tags)
                    slot.tags.add (tag.toString());
        }
    }
}

void SoundboardEngine::loadConfig (const juce::File& file)
{
    readConfig (file);
    loadSlotBuffers();
}

int SoundboardEngine::readConfig (const juce::File& file)
{
    // Everything is rebuilt from the file. An unreadable, unparsable or non-object file leaves no
    // boards; ensureDefaultBoard below turns that into one empty board, and held stays 0.
    boards.clear();
    boardSlots.clear();
    int held = 0;

    const auto text = readTextFile (file);
    const auto root = text ? parseJson (*text) : juce::var();

    if (root.getDynamicObject() != nullptr && ! root.isArray())
    {
        if (const auto* list = root["boards"].getArray())
        {
            for (const auto& element : *list)
            {
                if (element.getDynamicObject() == nullptr || element.isArray())
                    continue;
                // Only counted: the first ones are kept, and no board can be added past them.
                if (++held > maxBoards)
                    continue;

                auto name = element.getProperty ("name", {}).toString();
                if (name.isEmpty())
                    name = "Soundboard " + juce::String ((int) boards.size() + 1);

                std::vector<SoundSlot> slots ((size_t) slotsPerBoard);
                parseSlots (element.getProperty ("slots", {}), slots);
                boards.push_back ({ name, element.getProperty ("icon", {}).toString() });
                boardSlots.push_back (std::move (slots));
            }
            // Taken as written and clamped later by ensureDefaultBoard: a stored 7 with three
            // boards becomes 2.
            activeBoard = intOf (root.getProperty ("activeBoard", 0));
        }
        else
        {
            // The older form: the whole document is one board's slots.
            std::vector<SoundSlot> slots ((size_t) slotsPerBoard);
            parseSlots (root, slots);
            boards.push_back ({ "Soundboard 1", {} });
            boardSlots.push_back (std::move (slots));
            activeBoard = 0;
            // A file in the older form always counts as one board, so the caller never keeps it
            // aside.
            held = 1;
        }
    }

    // Also gives every board exactly slotsPerBoard slots and copies the active board into
    // liveSlots.
    ensureDefaultBoard();
    return held;
}

juce::var SoundboardEngine::buildConfigDocument()
{
    // Triggers and loads edit liveSlots, so the active board's stored copy can lag behind; it is
    // refreshed before being written.
    storeLiveSlots();

    juce::Array<juce::var> boardList;
    for (size_t b = 0; b < boards.size(); ++b)
    {
        juce::DynamicObject::Ptr slotsObject (new juce::DynamicObject());
        // Slots with neither a path nor a hotkey are left out, so a slot whose only settings are
        // trims, play mode or tags is not saved.
        if (b < boardSlots.size())
            for (size_t i = 0; i < boardSlots[b].size(); ++i)
                if (const auto& slot = boardSlots[b][i]; slot.path.isNotEmpty() || slot.hotkey.isNotEmpty())
                    slotsObject->setProperty (juce::String ((int) i), slotDocument (slot));

        juce::DynamicObject::Ptr board (new juce::DynamicObject());
        board->setProperty ("name", boards[b].name);
        board->setProperty ("icon", boards[b].icon);
        board->setProperty ("slots", juce::var (slotsObject.get()));
        boardList.add (juce::var (board.get()));
    }

    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    root->setProperty ("activeBoard", activeBoard);
    root->setProperty ("boards", boardList);
    return juce::var (root.get());
}

void SoundboardEngine::loadDeletedRecordings (const juce::File& file)
{
    // A missing file, or anything other than a JSON array, leaves the list empty.
    deletedRecordings.clear();
    const auto text = readTextFile (file);
    if (! text)
        return;
    const auto parsed = parseJson (*text);
    if (const auto* list = parsed.getArray())
        for (const auto& path : *list)
            deletedRecordings.insert (path.toString());
}

juce::var SoundboardEngine::deletedRecordingsDocument() const
{
    // The set's order is the byte order of the paths, which is the order they are written in.
    juce::Array<juce::var> list;
    for (const auto& path : deletedRecordings)
        list.add (path);
    return list;
}

//==============================================================================
void readSoundboardDocuments (SoundboardEngine& engine, SaveStore& store)
{
    // held counts every object in the file's boards list, including the ones readConfig dropped
    // past maxBoards.
    const int held = engine.readConfig (store.exportKey (soundboardConfigKey));
    if (held > SoundboardEngine::maxBoards)
    {
        // Saved, the boards past the first would be gone: the file that holds them is kept.
        const juce::String most (SoundboardEngine::maxBoards);
        store.keepAsideBeforeReplacing (soundboardConfigKey, "holds " + juce::String (held) + " boards, more than the " + most
                                                                 + " there can be; only the first " + most + " are read");
    }
    engine.loadDeletedRecordings (store.exportKey (deletedRecordingsKey));
}

bool saveSoundboardConfig (SoundboardEngine& engine, SaveStore& store)
{
    return store.storeKey (soundboardConfigKey, engine.buildConfigDocument());
}

bool saveDeletedRecordings (SoundboardEngine& engine, SaveStore& store, const juce::File& recordingsFolder,
                            const juce::String& clearedPath)
{
    // Only a file directly inside the recordings folder qualifies. A relative path is resolved
    // against the working directory, as the engine resolves slot paths, and the parent folder is
    // compared without regard to case. A file in a subfolder has a different parent and returns
    // false.
    if (clearedPath.isEmpty())
        return false;

    const auto parent = juce::File::getCurrentWorkingDirectory().getChildFile (clearedPath).getParentDirectory();
    if (! parent.getFullPathName().equalsIgnoreCase (recordingsFolder.getFullPathName()))
        return false;

    // storeKey runs whether or not the path was already listed.
    engine.deletedRecordings.insert (clearedPath);
    return store.storeKey (deletedRecordingsKey, engine.deletedRecordingsDocument());
}

} // namespace tezmo
