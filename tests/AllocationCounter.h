#pragma once

#include <cstddef>

namespace tezmo::test
{

/** Counts heap allocations made by the current thread while an instance is alive, so a test can
    show that an audio-thread path allocates nothing once prepared. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

} // namespace tezmo::test
