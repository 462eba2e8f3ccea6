#pragma once

#include <JuceHeader.h>

namespace tezmo::platform
{

/** The run-time class name of the object's most derived class, written as mods and themes know it
    from the Windows build: "class " and the qualified name, e.g. "class juce::Label". */
juce::String runtimeClassName (const juce::Component& component);

} // namespace tezmo::platform
