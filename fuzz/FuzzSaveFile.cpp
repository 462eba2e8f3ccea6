// A save file as the program reads it at start: through the save store's own loader.

#include "FuzzInput.h"
#include "App/SaveStore.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    tezmo::fuzz::writeInput (tezmo::SaveStore::fileNames[0], data, size);
    tezmo::SaveStore::SaveFile entry;
    entry.fileName = tezmo::SaveStore::fileNames[0];

    // Save files are read from the working directory.
    const auto started = juce::File::getCurrentWorkingDirectory();
    tezmo::fuzz::folder().setAsCurrentWorkingDirectory();
    entry.load();
    started.setAsCurrentWorkingDirectory();
    if (entry.root == nullptr)
        std::abort();
    // What was read is written back the way every commit does.
    tezmo::SaveStore::buildSaveText (*entry.root);
    return 0;
}
