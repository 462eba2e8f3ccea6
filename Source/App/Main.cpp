#include <JuceHeader.h>

#include <cstdio>

#include "App/TezmoApplication.h"
#include "Platform/DisplayCheck.h"

JUCE_CREATE_APPLICATION_DEFINE (TezmoApplication)

int main (int argc, char* argv[])
{
    // Without a display the framework would crash at the first window, or run on with none, and
    // say nothing either way.
    if (const auto problem = tezmo::platform::displayProblem())
    {
        std::fprintf (stderr, "%s\n", problem->c_str());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
