#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace tezmo::test
{

/** ALSA reads a configuration the test writes, with no card at first, until this goes; then the
    machine's again. Only the process's file changes, never the environment. */
class ScopedAlsaConfig
{
public:
    ScopedAlsaConfig() { EXPECT_TRUE (write ({})); }
    ~ScopedAlsaConfig() { EXPECT_TRUE (write (machineAlsaConfigText())); }

    bool write (const juce::String& text) const { return file.replaceWithText (text, false, false, "\n"); }
    bool addCard() const { return write ("pcm.!default { type null }\n"); }

    const juce::File file = processAlsaConfig();

    JUCE_DECLARE_NON_COPYABLE (ScopedAlsaConfig)
};

} // namespace tezmo::test
