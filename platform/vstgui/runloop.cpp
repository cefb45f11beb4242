/*
 * Keeps the process-wide current run loop as a plain pointer, which ScopedRunLoop saves and
 * restores. Also implements ManualRunLoop, whose clock moves only through advance. Its timers
 * store absolute due times plus a registration sequence number for breaking ties, and event
 * handlers run only through signalEvent.
 */
#include "vstgui/runloop.h"

#include <algorithm>

namespace VSTGUI {
namespace {
IRunLoop* currentRunLoop = nullptr;
}

void setCurrentRunLoop (IRunLoop* runLoop)
{
	currentRunLoop = runLoop;
}

IRunLoop* getCurrentRunLoop ()
{
	return currentRunLoop;
}

// The previous loop is captured before replacing it; nested scopes restore correctly only when
// destroyed in reverse order.
ScopedRunLoop::ScopedRunLoop (IRunLoop* runLoop) : previous (getCurrentRunLoop ())
{
	setCurrentRunLoop (runLoop);
}

ScopedRunLoop::~ScopedRunLoop ()
{
	setCurrentRunLoop (previous);
}

//------------------------------------------------------------------------
bool ManualRunLoop::registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler)
{
	if (!handler || isTimerRegistered (handler))
		return false;
	// Registered at clock 10 with interval 0, the first due time becomes 11, so advance never
	// loops forever on a zero interval.
	const uint64_t interval = std::max<uint64_t> (intervalMs, 1);
	timers.push_back ({handler, interval, clock + interval, nextOrder++});
	return true;
}

bool ManualRunLoop::unregisterTimer (IRunLoopTimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (), [handler] (const Timer& t) { return t.handler == handler; });
	if (it == timers.end ())
		return false;
	timers.erase (it);
	return true;
}

bool ManualRunLoop::isTimerRegistered (IRunLoopTimerHandler* handler) const
{
	return std::any_of (timers.begin (), timers.end (), [handler] (const Timer& t) { return t.handler == handler; });
}

bool ManualRunLoop::registerEventHandler (int fd, IRunLoopEventHandler* handler)
{
	if (!handler)
		return false;
	// Like a host's loop: one handler per descriptor.
	for (const auto& e : eventHandlers)
		if (e.handler == handler || e.fd == fd)
			return false;
	eventHandlers.push_back ({fd, handler});
	return true;
}

bool ManualRunLoop::unregisterEventHandler (IRunLoopEventHandler* handler)
{
	auto it = std::find_if (eventHandlers.begin (), eventHandlers.end (),
	                        [handler] (const EventHandler& e) { return e.handler == handler; });
	if (it == eventHandlers.end ())
		return false;
	eventHandlers.erase (it);
	return true;
}

uint32_t ManualRunLoop::advance (uint64_t ms)
{
	const uint64_t target = clock + ms;
	uint32_t calls = 0;
	while (true)
	{
		// the earliest due timer (registration order breaks ties)
		Timer* next = nullptr;
		// Rescanned from scratch on each pass because onTimer may add or erase timers, which
		// invalidates pointers into the vector.
		for (auto& t : timers)
			if (t.due <= target && (!next || t.due < next->due || (t.due == next->due && t.order < next->order)))
				next = &t;
		if (!next)
			break;
		clock = next->due;
		// For interval 10 registered at 0, advance(25) fires at 10 and 20, leaves due at 30 and
		// the clock at 25, and returns 2.
		next->due += next->interval;
		// Copied out because next may dangle once the handler changes the list.
		IRunLoopTimerHandler* handler = next->handler;
		++calls;
		handler->onTimer (); // may change the timer list
	}
	clock = target;
	return calls;
}

bool ManualRunLoop::signalEvent (int fd)
{
	for (const auto& e : eventHandlers)
	{
		if (e.fd == fd)
		{
			// Returns straight after the call: the handler may change the vector, and only one
			// handler can hold a given descriptor.
			e.handler->onEvent ();
			return true;
		}
	}
	return false;
}

} // VSTGUI
