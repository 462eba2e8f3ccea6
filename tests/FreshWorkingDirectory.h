#pragma once

#include <JuceHeader.h>

namespace tezmo::test
{

/** A fresh working directory for one test, so files of other tests in the same process never
    show up; the previous one is restored afterwards. */
struct FreshWorkingDirectory
{
    juce::File previous = juce::File::getCurrentWorkingDirectory();
    juce::File folder = previous.getNonexistentChildFile ("test", "", false);

    FreshWorkingDirectory()
    {
        folder.createDirectory();
        folder.setAsCurrentWorkingDirectory();
    }

    ~FreshWorkingDirectory()
    {
        previous.setAsCurrentWorkingDirectory();
        folder.deleteRecursively();
    }
};

} // namespace tezmo::test
