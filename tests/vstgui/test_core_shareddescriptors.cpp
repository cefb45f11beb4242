// Descriptors shared by several users, each with a run loop object of its
// own (as each editor view makes its own adapter) over a host loop that, like
// the reference host loop, takes one handler per descriptor (ManualRunLoop
// does).

#include "vstgui/runloop.h"
#include "vstgui/shareddescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr int kConnection = 10;
constexpr int kWakeUp = 11;

// The layer's adapter over a host loop; it goes when its user has gone.
class Adapter : public IRunLoop
{
public:
	explicit Adapter (ManualRunLoop& h) : host (h) {}
	bool registerTimer (uint64_t, IRunLoopTimerHandler*) override { return false; }
	bool unregisterTimer (IRunLoopTimerHandler*) override { return false; }
	bool registerEventHandler (int fd, IRunLoopEventHandler* handler) override
	{
		if (std::count (held.begin (), held.end (), handler) || refuse == fd || !host.registerEventHandler (fd, handler))
			return false;
		held.push_back (handler);
		return true;
	}
	bool unregisterEventHandler (IRunLoopEventHandler* handler) override
	{
		auto it = std::find (held.begin (), held.end (), handler);
		if (it == held.end ())
			return false;
		held.erase (it);
		return host.unregisterEventHandler (handler);
	}

	ManualRunLoop& host;
	std::vector<IRunLoopEventHandler*> held;
	int refuse {-1}; // a descriptor this adapter refuses
};

struct Target : IRunLoopEventHandler
{
	void onEvent () override
	{
		++calls;
		if (during)
			during ();
	}
	int calls {0};
	std::function<void ()> during;
};

// Each shared descriptor reaches the target once through the host loop.
void expectDriven (ManualRunLoop& host, Target& target, const std::string& what)
{
	EXPECT_EQ (host.getNumEventHandlers (), 2u) << what;
	const int before = target.calls;
	EXPECT_TRUE (host.signalEvent (kConnection)) << what;
	EXPECT_TRUE (host.signalEvent (kWakeUp)) << what;
	EXPECT_EQ (target.calls, before + 2) << what;
}

std::string orderName (const char* verb, const std::vector<int>& order)
{
	std::string name = verb;
	for (int i : order)
	{
		name += ' ';
		name += std::to_string (i);
	}
	return name;
}

} // namespace

// Two or three users, each with an adapter of its own over one host loop,
// added and removed in every order: the descriptors stay registered once, the
// holder's adapter holds nothing once its user has gone, and the last user
// leaves nothing behind.
TEST (SharedDescriptors, OneRegistrationForTwoOrThreeUsersAddedAndRemovedInEveryOrder)
{
	for (int count : {2, 3})
	{
		std::vector<int> opening (count);
		std::iota (opening.begin (), opening.end (), 0);
		do
		{
			std::vector<int> closing = opening;
			std::sort (closing.begin (), closing.end ());
			do
			{
				const std::string what = orderName ("open", opening) + ", " + orderName ("close", closing);
				ManualRunLoop host;
				Target target;
				std::vector<std::unique_ptr<Adapter>> adapters;
				for (int i = 0; i < count; ++i)
					adapters.push_back (std::make_unique<Adapter> (host));
				SharedDescriptors shared ({kConnection, kWakeUp}, &target);
				int users[3];

				for (int i : opening)
				{
					ASSERT_TRUE (shared.add (&users[i], adapters[i].get ())) << what;
					expectDriven (host, target, what);
				}
				EXPECT_EQ (shared.getRegisteredLoop (), adapters[opening[0]].get ()) << what;

				for (std::size_t n = 0; n < closing.size (); ++n)
				{
					const int i = closing[n];
					EXPECT_TRUE (shared.remove (&users[i])) << what;
					// The user's adapter goes next: nothing may stay registered through it.
					EXPECT_TRUE (adapters[i]->held.empty ()) << what << ": after closing " << i;
					adapters[i].reset ();
					if (n + 1 < closing.size ())
						expectDriven (host, target, what + ": after closing " + std::to_string (i));
				}
				EXPECT_EQ (host.getNumEventHandlers (), 0u) << what;
				EXPECT_EQ (shared.getRegisteredLoop (), nullptr) << what;
				EXPECT_EQ (shared.getNumUsers (), 0u) << what;
			} while (std::next_permutation (closing.begin (), closing.end ()));
		} while (std::next_permutation (opening.begin (), opening.end ()));
	}
}

