#pragma once

#include <JuceHeader.h>

#include "App/JsonMembers.h"

namespace tezmo
{

// JSON text as the framework's parser reads it (an object or an array at the top, the same
// leniency and the same values), void where it fails; with keptNames, members whose name is not
// among them are left out of every object, at any depth, and their names never become
// identifiers. Callers go through parseJson (JsonFiles.h), which checks the limits first.
//
// The framework keeps every member name in one pool for the whole process, a sorted array that
// moves all later names to take a new one: a folder of files full of names nobody reads would cost
// the square of all their names together (a dozen theme files of 169 KB held the start 13 s). A
// reader that knows its keys reads such files in time linear in their bytes.
juce::var readJsonText (const juce::String& text, const juce::StringArray* keptNames = nullptr);

// The same text read whole, but with every object, the top one and those inside it, read as
// JsonMembers, so no member name becomes an identifier: for files whose every name is kept and
// cannot be known in advance. Null when the text is not an object or does not parse.
JsonMembers::Ptr readJsonMembers (const juce::String& text);

} // namespace tezmo
