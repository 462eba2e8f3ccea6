// The soundboard document as it is read at start-up: every board and slot taken, the live slots
// put together, and the document written back from what was read.

#include "FuzzInput.h"

#include "App/JsonWriter.h"
#include "Soundboard/SoundboardEngine.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = tezmo::fuzz::writeInput ("soundboardConfig.json", data, size);
    tezmo::SoundboardEngine engine;
    engine.readConfig (file);

    if (engine.boards.empty() || (int) engine.boards.size() > tezmo::SoundboardEngine::maxBoards
        || engine.boardSlots.size() != engine.boards.size() || engine.activeBoard < 0
        || engine.activeBoard >= (int) engine.boards.size()
        || engine.liveSlots.size() != (size_t) tezmo::SoundboardEngine::slotsPerBoard)
        std::abort();

    const auto written = tezmo::toJsonText (engine.buildConfigDocument());
    if (written.isEmpty())
        std::abort();
    return 0;
}
