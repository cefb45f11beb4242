#pragma once

// File descriptors that several users (the X11 frames of one connection)
// watch together. Each user comes with the run loop it opened with; the
// descriptors are registered once, through the run loop of one user (the
// holder), whatever loops the others came with: whichever loop calls, the
// one target serves every user. When the last user on the holding run loop
// leaves, the registration moves to the run loop of another user
// (unregistered first: a host loop may refuse a descriptor it still
// watches); the last user's leaving unregisters it. UI thread only.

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

	// user watches the descriptors from now on through loop (which must
	// outlive user's removal). Registers them with loop when nothing holds
	// them. False when loop refused one (nothing stays registered through it,
	// and user is not added), or user is already added.
	bool add (const void* user, IRunLoop* loop);
	// user stops watching; the registration moves or goes as described above.
	// False for a user that was not added.
	bool remove (const void* user);
	// Unregisters the descriptors and drops every user (the descriptors are
	// no longer worth watching).
	void clear ();

	std::size_t getNumUsers () const { return users.size (); }
	// The run loop the descriptors are registered through, or null.
	IRunLoop* getRegisteredLoop () const { return registeredLoop; }
	// Users are left but the run loops of all of them refused the
	// registration: nothing calls the target until a user whose loop takes
	// it is added.
	bool isStranded () const { return !users.empty () && !registeredLoop; }

private:
	struct Forwarder;
	struct User
	{
		const void* user;
		IRunLoop* loop;
	};

	// Registers every handler with loop; on a refusal the ones registered so
	// far are unregistered and the answer is false.
	bool registerAll (IRunLoop* loop);
	void unregisterAll ();

	std::vector<User> users;
	std::vector<std::unique_ptr<Forwarder>> handlers; // one per descriptor
	IRunLoop* registeredLoop {nullptr};
};

} // VSTGUI
