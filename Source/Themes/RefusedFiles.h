#pragma once

#include <JuceHeader.h>
#include <algorithm>
#include <functional>
#include <limits>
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

    // What is not loaded, as the message begins: "Theme" and "Themes", "Language" and "Languages";
    // and the name of the file in the working folder that lists them all when a notice cannot.
    RefusedFiles (const char* oneFile, const char* severalFiles, const char* listFileName)
        : one (oneFile), several (severalFiles), listName (listFileName) {}

    // What the log is told of the files one read refused: a file alone with its whole path, several
    // with their folder once (when they share it) and then each name with why, in the order of
    // their names.
    juce::String message (std::vector<Refused> files) const { return describe (std::move (files), (size_t) -1, false, false); }

    // What the notice on the window says: the same for a few files; for more, only the first
    // (in the order of their names), how many more, and the list file that names them all (or
    // that it could not be written). Its paths and names hold no-break spaces, so that the
    // notice's lines never break one.
    juce::String notice (std::vector<Refused> files, bool listWritten = true) const
    {
        return describe (std::move (files), maxNamedInNotice, false, listWritten);
    }

    // The most files a notice names; past it, one fewer and "and N more".
    static constexpr size_t maxNamedInNotice = 4;

    // The list file: in the working folder, where the user finds the program's other files. It
    // holds what the last read refused, written anew at each read that refused more than a
    // notice names and removed after one that did not, so it never tells of files since mended
    // nor grows from start to start.
    juce::File listFile() const { return juce::File::getCurrentWorkingDirectory().getChildFile (listName); }

    // The most the list file holds; past it, the rest are only counted. The log has them all.
    static constexpr int maxListBytes = 256 * 1024;

    // A file of this read refused.
    void refused (const juce::File& file, JsonRefusal refusal) { refusedNow.push_back ({ file, refusal }); }

    // The read is over: what it refused and the last read did not is told, in one message for the
    // log and a shorter one for the notice.
    void readEnded (const std::function<void (const juce::String& logged, const juce::String& shown)>& tell)
    {
        std::sort (refusedNow.begin(), refusedNow.end(), inOrder);
        std::vector<Refused> untold;
        for (const auto& r : refusedNow)
            if (! std::binary_search (toldBefore.begin(), toldBefore.end(), r, inOrder))
                untold.push_back (r);

        bool listWritten = false;
        if (refusedNow.size() > maxNamedInNotice)
            listWritten = replaceFileWithText (listFile(), describe (refusedNow, (size_t) -1, true, false, maxListBytes) + "\n");
        else if (listFile().existsAsFile())
            listFile().deleteFile();

        toldBefore = std::move (refusedNow);
        refusedNow.clear();

        if (! untold.empty() && tell)
            tell (message (untold), notice (untold, listWritten));
    }

private:
    static bool inOrder (const Refused& a, const Refused& b)
    {
        return a.file != b.file ? a.file < b.file : a.refusal < b.refusal;
    }

    // The files' names, with why, after what is not loaded: in one sentence, or a line each (the
    // list file) up to mostBytes.
    juce::String describe (std::vector<Refused> files, size_t mostNamed, bool lineEach, bool listWritten,
                           int mostBytes = std::numeric_limits<int>::max()) const
    {
        std::sort (files.begin(), files.end(), [] (const Refused& a, const Refused& b) { return a.file < b.file; });

        if (files.empty())
            return {};
        // In a notice, what must not be broken across its lines: a name, a path, a number and its unit.
        const bool shown = mostNamed != (size_t) -1;
        const auto whole = [shown] (const juce::String& name)
        {
            return shown ? name.replaceCharacter (' ', (juce::juce_wchar) 0xa0) : name;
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
        juce::String text = juce::String (several) + " not loaded" + (oneFolder ? " from " + whole (folder.getFullPathName()) : juce::String())
                            + ", each more than tezmo reads";
        if (named < files.size())
            text << " (" << (listWritten ? "all " + juce::String ((int) files.size()) + " listed in "
                                         : juce::String ("their list could not be written to "))
                 << whole (listFile().getFullPathName()) << ")";
        text << ":" << (lineEach ? "\n" : " ");

        // Counted as they are added: thousands of files make a long text.
        juce::StringArray each;
        auto bytes = (size_t) text.getNumBytesAsUTF8();
        for (size_t i = 0; i < named; ++i)
        {
            auto entry = whole (oneFolder ? files[i].file.getFileName() : files[i].file.getFullPathName()) + " " + why (files[i]);
            bytes += entry.getNumBytesAsUTF8() + 2;
            if (bytes > (size_t) mostBytes)
                break;
            each.add (std::move (entry));
        }
        if ((size_t) each.size() < files.size())
            each.add ("and " + juce::String ((int) (files.size() - (size_t) each.size())) + " more");

        return text + each.joinIntoString (lineEach ? "\n" : "; ") + (lineEach ? "" : ".");
    }

    const char* one;
    const char* several;
    const char* listName;
    std::vector<Refused> toldBefore, refusedNow;
};

} // namespace tezmo
