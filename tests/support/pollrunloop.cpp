/*
 * Implements the test run loop: registering stores a handler in a vector and takes a reference on
 * it, and unregistering or destroying the loop gives that reference back. runUntil calls runOnce
 * in slices of at most ten milliseconds. runOnce sleeps in poll() until a descriptor is readable
 * or the earliest timer is due, then calls the ready event handlers, then the due timers. Both
 * lists of callees are gathered before any call and rechecked with isRegistered, so a handler
 * removed by an earlier callback is skipped.
 */
#include "pollrunloop.h"

#include <poll.h>

#include <algorithm>

namespace TarvikTest {

using namespace Steinberg;

PollRunLoop::~PollRunLoop ()
{
	for (auto& t : timers)
		t.handler->release ();
	for (auto& e : events)
		e.handler->release ();
}

tresult PLUGIN_API PollRunLoop::registerEventHandler (Linux::IEventHandler* handler, FileDescriptor fd)
{
	if (!handler || fd < 0 || refuseEventHandlers)
		return kInvalidArgument;
	// As the reference host loop does: one handler per descriptor.
	if (std::any_of (events.begin (), events.end (), [&] (auto& e) { return e.fd == fd || e.handler == handler; }))
		return kInvalidArgument;
	// This reference is the one that unregisterEventHandler or the destructor releases.
	handler->addRef ();
	events.push_back ({handler, fd});
	return kResultOk;
}

tresult PLUGIN_API PollRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	auto it = std::find_if (events.begin (), events.end (), [&] (auto& e) { return e.handler == handler; });
	if (it == events.end ())
		return kInvalidArgument;
	auto* h = it->handler;
	// The pointer is copied into h first because erase invalidates the iterator, and the entry
	// leaves the list before the reference is released.
	events.erase (it);
	h->release ();
	return kResultOk;
}

tresult PLUGIN_API PollRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
	// A zero interval is refused: the timer would be due on every pass and runOnce would never
	// wait.
	if (!handler || ms == 0)
		return kInvalidArgument;
	handler->addRef ();
	// First due one interval after registration, e.g. a 16 ms timer registered at time t is first
	// called at t + 16 ms.
	timers.push_back ({handler, ms, Clock::now () + std::chrono::milliseconds (ms)});
	return kResultOk;
}

tresult PLUGIN_API PollRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (), [&] (auto& t) { return t.handler == handler; });
	if (it == timers.end ())
		return kInvalidArgument;
	auto* h = it->handler;
	timers.erase (it);
	h->release ();
	return kResultOk;
}

tresult PLUGIN_API PollRunLoop::queryInterface (const TUID, void** obj)
{
	*obj = nullptr;
	return kNoInterface;
}

std::vector<Linux::TimerInterval> PollRunLoop::getTimerIntervals () const
{
	std::vector<Linux::TimerInterval> intervals;
	for (auto& t : timers)
		intervals.push_back (t.interval);
	return intervals;
}

bool PollRunLoop::runUntil (const std::function<bool ()>& done, int maxMs)
{
	const auto deadline = Clock::now () + std::chrono::milliseconds (maxMs);
	while (!done ())
	{
		const auto now = Clock::now ();
		if (now >= deadline)
			return false;
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - now).count ();
		// Each pass waits at most 10 ms so done is rechecked often; left + 1 rounds up the
		// truncated remainder, e.g. 3.7 ms left gives left 3 and a 4 ms wait, so the last pass
		// reaches the deadline.
		runOnce (static_cast<int> (std::min<long long> (10, left + 1)));
	}
	return true;
}

void PollRunLoop::runFor (int ms)
{
	// A condition that never holds runs the loop for the full ms.
	runUntil ([] { return false; }, ms);
}

bool PollRunLoop::isRegistered (FUnknown* h) const
{
	return std::any_of (events.begin (), events.end (), [h] (auto& e) { return e.handler == h; }) ||
	       std::any_of (timers.begin (), timers.end (), [h] (auto& t) { return t.handler == h; });
}

void PollRunLoop::runOnce (int maxWaitMs)
{
	auto now = Clock::now ();
	int wait = maxWaitMs;
	for (auto& t : timers)
	{
		const auto untilDue = std::chrono::duration_cast<std::chrono::milliseconds> (t.due - now).count ();
		// The wait shrinks to the time until the earliest timer, clamped at zero for overdue ones,
		// e.g. maxWaitMs 10 and a timer due in 3 ms gives a 3 ms poll.
		wait = std::min<int> (wait, static_cast<int> (std::max<long long> (0, untilDue)));
	}
	std::vector<pollfd> fds;
	for (auto& e : events)
		fds.push_back ({e.fd, POLLIN, 0});
	// With no descriptors this is a plain sleep of wait ms; the result is not checked, and the
	// timer pass runs either way.
	poll (fds.data (), fds.size (), wait);

	// Handlers may unregister themselves (or others) while called.
	std::vector<Event> ready;
	// fds was built from events in order, so the two line up by index.
	for (std::size_t i = 0; i < fds.size () && i < events.size (); ++i)
		if (fds[i].revents & (POLLIN | POLLHUP))
			ready.push_back (events[i]);
	for (auto& e : ready)
	{
		if (!isRegistered (e.handler))
			continue;
		// The extra reference keeps the handler alive through the call even if it unregisters
		// itself and the loop's own reference goes.
		e.handler->addRef ();
		e.handler->onFDIsSet (e.fd);
		e.handler->release ();
	}
	now = Clock::now ();
	std::vector<Linux::ITimerHandler*> due;
	for (auto& t : timers)
		if (t.due <= now)
		{
			// Rescheduled from now, not from the old due time, so a late pass delays the following
			// calls rather than firing them in a burst.
			t.due = now + std::chrono::milliseconds (t.interval);
			due.push_back (t.handler);
		}
	for (auto* h : due)
	{
		if (!isRegistered (h))
			continue;
		h->addRef ();
		++timerCalls;
		h->onTimer ();
		h->release ();
	}
}

} // namespace TarvikTest
