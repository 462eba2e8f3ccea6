#pragma once

#include <JuceHeader.h>
#include <unordered_map>
#include <vector>

namespace tezmo
{

/** A JSON object whose member names stay plain strings: in the order they were first set, as
    the framework's objects keep them, found through a hash index. The framework makes every
    member name an identifier in one sorted pool for the whole process, which grows with the
    square of all the names read; files whose names cannot be known in advance (an App Mod's
    settings) are read into these instead. A var can hold one, and the program's JSON writer
    writes it as it writes a juce::DynamicObject of the same members. */
class JsonMembers : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<JsonMembers>;

    int size() const noexcept { return (int) names.size(); }
    bool isEmpty() const noexcept { return names.empty(); }
    const juce::String& getName (int index) const { return names[(size_t) index]; }
    const juce::var& getValue (int index) const { return values[(size_t) index]; }

    /** The member's value, or null when there is none of that name. */
    const juce::var* find (const juce::String& name) const;
    bool contains (const juce::String& name) const { return find (name) != nullptr; }

    /** A member already there takes the value in its place; a new one goes last. */
    void set (const juce::String& name, juce::var value);

    /** The others keep their order. */
    void remove (const juce::String& name);

private:
    std::vector<juce::String> names;
    std::vector<juce::var> values;
    std::unordered_map<juce::String, size_t> index;
};

} // namespace tezmo
