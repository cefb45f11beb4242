// The layer's run loop on a VST3 host's Linux run loop: handler wrappers,
// their reference counts and their lifetime against the host's.

#include "vstgui/platform/iplatformframe.h"
#include "vstgui/platform/x11/x11runloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace VSTGUI;
using namespace Steinberg;

namespace {

// Host run loop that keeps a reference on every handler it holds, as a
// careful host does, and lets the test fire them.
class RecordingHostRunLoop : public Linux::IRunLoop
{
public:
	~RecordingHostRunLoop ()
	{
		for (auto& t : timers)
			t.handler->release ();
		for (auto& e : events)
			e.handler->release ();
	}

	tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
	{
		if (refuse)
			return kResultFalse;
		handler->addRef ();
		events.push_back ({handler, fd});
		return kResultOk;
	}
	tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
	{
		auto it = std::find_if (events.begin (), events.end (), [&] (auto& e) { return e.handler == handler; });
		if (it == events.end ())
			return kInvalidArgument;
		// released later, as hosts that unregister from inside a callback do
		released.push_back (it->handler);
		events.erase (it);
		return kResultOk;
	}
	tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
	{
		if (refuse)
			return kResultFalse;
		handler->addRef ();
		timers.push_back ({handler, ms});
		return kResultOk;
	}
	tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
	{
		auto it = std::find_if (timers.begin (), timers.end (), [&] (auto& t) { return t.handler == handler; });
		if (it == timers.end ())
			return kInvalidArgument;
		released.push_back (it->handler);
		timers.erase (it);
		return kResultOk;
	}
	void releaseUnregistered ()
	{
		for (auto* h : released)
			h->release ();
		released.clear ();
	}

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
		{
			addRef ();
			*obj = static_cast<Linux::IRunLoop*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return ++refCount; }
	uint32 PLUGIN_API release () override { return --refCount; }

	struct Timer
	{
		Linux::ITimerHandler* handler;
		Linux::TimerInterval interval;
	};
	struct Event
	{
		Linux::IEventHandler* handler;
		Linux::FileDescriptor fd;
	};
	std::vector<Timer> timers;
	std::vector<Event> events;
	std::vector<FUnknown*> released;
	uint32 refCount {1};
	bool refuse {false};
};

// Host frame without a run loop.
class PlainHostObject : public FUnknown
{
public:
	tresult PLUGIN_API queryInterface (const TUID, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () override { return 2; }
	uint32 PLUGIN_API release () override { return 1; }
};

struct CountingTimer : IRunLoopTimerHandler
{
	void onTimer () override
	{
		++calls;
		if (onCall)
			onCall ();
	}
	int calls {0};
	std::function<void ()> onCall;
};

struct CountingEvent : IRunLoopEventHandler
{
	void onEvent () override { ++calls; }
	int calls {0};
};

uint32 countOf (FUnknown* object)
{
	object->addRef ();
	return object->release ();
}

} // namespace

TEST (X11HostRunLoop, RegistersWrappersAndForwardsCalls)
{
	RecordingHostRunLoop host;
	{
		X11HostRunLoop loop (&host);
		EXPECT_EQ (host.refCount, 2u);
		CountingTimer timer;
		CountingEvent event;

		ASSERT_TRUE (loop.registerTimer (50, &timer));
		EXPECT_FALSE (loop.registerTimer (50, &timer)); // once per handler
		ASSERT_TRUE (loop.registerEventHandler (7, &event));
		EXPECT_FALSE (loop.registerEventHandler (7, &event));
		EXPECT_FALSE (loop.registerEventHandler (-1, &event));
		ASSERT_EQ (host.timers.size (), 1u);
		ASSERT_EQ (host.events.size (), 1u);
		EXPECT_EQ (host.timers[0].interval, 50u);
		EXPECT_EQ (host.events[0].fd, 7);

		// the wrappers answer for their interfaces and FUnknown only
		Linux::ITimerHandler* asTimer = nullptr;
		ASSERT_EQ (host.timers[0].handler->queryInterface (Linux::ITimerHandler::iid, (void**)&asTimer), kResultOk);
		EXPECT_EQ (asTimer, host.timers[0].handler);
		asTimer->release ();
		void* other = &host;
		EXPECT_EQ (host.timers[0].handler->queryInterface (Linux::IEventHandler::iid, &other), kNoInterface);
		EXPECT_EQ (other, nullptr);

		host.timers[0].handler->onTimer ();
		host.timers[0].handler->onTimer ();
		host.events[0].handler->onFDIsSet (7);
		EXPECT_EQ (timer.calls, 2);
		EXPECT_EQ (event.calls, 1);

		// the destructor unregisters what is left
	}
	EXPECT_TRUE (host.timers.empty ());
	EXPECT_TRUE (host.events.empty ());
	EXPECT_EQ (host.released.size (), 2u);
	host.releaseUnregistered ();
	EXPECT_EQ (host.refCount, 1u);
}

TEST (X11HostRunLoop, WrapperOutlivesUnregisterUntilTheHostReleasesIt)
{
	RecordingHostRunLoop host;
	X11HostRunLoop loop (&host);
	CountingTimer timer;
	ASSERT_TRUE (loop.registerTimer (10, &timer));
	Linux::ITimerHandler* wrapper = host.timers[0].handler;
	EXPECT_EQ (countOf (wrapper), 2u); // adapter + host

	// the handler stops itself from inside its own tick
	timer.onCall = [&] { EXPECT_TRUE (loop.unregisterTimer (&timer)); };
	wrapper->onTimer ();
	EXPECT_EQ (timer.calls, 1);
	EXPECT_EQ (loop.getNumTimers (), 0u);
	EXPECT_TRUE (host.timers.empty ());
	EXPECT_EQ (countOf (wrapper), 1u); // only the host's reference is left

	// a late call from the host reaches nobody
	wrapper->onTimer ();
	EXPECT_EQ (timer.calls, 1);
	EXPECT_FALSE (loop.unregisterTimer (&timer));
	host.releaseUnregistered (); // deletes the wrapper (ASan checks the rest)
}

TEST (X11HostRunLoop, RefusedRegistrationAndMissingRunLoop)
{
	RecordingHostRunLoop host;
	host.refuse = true;
	X11HostRunLoop loop (&host);
	CountingTimer timer;
	CountingEvent event;
	EXPECT_FALSE (loop.registerTimer (50, &timer));
	EXPECT_FALSE (loop.registerEventHandler (3, &event));
	EXPECT_EQ (loop.getNumTimers (), 0u);
	EXPECT_EQ (loop.getNumEventHandlers (), 0u);

	// The host frame is asked for its run loop
	EXPECT_EQ (X11HostRunLoop::fromHost (nullptr), nullptr);
	PlainHostObject plain;
	EXPECT_EQ (X11HostRunLoop::fromHost (&plain), nullptr);
	{
		auto adapter = X11HostRunLoop::fromHost (&host);
		ASSERT_NE (adapter, nullptr);
		EXPECT_EQ (adapter->getHostRunLoop (), &host);
		EXPECT_EQ (host.refCount, 3u); // ours, the first adapter's, this one's
	}
	EXPECT_EQ (host.refCount, 2u);

	// Making an adapter installs the X11 backend for the embed type
	EXPECT_NE (getPlatformFrameFactory (kX11EmbedWindowID), nullptr);
}
