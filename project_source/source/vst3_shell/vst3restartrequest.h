// Telling the host that parameter values changed (a program change, a preset
// pushed from the editor). A host may hold a lock around its program change
// and take it again in restartComponent (Ardour does), so the restart is only
// marked pending where the values change, and goes out by the first of these
// delivery paths that the host offers when the request is made:
//
// 1. Loop timer. Linux: the host offers a Linux run loop (its component
//    handler, the host context given to initialize, or the plug frame of an
//    attached view, asked in that order): a one-shot timer sends it from the
//    loop. Windows: every host pumps messages on its UI thread, where the
//    request is made: a one-shot timer of a message-only window made on that
//    thread sends it from the host's message loop (Win32MessageTimer).
// 2. Host query. No loop, but the component handler or the host context is a
//    plug frame: the host serves the plug-in's UI through it and its loop
//    comes there once it has one (Ardour's handler is its frame, and gets its
//    loop with the first editor window). Such a host reads values back with
//    queries of its own, and its next query into the controller sends the
//    restart first, when that query is the host's own (not nested in another
//    call into the plug-in, not made by the editor or the shell themselves)
//    and comes on the thread that made the request.
// 3. End of the host's call. Neither: the host calls the plug-in on its UI
//    thread only through its own calls, and may make none after a program
//    change (JUCE-based hosts offer a loop only through an open editor's
//    frame, and their message thread queries nothing more). The restart goes
//    out as the host's outermost call into the plug-in on the requesting
//    thread returns (and at any host query before that, as in 2).
//
// Requests made before the restart goes out give one restart. A state restore
// drops a pending restart (the host re-reads the values itself); a change of
// component handler and terminate cancel it and unregister the timer. An
// attached view that goes takes a timer on its frame's loop with it: the
// delivery path is chosen anew.
#pragma once

#include "vstgui/runloop.h"

#include "pluginterfaces/base/fplatform.h"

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
class Win32MessageTimer;

class RestartRequest : private VSTGUI::IRunLoopTimerHandler
{
public:
    explicit RestartRequest (VST3Plugin& plugin);
    ~RestartRequest () override;

    RestartRequest (const RestartRequest&) = delete;
    RestartRequest& operator= (const RestartRequest&) = delete;

    /** A call into the plug-in (from the host, or from the editor on the host's
        loop), for as long as it runs. Calls nested in it never send a restart;
        on delivery path 3 the outermost one sends it as it ends. A null request
        makes an empty scope. */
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

    /** The delivery paths, in the order they are tried. */
    enum class Delivery
    {
        loopTimer,
        hostQuery,
        endOfHostCall,
    };

    /** Values changed under the host: a restart goes out later. */
    void request ();
    /** A state restore: a pending restart is not sent. */
    void drop ();
    /** A new component handler or terminate: nothing pending, no timer left. */
    void cancel ();
    /** An attached view is going: a timer on its frame's loop moves to another
        loop, or the restart takes another delivery path. */
    void viewLeaving (const PluginEditor* view);

    bool isPending () const { return pending.load (std::memory_order_acquire); }
    bool isTimerArmed () const { return armed.load (std::memory_order_acquire); }
    /** The path a pending restart takes (the last one chosen). */
    Delivery delivery () const { return path.load (std::memory_order_acquire); }

private:
    /** Picks the first path the host offers (arming the timer for path 1). */
    void chooseDelivery (const PluginEditor* leaving);
    bool armLoopTimer (const PluginEditor* leaving) noexcept;
    bool hostOffersPlugFrame () const;
    void disarm ();
    /** Sends a pending restart from an outermost call on the requesting
        thread, unless the loop timer will. */
    void sendFromCall (bool outermost);
    void send ();
    void onTimer () override;
    std::unique_ptr<VSTGUI::X11HostRunLoop> findLoop (const PluginEditor* leaving,
                                                      const PluginEditor*& source) const;

    VST3Plugin& plugin;
    std::atomic<bool> pending {false};
    std::atomic<bool> armed {false};
    std::atomic<Delivery> path {Delivery::hostQuery};
    std::atomic<std::thread::id> requestThread {};
    std::atomic<int> activeCalls {0};
    // Touched on the UI thread only. The adapter holds the host's loop while
    // the timer is registered; a late call of the host's reaches nothing.
    std::unique_ptr<VSTGUI::X11HostRunLoop> timerLoop;
    const PluginEditor* loopView = nullptr; // the view whose frame gave the loop, if any
#if SMTG_OS_WINDOWS
    std::unique_ptr<Win32MessageTimer> messageTimer; // path 1 on Windows
#endif
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
