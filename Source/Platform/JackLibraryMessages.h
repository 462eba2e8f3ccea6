#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::platform
{

/** The JACK library prints each failed attempt to reach a server on the terminal (five lines for
    every device scan and every device manager when no server runs). This hands its error and
    info messages to the program instead: they are dropped, except those collected below. Safe to
    call often, from any thread; the client table calls it before every open. Nothing happens where
    the JACK library is not installed. */
void quietJackLibrary();

/** The JACK library as the framework opens it (the same names, so both hold the one copy); null
    where it is not installed. */
void* jackLibrary();

/** Runs the attempt and returns what the JACK library said on this thread meanwhile (at most the
    first 64 messages), so that a failure can be told with the library's reasons. The library
    reports on the thread that called it, so each thread collects its own; collections nest. */
juce::StringArray collectJackMessages (const std::function<void()>& attempt);

} // namespace tezmo::platform
