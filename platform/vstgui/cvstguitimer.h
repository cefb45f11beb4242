#pragma once

// Timer on the current run loop. Each tick calls
// target->notify (timer, CVSTGUITimer::kMsgTimer), or the callback. The
// target is held by raw pointer: the timer never remembers it.

#include "vstgui/base.h"

#include <functional>
#include <memory>

namespace VSTGUI {

class IRunLoop;

class CVSTGUITimer : public CBaseObject
{
public:
	using CallbackFunc = std::function<void (CVSTGUITimer*)>;

	CVSTGUITimer (CBaseObject* target, uint32 fireTime = 100, bool doStart = false);
	CVSTGUITimer (const CallbackFunc& callback, uint32 fireTime = 100, bool doStart = true);
	~CVSTGUITimer () override;

	CVSTGUITimer (const CVSTGUITimer&) = delete;
	CVSTGUITimer& operator= (const CVSTGUITimer&) = delete;

	// Registers with the current run loop; false when there is none.
	// Starting a running timer does nothing and answers true.
	bool start ();
	// Unregisters from the run loop it was started on.
	bool stop ();
	// Changes the interval; a running timer restarts with it.
	bool setFireTime (uint32 newFireTime);
	uint32 getFireTime () const { return fireTime; }
	bool isRunning () const { return runLoop != nullptr; }

	// Message sent on each tick; compare by pointer.
	static IdStringPtr kMsgTimer;

private:
	struct Handler;
	void fire ();

	CBaseObject* target {nullptr};
	CallbackFunc callback;
	uint32 fireTime;
	IRunLoop* runLoop {nullptr};
	std::unique_ptr<Handler> handler;
};

} // VSTGUI
