#pragma once

// A limit on the size of any file this process writes, for as long as one of these lives: writes
// past it stop part-way, as on a full disk. The signal such a write raises is ignored meanwhile,
// so the write fails instead of ending the process.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace tezmo::test
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
        : previousHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        EXPECT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
        auto limit = previous;
        limit.rlim_cur = bytes;
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);
    }

    ~FileSizeLimit()
    {
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &previous), 0);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    void (*previousHandler) (int);
    rlimit previous {};

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;
};

} // namespace tezmo::test
