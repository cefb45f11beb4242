// The Windows run loop: timers on a message-only window, fired by the
// thread's message loop. Message-only windows need no display.

#include "vstgui/cvstguitimer.h"
#include "vstgui/platform/win32/win32runloop.h"

#include "win32host.h"

#include <gtest/gtest.h>

#include <functional>

using namespace VSTGUI;
using TarvikTest::pumpFor;
using TarvikTest::pumpUntil;

namespace {

struct Tick : IRunLoopTimerHandler
{
	std::function<void ()> action;
	int count {0};
	void onTimer () override
	{
		++count;
		if (action)
			action ();
	}
};

} // namespace

TEST (Win32RunLoop, TimersFireFromTheMessageLoopUntilUnregistered)
{
	Win32RunLoop loop;
	ASSERT_NE (loop.getWindow (), nullptr);
	EXPECT_EQ (GetParent (loop.getWindow ()), nullptr);
	Tick fast, slow;
	ASSERT_TRUE (loop.registerTimer (10, &fast));
	ASSERT_TRUE (loop.registerTimer (50, &slow));
	EXPECT_FALSE (loop.registerTimer (10, &fast)); // once per handler
	EXPECT_FALSE (loop.registerTimer (10, nullptr));
	ASSERT_TRUE (pumpUntil ([&] { return slow.count >= 3; }, 5000));
	EXPECT_GT (fast.count, slow.count);

	EXPECT_TRUE (loop.unregisterTimer (&fast));
	EXPECT_FALSE (loop.unregisterTimer (&fast));
	const int stopped = fast.count;
	pumpFor (150);
	EXPECT_EQ (fast.count, stopped);
	EXPECT_GT (slow.count, 3);
	EXPECT_EQ (loop.getNumTimers (), 1u);

	// Windows has no descriptors to watch.
	struct Event : IRunLoopEventHandler
	{
		void onEvent () override {}
	} event;
	EXPECT_FALSE (loop.registerEventHandler (0, &event));
}

TEST (Win32RunLoop, HandlersMayUnregisterTimersOrDestroyTheLoopWhileTheyRun)
{
	Tick first, second;
	auto loop = std::make_unique<Win32RunLoop> ();
	// The first tick of either stops both; a tick of a killed timer that was
	// already queued finds nobody.
	first.action = [&] {
		loop->unregisterTimer (&first);
		loop->unregisterTimer (&second);
	};
	second.action = first.action;
	ASSERT_TRUE (loop->registerTimer (10, &first));
	ASSERT_TRUE (loop->registerTimer (10, &second));
	pumpUntil ([&] { return first.count + second.count > 0; }, 3000);
	pumpFor (100);
	EXPECT_EQ (first.count + second.count, 1);

	Tick last;
	last.action = [&] { loop.reset (); };
	ASSERT_TRUE (loop->registerTimer (10, &last));
	ASSERT_TRUE (loop->registerTimer (10, &first));
	ASSERT_TRUE (pumpUntil ([&] { return !loop; }, 3000));
	pumpFor (100);
	EXPECT_EQ (last.count, 1);
}

TEST (Win32RunLoop, TheLayersTimersRunOnIt)
{
	Win32RunLoop loop;
	ScopedRunLoop current (&loop);
	int ticks = 0;
	auto timer = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { ++ticks; }, 50, true);
	ASSERT_TRUE (timer->isRunning ());
	ASSERT_TRUE (pumpUntil ([&] { return ticks >= 2; }, 3000));
	timer->stop ();
	EXPECT_EQ (loop.getNumTimers (), 0u);
}
