// The exit watchdog (ExitWatchdog.h) seen from outside: this test program, run again with no
// test and made to hang at its exit, ends by itself with the watchdog's exit code, after writing
// every thread's stack with the functions named, and ends the child it was waiting for.

#include <gtest/gtest.h>

#include "EndChild.h"
#include "ExitWatchdog.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tezmo::test
{

namespace
{
    [[noreturn]] void waitOnAPipeNobodyWrites (int fd)
    {
        for (;;)
        {
            char c = 0;
            ::read (fd, &c, 1);
        }
    }
}

// Run at exit in a process started with TEZMO_TEST_HANG_AT_EXIT (see TestMain.cpp): a wait
// without an end for a child that does not go, as XvfbDisplay::stop once waited for its server,
// beside a thread that waits on a pipe nobody writes.
void hangAtExitForTheWatchdogTest()
{
    int pipeFds[2];
    if (::pipe2 (pipeFds, O_CLOEXEC) == 0)
        std::thread (waitOnAPipeNobodyWrites, pipeFds[0]).detach();

    pid_t child = -1;
    char sleepName[] = "sleep", seconds[] = "600";
    char* argv[] = { sleepName, seconds, nullptr };
    if (::posix_spawnp (&child, "sleep", nullptr, nullptr, argv, environ) != 0)
        return;
    exitWatchdog::childStarted (child);
    std::fprintf (stderr, "waiting for the child %d\n", (int) child);
    while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace tezmo::test

TEST (ExitWatchdog, AProcessHangingAtExitWritesEveryThreadsStackAndEndsWithAFailure)
{
    char self[PATH_MAX] {};
    ASSERT_GT (::readlink ("/proc/self/exe", self, sizeof (self) - 1), 0);

    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
        envText.emplace_back (*e);
    envText.push_back ("TEZMO_TEST_HANG_AT_EXIT=1");
    envText.push_back ("TEZMO_EXIT_WATCHDOG_SECONDS=1");
    std::vector<char*> envp;
    for (auto& s : envText)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    std::string noTests = "--gtest_filter=-*";
    char* argv[] = { self, noTests.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "hanging.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn (&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (spawned, 0);

    // It ends itself: a second for the watchdog, a few for the report (naming the frames takes
    // the longest), however slow the start under the sanitizers.
    const auto code = tezmo::test::waitForChild (pid, 120000);
    if (! code)
        tezmo::test::endChild (pid, 0);
    std::ifstream file ("hanging.log");
    std::stringstream read;
    read << file.rdbuf();
    const auto log = read.str();
    std::smatch match;
    const int child = std::regex_search (log, match, std::regex ("waiting for the child ([0-9]+)")) ? std::stoi (match[1]) : -1;
    if (! code && child > 0)
        ::kill (child, SIGKILL);   // what the watchdog would have done
    ASSERT_TRUE (code.has_value()) << "still running after two minutes:\n" << log;
    EXPECT_EQ (*code, tezmo::test::exitWatchdog::exitCode) << log;

    EXPECT_NE (log.find ("is still running 1 s after its last test"), std::string::npos) << log;
    EXPECT_NE (log.find ("Thread " + std::to_string (pid) + " \"tezmo_tests\" (main):"), std::string::npos) << log;
    // Each thread's stack, named: the main thread in the exit handler, the other in its wait.
    const auto named = log.find ("The same stacks, named:");
    ASSERT_NE (named, std::string::npos) << log;
    EXPECT_NE (log.find ("hangAtExitForTheWatchdogTest", named), std::string::npos) << log;
    EXPECT_NE (log.find ("waitOnAPipeNobodyWrites", named), std::string::npos) << log;

    // The child it waited for is ended, not left running.
    ASSERT_GT (child, 0) << log;
    EXPECT_NE (log.find ("(ended the child " + std::to_string (child)), std::string::npos) << log;
    // Not this process's child: its end is seen through a descriptor of its own.
    const int childFd = (int) ::syscall (SYS_pidfd_open, child, 0);
    bool gone = childFd < 0 && errno == ESRCH;
    if (childFd >= 0)
    {
        pollfd ended { childFd, POLLIN, 0 };
        gone = ::poll (&ended, 1, 10000) == 1;
        ::close (childFd);
    }
    EXPECT_TRUE (gone);
}