// Users on two host loops (or two loop objects the layer cannot tell apart):
// one registration serves both, and it moves across when its loop's users
// have gone; two users on one adapter keep it there while either is left.
TEST (SharedDescriptors, OneRegistrationServesUsersOfOtherLoopsAndMovesToThem)
{
	ManualRunLoop hostA, hostB;
	Adapter a1 (hostA), a2 (hostA), b1 (hostB);
	Target target;
	int users[4];
	{
		SharedDescriptors shared ({kConnection, kWakeUp}, &target);
		ASSERT_TRUE (shared.add (&users[0], &a1));
		ASSERT_TRUE (shared.add (&users[1], &b1));
		ASSERT_TRUE (shared.add (&users[2], &a1));
		EXPECT_EQ (hostB.getNumEventHandlers (), 0u);
		expectDriven (hostA, target, "loop A serves all");

		EXPECT_TRUE (shared.remove (&users[0]));
		EXPECT_EQ (shared.getRegisteredLoop (), &a1);
		EXPECT_TRUE (shared.remove (&users[2]));
		EXPECT_TRUE (a1.held.empty ());
		EXPECT_EQ (hostA.getNumEventHandlers (), 0u);
		expectDriven (hostB, target, "moved to loop B");

		ASSERT_TRUE (shared.add (&users[3], &a2));
		EXPECT_EQ (shared.getRegisteredLoop (), &b1);
		// Destroyed with users left: nothing stays registered.
	}
	EXPECT_EQ (hostB.getNumEventHandlers (), 0u);
	EXPECT_TRUE (b1.held.empty ());
}

// A refused registration fails the user and leaves nothing. A hand-over that
// every remaining loop refuses strands the rest, which is told; a user whose
// loop takes the registration serves them all again.
TEST (SharedDescriptors, RefusalsFailTheNewUserOrStrandTheRestUntilALoopTakesIt)
{
	ManualRunLoop host;
	Adapter refusing (host), good (host), other (host);
	refusing.refuse = kWakeUp;
	Target target;
	SharedDescriptors shared ({kConnection, kWakeUp}, &target);
	int users[4];

	// The second descriptor is refused: the first one is taken back.
	EXPECT_FALSE (shared.add (&users[0], &refusing));
	EXPECT_EQ (host.getNumEventHandlers (), 0u);
	EXPECT_EQ (shared.getNumUsers (), 0u);
	EXPECT_FALSE (shared.remove (&users[0]));
	EXPECT_FALSE (shared.add (&users[0], nullptr));

	// A user is added once.
	ASSERT_TRUE (shared.add (&users[1], &good));
	EXPECT_FALSE (shared.add (&users[1], &other));
	EXPECT_FALSE (shared.isStranded ());

	// The holder goes and the remaining loop refuses the hand-over.
	ASSERT_TRUE (shared.add (&users[0], &refusing));
	EXPECT_TRUE (shared.remove (&users[1]));
	EXPECT_TRUE (good.held.empty ());
	EXPECT_EQ (host.getNumEventHandlers (), 0u);
	EXPECT_TRUE (shared.isStranded ());

	// A user whose loop takes it.
	ASSERT_TRUE (shared.add (&users[2], &other));
	EXPECT_FALSE (shared.isStranded ());
	expectDriven (host, target, "after the stranded user's rescue");
	EXPECT_TRUE (shared.remove (&users[0]));
	EXPECT_TRUE (shared.remove (&users[2]));
	EXPECT_EQ (host.getNumEventHandlers (), 0u);
	EXPECT_FALSE (shared.isStranded ());
}

TEST (SharedDescriptors, TheLastUserLeavingFromInsideTheCallUnregistersEverything)
{
	ManualRunLoop host;
	Adapter a (host), b (host);
	Target target;
	SharedDescriptors shared ({kConnection, kWakeUp}, &target);
	int users[2];
	ASSERT_TRUE (shared.add (&users[0], &a));
	ASSERT_TRUE (shared.add (&users[1], &b));
	// An event closes both editors, the holder first.
	target.during = [&] {
		shared.remove (&users[0]);
		shared.remove (&users[1]);
	};
	EXPECT_TRUE (host.signalEvent (kConnection));
	EXPECT_EQ (target.calls, 1);
	EXPECT_EQ (host.getNumEventHandlers (), 0u);
	EXPECT_TRUE (a.held.empty () && b.held.empty ());
}
