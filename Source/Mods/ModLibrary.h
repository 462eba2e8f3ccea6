#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/ModLibraryFiles.h"

namespace tezmo
{

/** One loaded mod library. Closing it (or destroying the object) releases the library; the
    owner calls the mod's own shutdown export first. */
class ModLibrary
{
public:
    ModLibrary() = default;
    ~ModLibrary() = default;

    /** Loads the file by its absolute path: a bare name would make the loader search the system's
        library path instead of the mods folder. */
    bool open (const juce::File& file);
    void close() { library.close(); }
    bool isOpen() const noexcept { return library.getNativeHandle() != nullptr; }

    /** The export of that name as the given function pointer type, or null. */
    template <typename Function>
    Function find (const char* exportName)
    {
        return reinterpret_cast<Function> (library.getFunction (exportName));
    }

private:
    juce::DynamicLibrary library;

    JUCE_DECLARE_NON_COPYABLE (ModLibrary)
};

/** A text field of a mod's info record: 8-bit text read as ISO-8859-1, up to its first NUL and
    never past the end of its field, so a field the mod filled to the last byte stays inside it. */
juce::String readModText (const char* field, size_t fieldSize);

template <size_t N>
juce::String readModText (const char (&field)[N])
{
    return readModText (field, N);
}

/** The name a mod's file is called by in load errors. */
juce::String modFileName (const juce::File& file);

/** (files done, files in all), reported after each file of a scan. */
using ModScanProgress = std::function<void (int done, int total)>;

/** Asks a running scan to stop: it loads no further file and cuts its pause short. Set from any
    thread (the program's exit), read by the scanning thread. */
class ModScanStop
{
public:
    void request()
    {
        stopped.store (true);
        wake.signal();
    }

    bool isRequested() const noexcept { return stopped.load(); }

    /** Waits ms milliseconds, or less when a stop is requested meanwhile. */
    void pause (int ms) { wake.wait ((double) ms); }

private:
    std::atomic<bool> stopped { false };
    juce::WaitableEvent wake { true };
};

/** The scan every mod kind shares: each mod library of the folder in listing order is passed to
    `load` (which returns an owning pointer, empty when the file was rejected); progress is told
    after every file, and the scan pauses `pauseMs` between files (not after the last). A folder
    that does not exist, or holds no mod library, gives an empty list and no progress. With a stop
    flag, the scan ends before the next file once it is set; what it loaded is returned. */
template <typename Record, typename Loader>
std::vector<std::unique_ptr<Record>> scanModFolder (const juce::File& folder, const ModScanProgress& progress,
                                                    int pauseMs, Loader&& load, ModScanStop* stop = nullptr)
{
    std::vector<std::unique_ptr<Record>> loaded;
    if (! folder.isDirectory())
        return loaded;

    const auto files = platform::findModLibraries (folder);
    const int total = files.size();
    for (int i = 0; i < total; ++i)
    {
        if (stop != nullptr && stop->isRequested())
            break;

        if (auto record = load (files.getReference (i)))
            loaded.push_back (std::move (record));

        if (progress)
            progress (i + 1, total);

        if (i + 1 < total && pauseMs > 0)
        {
            if (stop != nullptr)
                stop->pause (pauseMs);
            else
                juce::Thread::sleep (pauseMs);
        }
    }
    return loaded;
}

/** Calls each mod's shutdown (where it has one) in load order, then releases the libraries. */
template <typename Record>
void shutDownAndRelease (std::vector<std::unique_ptr<Record>>& mods)
{
    for (auto& mod : mods)
        if (mod != nullptr && mod->shutdown != nullptr)
            mod->shutdown();
    mods.clear();
}

} // namespace tezmo
