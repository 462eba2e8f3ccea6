#pragma once

#include <JuceHeader.h>
#include <algorithm>
#include <functional>
#include <vector>

#include "App/JsonFiles.h"

namespace tezmo
{

// The files a folder read left out for their size or the JSON limits, told once each and together:
// the files a read refuses are told in one message at its end, less those the read before refused
// for the same reason already. A later read that no longer refuses a file forgets it, so that
// refusing it again is told again.
class RefusedFiles
{
public:
    struct Refused
    {
        juce::File file;
        JsonRefusal refusal = JsonRefusal::none;

        bool operator== (const Refused& other) const { return file == other.file && refusal == other.refusal; }
    };

    // What is not loaded, as the message begins: "Theme" and "Themes", "Language" and "Languages".
    RefusedFiles (const char* oneFile, const char* severalFiles) : one (oneFile), several (severalFiles) {}

    // What the log is told of the files one read refused: a file alone with its whole path, several
    // with their folder once (when they share it) and then each name with why, in the order of
    // their names.
    juce::String message (std::vector<Refused> files) const { return describe (std::move (files), (size_t) -1); }

    // What the notice on the window says: the same for a few files; for more, only the first
    // (in the order of their names) and how many more, all of which the log names. Its paths and
    // names hold no-break spaces, so that the notice's lines never break one.
    juce::String notice (std::vector<Refused> files) const { return describe (std::move (files), maxNamedInNotice); }

    // The most files a notice names; past it, one fewer and "and N more".
    static constexpr size_t maxNamedInNotice = 4;

    // A file of this read refused.
    void refused (const juce::File& file, JsonRefusal refusal) { refusedNow.push_back ({ file, refusal }); }

    // The read is over: what it refused and the last read did not is told, in one message for the
    // log and a shorter one for the notice.
    void readEnded (const std::function<void (const juce::String& logged, const juce::String& shown)>& tell)
    {
        std::vector<Refused> untold;
        for (const auto& r : refusedNow)
            if (std::find (toldBefore.begin(), toldBefore.end(), r) == toldBefore.end())
                untold.push_back (r);
        toldBefore = std::move (refusedNow);
        refusedNow.clear();

        if (! untold.empty() && tell)
            tell (message (untold), notice (untold));
    }

private:
    juce::String describe (std::vector<Refused> files, size_t mostNamed) const
    {
        std::sort (files.begin(), files.end(), [] (const Refused& a, const Refused& b) { return a.file < b.file; });

        if (files.empty())
            return {};
        const auto whole = [mostNamed] (const juce::String& name)
        {
            return mostNamed == (size_t) -1 ? name : name.replaceCharacter (' ', (juce::juce_wchar) 0xa0);
        };

        if (files.size() == 1)
            return juce::String (one) + " not loaded: " + whole (files[0].file.getFullPathName()) + " "
                   + whyJsonFileIsRefused (files[0].refusal, maxContentFileBytes) + ".";

        const auto why = [] (const Refused& r)
        {
            return r.refusal == JsonRefusal::tooLarge ? "is larger than " + juce::String (maxContentFileBytes / (1024 * 1024)) + " MB"
                                                      : "holds " + describeJsonRefusal (r.refusal);
        };

        const auto folder = files.front().file.getParentDirectory();
        const bool oneFolder = std::all_of (files.begin(), files.end(),
                                            [&] (const Refused& r) { return r.file.getParentDirectory() == folder; });
        // "And 1 more" would take the room of naming it.
        const auto named = files.size() <= mostNamed ? files.size() : mostNamed - 1;
        juce::StringArray each;
        for (size_t i = 0; i < named; ++i)
            each.add (whole (oneFolder ? files[i].file.getFileName() : files[i].file.getFullPathName()) + " " + why (files[i]));
        if (named < files.size())
            each.add ("and " + juce::String ((int) (files.size() - named)) + " more, all named in the log");

        return juce::String (several) + " not loaded" + (oneFolder ? " from " + whole (folder.getFullPathName()) : juce::String())
               + ", each more than tezmo reads: " + each.joinIntoString ("; ") + ".";
    }

    const char* one;
    const char* several;
    std::vector<Refused> toldBefore, refusedNow;
};

} // namespace tezmo
