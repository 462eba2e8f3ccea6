#pragma once

#include <JuceHeader.h>
#include <functional>

#include "App/JsonFiles.h"

namespace tezmo
{

// The files a folder read left out for their size or the JSON limits, told once each: a later read
// that refuses a file for the same reason says nothing again, and one that no longer refuses it
// forgets it, so that refusing it again is told again.
class RefusedFiles
{
public:
    // What is not loaded, as the message begins: "Theme", "Language".
    explicit RefusedFiles (const char* whatIsRead) : what (whatIsRead) {}

    juce::String message (const juce::File& file, JsonRefusal refusal) const
    {
        return juce::String (what) + " not loaded: " + file.getFullPathName() + " "
               + whyJsonFileIsRefused (refusal, maxContentFileBytes) + ".";
    }

    // A file of this read refused: told unless the last read told it already.
    void refused (const juce::File& file, JsonRefusal refusal, const std::function<void (const juce::String&)>& tell)
    {
        const auto text = message (file, refusal);
        refusedNow.add (text);
        if (! toldBefore.contains (text) && tell)
            tell (text);
    }

    // The read is over: what it refused is what the next one leaves untold.
    void readEnded()
    {
        toldBefore = std::move (refusedNow);
        refusedNow.clear();
    }

private:
    const char* what;
    juce::StringArray toldBefore, refusedNow;
};

} // namespace tezmo
