/*
 * Keeps the built-in UI style presets in a table keyed by name, copies one into the shared
 * UiStyle::current on request, and saves or restores which one was chosen through the selection
 * document helpers. The constructor fills the table once from the static array below. Listing,
 * finding and applying all read that table afterwards. At start-up, restoreSelection turns a saved
 * name into an applied preset and uses "Default" when nothing is saved.
 */
#include "UiPresetManager.h"

#include "Themes/SelectionDocument.h"

namespace tezmo
{

namespace
{
    // One row of the array: the name a preset is looked up by and the complete style copied in
    // when it is applied.
    struct PresetRow
    {
        const char* name;
        UiStyle style;
    };

    // cornerRadius, borderWidth, gradientFills, glowStrength, fontScale, glassPanels, glassOpacity,
    // gradientAngle, pillShapes, shadowStrength, scanlines, grainAmount, outerRing, vignette
    const PresetRow builtInPresets[] = {
        { "Default",       { 10.0f, 1.0f, true,  1.0f, 1.0f,  false, 0.55f, 90.0f,  false, 0.0f, false, 0.0f,  false, 0.0f } },
        { "Blueprint",     { 4.0f,  1.5f, false, 0.3f, 1.0f,  false, 0.55f, 90.0f,  false, 0.0f, false, 0.0f,  false, 0.0f } },
        { "Holotech",      { 18.0f, 1.0f, true,  2.0f, 1.05f, false, 0.55f, 120.0f, false, 0.5f, false, 0.0f,  true,  0.0f } },
        { "Vapor Deck",    { 20.0f, 1.4f, true,  1.6f, 1.0f,  true,  0.45f, 60.0f,  true,  0.4f, false, 0.0f,  false, 0.0f } },
        { "Obsidian",      { 8.0f,  1.0f, false, 0.0f, 1.0f,  false, 0.55f, 90.0f,  false, 1.1f, false, 0.0f,  false, 0.0f } },
        { "Arcade Cab",    { 1.0f,  2.0f, false, 1.0f, 1.0f,  false, 0.55f, 90.0f,  false, 0.3f, true,  0.45f, false, 0.65f } },
        { "Paper Console", { 12.0f, 1.0f, false, 0.0f, 1.0f,  false, 0.55f, 90.0f,  false, 0.2f, false, 0.2f,  false, 0.0f } },
    };
}

UiPresetManager::UiPresetManager()
{
    // The names in the array differ, so every row lands in the map; with a repeated name, emplace
    // would keep the first row's style and ignore the later one.
    for (const auto& row : builtInPresets)
        presets.emplace (row.name, row.style);
}

juce::StringArray UiPresetManager::getPresetNames() const
{
    juce::StringArray names;
    // std::map walks its keys in byte order, so the list is sorted, e.g. "Arcade Cab" first and
    // "Vapor Deck" last, whatever order the array has.
    for (const auto& [name, style] : presets)
        names.add (juce::String::fromUTF8 (name.c_str()));
    return names;
}

const UiStyle* UiPresetManager::findPreset (const juce::String& name) const
{
    // toStdString gives UTF-8, the same bytes as the literal keys, so lookup is exact and
    // case-sensitive: "default" is not found.
    const auto found = presets.find (name.toStdString());
    // The pointer refers to the map's own node, which stays put while this manager lives, since
    // the map is never changed after construction.
    return found != presets.end() ? &found->second : nullptr;
}

bool UiPresetManager::applyPreset (const juce::String& name)
{
    const auto* style = findPreset (name);
    if (style == nullptr)
        return false;

    // A whole-struct copy: every field of the current style is replaced, none kept from the
    // previous preset.
    UiStyle::current = *style;
    currentName = name;
    return true;
}

juce::String UiPresetManager::readSelection (const juce::File& file)
{
    return selection::read (file, selectionKey);
}

void UiPresetManager::restoreSelection (SaveStore& store)
{
    const auto name = selection::restore (store, selectionKey);
    // An empty result from selection::restore means nothing is saved, so "Default" is applied in
    // its place.
    applyPreset (name.isNotEmpty() ? name : juce::String ("Default"));
}

bool UiPresetManager::saveSelection (SaveStore& store) const
{
    return selection::save (store, selectionKey, currentName);
}

} // namespace tezmo
