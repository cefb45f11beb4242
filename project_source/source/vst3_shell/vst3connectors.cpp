/*
 * Carries traffic between the editor, the plug-in core and the VST3 controller. Editor events
 * become core messages through send, and parameter edits go to the controller. Custom views and
 * sub-controllers are reached through proxy objects kept by name in two maps; the connector
 * creates them and deletes them only in its destructor. A count of open gestures per tag makes
 * sure the host sees one begin and one end for each outermost gesture. Closing the editor ends
 * every gesture still open. PluginHostConnector applies pushed values to the controller and then
 * tells the host.
 */
#include "vst3connectors.h"

#include "vst3plugin.h"

#include "plugincore.h"
#include "pluginparameter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

//------------------------------------------------------------------------
// CustomViewController

void CustomViewController::refreshView ()
{
    // Each forwarder does nothing while the proxy has no view, as after a detach or after the GUI
    // closes.
    if (ICustomView* target = getView ())
        target->refreshView ();
}

void CustomViewController::pushValue (double value)
{
    if (ICustomView* target = getView ())
        target->pushValue (value);
}

void CustomViewController::postMessage (ViewMessageRecord* message)
{
    if (ICustomView* target = getView ())
        target->postMessage (message);
}

//------------------------------------------------------------------------
// GUIPluginConnector

GUIPluginConnector::GUIPluginConnector (PluginCore* core_, VST3Plugin* controller_)
: core (core_), controller (controller_)
{
}

// Proxies outlive detach and closing with their view cleared, so this is the one place they are
// freed.
GUIPluginConnector::~GUIPluginConnector ()
{
    for (auto& entry : subControllers)
        delete entry.second;
    for (auto& entry : customViews)
        delete entry.second;
}

// Without a core every message fails with false; the text is moved into the message.
bool GUIPluginConnector::send (uint32_t code, void* inData, std::string inText)
{
    if (!core)
        return false;
    CoreMessage message;
    message.code = code;
    message.inData = inData;
    message.inText = std::move (inText);
    return core->handleMessage (message);
}

// A known name reuses its proxy with the new view, so the core is sent the same proxy pointer each
// time a view of that name attaches; the name travels as the message text.
bool GUIPluginConnector::attachTo (std::map<std::string, CustomViewController*>& map, std::string name,
                                   ICustomView* view, uint32_t code)
{
    CustomViewController* proxy = nullptr;
    auto found = map.find (name);
    if (found == map.end ())
    {
        proxy = new CustomViewController (view);
        map.emplace (name, proxy);
    }
    else
    {
        proxy = found->second;
        proxy->setView (view);
    }
    return send (code, proxy, std::move (name));
}

bool GUIPluginConnector::detachFrom (std::map<std::string, CustomViewController*>& map, ICustomView* view,
                                     uint32_t code)
{
    // Only the first proxy holding the view is cleared and reported; false when no proxy holds it.
    for (auto& entry : map)
    {
        if (entry.second->getView () != view)
            continue;
        entry.second->setView (nullptr);
        return send (code, entry.second);
    }
    return false;
}

bool GUIPluginConnector::attachCustomView (std::string name, ICustomView* view)
{
    return attachTo (customViews, std::move (name), view, CUSTOM_VIEW_ATTACHED);
}

bool GUIPluginConnector::detachCustomView (ICustomView* view)
{
    return detachFrom (customViews, view, CUSTOM_VIEW_DETACHED);
}

bool GUIPluginConnector::attachSubController (std::string name, ICustomView* view)
{
    return attachTo (subControllers, std::move (name), view, SUB_CONTROLLER_ATTACHED);
}

bool GUIPluginConnector::detachSubController (ICustomView* view)
{
    return detachFrom (subControllers, view, SUB_CONTROLLER_DETACHED);
}

bool GUIPluginConnector::notifyGuiOpened ()
{
    return send (GUI_OPENED, nullptr);
}

RestartRequest* GUIPluginConnector::restartRequest () const
{
    return controller ? &controller->restartRequest () : nullptr;
}

bool GUIPluginConnector::notifyGuiClosing ()
{
    RestartRequest::Call call (restartRequest ());
    // A control taken away in the middle of an edit never ends it: the host
    // hears the end now, or its touch automation would stay latched.
    const std::map<int32_t, int> open = std::move (gestures);
    gestures.clear ();
    for (const auto& entry : open)
    {
        if (controller && entry.second > 0)
            controller->endEdit (static_cast<ParamID> (entry.first));
    }
    // Open gestures are ended even without a core; views are cleared and GUI_CLOSING sent only
    // with one.
    if (!core)
        return false;
    for (auto& entry : customViews)
        entry.second->setView (nullptr);
    for (auto& entry : subControllers)
        entry.second->setView (nullptr);
    return send (GUI_CLOSING, nullptr);
}

