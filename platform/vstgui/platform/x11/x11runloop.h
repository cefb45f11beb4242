#pragma once

// The layer's run loop on top of a VST3 host's Linux run loop. Each timer
// and file-descriptor handler of the layer is wrapped in an FUnknown object
// with a reference count of its own and registered with the host. The
// adapter drops its reference when the handler is unregistered; a host that
// still holds the wrapper may keep it as long as it likes, and a late call
// on it does nothing.
//
// Usage (UI thread): query the host frame for Linux::IRunLoop, make an
// X11HostRunLoop from it, and install it (setCurrentRunLoop or
// ScopedRunLoop) before the frame is opened. Making one also registers the
// X11 platform frame factory.

#include "vstgui/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <memory>
#include <vector>

namespace VSTGUI {

class X11HostRunLoop : public IRunLoop
{
public:
	// Keeps a reference on hostRunLoop (which must not be null).
	explicit X11HostRunLoop (Steinberg::Linux::IRunLoop* hostRunLoop);
	// Unregisters whatever is still registered and releases the host loop.
	~X11HostRunLoop () override;

	X11HostRunLoop (const X11HostRunLoop&) = delete;
	X11HostRunLoop& operator= (const X11HostRunLoop&) = delete;

	// Asks object (typically the host's IPlugFrame) for its run loop. Null
	// when it is null or offers none.
	static std::unique_ptr<X11HostRunLoop> fromHost (Steinberg::FUnknown* object);

	bool registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler) override;
	bool unregisterTimer (IRunLoopTimerHandler* handler) override;
	bool registerEventHandler (int fd, IRunLoopEventHandler* handler) override;
	bool unregisterEventHandler (IRunLoopEventHandler* handler) override;

	Steinberg::Linux::IRunLoop* getHostRunLoop () const { return host; }
	std::size_t getNumTimers () const { return timers.size (); }
	std::size_t getNumEventHandlers () const { return eventHandlers.size (); }

	class TimerWrapper;
	class EventWrapper;

private:
	Steinberg::Linux::IRunLoop* host;
	std::vector<TimerWrapper*> timers;        // one reference each
	std::vector<EventWrapper*> eventHandlers; // one reference each
};

} // VSTGUI
