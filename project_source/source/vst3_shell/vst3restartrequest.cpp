#include "vst3restartrequest.h"

#include "vst3plugin.h"

#if SMTG_OS_LINUX
#include "plugineditor.h"
#include "vstgui/platform/x11/x11runloop.h"
#else
namespace VSTGUI {
// No Linux run loop on this platform (its loop timer is Win32MessageTimer).
class X11HostRunLoop
{
};
} // namespace VSTGUI
#endif
#if SMTG_OS_WINDOWS
#include "win32messagetimer.h"
#endif

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

namespace {

// The shortest interval a Linux run loop takes (Windows makes it 10 ms).
constexpr uint64_t kRestartDelayMs = 1;

} // namespace

//------------------------------------------------------------------------
// Scopes of calls into the plug-in

RestartRequest::Call::Call (RestartRequest* request_) : request (request_)
{
    if (request)
        outermost = request->activeCalls.fetch_add (1, std::memory_order_acq_rel) == 0;
}

RestartRequest::Call::~Call ()
{
    if (!request)
        return;
    // Path 3: the host's outermost call is the last chance on its thread. What
    // the host calls from inside the restart stays nested in this call.
    if (outermost && request->delivery () == Delivery::endOfHostCall)
        request->sendFromCall (true);
    request->activeCalls.fetch_sub (1, std::memory_order_acq_rel);
}

RestartRequest::Query::Query (RestartRequest* request_) : Call (request_)
{
    // With a timer armed the loop sends it; a call from inside another one (the
    // editor's, the shell's own, or the host's from within a call of ours) or
    // from another thread leaves it for a later query.
    if (request)
        request->sendFromCall (outermost);
}

void RestartRequest::sendFromCall (bool outermost)
{
    if (!outermost || !isPending () || isTimerArmed ())
        return;
    if (requestThread.load (std::memory_order_acquire) != std::this_thread::get_id ())
        return;
    try
    {
        send ();
    }
    catch (...)
    {
    }
}

//------------------------------------------------------------------------

RestartRequest::RestartRequest (VST3Plugin& plugin_) : plugin (plugin_) {}

RestartRequest::~RestartRequest ()
{
    disarm ();
}

void RestartRequest::request ()
{
    if (!plugin.getComponentHandler ())
        return;
    requestThread.store (std::this_thread::get_id (), std::memory_order_release);
    pending.store (true, std::memory_order_release);
    chooseDelivery (nullptr);
}

void RestartRequest::drop ()
{
    // An armed timer stays; it finds nothing to send and goes.
    pending.store (false, std::memory_order_release);
}

void RestartRequest::cancel ()
{
    pending.store (false, std::memory_order_release);
    disarm ();
}

void RestartRequest::viewLeaving (const PluginEditor* view)
{
    if (!timerLoop || loopView != view)
        return;
    disarm ();
    if (isPending ())
        chooseDelivery (view);
}

void RestartRequest::chooseDelivery (const PluginEditor* leaving)
{
    if (armLoopTimer (leaving))
        path.store (Delivery::loopTimer, std::memory_order_release);
    else if (hostOffersPlugFrame ())
        path.store (Delivery::hostQuery, std::memory_order_release);
    else
        path.store (Delivery::endOfHostCall, std::memory_order_release);
}

bool RestartRequest::hostOffersPlugFrame () const
{
    for (FUnknown* host : {static_cast<FUnknown*> (plugin.getComponentHandler ()), plugin.getHostContext ()})
    {
        if (!host)
            continue;
        IPlugFrame* frame = nullptr;
        if (host->queryInterface (IPlugFrame::iid, reinterpret_cast<void**> (&frame)) == kResultOk && frame)
        {
            frame->release ();
            return true;
        }
    }
    return false;
}

std::unique_ptr<VSTGUI::X11HostRunLoop> RestartRequest::findLoop (const PluginEditor* leaving,
                                                                  const PluginEditor*& source) const
{
    source = nullptr;
#if !SMTG_OS_LINUX
    (void)leaving;
    return nullptr;
#else
    if (auto found = VSTGUI::X11HostRunLoop::fromHost (plugin.getComponentHandler ()))
        return found;
    if (auto found = VSTGUI::X11HostRunLoop::fromHost (plugin.getHostContext ()))
        return found;
    for (const PluginEditor* view : plugin.liveViews ())
    {
        const VSTGUI::X11HostRunLoop* editorLoop = view != leaving ? view->getHostRunLoop () : nullptr;
        if (!editorLoop)
            continue;
        source = view;
        return std::make_unique<VSTGUI::X11HostRunLoop> (editorLoop->getHostRunLoop ());
    }
    return nullptr;
#endif
}

bool RestartRequest::armLoopTimer (const PluginEditor* leaving) noexcept
{
#if SMTG_OS_WINDOWS
    (void)leaving;
    if (messageTimer)
        return true;
    try
    {
        auto* handler = static_cast<VSTGUI::IRunLoopTimerHandler*> (this);
        auto timer = std::make_unique<Win32MessageTimer> (handler, static_cast<uint32_t> (kRestartDelayMs));
        if (!timer->ok ())
            return false;
        messageTimer = std::move (timer);
        armed.store (true, std::memory_order_release);
        return true;
    }
    catch (...)
    {
        // No window to be had (out of memory): another path sends it.
        return false;
    }
#else
    if (timerLoop)
        return true;
    try
    {
        const PluginEditor* source = nullptr;
        std::unique_ptr<VSTGUI::X11HostRunLoop> found = findLoop (leaving, source);
#if SMTG_OS_LINUX
        if (!found || !found->registerTimer (kRestartDelayMs, this))
            return false;
#else
        if (!found)
            return false;
#endif
        timerLoop = std::move (found);
        loopView = source;
        armed.store (true, std::memory_order_release);
        return true;
    }
    catch (...)
    {
        // No loop to be had (out of memory): another path sends it.
        return false;
    }
#endif
}

void RestartRequest::disarm ()
{
    armed.store (false, std::memory_order_release);
    loopView = nullptr;
    timerLoop.reset ();
#if SMTG_OS_WINDOWS
    messageTimer.reset ();
#endif
}

void RestartRequest::onTimer ()
{
    try
    {
        Call call (this);
        // Inside another call into the plug-in: the timer stays for its next tick.
        if (!call.isOutermost ())
            return;
        disarm ();
        if (isPending ())
            send ();
    }
    catch (...)
    {
    }
}

void RestartRequest::send ()
{
    pending.store (false, std::memory_order_release);
    IPtr<IComponentHandler> handler (plugin.getComponentHandler ());
    if (handler)
        handler->restartComponent (kParamValuesChanged);
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
