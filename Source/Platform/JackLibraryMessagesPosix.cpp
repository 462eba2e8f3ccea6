/*
 * Loads the JACK library once and redirects its error and info messages to takeMessage. A message
 * is kept only on a thread running inside collectJackMessages; nested collections save and restore
 * the outer list and copy their messages into it up to the cap.
 */
#include "Platform/JackLibraryMessages.h"

#include <dlfcn.h>

namespace tezmo::platform
{

namespace
{
    using MessageFunction = void (*) (const char*);
    using SetMessageFunction = void (*) (MessageFunction);

    // The library calls from its own threads too: those collect nothing.
    thread_local juce::StringArray* collected = nullptr;
    constexpr int maxCollected = 64;

    // Trailing whitespace is trimmed, and messages past the 64th are dropped.
    void takeMessage (const char* message)
    {
        if (message != nullptr && collected != nullptr && collected->size() < maxCollected)
            collected->add (juce::String::fromUTF8 (message).trimEnd());
    }
}

void* jackLibrary()
{
    static void* const handle = []
    {
        // The versioned name is tried before the plain one; the static keeps the one handle for
        // the process.
        auto* h = ::dlopen ("libjack.so.0", RTLD_LAZY);
        return h != nullptr ? h : ::dlopen ("libjack.so", RTLD_LAZY);
    }();
    return handle;
}

void quietJackLibrary()
{
    auto* library = jackLibrary();
    if (library == nullptr)
        return;

    // A setter missing from the library is skipped.
    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetMessageFunction> (::dlsym (library, name)))
            set (takeMessage);
}

juce::StringArray collectJackMessages (const std::function<void()>& attempt)
{
    quietJackLibrary();

    juce::StringArray messages;
    // The outer list is restored after the attempt, and the inner messages are copied into it
    // while it holds fewer than 64.
    auto* const outer = collected;
    collected = &messages;
    attempt();
    collected = outer;
    if (outer != nullptr)
        for (const auto& m : messages)
            if (outer->size() < maxCollected)
                outer->add (m);
    return messages;
}

} // namespace tezmo::platform
