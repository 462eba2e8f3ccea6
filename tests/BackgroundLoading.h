#pragma once

// Loading a background picture in tests: waiting for the worker's result through the message
// loop, and a decoder that holds one file's decode back until the test lets it go.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "PumpUntil.h"
#include "Themes/BackgroundLayer.h"

namespace tezmo::test
{

/** Loads the file and pumps the message loop until its picture has arrived; the load's message. */
inline juce::String loadBackground (ui::BackgroundLayer& layer, const juce::String& path)
{
    auto result = std::make_shared<std::optional<juce::String>>();
    layer.load (path, [result] (const juce::String& message) { *result = message; });
    if (! pumpUntil ([&] { return result->has_value(); }))
    {
        layer.clear();
        ADD_FAILURE() << "the background never arrived: " << path;
        return {};
    }
    return **result;
}

/** The layer's decoder for the tests: the real one, but the decode of one path signals when it
    begins, waits (when held) until release(), and records what it saw and gave. */
struct WatchedDecode
{
    struct State
    {
        juce::String path;
        bool hold = true;
        juce::WaitableEvent entered { true }, released { true }, returned { true };
        std::atomic<bool> sawStop { false };
        std::atomic<int> framesGiven { -1 };
    };

    WatchedDecode (ui::BackgroundLayer& layer, const juce::String& path, bool hold = true)
    {
        state->path = path;
        state->hold = hold;
        layer.setDecoder ([s = state] (const juce::String& p, const std::atomic<bool>& stop)
                          {
                              if (p != s->path)
                                  return ui::BackgroundLayer::decodeFile (p, &stop);
                              s->entered.signal();
                              if (s->hold)
                                  s->released.wait (10000);
                              auto picture = ui::BackgroundLayer::decodeFile (p, &stop);
                              s->sawStop = stop.load();
                              s->framesGiven = (int) picture.frames.size();
                              s->returned.signal();
                              return picture;
                          });
    }

    bool waitUntilEntered() { return state->entered.wait (10000); }
    void release() { state->released.signal(); }
    bool waitUntilReturned() { return state->returned.wait (10000); }

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace tezmo::test
