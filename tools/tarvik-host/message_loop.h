// The editor command's message loop. JUCE's own loop, run for a time, looks
// for work every millisecond; this one sleeps in poll() on what can wake it:
// the X connection, JUCE's message queue (its timers post to it, the plug-in's
// run-loop timers among them), the descriptors the plug-in registered and a
// pipe of its own for stop requests. At rest the tool then costs what the
// plug-in's timers and painting cost, and nothing of its own.
#pragma once

#include "stop_signals.h"

#include <atomic>

namespace tarvik::host::editor {

class MessageLoop : public Stoppable {
public:
    // Call on JUCE's message thread; throws HostError when the pipe cannot be made.
    MessageLoop();
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Serves events for the given time; returns false as soon as a stop has
    // been requested.
    bool runFor(int milliseconds);
    // Serves events until a stop is requested.
    void runUntilStopped();

    // From any thread (a stop signal's among them, see StopOnSignals).
    void requestStop() noexcept override;
    bool stopRequested() const noexcept override { return stopped.load(); }

private:
    // One wait of at most timeoutMs (-1: no limit), then the callbacks of
    // whatever became ready.
    void serve(int timeoutMs);

    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopped{false};
};

}  // namespace tarvik::host::editor
