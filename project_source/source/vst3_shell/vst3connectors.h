// The two channels between the plug-in object and the rest of the system: the
// editor's way into the plug-in (GUIPluginConnector, with the CustomViewController
// proxies through which the core may feed the editor's custom views), and the
// core's way to push values to the host side (PluginHostConnector).
#pragma once

#include "guiinterfaces.h"
#include "pluginstructures.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class PluginCore;

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class RestartRequest;
class VST3Plugin;

/** A stable handle on one custom view of the editor. The editor re-points it on
    every opening and clears it on closing; the calls go nowhere while it is clear.
    The view is set and cleared on the UI thread. A core that feeds views from
    another thread must stop before the editor closes; this core feeds none. */
class CustomViewController : public ICustomView
{
public:
    explicit CustomViewController (ICustomView* view = nullptr) : view (view) {}
    virtual ~CustomViewController () = default;

    void refreshView () override;
    void pushValue (double value) override;
    void postMessage (ViewMessageRecord* message) override;

    void setView (ICustomView* newView) { view.store (newView, std::memory_order_release); }
    ICustomView* getView () const { return view.load (std::memory_order_acquire); }

private:
    std::atomic<ICustomView*> view;
};

/** The editor's only way into the plug-in: editor events become core messages,
    edits go to the core, the controller and the host (as gestures), and values
    are read back for the editor. */
class GUIPluginConnector : public IGUIPluginConnector
{
public:
    GUIPluginConnector (PluginCore* core, VST3Plugin* controller);
    virtual ~GUIPluginConnector ();

    GUIPluginConnector (const GUIPluginConnector&) = delete;
    GUIPluginConnector& operator= (const GUIPluginConnector&) = delete;

    bool attachCustomView (std::string name, ICustomView* view) override;
    bool detachCustomView (ICustomView* view) override;
    bool notifyGuiOpened () override;
    /** Also ends the host's gestures that are still open. */
    bool notifyGuiClosing () override;
    bool notifyGuiTimerTick () override;
    bool attachSubController (std::string name, ICustomView* view) override;
    bool detachSubController (ICustomView* view) override;
    bool interceptControlChange (int32_t tag, float normalized) override;
    /** The core sees every edit; the controller and the host only edits of their
        own parameters, the host always inside a gesture of that id. */
    void parameterChangedFromGui (int32_t tag, double actual, double normalized) override;
    double getNormalizedParameterValue (int32_t tag) override;
    /** The core parameter's value as the user set it (0.0 when there is none). */
    double getActualParameterValue (int32_t tag) override;
    /** The host hears one beginEdit for a control's first begin and one endEdit
        for its last end, counted per id. */
    void beginParameterGesture (int32_t tag) override;
    void endParameterGesture (int32_t tag) override;

    /** Number of open gestures of an id (what the host has not yet seen ended). */
    int openGestures (int32_t tag) const;

private:
    bool send (uint32_t code, void* inData, std::string inText = {});
    bool attachTo (std::map<std::string, CustomViewController*>& map, std::string name, ICustomView* view,
                   uint32_t code);
    bool detachFrom (std::map<std::string, CustomViewController*>& map, ICustomView* view, uint32_t code);
    bool isHostParameter (int32_t tag) const;
    /** The editor's calls run inside the plug-in: the controller's restart
        request sees them as such (null without a controller). */
    RestartRequest* restartRequest () const;

    PluginCore* core;
    VST3Plugin* controller;
    std::map<std::string, CustomViewController*> customViews;
    std::map<std::string, CustomViewController*> subControllers;
    std::map<int32_t, int> gestures;
};

/** The core's way to push values to the host side. */
class PluginHostConnector : public IPluginHostConnector
{
public:
    explicit PluginHostConnector (VST3Plugin* controller);
    virtual ~PluginHostConnector () = default;

    /** Applies each pushed value to the core and the controller, then asks for one
        restart, which reaches the host after the current call. */
    void postToHost (HostRequest& request) override;

private:
    VST3Plugin* controller;
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
