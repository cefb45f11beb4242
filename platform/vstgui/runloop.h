#pragma once

// Run loop the layer's timers and backends register with. Everything runs on
// the UI thread. The plug-in installs the host's run loop (through an adapter
// in the X11 library) before it opens a frame; tests install a ManualRunLoop
// and advance its clock by hand.

#include "vstgui/base.h"

#include <cstdint>
#include <vector>

namespace VSTGUI {

class IRunLoopTimerHandler
{
public:
	virtual ~IRunLoopTimerHandler () = default;
	virtual void onTimer () = 0;
};

class IRunLoopEventHandler
{
public:
	virtual ~IRunLoopEventHandler () = default;
	// The file descriptor is readable.
	virtual void onEvent () = 0;
};

class IRunLoop
{
public:
	virtual ~IRunLoop () = default;
	// A handler is registered at most once; false when it already is.
	virtual bool registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler) = 0;
	virtual bool unregisterTimer (IRunLoopTimerHandler* handler) = 0;
	// A loop may refuse a second handler for a descriptor it already watches
	// (host loops do): users that share a descriptor register it once (see
	// SharedDescriptors).
	virtual bool registerEventHandler (int fd, IRunLoopEventHandler* handler) = 0;
	virtual bool unregisterEventHandler (IRunLoopEventHandler* handler) = 0;
};

// Process-wide run loop (not owned). Null: timers cannot start.
void setCurrentRunLoop (IRunLoop* runLoop);
IRunLoop* getCurrentRunLoop ();

// Installs a run loop for its lifetime and restores the previous one.
class ScopedRunLoop
{
public:
	explicit ScopedRunLoop (IRunLoop* runLoop);
	~ScopedRunLoop ();
	ScopedRunLoop (const ScopedRunLoop&) = delete;
	ScopedRunLoop& operator= (const ScopedRunLoop&) = delete;

private:
	IRunLoop* previous;
};

//------------------------------------------------------------------------
// Deterministic run loop for tests: time moves only through advance. Like a
// host's loop it takes one handler per descriptor.
class ManualRunLoop : public IRunLoop
{
public:
	bool registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler) override;
	bool unregisterTimer (IRunLoopTimerHandler* handler) override;
	bool registerEventHandler (int fd, IRunLoopEventHandler* handler) override;
	bool unregisterEventHandler (IRunLoopEventHandler* handler) override;

	// Moves the clock forward by ms and fires every timer whose time comes, in
	// time order (a timer can fire several times). Handlers may register and
	// unregister timers while it runs. Returns the number of timer calls.
	uint32_t advance (uint64_t ms);
	// Calls the handler registered for fd; false when there is none.
	bool signalEvent (int fd);

	uint64_t now () const { return clock; }
	std::size_t getNumTimers () const { return timers.size (); }
	std::size_t getNumEventHandlers () const { return eventHandlers.size (); }
	bool isTimerRegistered (IRunLoopTimerHandler* handler) const;

private:
	struct Timer
	{
		IRunLoopTimerHandler* handler;
		uint64_t interval;
		uint64_t due;
		uint64_t order;
	};
	struct EventHandler
	{
		int fd;
		IRunLoopEventHandler* handler;
	};

	std::vector<Timer> timers;
	std::vector<EventHandler> eventHandlers;
	uint64_t clock {0};
	uint64_t nextOrder {0};
};

} // VSTGUI
