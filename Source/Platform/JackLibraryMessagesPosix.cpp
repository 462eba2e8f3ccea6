#include "Platform/JackLibraryMessages.h"

#include <atomic>
#include <dlfcn.h>
#include <thread>

namespace tezmo::platform
{

namespace
{
    using MessageFunction = void (*) (const char*);
    using SetMessageFunction = void (*) (MessageFunction);

    // Only the collecting thread touches the list; the library calls from its own threads too.
    std::atomic<std::thread::id> collectingThread {};
    juce::StringArray* collected = nullptr;
    constexpr int maxCollected = 64;

    void takeMessage (const char* message)
    {
        if (message == nullptr || std::this_thread::get_id() != collectingThread.load())
            return;
        if (collected != nullptr && collected->size() < maxCollected)
            collected->add (juce::String::fromUTF8 (message).trimEnd());
    }
}

void* jackLibrary()
{
    static void* const handle = []
    {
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

    // Set again at each call: the framework puts its own error function in once it has a client.
    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetMessageFunction> (::dlsym (library, name)))
            set (takeMessage);
}

juce::StringArray collectJackMessages (const std::function<void()>& attempt)
{
    quietJackLibrary();

    juce::StringArray messages;
    auto* const outerList = collected;
    const auto outerThread = collectingThread.load();
    collected = &messages;
    collectingThread.store (std::this_thread::get_id());

    attempt();

    collectingThread.store (outerThread);
    collected = outerList;
    return messages;
}

} // namespace tezmo::platform
