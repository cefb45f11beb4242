// The Windows loop timer of the restart delivery: it fires on the message loop
// of the thread that made it, never after it is destroyed, and its window goes
// with it (on its own thread, also when another thread destroys it).
#include "messageloop.h"
#include "win32messagetimer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <thread>

using Steinberg::Vst::Zelvo::Win32MessageTimer;

namespace {

struct CountingHandler : VSTGUI::IRunLoopTimerHandler
{
    void onTimer () override { ++calls; }
    int calls = 0;
};

size_t timerWindowsOfThisThread ()
{
    return tarviktest::messageWindowsOfThisThread (Win32MessageTimer::kWindowClass);
}

// Pumps this thread's messages for about `ms` milliseconds.
void pump (unsigned ms)
{
    tarviktest::pumpMessagesUntil ([] { return false; }, ms);
}

TEST (Win32MessageTimer, FiresOnTheLoopOfItsThreadAndNotAfterItGoes)
{
    CountingHandler handler;
    auto timer = std::make_unique<Win32MessageTimer> (&handler, 1);
    ASSERT_TRUE (timer->ok ());
    EXPECT_EQ (timerWindowsOfThisThread (), 1u);
    EXPECT_EQ (handler.calls, 0); // only the loop calls it
    pump (100);
    EXPECT_GT (handler.calls, 0);

    timer.reset ();
    EXPECT_EQ (timerWindowsOfThisThread (), 0u);
    const int before = handler.calls;
    pump (50);
    EXPECT_EQ (handler.calls, before);
}

TEST (Win32MessageTimer, DestroyedFromAnotherThreadItCallsNothingMoreAndItsWindowGoesOnItsThread)
{
    CountingHandler handler;
    auto timer = std::make_unique<Win32MessageTimer> (&handler, 1);
    ASSERT_TRUE (timer->ok ());
    Sleep (30); // a WM_TIMER is due in this thread's queue
    std::thread other ([&] { timer.reset (); });
    other.join ();
    EXPECT_EQ (timerWindowsOfThisThread (), 1u); // a window goes on its own thread only
    pump (50);
    EXPECT_EQ (handler.calls, 0);
    EXPECT_EQ (timerWindowsOfThisThread (), 0u);
}

} // namespace
