/*
 * Turns SIGINT, SIGTERM and SIGHUP into stop requests. handleStopSignals blocks them in the
 * calling thread (threads started later inherit the mask) and starts a detached thread that takes
 * them with sigwait. A signal while a StopOnSignals is in force and has not yet been asked to stop
 * removes pending temporaries and asks its Stoppable to stop. Any later signal, or one that comes
 * with no target, abandons the outputs and ends the process.
 */
#include "stop_signals.h"

#include "output_file.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace tarvik::host {

namespace {

std::atomic<int> firstSignal{0};

// The target of the StopOnSignals in force; the lock is held while a signal
// asks it to stop.
std::mutex targetMutex;
Stoppable* target = nullptr;

void waitForSignals(sigset_t set)
{
    while (true) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0)
            continue;
        int none = 0;
        // Only the first signal is recorded; receivedStopSignal reports it.
        firstSignal.compare_exchange_strong(none, signal);
        {
            const std::lock_guard<std::mutex> lock(targetMutex);
            if (target != nullptr && !target->stopRequested()) {
                abandonOutputs();
                target->requestStop();
                continue;
            }
        }
        abandonOutputsAndExit(signal);
    }
}

}  // namespace

void handleStopSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t set;
        sigemptyset(&set);
        bool any = false;
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            // A signal that is already ignored stays ignored, as SIGHUP does under nohup.
            if (::sigaction(s, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN)
                continue;
            sigaddset(&set, s);
            any = true;
        }
        if (!any)
            return;
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(waitForSignals, set).detach();
    });
}

int receivedStopSignal()
{
    return firstSignal.load();
}

StopOnSignals::StopOnSignals(Stoppable& t)
{
    const std::lock_guard<std::mutex> lock(targetMutex);
    target = &t;
}

StopOnSignals::~StopOnSignals()
{
    const std::lock_guard<std::mutex> lock(targetMutex);
    target = nullptr;
}

}  // namespace tarvik::host
