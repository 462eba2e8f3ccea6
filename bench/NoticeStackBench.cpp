#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "UI/Toast.h"

// Telling one more notice to a stack already told thousands of different ones (a setting refused
// for each of many files): the waiting ones are bounded, so it costs what telling the fourth does.
static void BM_NoticeToldAfterManyOthers (benchmark::State& state)
{
    juce::Component owner;
    owner.setSize (1280, 860);
    tezmo::ui::ToastStack stack (owner);
    const auto told = [] (int i) { return "Not saved: setting " + juce::String (i) + " is past the limits."; };
    const int before = (int) state.range (0);
    for (int i = 0; i < before; ++i)
        stack.showNotice (told (i), 560, 4000);

    int next = before;
    for (auto _ : state)
        stack.showNotice (told (next++), 560, 4000);
    state.counters["waiting"] = (double) stack.waiting.size();
}
BENCHMARK (BM_NoticeToldAfterManyOthers)->Arg (20000)->Unit (benchmark::kMicrosecond);
