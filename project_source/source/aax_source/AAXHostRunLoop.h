// The GUI layer's run loop on top of the run loop an AAX host offers with its
// view container: the editor's timer and its X connection run on the host's
// thread through it. Each registration of the editor is wrapped in a handler
// of the host's kind, owned here and unregistered from the host at the latest
// when the adapter goes.
#pragma once

#include "aax_layer/AAX_GUI.h"
#include "vstgui/runloop.h"

#include <memory>
#include <vector>

class AAXHostRunLoop final : public VSTGUI::IRunLoop {
public:
    // host must not be null and must outlive the adapter.
    explicit AAXHostRunLoop(AAX_IRunLoop* host);
    ~AAXHostRunLoop() override;
    AAXHostRunLoop(const AAXHostRunLoop&) = delete;
    AAXHostRunLoop& operator=(const AAXHostRunLoop&) = delete;

    bool registerTimer(uint64_t intervalMs, VSTGUI::IRunLoopTimerHandler* handler) override;
    bool unregisterTimer(VSTGUI::IRunLoopTimerHandler* handler) override;
    bool registerEventHandler(int fd, VSTGUI::IRunLoopEventHandler* handler) override;
    bool unregisterEventHandler(VSTGUI::IRunLoopEventHandler* handler) override;

    AAX_IRunLoop* hostRunLoop() const { return host; }
    size_t timerCount() const { return timers.size(); }
    size_t eventHandlerCount() const { return events.size(); }

private:
    struct TimerEntry final : AAX_IRunLoopHandler {
        explicit TimerEntry(VSTGUI::IRunLoopTimerHandler* h) : handler(h) {}
        void OnRunLoopEvent() override { handler->onTimer(); }
        VSTGUI::IRunLoopTimerHandler* handler;
    };
    struct EventEntry final : AAX_IRunLoopHandler {
        explicit EventEntry(VSTGUI::IRunLoopEventHandler* h) : handler(h) {}
        void OnRunLoopEvent() override { handler->onEvent(); }
        VSTGUI::IRunLoopEventHandler* handler;
    };

    AAX_IRunLoop* host;
    std::vector<std::unique_ptr<TimerEntry>> timers;
    std::vector<std::unique_ptr<EventEntry>> events;
};
