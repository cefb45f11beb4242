// How the tool stops on SIGINT, SIGTERM and SIGHUP (Ctrl-C, kill, a closed
// terminal). The signals are blocked in every thread but one of their own,
// which waits for them. On a signal it first removes the temporaries of the
// files not yet in place (see output_file.h), then:
//  - while a StopOnSignals is in force and its target has not stopped yet
//    (the editor's message loop), it asks the target to stop, and the run
//    ends as it sees fit;
//  - otherwise it ends the process: one line on stderr names the signal and
//    says of each file whether it "was written" or "is left as it was"; the
//    exit status is 0 when there were files and every one was written (the
//    work was done before the signal), else 128 + the signal.
// A second signal therefore ends a run that is slow to stop.
#pragma once

namespace tarvik::host {

// Call once, first thing in main(), before any other thread is started:
// threads started later inherit the blocked signals. A signal that is ignored
// when this is called (as under nohup) stays ignored.
void handleStopSignals();

// The first stop signal that came, or 0.
int receivedStopSignal();

// What a signal can ask to stop, from the signals' own thread.
class Stoppable {
public:
    virtual void requestStop() noexcept = 0;
    virtual bool stopRequested() const noexcept = 0;

protected:
    ~Stoppable() = default;
};

// While it lives, a signal asks the target to stop instead of ending the
// process. Its end waits for a request under way, so the target may go away
// right after it.
class StopOnSignals {
public:
    explicit StopOnSignals(Stoppable& target);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
};

}  // namespace tarvik::host
