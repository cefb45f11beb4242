/*
 * Adapts VSTGUI timer and event-handler registrations to an AAX host run loop. Each handler is
 * wrapped in a heap entry that the host calls back. The entry is kept in timers or events only
 * once the host accepts it, and unregistering tells the host before the entry is destroyed. The
 * destructor unregisters whatever is still held.
 */
#include "AAXHostRunLoop.h"

#include <algorithm>

namespace {

// Finds an entry by the VSTGUI handler it wraps, so a handler is held at most once per list.
template <class Entries, class Handler>
auto findEntry(Entries& entries, Handler* handler)
{
    return std::find_if(entries.begin(), entries.end(),
                        [handler](const auto& entry) { return entry->handler == handler; });
}

} // namespace

AAXHostRunLoop::AAXHostRunLoop(AAX_IRunLoop* hostLoop) : host(hostLoop) {}

AAXHostRunLoop::~AAXHostRunLoop()
{
    for (auto& entry : timers)
        host->UnregisterTimer(entry.get());
    for (auto& entry : events)
        host->UnregisterFileDescriptor(entry.get());
}

bool AAXHostRunLoop::registerTimer(uint64_t intervalMs, VSTGUI::IRunLoopTimerHandler* handler)
{
    if (!handler || findEntry(timers, handler) != timers.end())
        return false;
    auto entry = std::make_unique<TimerEntry>(handler);
    // The entry keeps its address even when the vector grows, since only the unique_ptr moves. If
    // the host refuses, the entry is freed on return and nothing is recorded.
    if (!host->RegisterTimer(intervalMs, entry.get()))
        return false;
    timers.push_back(std::move(entry));
    return true;
}

bool AAXHostRunLoop::unregisterTimer(VSTGUI::IRunLoopTimerHandler* handler)
{
    auto it = findEntry(timers, handler);
    if (it == timers.end())
        return false;
    // The entry may be the one the host is calling right now: it is not
    // touched again after the handler returns.
    host->UnregisterTimer(it->get());
    timers.erase(it);
    return true;
}

bool AAXHostRunLoop::registerEventHandler(int fd, VSTGUI::IRunLoopEventHandler* handler)
{
    if (!handler || fd < 0 || findEntry(events, handler) != events.end())
        return false;
    auto entry = std::make_unique<EventEntry>(handler);
    if (!host->RegisterFileDescriptor(fd, entry.get()))
        return false;
    events.push_back(std::move(entry));
    return true;
}

bool AAXHostRunLoop::unregisterEventHandler(VSTGUI::IRunLoopEventHandler* handler)
{
    auto it = findEntry(events, handler);
    if (it == events.end())
        return false;
    host->UnregisterFileDescriptor(it->get());
    events.erase(it);
    return true;
}
