#pragma once

#include <JuceHeader.h>
#include <optional>

namespace tezmo
{

// The program's own JSON writer, used for every JSON file it writes.
//
// The framework's writer escapes every non-ASCII character (six bytes for two or three of UTF-8,
// twelve for four), puts a blank after every comma and colon even on one line, and writes doubles
// with 15 significant digits (so most doubles read back as a different one). A file written by
// another tool therefore grew, sometimes threefold, when the program saved it again, and could pass
// the size the program reads. On one line, this writer never makes a value's text longer than any
// JSON text it was read from (the parser also takes text JSON does not allow: raw control
// characters in strings and numbers such as "1." are written in their JSON form, a little longer):
//
// - strings are written as UTF-8; only '"', '\' and control characters are escaped (\b \f \n \r
//   \t, else \u00XX); a surrogate pair the parser left as two characters is joined into one, a
//   lone surrogate is written as \uXXXX;
// - integers are written as integers;
// - a double is written in the shortest form that reads back as the same double: the fewest
//   significant digits, fixed ("0.25", "3.0") or with an exponent ("1e21", "5e-7"), whichever is
//   shorter, always with a '.' or an 'e' so it reads back as a double; an infinity or NaN as null;
// - a var holding JsonMembers is written as an object of the same members would be;
// - one line has no blanks; the multi-line form is the framework's (two blanks of indent per
//   level, ": " after each name, CR LF line ends), so files keep their familiar look.
//
// The framework's parser reads this text back as the same value, and as the same types (a double
// below the smallest normal one aside, which it reads as 0 whatever its text).
enum class JsonForm
{
    multiLine,
    oneLine
};

// The value's JSON text after `prefix`; nothing when it would be longer than maxBytes bytes.
// Writing stops at the cap, so a value far past it costs no more than the cap.
std::optional<juce::String> writeJson (const juce::var& value, JsonForm form, juce::int64 maxBytes,
                                       const juce::String& prefix = {});

// The value's JSON text, without a cap.
juce::String toJsonText (const juce::var& value, JsonForm form = JsonForm::oneLine);

// The number of bytes of the value's JSON text, counted without building it.
juce::int64 jsonBytes (const juce::var& value, JsonForm form = JsonForm::oneLine);

// The shortest text of the double that reads back as the same double, as written above ("null"
// for an infinity or NaN).
juce::String jsonNumberText (double value);

// A float as the double that the float's own shortest text reads as: 0.3f is stored as 0.3, not
// as 0.30000001192092896, and reads back as the same float. Documents built from float settings
// keep the short numbers a person (or the framework) wrote for them.
double jsonDoubleOfFloat (float value);

} // namespace tezmo
