/*
 * Names and values sit in parallel vectors, with a hash map from each name to its position, which
 * set and remove keep in step.
 */
#include "App/JsonMembers.h"

namespace tezmo
{

const juce::var* JsonMembers::find (const juce::String& name) const
{
    const auto found = index.find (name);
    return found != index.end() ? &values[found->second] : nullptr;
}

void JsonMembers::set (const juce::String& name, juce::var value)
{
    // Inserts only when the name is absent; a name already present keeps its old position.
    const auto [place, isNew] = index.emplace (name, names.size());
    if (! isNew)
    {
        values[place->second] = std::move (value);
        return;
    }
    names.push_back (name);
    values.push_back (std::move (value));
}

void JsonMembers::remove (const juce::String& name)
{
    const auto found = index.find (name);
    if (found == index.end())
        return;
    const auto at = found->second;
    index.erase (found);
    names.erase (names.begin() + (std::ptrdiff_t) at);
    values.erase (values.begin() + (std::ptrdiff_t) at);
    // Each later member has moved down one, so its position in the map is rewritten.
    for (auto i = at; i < names.size(); ++i)
        index[names[i]] = i;
}

} // namespace tezmo
