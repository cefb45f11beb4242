// JUCE's Xlib wrappers, to flush its X connection and see events it has read
// but not handled, and its run loop's descriptors; Xlib's macros stay in this
// file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "message_loop.h"

#include "host_session.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace tarvik::host::editor {

namespace {

int millisecondsLeft(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

MessageLoop::MessageLoop()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw HostError(std::string("cannot make the message loop's pipe: ") + std::strerror(errno));
    wakeRead = fds[0];
    wakeWrite = fds[1];
}

MessageLoop::~MessageLoop()
{
    ::close(wakeRead);
    ::close(wakeWrite);
}

void MessageLoop::requestStop() noexcept
{
    stopped.store(true);
    const char byte = 's';
    [[maybe_unused]] const auto n = ::write(wakeWrite, &byte, 1);
}

bool MessageLoop::runFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    serve(0);  // whatever is pending now, even for a time of 0
    while (!stopRequested()) {
        const int left = millisecondsLeft(end);
        if (left <= 0)
            break;
        serve(left);
    }
    return !stopRequested();
}

void MessageLoop::runUntilStopped()
{
    while (!stopRequested())
        serve(-1);
}

void MessageLoop::serve(int timeoutMs)
{
    // Requests JUCE left in Xlib's buffer go out before the wait, and events
    // Xlib has already read are served without one: poll() does not see them.
    ::Display* display = nullptr;
    int xConnection = -1;
    bool xQueued = false;
    if (auto* xs = juce::XWindowSystem::getInstanceWithoutCreating(); xs != nullptr && xs->getDisplay() != nullptr) {
        display = xs->getDisplay();
        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xFlush(display);
        xQueued = x->xEventsQueued(display, QueuedAlready) > 0;
        xConnection = x->xConnectionNumber(display);
    }

    const auto registered = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::vector<pollfd> fds;
    fds.reserve(registered.size() + 1);
    fds.push_back({wakeRead, POLLIN, 0});
    for (int fd : registered)
        fds.push_back({fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), xQueued ? 0 : timeoutMs);
    if (ready < 0)
        return;  // EINTR
    if (fds[0].revents != 0) {
        char bytes[64];
        while (::read(wakeRead, bytes, sizeof bytes) > 0) {
        }
        stopped.store(true);
    }
    bool xServed = false;
    for (std::size_t k = 1; k < fds.size(); ++k) {
        if (fds[k].revents == 0)
            continue;
        xServed = xServed || fds[k].fd == xConnection;
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fds[k].fd);
    }
    if (xQueued && !xServed && xConnection >= 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(xConnection);
}

}  // namespace tarvik::host::editor
