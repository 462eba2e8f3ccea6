#pragma once

#include <JuceHeader.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace tezmo
{

/** A shared object that the message thread replaces while one audio thread reads it.

    The audio thread never copies the shared pointer (that would race with the replacement) and
    never drops the last reference (that would free memory on the audio thread). It announces the
    object it reads for the length of a block; the message thread keeps every replaced object
    alive until the audio thread no longer announces it, and frees it at a later replacement or
    at destruction (after the audio has stopped). */
template <typename T>
class AudioThreadShared
{
public:
    AudioThreadShared() = default;
    ~AudioThreadShared() = default;

    /** Message thread. */
    void set (std::shared_ptr<T> object)
    {
        if (current != nullptr)
            retired.push_back (std::move (current));
        current = std::move (object);
        published.store (current.get());
        freeRetired();
    }

    /** Message thread. */
    const std::shared_ptr<T>& get() const noexcept { return current; }

    /** Message thread: frees replaced objects the audio thread has stopped reading. */
    void freeRetired()
    {
        const T* reading = inUse.load();
        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [reading] (const std::shared_ptr<T>& p) { return p.get() != reading; }),
                       retired.end());
    }

    /** Audio thread: the object stays alive while the scope exists. One reader at a time. */
    class ReadScope
    {
    public:
        explicit ReadScope (AudioThreadShared& s) noexcept : owner (s)
        {
            // Announce, then confirm the announcement is still the published one; otherwise the
            // message thread may have looked before it and already freed what was announced.
            T* p = owner.published.load();
            for (;;)
            {
                owner.inUse.store (p);
                T* again = owner.published.load();
                if (again == p)
                    break;
                p = again;
            }
            object = p;
        }

        ~ReadScope() { owner.inUse.store (nullptr); }

        T* get() const noexcept { return object; }

    private:
        AudioThreadShared& owner;
        T* object = nullptr;

        JUCE_DECLARE_NON_COPYABLE (ReadScope)
    };

    ReadScope read() noexcept { return ReadScope (*this); }

private:
    std::shared_ptr<T> current;
    std::vector<std::shared_ptr<T>> retired;
    std::atomic<T*> published { nullptr };
    std::atomic<T*> inUse { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioThreadShared)
};

} // namespace tezmo
