#pragma once

#include <JuceHeader.h>
#include <optional>

#include "App/JsonMembers.h"
#include "App/JsonWriter.h"
#include "App/TextDecoding.h"

namespace tezmo
{

// Deepest nesting of arrays and objects the program reads. The framework's parser recurses once
// per level, so a file of tens of thousands of brackets would overflow the stack.
constexpr int maxJsonNesting = 512;

// The readers' limits below are fixed for the program. Tests lower them (tests/LoweredReaderLimits.h)
// to reach them with small files; the program reads them only through the constant references.
namespace readerLimits
{
    inline juce::int64 saveFileBytes = (juce::int64) 32 * 1024 * 1024;
    inline juce::int64 contentFileBytes = (juce::int64) 4 * 1024 * 1024;
    inline int jsonNames = 16384;
    inline juce::int64 jsonMemberWork = (juce::int64) jsonNames * jsonNames;
}

// The largest file each kind of reader takes, checked before any of it is read: parsed JSON costs
// about three times its text. Save, staging and soundboard files hold at most a few MB of
// settings; a theme, language, song, UI preset or colour-cycling file far less. A larger file is
// treated like an unreadable one.
inline const juce::int64& maxSaveFileBytes = readerLimits::saveFileBytes;        // 32 MB
inline const juce::int64& maxContentFileBytes = readerLimits::contentFileBytes;  // 4 MB

// The framework's parser adds each member of an object after a search of those before it, and
// each name it has not met before into a sorted pool of names: an object of n members costs
// n * n / 2 comparisons, and n new names about as many moves in the pool. 100 000 new names take
// it 15 seconds (a 2 MB file), a 32 MB file of them hours. Within these limits a file parses in
// about a second at most, and no file the program writes or reads in use (a save of every board,
// thousands of presets) comes near them.
inline const int& maxJsonNames = readerLimits::jsonNames;                  // different member names: 16384
inline const juce::int64& maxJsonMemberWork = readerLimits::jsonMemberWork; // sum of members squared: 16384 squared

struct JsonLimits
{
    int nesting = maxJsonNesting;
    int names = maxJsonNames;
    juce::int64 memberWork = maxJsonMemberWork;
};

// Why JSON text is refused by its reader, and so never written by the program.
enum class JsonRefusal
{
    none,
    tooLarge,       // past the reader's size cap
    tooDeep,        // nested deeper than JsonLimits::nesting
    tooManyNames,   // more different member names than JsonLimits::names
    tooManyMembers  // objects' members squared past JsonLimits::memberWork
};

// The refusal in plain words, as what a file or a setting holds ("more than 16384 different
// names"); maxBytes names the cap for tooLarge. Empty for none.
juce::String describeJsonRefusal (JsonRefusal refusal, juce::int64 maxBytes = 0);

// The one way the program parses JSON text: as the framework's parser would (an object or an
// array at the top, see readJsonText), but text past the limits above, like unparsable text,
// gives void.
juce::var parseJson (const juce::String& text);

// The same, but only members named in keptNames are read into objects, at any depth: for readers
// that know their keys, so a file of many other names costs no more than its bytes.
juce::var parseJson (const juce::String& text, const juce::StringArray& keptNames);

// The text's object with no member name made an identifier (see readJsonMembers); null when the
// text is past the limits above or is not an object.
JsonMembers::Ptr parseJsonMembers (const juce::String& text);

// True when no bracket of the text (outside strings) opens a level deeper than the limit.
bool isJsonNestingWithin (const juce::String& text, int limit);

// True when the text is within the limits: nesting as above, at most `names` different member
// names (counted as written, so one name written two ways counts twice), and the sum over its
// objects of their members squared at most `memberWork`. A scan of the bytes, far quicker than the
// parse it guards.
bool isJsonWithinLimits (const juce::String& text, const JsonLimits& limits = {});

// The first of the limits the text passes (tooDeep, tooManyNames or tooManyMembers); none when it
// is within them all.
JsonRefusal findJsonLimitPassed (const juce::String& text, const JsonLimits& limits = {});

// How much of what a refusal counts the value takes: its bytes on one line (tooLarge), its levels
// of nesting (tooDeep), its different member names (tooManyNames) or the sum over its objects of
// their members squared (tooManyMembers); 0 for none. Measured on the value, not on text, so the
// parts of a refused file can be compared to find what fills it.
juce::int64 jsonShareOfLimit (const juce::var& value, JsonRefusal refusal);

// Why a file is refused for the limit it passes, in plain words as the end of a sentence naming
// the file ("is larger than 4 MB, more than tezmo reads"); maxBytes names the cap for tooLarge.
// Empty for none.
juce::String whyJsonFileIsRefused (JsonRefusal refusal, juce::int64 maxBytes);

// Why text that should hold a JSON object cannot be read as one, in plain words as the end of a
// sentence naming the file ("holds more than 16384 different names, more than tezmo reads");
// empty when it reads as an object.
juce::String whyNotAJsonObject (const juce::String& text);

// The file's JSON when it holds an object; nothing when it is missing, is not a regular file, is
// larger than maxBytes, cannot be read or holds anything else. refusal, when given, is set to
// the limit the file passes (tooLarge for one larger than maxBytes), or none: a file refused for
// its size or the JSON limits is one the user can be told about.
std::optional<juce::var> readJsonObjectFile (const juce::File& file, juce::int64 maxBytes = maxSaveFileBytes,
                                             JsonRefusal* refusal = nullptr);

// The same, reading only the members named in keptNames (see parseJson).
std::optional<juce::var> readJsonObjectFile (const juce::File& file, juce::int64 maxBytes, const juce::StringArray& keptNames,
                                             JsonRefusal* refusal = nullptr);

// Reads a JSON file that should hold an object. Always returns an object: an empty one when
// readJsonObjectFile gives nothing.
juce::var loadJsonObject (const juce::File& file, juce::int64 maxBytes = maxSaveFileBytes);

// A JSON value read as text: a string as it is, a number or a boolean as its text, null as empty.
// Nothing for an object or an array, whose framework text would be an address ("Object 0x...").
std::optional<juce::String> jsonValueAsText (const juce::var& value);

// How a file's JSON is laid out (see JsonWriter.h).
enum class JsonLayout
{
    multiLine,          // indented, CR LF line ends
    oneLine,            // no blanks and no line ends
    multiLineOrOneLine  // multi-line, or one line when multi-line would pass the size cap
};

// The value as JSON text (the program's writer, JsonWriter.h), after firstLine and a CR LF when
// firstLine is given. Nothing when the text would be larger than maxBytes or past the JSON limits
// above: a reader with that cap would refuse it. Writing stops at the cap, so a value far past it
// costs no more. refusal, when given, is set to why nothing was written (none when it was).
//
// One line is never longer than multi-line, nor than any JSON text the value was read from, so
// multiLineOrOneLine keeps a value as large as a file that was read (written on one line by
// another tool) within the cap it was read with.
std::optional<juce::String> jsonFileText (const juce::var& value, juce::int64 maxBytes, const juce::String& firstLine = {},
                                          JsonLayout layout = JsonLayout::multiLine, JsonRefusal* refusal = nullptr);

// True when the JSON text has no line end before its trailing white space: a file written on one
// line, which is written back on one line.
bool isOnOneLine (const juce::String& jsonText);

// Writes the value as multi-line JSON with CR LF line ends, replacing the file only once the new
// content is completely on disk (see replaceFileWithText). False when nothing was replaced, also
// when the text would be larger than maxBytes or past the JSON limits, so nothing is written that
// its reader would refuse.
bool saveJsonFile (const juce::File& file, const juce::var& value, juce::int64 maxBytes = maxSaveFileBytes);

// Replaces the file with the text as UTF-8 (no byte-order mark). The text goes to a hidden
// temporary file beside the target first (named after this process, see
// platform::OwnedTempFile); the target is replaced, in one rename, only when every write
// succeeded, the data was flushed and the temporary file holds exactly the expected number of
// bytes. On any failure the old file stays as it was and the temporary file is removed.
// A missing parent folder is created.
bool replaceFileWithText (const juce::File& file, const juce::String& text);

// Writes the text as UTF-8 into a file just made empty for it (a platform::OwnedTempFile), and
// checks that every byte of it is on disk. False when any write failed or came short.
bool writeTextToFreshFile (const juce::File& file, const juce::String& text);

// Every line feed not already preceded by a carriage return becomes CR LF.
juce::String withCrLfLineEnds (const juce::String& text);

// The whole file as text (see decodeText); nothing when it is missing, is
// not a regular file (a FIFO or a device never blocks or streams forever), is larger than
// maxBytes or cannot be read. Every text and JSON file the program reads goes through here.
std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes = maxSaveFileBytes);

} // namespace tezmo
