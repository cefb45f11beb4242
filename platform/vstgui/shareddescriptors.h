#pragma once

// File descriptors that several users (the X11 frames of one connection)
// watch together, each user through the run loop it opened with. Host run
// loops may refuse a second handler for a descriptor they already watch, and
// several run loops of the layer may stand for one host loop (one adapter per
// editor view): so each descriptor is registered once per host loop
// (IRunLoop::getHostLoop), through the run loop of one of its users, for as
// long as that host loop has users. When the user whose run loop holds the
// registration leaves, the run loop of another user on that host loop takes
// it over; the last user's leaving unregisters it. Whichever registered
// handler runs calls the one target. UI thread only.

#include "vstgui/runloop.h"

#include <memory>
#include <vector>

namespace VSTGUI {

class SharedDescriptors
{
public:
	// target is called when any of the descriptors is readable; it must
	// outlive this object.
	SharedDescriptors (std::vector<int> descriptors, IRunLoopEventHandler* target);
	// Unregisters whatever is still registered.
	~SharedDescriptors ();

	SharedDescriptors (const SharedDescriptors&) = delete;
	SharedDescriptors& operator= (const SharedDescriptors&) = delete;

	// user watches the descriptors from now on through loop. Registers them
	// with loop unless another user on the same host loop did. False when loop
	// refused one (nothing stays registered then, and user is not added) or
	// user is already added.
	bool add (const void* user, IRunLoop* loop);
	// user stops watching; the registration moves or goes as described above.
	// False for a user that was not added.
	bool remove (const void* user);

	std::size_t getNumUsers () const { return users.size (); }
	// Host loops the descriptors are registered with.
	std::size_t getNumRegistrations () const { return registrations.size (); }
	// The run loop that holds the registration for host loop hostLoop, or null.
	IRunLoop* getRegisteredLoop (const void* hostLoop) const;

private:
	struct Forwarder;
	struct Registration;
	struct User
	{
		const void* user;
		IRunLoop* loop;
	};

	// Registers every handler of registration with loop; on a refusal the
	// ones registered so far are unregistered and the answer is false.
	static bool registerAll (Registration& registration, IRunLoop* loop);
	static void unregisterAll (Registration& registration);

	std::vector<int> descriptors;
	IRunLoopEventHandler* target;
	std::vector<User> users;
	std::vector<std::unique_ptr<Registration>> registrations;
};

} // VSTGUI
