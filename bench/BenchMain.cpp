#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "TestEnvironment.h"

int main (int argc, char** argv)
{
    // As the tests do: a folder of its own for what the program writes (staging, the sound
    // libraries' runtime files), removed at the end, and no display, audio server or settings of
    // the user's. Made before anything reads the environment. The working directory stays, for
    // a relative --benchmark_out.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    const tezmo::test::OwnProcessFolder own ("tezmo-bench");
    if (! own.isReady())
        return 1;
    workingDirectory.setAsCurrentWorkingDirectory();

    juce::ScopedJuceInitialiser_GUI juce;
    ::benchmark::Initialize (&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
