#pragma once

// A VST3 host's Linux run loop for tests: poll() on the registered file
// descriptors, timers on the steady clock. Like a careful host it holds a
// reference on every handler while it is registered, and like the reference
// host it refuses a second handler for a descriptor. UI thread only.

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace TarvikTest {

class PollRunLoop : public Steinberg::Linux::IRunLoop
{
public:
	using FileDescriptor = Steinberg::Linux::FileDescriptor;
	using Clock = std::chrono::steady_clock;

	PollRunLoop () = default;
	~PollRunLoop ();
	PollRunLoop (const PollRunLoop&) = delete;
	PollRunLoop& operator= (const PollRunLoop&) = delete;

	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    FileDescriptor fd) override;
	Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval ms) override;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
	// Not reference-counted: the test owns the loop.
	Steinberg::uint32 PLUGIN_API addRef () override { return 1000; }
	Steinberg::uint32 PLUGIN_API release () override { return 1000; }

	// Runs until done answers true or maxMs have passed; true when done.
	bool runUntil (const std::function<bool ()>& done, int maxMs);
	void runFor (int ms);

	std::size_t getNumHandlers () const { return timers.size () + events.size (); }
	std::size_t getNumTimers () const { return timers.size (); }
	std::size_t getNumEventHandlers () const { return events.size (); }
	// Intervals of the registered timers, in registration order.
	std::vector<Steinberg::Linux::TimerInterval> getTimerIntervals () const;
	// Timer calls made so far (all timers).
	std::uint64_t getNumTimerCalls () const { return timerCalls; }

	// Refuses every descriptor while set (a loop that cannot watch more).
	bool refuseEventHandlers {false};

private:
	void runOnce (int maxWaitMs);
	bool isRegistered (Steinberg::FUnknown* handler) const;

	struct Timer
	{
		Steinberg::Linux::ITimerHandler* handler;
		Steinberg::Linux::TimerInterval interval;
		Clock::time_point due;
	};
	struct Event
	{
		Steinberg::Linux::IEventHandler* handler;
		FileDescriptor fd;
	};
	std::vector<Timer> timers;
	std::vector<Event> events;
	std::uint64_t timerCalls {0};
};

} // namespace TarvikTest
