#include "vstgui/shareddescriptors.h"

#include <algorithm>

namespace VSTGUI {

// One handler per descriptor and host loop. The handler that is being called
// may be unregistered (and deleted) by its own call: it touches nothing of
// itself after calling the target.
struct SharedDescriptors::Forwarder : IRunLoopEventHandler
{
	Forwarder (int descriptor, IRunLoopEventHandler* t) : fd (descriptor), target (t) {}
	void onEvent () override { target->onEvent (); }
	int fd;
	IRunLoopEventHandler* target;
};

struct SharedDescriptors::Registration
{
	const void* hostLoop;
	IRunLoop* loop {nullptr}; // the run loop the handlers are registered through
	std::vector<std::unique_ptr<Forwarder>> handlers;
};

SharedDescriptors::SharedDescriptors (std::vector<int> fds, IRunLoopEventHandler* t)
: descriptors (std::move (fds)), target (t)
{
}

SharedDescriptors::~SharedDescriptors ()
{
	for (auto& registration : registrations)
		unregisterAll (*registration);
}

bool SharedDescriptors::registerAll (Registration& registration, IRunLoop* loop)
{
	for (std::size_t i = 0; i < registration.handlers.size (); ++i)
	{
		Forwarder* handler = registration.handlers[i].get ();
		if (!loop->registerEventHandler (handler->fd, handler))
		{
			while (i-- > 0)
				loop->unregisterEventHandler (registration.handlers[i].get ());
			return false;
		}
	}
	registration.loop = loop;
	return true;
}

void SharedDescriptors::unregisterAll (Registration& registration)
{
	if (!registration.loop)
		return;
	for (auto& handler : registration.handlers)
		registration.loop->unregisterEventHandler (handler.get ());
	registration.loop = nullptr;
}

IRunLoop* SharedDescriptors::getRegisteredLoop (const void* hostLoop) const
{
	for (auto& registration : registrations)
		if (registration->hostLoop == hostLoop)
			return registration->loop;
	return nullptr;
}

bool SharedDescriptors::add (const void* user, IRunLoop* loop)
{
	if (!loop)
		return false;
	for (const User& u : users)
		if (u.user == user)
			return false;
	const void* hostLoop = loop->getHostLoop ();
	auto found = std::find_if (registrations.begin (), registrations.end (),
	                           [hostLoop] (auto& r) { return r->hostLoop == hostLoop; });
	if (found == registrations.end ())
	{
		auto registration = std::make_unique<Registration> ();
		registration->hostLoop = hostLoop;
		for (int fd : descriptors)
			registration->handlers.push_back (std::make_unique<Forwarder> (fd, target));
		if (!registerAll (*registration, loop))
			return false;
		registrations.push_back (std::move (registration));
	}
	users.push_back ({user, loop});
	return true;
}

bool SharedDescriptors::remove (const void* user)
{
	auto leaving = std::find_if (users.begin (), users.end (), [user] (const User& u) { return u.user == user; });
	if (leaving == users.end ())
		return false;
	IRunLoop* loop = leaving->loop;
	users.erase (leaving);

	const void* hostLoop = loop->getHostLoop ();
	auto found = std::find_if (registrations.begin (), registrations.end (),
	                           [hostLoop] (auto& r) { return r->hostLoop == hostLoop; });
	if (found == registrations.end ())
		return true;
	Registration& registration = **found;
	// Users that opened with the run loop holding the registration keep it
	// where it is.
	if (std::any_of (users.begin (), users.end (), [&] (const User& u) { return u.loop == registration.loop; }))
		return true;
	// The run loop that holds it may go with its user: the registration moves
	// to the run loop of another user on the same host loop, unregistered
	// first (a host loop may refuse a descriptor it still watches).
	unregisterAll (registration);
	for (const User& u : users)
	{
		if (u.loop->getHostLoop () == hostLoop && registerAll (registration, u.loop))
			return true;
	}
	// No user on that host loop is left (or its run loop refused): the
	// registration goes, and with it the handlers (one may be running now).
	registrations.erase (found);
	return true;
}

} // VSTGUI
