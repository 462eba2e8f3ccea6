/*
 * For SIGPIPE and SIGXFSZ, an empty handler is installed only where the default action is still in
 * place, so the write fails with its error instead.
 */
#include "Platform/ProcessSignals.h"

#include <csignal>

namespace tezmo::platform
{

namespace
{
    void carryOn (int) {}
}

void keepRunningOnFailedWrites()
{
    for (const int signalNumber : { SIGPIPE, SIGXFSZ })
    {
        struct sigaction current {};
        if (::sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = carryOn;
        sigemptyset (&handler.sa_mask);
        // SA_RESTART resumes other calls the signal interrupts instead of failing them with EINTR.
        handler.sa_flags = SA_RESTART;
        ::sigaction (signalNumber, &handler, nullptr);
    }
}

} // namespace tezmo::platform
