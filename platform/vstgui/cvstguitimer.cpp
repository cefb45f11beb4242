/*
 * Wraps a run-loop registration: start registers a Handler, made once and reused across restarts,
 * with the run loop current at that moment, and each tick calls fire, which runs the callback if
 * set and otherwise notifies the target. A non-null runLoop means running; stop unregisters from
 * that same loop.
 */
#include "vstgui/cvstguitimer.h"

#include "vstgui/runloop.h"

namespace VSTGUI {

IdStringPtr CVSTGUITimer::kMsgTimer = "timer fired";

struct CVSTGUITimer::Handler : IRunLoopTimerHandler
{
	explicit Handler (CVSTGUITimer* t) : timer (t) {}
	void onTimer () override { timer->fire (); }
	CVSTGUITimer* timer;
};

CVSTGUITimer::CVSTGUITimer (CBaseObject* t, uint32 time, bool doStart) : target (t), fireTime (time)
{
	if (doStart)
		start ();
}

CVSTGUITimer::CVSTGUITimer (const CallbackFunc& cb, uint32 time, bool doStart) : callback (cb), fireTime (time)
{
	if (doStart)
		start ();
}

CVSTGUITimer::~CVSTGUITimer ()
{
	// Unregisters before the handler member is destroyed.
	stop ();
}

bool CVSTGUITimer::start ()
{
	if (runLoop)
		return true;
	IRunLoop* loop = getCurrentRunLoop ();
	if (!loop)
		return false;
	if (!handler)
		handler = std::make_unique<Handler> (this);
	// On failure runLoop stays null, so isRunning stays false.
	if (!loop->registerTimer (fireTime, handler.get ()))
		return false;
	runLoop = loop;
	return true;
}

bool CVSTGUITimer::stop ()
{
	if (!runLoop)
		return false;
	runLoop->unregisterTimer (handler.get ());
	runLoop = nullptr;
	return true;
}

bool CVSTGUITimer::setFireTime (uint32 newFireTime)
{
	fireTime = newFireTime;
	if (runLoop)
	{
		stop ();
		return start ();
	}
	return true;
}

void CVSTGUITimer::fire ()
{
	// keep the timer alive while its target runs (the target may release it)
	SharedPointer<CVSTGUITimer> guard (this);
	if (callback)
		callback (this);
	else if (target)
		target->notify (this, kMsgTimer);
}

} // VSTGUI