bool GUIPluginConnector::notifyGuiTimerTick ()
{
    return send (GUI_TIMER_TICK, nullptr);
}

bool GUIPluginConnector::interceptControlChange (int32_t, float)
{
    return false;
}

// A tag counts as a host parameter only if it is non-negative and the controller has a parameter
// object for it.
bool GUIPluginConnector::isHostParameter (int32_t tag) const
{
    return controller && tag >= 0 && controller->getParameterObject (static_cast<ParamID> (tag)) != nullptr;
}

void GUIPluginConnector::parameterChangedFromGui (int32_t tag, double actual, double normalized)
{
    RestartRequest::Call call (restartRequest ());
    if (core)
        core->onEditorEdit (static_cast<uint32_t> (tag), actual);
    // Editor-only tags (an XY pad axis without a parameter, the scale control)
    // stay inside the plug-in: the host knows no such parameter.
    if (!isHostParameter (tag) || !std::isfinite (normalized))
        return;
    const ParamID id = static_cast<ParamID> (tag);
    // Non-finite values were already dropped above; a value of 1.2 reaches the host as 1.0.
    const ParamValue sent = std::clamp (normalized, 0.0, 1.0);
    controller->setControllerValue (id, sent);
    // Hosts record touch and latch automation only from edits inside a gesture.
    // A report without one of its own (a linked knob that follows, a pad's press)
    // gets a gesture around its single edit.
    if (openGestures (tag) > 0)
        controller->performEdit (id, sent);
    else
    {
        // With no gesture open, for example a linked knob reporting tag 5, the host sees begin,
        // perform and end for that single value.
        controller->beginEdit (id);
        controller->performEdit (id, sent);
        controller->endEdit (id);
    }
}

double GUIPluginConnector::getNormalizedParameterValue (int32_t tag)
{
    RestartRequest::Call call (restartRequest ());
    if (!isHostParameter (tag))
        return 0.0;
    return controller->getParamNormalized (static_cast<ParamID> (tag));
}

double GUIPluginConnector::getActualParameterValue (int32_t tag)
{
    // A negative tag or an unknown parameter reads as 0.
    if (!core || tag < 0)
        return 0.0;
    const PluginParameter* parameter = core->parameterById (static_cast<uint32_t> (tag));
    if (!parameter)
        return 0.0;
    // A gliding parameter answers where it goes: what the user set.
    const bool smoothed = parameter->isSmoothable () && parameter->smoothingOn;
    return static_cast<double> (smoothed ? parameter->getTargetValue () : parameter->getValue ());
}

void GUIPluginConnector::beginParameterGesture (int32_t tag)
{
    RestartRequest::Call call (restartRequest ());
    if (!isHostParameter (tag))
        return;
    // Nested begins on one tag only count up. If two controls start on tag 5, the count goes
    // 0→1→2, and beginEdit is called once, at 1.
    if (++gestures[tag] == 1)
        controller->beginEdit (static_cast<ParamID> (tag));
}

void GUIPluginConnector::endParameterGesture (int32_t tag)
{
    RestartRequest::Call call (restartRequest ());
    // An end without a begin, or one arriving after closing emptied the map, is ignored. The final
    // end erases the entry and calls endEdit.
    auto found = gestures.find (tag);
    if (found == gestures.end () || found->second <= 0)
        return;
    if (--found->second == 0)
    {
        gestures.erase (found);
        if (controller)
            controller->endEdit (static_cast<ParamID> (tag));
    }
}

int GUIPluginConnector::openGestures (int32_t tag) const
{
    auto found = gestures.find (tag);
    return found == gestures.end () ? 0 : found->second;
}

//------------------------------------------------------------------------
// PluginHostConnector

PluginHostConnector::PluginHostConnector (VST3Plugin* controller_) : controller (controller_) {}

void PluginHostConnector::postToHost (HostRequest& request)
{
    // Only value pushes are handled; requests with any other code are dropped.
    if (request.code != PUSH_PARAMETER_VALUES || !controller)
        return;
    const std::vector<GuiValueUpdate> values = request.updates.values;
    for (const GuiValueUpdate& update : values)
        controller->applyPushedValue (update.controlID, update.value);
    // The host is told once after the whole batch, not once for each value.
    controller->notifyHostValuesChanged ();
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
