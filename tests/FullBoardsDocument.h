#pragma once

// A soundboard configuration holding every board the soundboard allows, for tests and benchmarks
// of saves near the size tezmo reads back.

#include <JuceHeader.h>

#include <functional>

#include "Soundboard/SoundboardEngine.h"

namespace tezmo::test
{

/** Every board, each with its first slots filled as the soundboard writes them, names and paths
    from the given makers; the last board is the active one. */
inline juce::var fullBoardsDocument (int slotsPerBoard, const std::function<juce::String (int board)>& boardName,
                                     const std::function<juce::String (int board, int slot)>& path)
{
    juce::Array<juce::var> boards;
    for (int b = 0; b < SoundboardEngine::maxBoards; ++b)
    {
        juce::DynamicObject::Ptr slots (new juce::DynamicObject());
        for (int s = 0; s < slotsPerBoard; ++s)
        {
            juce::DynamicObject::Ptr slot (new juce::DynamicObject());
            slot->setProperty ("path", path (b, s));
            slot->setProperty ("hotkey", "");
            slot->setProperty ("trim_start", 0.0);
            slot->setProperty ("trim_end", 1.0);
            slot->setProperty ("play_mode", "overlap");
            slot->setProperty ("tags", juce::Array<juce::var> { "t" });
            slots->setProperty (juce::String (s), juce::var (slot.get()));
        }
        juce::DynamicObject::Ptr board (new juce::DynamicObject());
        board->setProperty ("name", boardName (b));
        board->setProperty ("icon", "");
        board->setProperty ("slots", juce::var (slots.get()));
        boards.add (juce::var (board.get()));
    }
    juce::DynamicObject::Ptr config (new juce::DynamicObject());
    config->setProperty ("activeBoard", SoundboardEngine::maxBoards - 1);
    config->setProperty ("boards", boards);
    return juce::var (config.get());
}

} // namespace tezmo::test
