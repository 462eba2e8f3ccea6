/*
 * Reads and writes the one-property selection documents, either on a file directly or through a
 * SaveStore. restore reads the file exported for the key, and save hands the object to storeKey
 * instead of writing a file itself.
 */
#include "Themes/SelectionDocument.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"

namespace tezmo::selection
{

juce::String read (const juce::File& file, const juce::String& key)
{
    if (file.getFullPathName().isEmpty())
        return {};

    const auto value = loadJsonObject (file).getProperty (key, {});
    // A number or bool comes back as its text, so 3 gives "3".
    return value.isObject() || value.isArray() ? juce::String() : value.toString();
}

bool write (const juce::File& file, const juce::String& key, const juce::String& name)
{
    auto* document = new juce::DynamicObject();
    document->setProperty (key, name);
    return saveJsonFile (file, juce::var (document));
}

juce::String restore (SaveStore& store, const juce::String& key)
{
    return read (store.exportKey (key), key);
}

bool save (SaveStore& store, const juce::String& key, const juce::String& name)
{
    auto* document = new juce::DynamicObject();
    document->setProperty (key, name);
    return store.storeKey (key, juce::var (document));
}

} // namespace tezmo::selection
