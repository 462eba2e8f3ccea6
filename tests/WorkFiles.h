#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "AudioFixtures.h"

// Files a test writes into its own working directory (see FreshWorkingDirectory).
namespace tezmo::test
{

inline juce::File workFile (const juce::String& relativePath)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (relativePath);
}

/** A 16-bit 44100 Hz WAV of indexRamp (frames) at the path, its folders created. */
inline juce::File writeWorkSound (const juce::String& relativePath, int frames)
{
    const auto file = workFile (relativePath);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (writeWav (file, indexRamp (frames), 44100.0, 16));
    return file;
}

} // namespace tezmo::test
