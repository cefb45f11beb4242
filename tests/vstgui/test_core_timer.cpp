// Timers through the manual run loop.

#include "vstgui/cvstguitimer.h"
#include "vstgui/runloop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VSTGUI;

namespace {

// Each notification records the message and the loop's current time, so the tests can check both
// the message sent and when each tick came; loop is read without a check and must be set before
// the timer fires.
struct Target : CBaseObject
{
	std::vector<uint64_t> ticks;
	ManualRunLoop* loop {nullptr};
	IdStringPtr lastMessage {nullptr};
	CMessageResult notify (CBaseObject*, IdStringPtr message) override
	{
		lastMessage = message;
		ticks.push_back (loop->now ());
		return kMessageNotified;
	}
};

} // namespace

TEST (GuiTimer, FiresEveryIntervalWithTheTimerMessage)
{
	ManualRunLoop loop;
	ScopedRunLoop scope (&loop);
	Target target;
	target.loop = &loop;
	// The timer is made with new and never wrapped, so the single forget at the end releases it;
	// false leaves it stopped, so no timer is registered yet.
	auto* timer = new CVSTGUITimer (&target, 100, false);
	EXPECT_EQ (loop.getNumTimers (), 0u);
	EXPECT_TRUE (timer->setFireTime (50)); // not running: only stored
	EXPECT_EQ (loop.getNumTimers (), 0u);
	EXPECT_TRUE (timer->start ());
	EXPECT_TRUE (timer->start ()); // already running
	EXPECT_EQ (loop.getNumTimers (), 1u);

	// Trace with the stored fire time of 50: the clock reaches 49 with no tick, then 50 gives one
	// tick, then the step to 170 passes 100 and 150, which gives two more ticks.
	EXPECT_EQ (loop.advance (49), 0u);
	EXPECT_EQ (loop.advance (1), 1u);
	EXPECT_EQ (loop.advance (120), 2u);
	EXPECT_EQ (target.ticks, (std::vector<uint64_t> {50, 100, 150}));
	EXPECT_EQ (target.lastMessage, CVSTGUITimer::kMsgTimer);
	EXPECT_EQ (target.getNbReference (), 1); // held raw

	// a new fire time restarts from now (170)
	timer->setFireTime (100);
	// Restarted at 170 with a fire time of 100, the next tick is due at 270, so reaching 269
	// leaves the last tick at 150.
	loop.advance (99);
	EXPECT_EQ (target.ticks.back (), 150u);
	loop.advance (1);
	EXPECT_EQ (target.ticks.back (), 270u);

	EXPECT_TRUE (timer->stop ());
	EXPECT_FALSE (timer->stop ());
	EXPECT_EQ (loop.getNumTimers (), 0u);
	// Once stopped, a long advance adds nothing to the four ticks already recorded.
	loop.advance (1000);
	EXPECT_EQ (target.ticks.size (), 4u);

	timer->start ();
	timer->forget (); // released while running: unregisters
	EXPECT_EQ (loop.getNumTimers (), 0u);
}

TEST (GuiTimer, NoRunLoopMeansNoStart)
{
	ScopedRunLoop none (nullptr);
	Target target;
	// As the callback test shows, true starts the timer at construction; with no run loop in scope
	// that start fails, so the timer is not running.
	auto timer = owned (new CVSTGUITimer (&target, 50, true));
	EXPECT_FALSE (timer->isRunning ());
	EXPECT_FALSE (timer->start ());
}

TEST (GuiTimer, CallbackMayStopOrReleaseItsOwnTimer)
{
	ManualRunLoop loop;
	ScopedRunLoop scope (&loop);
	CVSTGUITimer* selfReleasing = nullptr;
	int calls = 0;
	selfReleasing = new CVSTGUITimer (
	    [&] (CVSTGUITimer* t) {
		    ++calls;
		    EXPECT_EQ (t, selfReleasing);
		    t->forget (); // the last reference goes inside the tick
	    },
	    10, true);
	int otherCalls = 0;
	auto other = owned (new CVSTGUITimer ([&] (CVSTGUITimer* t) {
		if (++otherCalls == 2)
			t->stop ();
	}, 10, true));
	EXPECT_EQ (loop.getNumTimers (), 2u);
	// Both timers fire every 10; the self-releasing one is gone after its first tick, and the
	// other stops itself on its second tick at 20, so none stays registered.
	loop.advance (100);
	EXPECT_EQ (calls, 1);
	EXPECT_EQ (otherCalls, 2);
	EXPECT_EQ (loop.getNumTimers (), 0u);
}

TEST (GuiRunLoop, EventHandlersAreCalledByDescriptor)
{
	ManualRunLoop loop;
	struct Handler : IRunLoopEventHandler
	{
		int events = 0;
		void onEvent () override { ++events; }
	} h, other;
	// A handler is taken for one descriptor only, and a descriptor accepts one handler only.
	EXPECT_TRUE (loop.registerEventHandler (7, &h));
	EXPECT_FALSE (loop.registerEventHandler (8, &h));
	EXPECT_FALSE (loop.registerEventHandler (7, &other)); // one handler per descriptor, as in a host
	EXPECT_TRUE (loop.signalEvent (7));
	EXPECT_FALSE (loop.signalEvent (8));
	EXPECT_EQ (h.events, 1);
	EXPECT_TRUE (loop.unregisterEventHandler (&h));
	EXPECT_EQ (loop.getNumEventHandlers (), 0u);
}
