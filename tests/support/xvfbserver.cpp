/*
 * Runs a private Xvfb child process for tests. start spawns it with -displayfd naming the write
 * end of a pipe, reads the display number the server writes there once it accepts connections, and
 * builds the name from it. stop clears the name, sends SIGTERM and escalates to SIGKILL if the
 * child has not exited within about three seconds. sharedXvfb keeps a single server in a
 * function-local static, tries to start it only once, and points DISPLAY at it; at exit the
 * static's destruction runs the destructor, which calls stop.
 */
#include "xvfbserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace TarvikTest {

using Clock = std::chrono::steady_clock;

XvfbServer::XvfbServer (XvfbScreen screen) : screen (screen) {}

XvfbServer::~XvfbServer () { stop (); }

bool XvfbServer::start ()
{
	if (pid > 0)
		return true;
	int fds[2];
	if (pipe (fds) != 0)
		return false;
	// Only the read end is close-on-exec, so the child does not hold it, while it inherits the
	// write end whose number is passed on the command line.
	fcntl (fds[0], F_SETFD, FD_CLOEXEC);
	const std::string fd = std::to_string (fds[1]);
	const std::string geometry =
	    std::to_string (screen.width) + "x" + std::to_string (screen.height) + "x" + std::to_string (screen.depth);
	// -noreset: without it the server resets whenever its last client leaves
	// (between two tests), and a test connecting meanwhile fails.
	std::vector<const char*> argv {"Xvfb", "-displayfd", fd.c_str (), "-nolisten", "tcp", "-noreset",
	                               "-screen",  "0",    geometry.c_str ()};
#ifdef TARVIK_X11_TEST_NO_SHM
	argv.insert (argv.end (), {"-extension", "MIT-SHM"});
#endif
	argv.push_back (nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
	const int spawned =
	    posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char* const*> (argv.data ()), environ);
	posix_spawn_file_actions_destroy (&actions);
	// The parent drops its copy of the write end so that, if the server exits without writing,
	// read returns 0 and the loop ends instead of waiting out the deadline.
	close (fds[1]);
	if (spawned != 0)
	{
		pid = 0;
		close (fds[0]);
		return false;
	}
	// The server writes its display number once it accepts connections.
	std::string number;
	const auto deadline = Clock::now () + std::chrono::seconds (15);
	while (Clock::now () < deadline)
	{
		pollfd p {fds[0], POLLIN, 0};
		// Polling in 100 ms slices lets the 15 s deadline be checked even while nothing arrives.
		if (poll (&p, 1, 100) <= 0)
			continue;
		char c;
		// End of file, a read error or the newline ends the number; the characters read before it
		// are kept.
		if (read (fds[0], &c, 1) != 1 || c == '\n')
			break;
		number += c;
	}
	close (fds[0]);
	// Nothing read means the server did not come up within the deadline or exited; stop reaps or
	// kills the child.
	if (number.empty ())
	{
		stop ();
		return false;
	}
	name = ":" + number;
	return true;
}

void XvfbServer::stop ()
{
	name.clear ();
	if (pid <= 0)
		return;
	kill (pid, SIGTERM);
	// 300 checks 10 ms apart give the server about three seconds to exit on SIGTERM.
	for (int i = 0; i < 300; ++i)
	{
		if (waitpid (pid, nullptr, WNOHANG) == pid)
		{
			pid = 0;
			return;
		}
		usleep (10000);
	}
	kill (pid, SIGKILL);
	waitpid (pid, nullptr, 0);
	pid = 0;
}

namespace {

struct SharedServer
{
	std::unique_ptr<XvfbServer> server;
	bool tried {false};
};

SharedServer& shared ()
{
	// Destroyed at exit, which stops the server.
	static SharedServer instance;
	return instance;
}

} // namespace

XvfbServer* sharedXvfb (XvfbScreen screen)
{
	auto& s = shared ();
	if (!s.tried)
	{
		// Set before starting, so a failed start is never retried and later calls return null.
		s.tried = true;
		auto server = std::make_unique<XvfbServer> (screen);
		if (server->start ())
			s.server = std::move (server);
	}
	// Set on every call, so DISPLAY points at the server again even if something changed it in
	// between.
	if (s.server)
		setenv ("DISPLAY", s.server->getName ().c_str (), 1);
	return s.server.get ();
}

bool x11Required ()
{
	const char* value = std::getenv ("TARVIK_REQUIRE_X11");
	return value && std::strcmp (value, "1") == 0;
}

} // namespace TarvikTest
