#pragma once

// A private X server (Xvfb) for a test process. One server per process:
// sharedXvfb() starts it on first use, on a display number the server picks
// itself (-displayfd), and stops it when the process exits.
//
// Tests that cannot get a server skip, unless the environment sets
// TARVIK_REQUIRE_X11=1 (as CI does): then they fail.

#include <string>
#include <sys/types.h>

namespace TarvikTest {

struct XvfbScreen
{
	int width {1024};
	int height {768};
	int depth {24};
};

class XvfbServer
{
public:
	explicit XvfbServer (XvfbScreen screen = {});
	~XvfbServer ();
	XvfbServer (const XvfbServer&) = delete;
	XvfbServer& operator= (const XvfbServer&) = delete;

	// Starts the server (-noreset) and waits, bounded, until it accepts
	// connections. False when Xvfb is missing or does not come up.
	bool start ();
	void stop ();

	bool isRunning () const { return pid > 0; }
	// The display name, e.g. ":3"; empty until started.
	const std::string& getName () const { return name; }
	const XvfbScreen& getScreen () const { return screen; }

private:
	XvfbScreen screen;
	pid_t pid {0};
	std::string name;
};

// The process's server, started on the first call with the given screen
// (later calls get the same server whatever screen they ask for). Sets
// DISPLAY to it. Null when it cannot be started; a failed start is not
// retried.
XvfbServer* sharedXvfb (XvfbScreen screen = {});

// True when TARVIK_REQUIRE_X11 is set to 1: a missing server is a failure.
bool x11Required ();

} // namespace TarvikTest

// In a test body or SetUp: skips the test, or fails it when X11 is required,
// unless the process's server runs. Leaves `server` pointing at it.
#define TARVIK_REQUIRE_XVFB(server, ...)                                                             \
	do                                                                                               \
	{                                                                                                \
		server = ::TarvikTest::sharedXvfb (__VA_ARGS__);                                             \
		if (!server)                                                                                 \
		{                                                                                            \
			if (::TarvikTest::x11Required ())                                                        \
				FAIL () << "no X server: Xvfb could not be started and TARVIK_REQUIRE_X11=1";        \
			else                                                                                     \
				GTEST_SKIP () << "no X server: Xvfb could not be started";                           \
		}                                                                                            \
	} while (0)
