// Telling the host that parameter values changed (a program change, a preset
// pushed from the editor) without ever calling the host back from inside the
// call that caused it. A host may hold a lock around its program change and
// take it again in restartComponent, so the restart is only marked pending
// there and sent later, from a call of its own:
//
// - when the host offers a Linux run loop (its component handler, the host
//   context given to initialize, or the plug frame of an attached view, asked
//   in that order), a one-shot timer sends it from the loop;
// - otherwise the host's next query into the controller sends it first, when
//   that query is the host's own (not nested in another call into the plug-in,
//   not made by the editor or the shell themselves) and comes on the thread
//   that made the request.
//
// Requests made before the restart goes out give one restart. A state restore
// drops a pending restart (the host re-reads the values itself); a change of
// component handler and terminate cancel it and unregister the timer.
#pragma once

#include "vstgui/runloop.h"

#include <atomic>
#include <memory>
#include <thread>

namespace VSTGUI {
class X11HostRunLoop;
}

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class PluginEditor;
class VST3Plugin;

class RestartRequest : private VSTGUI::IRunLoopTimerHandler
{
public:
    explicit RestartRequest (VST3Plugin& plugin);
    ~RestartRequest () override;

    RestartRequest (const RestartRequest&) = delete;
    RestartRequest& operator= (const RestartRequest&) = delete;

    /** A call into the plug-in (from the host, or from the editor on the host's
        loop), for as long as it runs. Calls nested in it never send a restart.
        A null request makes an empty scope. */
    class Call
    {
    public:
        explicit Call (RestartRequest* request);
        ~Call ();
        Call (const Call&) = delete;
        Call& operator= (const Call&) = delete;
        /** No other call into the plug-in was running when this one began. */
        bool isOutermost () const { return outermost; }

    protected:
        RestartRequest* request;
        bool outermost = false;
    };

    /** A host query into the controller: when it is the only call into the
        plug-in, comes on the requesting thread and no timer is armed, it sends
        a pending restart before it answers. */
    class Query : public Call
    {
    public:
        explicit Query (RestartRequest* request);
    };

    /** Values changed under the host: a restart goes out later. */
    void request ();
    /** A state restore: a pending restart is not sent. */
    void drop ();
    /** A new component handler or terminate: nothing pending, no timer left. */
    void cancel ();
    /** An attached view is going: a timer on its frame's loop moves to another
        loop, or the restart waits for the host's next query. */
    void viewLeaving (const PluginEditor* view);

    bool isPending () const { return pending.load (std::memory_order_acquire); }
    bool isTimerArmed () const { return armed.load (std::memory_order_acquire); }

private:
    bool arm (const PluginEditor* leaving) noexcept;
    void disarm ();
    void send ();
    void onTimer () override;
    std::unique_ptr<VSTGUI::X11HostRunLoop> findLoop (const PluginEditor* leaving,
                                                      const PluginEditor*& source) const;

    VST3Plugin& plugin;
    std::atomic<bool> pending {false};
    std::atomic<bool> armed {false};
    std::atomic<std::thread::id> requestThread {};
    std::atomic<int> activeCalls {0};
    // Touched on the UI thread only. The adapter holds the host's loop while
    // the timer is registered; a late call of the host's reaches nothing.
    std::unique_ptr<VSTGUI::X11HostRunLoop> timerLoop;
    const PluginEditor* loopView = nullptr; // the view whose frame gave the loop, if any
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
