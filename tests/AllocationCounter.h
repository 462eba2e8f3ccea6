#pragma once

#include <cstddef>

namespace tezmo::test
{

/** Counts heap allocations made by the current thread while an instance is alive, so a test can
    show that an audio-thread path allocates nothing once prepared, or that a hostile file never
    leads to a large allocation. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    std::size_t count() const;

    /** The largest single request (bytes) counted so far. */
    std::size_t largest() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

} // namespace tezmo::test
