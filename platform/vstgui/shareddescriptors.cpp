#include "vstgui/shareddescriptors.h"

#include <algorithm>

namespace VSTGUI {

// One handler per descriptor. The handler that is being called may be
// unregistered by its own call: it touches nothing of itself after calling
// the target.
struct SharedDescriptors::Forwarder : IRunLoopEventHandler
{
	Forwarder (int descriptor, IRunLoopEventHandler* t) : fd (descriptor), target (t) {}
	void onEvent () override { target->onEvent (); }
	int fd;
	IRunLoopEventHandler* target;
};

SharedDescriptors::SharedDescriptors (std::vector<int> fds, IRunLoopEventHandler* target)
{
	for (int fd : fds)
		handlers.push_back (std::make_unique<Forwarder> (fd, target));
}

SharedDescriptors::~SharedDescriptors ()
{
	unregisterAll ();
}

bool SharedDescriptors::registerAll (IRunLoop* loop)
{
	for (std::size_t i = 0; i < handlers.size (); ++i)
	{
		if (!loop->registerEventHandler (handlers[i]->fd, handlers[i].get ()))
		{
			while (i-- > 0)
				loop->unregisterEventHandler (handlers[i].get ());
			return false;
		}
	}
	registeredLoop = loop;
	return true;
}

void SharedDescriptors::unregisterAll ()
{
	if (!registeredLoop)
		return;
	for (auto& handler : handlers)
		registeredLoop->unregisterEventHandler (handler.get ());
	registeredLoop = nullptr;
}

bool SharedDescriptors::add (const void* user, IRunLoop* loop)
{
	if (!loop)
		return false;
	for (const User& u : users)
		if (u.user == user)
			return false;
	if (!registeredLoop && !registerAll (loop))
		return false;
	users.push_back ({user, loop});
	return true;
}

bool SharedDescriptors::remove (const void* user)
{
	auto leaving = std::find_if (users.begin (), users.end (), [user] (const User& u) { return u.user == user; });
	if (leaving == users.end ())
		return false;
	users.erase (leaving);
	// Users that opened with the holding run loop keep it where it is.
	if (!registeredLoop ||
	    std::any_of (users.begin (), users.end (), [this] (const User& u) { return u.loop == registeredLoop; }))
		return true;
	// The holding run loop may go with its user: the registration moves to
	// the run loop of another user, or goes with the last one.
	unregisterAll ();
	for (const User& u : users)
		if (registerAll (u.loop))
			return true;
	return true;
}

void SharedDescriptors::clear ()
{
	unregisterAll ();
	users.clear ();
}

} // VSTGUI
