#pragma once

#include <JuceHeader.h>
#include <optional>

namespace tezmo
{

// Deepest nesting of arrays and objects the program reads. The framework's parser recurses once
// per level, so a file of tens of thousands of brackets would overflow the stack.
constexpr int maxJsonNesting = 512;

// The one way the program parses JSON text: the framework's parser (an object or an array at the
// top), but text nested deeper than maxJsonNesting, like unparsable text, gives void.
juce::var parseJson (const juce::String& text);

// True when no bracket of the text (outside strings) opens a level deeper than the limit.
bool isJsonNestingWithin (const juce::String& text, int limit);

// The file's JSON when it holds an object; nothing when it is missing, is a folder, cannot be read
// or holds anything else.
std::optional<juce::var> readJsonObjectFile (const juce::File& file);

// Reads a JSON file that should hold an object. Always returns an object: an empty one when the
// file is missing, is a folder, cannot be read or does not hold a JSON object.
juce::var loadJsonObject (const juce::File& file);

// Writes the value as multi-line JSON with CR LF line ends, replacing the file only once the new
// content is completely on disk (see replaceFileWithText). False when nothing was replaced.
bool saveJsonFile (const juce::File& file, const juce::var& value);

// Replaces the file with the text as UTF-8 (no byte-order mark). The text goes to a hidden
// temporary file beside the target first (named after this process, see
// platform::OwnedTempFile); the target is replaced, in one rename, only when every write
// succeeded, the data was flushed and the temporary file holds exactly the expected number of
// bytes. On any failure the old file stays as it was and the temporary file is removed.
// A missing parent folder is created.
bool replaceFileWithText (const juce::File& file, const juce::String& text);

// Every line feed not already preceded by a carriage return becomes CR LF.
juce::String withCrLfLineEnds (const juce::String& text);

// The whole file as text; nothing when it is not a file or cannot be opened.
std::optional<juce::String> readTextFile (const juce::File& file);

} // namespace tezmo
