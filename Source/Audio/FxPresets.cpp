/*
 * Keeps named FX presets in one JSON document that is re-read on every call. readDocument
 * re-exports the staged file when it has gone, and each change edits the whole document and hands
 * it to store. Only the staged file's path persists between calls.
 */
#include "Audio/FxPresets.h"

#include "App/JsonFiles.h"

namespace tezmo
{

FxPresetStore::FxPresetStore (SaveStore& store, juce::File stagedFile)
    : saveStore (store), file (std::move (stagedFile))
{
}

juce::var FxPresetStore::readDocument()
{
    if (! file.exists())
        file = saveStore.exportKey (key);

    return loadJsonObject (file);
}

void FxPresetStore::store (const juce::var& document)
{
    // A staged write that failed is not committed, so the saved presets stay as they were.
    saveStore.storeKey (key, document);
}

juce::StringArray FxPresetStore::getNames()
{
    juce::StringArray names;
    const auto document = readDocument();
    if (auto* object = document.getDynamicObject())
        for (const auto& property : object->getProperties())
            names.add (property.name.toString());

    names.sort (true);
    return names;
}

juce::String FxPresetStore::save (const juce::String& name, const FxParams& params)
{
    // Trimming makes "Lead " and "Lead" the same key, and the returned trimmed name is the key
    // actually written.
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return {};

    auto document = readDocument();
    document.getDynamicObject()->setProperty (trimmed, params.toVar());
    store (document);
    return trimmed;
}

void FxPresetStore::remove (const juce::String& name)
{
    // Unlike save, remove and load use the name untrimmed, so it must match the stored key
    // character for character.
    if (name.isEmpty())
        return;

    auto document = readDocument();
    document.getDynamicObject()->removeProperty (name);
    store (document);
}

bool FxPresetStore::load (const juce::String& name, FxParams& params)
{
    if (name.isEmpty())
        return false;

    // An absent name yields the empty default var, which is not an object, so load returns false
    // with params untouched.
    const auto value = readDocument().getProperty (name, {});
    if (! value.isObject() || value.getDynamicObject() == nullptr)
        return false;

    params.fromVar (value);
    return true;
}

} // namespace tezmo
