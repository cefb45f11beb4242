/*
 * Runs the layer's IRunLoop on top of the host's Linux::IRunLoop. Each registered timer or
 * descriptor handler gets a heap wrapper with an atomic reference count that starts at 1, and the
 * adapter's vectors own that reference. Registering creates the wrapper and hands it to the host;
 * if the host refuses, the wrapper is retired. Unregistering erases the wrapper from its vector,
 * tells the host, then retires it by nulling its handler and dropping the adapter's reference.
 * During a host callback, Hold keeps the wrapper alive even if the layer's handler unregisters
 * itself. The destructor unregisters everything before releasing the host loop.
 */
#include "vstgui/platform/x11/x11runloop.h"

#include "vstgui/platform/x11/x11frame.h"

#include <algorithm>
#include <atomic>

namespace VSTGUI {

using namespace Steinberg;

namespace {

// Reference count and interface lookup shared by both wrappers.
template <class Interface>
class HostHandler : public Interface
{
public:
	// Answers only FUnknown and the wrapped interface; a successful answer adds a reference that
	// the caller must release.
	tresult PLUGIN_API queryInterface (const TUID queryIid, void** obj) override
	{
		if (!obj)
			return kInvalidArgument;
		if (FUnknownPrivate::iidEqual (queryIid, FUnknown::iid) ||
		    FUnknownPrivate::iidEqual (queryIid, Interface::iid))
		{
			this->addRef ();
			*obj = static_cast<Interface*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return ++refCount; }
	uint32 PLUGIN_API release () override
	{
		// The decremented value is kept in a local because, once the object is deleted, the member
		// can no longer be read.
		const uint32 left = --refCount;
		if (left == 0)
			delete this;
		return left;
	}

protected:
	virtual ~HostHandler () = default;

	// Keeps the wrapper alive while it calls out: the handler may unregister
	// itself (and so drop the adapter's reference) from inside the call.
	struct Hold
	{
		explicit Hold (HostHandler* h) : handler (h) { handler->addRef (); }
		~Hold () { handler->release (); }
		HostHandler* handler;
	};

private:
	// This initial reference belongs to the adapter and is the one that retire drops.
	std::atomic<uint32> refCount {1};
};

// The adapter's wrapper of handler, or the end of wrappers.
template <class Wrapper, class Handler>
auto findWrapper (std::vector<Wrapper*>& wrappers, Handler* handler)
{
	return std::find_if (wrappers.begin (), wrappers.end (), [handler] (auto* w) { return w->handler == handler; });
}

// Cuts a wrapper off its handler and drops the adapter's reference; a host
// that still holds the wrapper may call it, and nothing happens.
template <class Wrapper>
void retire (Wrapper* wrapper)
{
	wrapper->handler = nullptr;
	wrapper->release ();
}

} // namespace

class X11HostRunLoop::TimerWrapper : public HostHandler<Linux::ITimerHandler>
{
public:
	explicit TimerWrapper (IRunLoopTimerHandler* h) : handler (h) {}

	void PLUGIN_API onTimer () override
	{
		Hold hold (this);
		if (handler)
			handler->onTimer ();
	}

	IRunLoopTimerHandler* handler;
};

class X11HostRunLoop::EventWrapper : public HostHandler<Linux::IEventHandler>
{
public:
	EventWrapper (IRunLoopEventHandler* h, int descriptor) : handler (h), fd (descriptor) {}

	// The argument is ignored because each wrapper is registered for exactly one descriptor.
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor /*fd*/) override
	{
		Hold hold (this);
		if (handler)
			handler->onEvent ();
	}

	IRunLoopEventHandler* handler;
	int fd;
};

//------------------------------------------------------------------------
X11HostRunLoop::X11HostRunLoop (Linux::IRunLoop* hostRunLoop) : host (hostRunLoop)
{
	// Paired with the release in the destructor; fromHost drops the separate reference that
	// queryInterface gave.
	host->addRef ();
	registerX11PlatformFrameFactory ();
}

X11HostRunLoop::~X11HostRunLoop ()
{
	// Reads back() on each pass because unregistering erases from the vector, which would
	// invalidate a running iterator. The host is released last so it is still valid for these
	// calls.
	while (!timers.empty ())
		unregisterTimer (timers.back ()->handler);
	while (!eventHandlers.empty ())
		unregisterEventHandler (eventHandlers.back ()->handler);
	host->release ();
}

std::unique_ptr<X11HostRunLoop> X11HostRunLoop::fromHost (FUnknown* object)
{
	if (!object)
		return nullptr;
	Linux::IRunLoop* runLoop = nullptr;
	// A successful queryInterface adds a reference; the null check also covers a host that answers
	// ok with no object.
	if (object->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&runLoop)) != kResultOk || !runLoop)
		return nullptr;
	std::unique_ptr<X11HostRunLoop> result (new X11HostRunLoop (runLoop));
	runLoop->release (); // the adapter holds its own reference
	return result;
}

bool X11HostRunLoop::registerTimer (uint64_t intervalMs, IRunLoopTimerHandler* handler)
{
	// A handler already wrapped is refused, keeping each handler registered at most once.
	if (!handler || findWrapper (timers, handler) != timers.end ())
		return false;
	auto* wrapper = new TimerWrapper (handler);
	// An interval of 0 is sent to the host as 1 ms.
	if (host->registerTimer (wrapper, std::max<uint64_t> (intervalMs, 1)) != kResultOk)
	{
		// With the count at 1, this deletes the wrapper unless the host took a reference of its
		// own.
		retire (wrapper);
		return false;
	}
	timers.push_back (wrapper);
	return true;
}

bool X11HostRunLoop::unregisterTimer (IRunLoopTimerHandler* handler)
{
	auto it = findWrapper (timers, handler);
	if (it == timers.end ())
		return false;
	TimerWrapper* wrapper = *it;
	// Erased first, so a re-entrant unregister of the same handler finds nothing. The host is told
	// before the adapter's reference goes, so the wrapper still exists while the host removes it.
	timers.erase (it);
	host->unregisterTimer (wrapper);
	retire (wrapper);
	return true;
}

bool X11HostRunLoop::registerEventHandler (int fd, IRunLoopEventHandler* handler)
{
	// A negative descriptor is refused before anything is allocated or sent to the host.
	if (!handler || fd < 0 || findWrapper (eventHandlers, handler) != eventHandlers.end ())
		return false;
	auto* wrapper = new EventWrapper (handler, fd);
	if (host->registerEventHandler (wrapper, fd) != kResultOk)
	{
		retire (wrapper);
		return false;
	}
	eventHandlers.push_back (wrapper);
	return true;
}

bool X11HostRunLoop::unregisterEventHandler (IRunLoopEventHandler* handler)
{
	auto it = findWrapper (eventHandlers, handler);
	if (it == eventHandlers.end ())
		return false;
	EventWrapper* wrapper = *it;
	eventHandlers.erase (it);
	host->unregisterEventHandler (wrapper);
	retire (wrapper);
	return true;
}

} // VSTGUI
