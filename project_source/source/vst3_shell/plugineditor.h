// The effect's editor as a VST3 host sees it: the plug-in view that the host
// embeds in its window, the editor controller built from the embedded UI
// description, and the window frame through which the editor asks the host for
// a size. On Linux the host's run loop drives the editor's timer and its X
// connection; on Windows the editor's timer is a user32 timer of the host's
// UI thread, whose message loop every Windows host runs. Everything here runs
// on the host's UI thread.
#pragma once

#include "plugingui.h"

#include "public.sdk/source/common/pluginview.h"

#include <map>
#include <memory>

class PluginCore;

namespace VSTGUI {
class Win32RunLoop;
class X11HostRunLoop;
}

namespace Steinberg {
namespace Vst {
class Parameter;
namespace Zelvo {

class GUIPluginConnector;
class PluginHostConnector;
class VST3Plugin;
class VST3UpdateHandler;

// The loop the editor's timer and window events run on while it is open.
#if SMTG_OS_WINDOWS
using EditorRunLoop = VSTGUI::Win32RunLoop;
#else
using EditorRunLoop = VSTGUI::X11HostRunLoop;
#endif

class PluginEditor : public CPluginView, public VSTGUI::PluginGUI, public IGUIWindowFrame
{
public:
    /** The view's size starts at the size the description gives the editor's
        template, so a host can size its window before it attaches. */
    PluginEditor (const char* descriptionName, PluginCore* core, GUIPluginConnector* guiConnector,
                  PluginHostConnector* hostConnector, VST3Plugin* controller);
    ~PluginEditor () override;

    //--- IPlugView
    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) SMTG_OVERRIDE;
    tresult PLUGIN_API attached (void* parent, FIDString type) SMTG_OVERRIDE;
    tresult PLUGIN_API removed () SMTG_OVERRIDE;
    tresult PLUGIN_API onWheel (float distance) SMTG_OVERRIDE;
    tresult PLUGIN_API onKeyDown (char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
    tresult PLUGIN_API onKeyUp (char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
    // The editor's keyboard hooks of the same names stay as PluginGUI has them.
    using VSTGUI::PluginGUI::onKeyDown;
    using VSTGUI::PluginGUI::onKeyUp;
    tresult PLUGIN_API getSize (ViewRect* size) SMTG_OVERRIDE;
    tresult PLUGIN_API onSize (ViewRect* newSize) SMTG_OVERRIDE;
    tresult PLUGIN_API onFocus (TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API setFrame (IPlugFrame* frame) SMTG_OVERRIDE;
    tresult PLUGIN_API canResize () SMTG_OVERRIDE;
    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) SMTG_OVERRIDE;

    void attachedToParent () SMTG_OVERRIDE {}
    void removedFromParent () SMTG_OVERRIDE {}

    //--- IGUIWindowFrame
    bool resizeWindowFrame (double left, double top, double right, double bottom) override;
    bool queryWindowFrameSize (double& left, double& top, double& right, double& bottom) override;

    /** Ties every editor-bound parameter of the controller to the editor's
        controls of its tag (the editor must be open), and unties them. */
    void attachUpdateHandlers ();
    void detachUpdateHandlers ();

    /** The plug-in goes away: the view closes and forgets everything it borrowed.
        Later calls find no plug-in and do nothing harmful. */
    void detachFromPlugin ();

    std::size_t getNumUpdateHandlers () const { return updateHandlers.size (); }
    EditorRunLoop* getHostRunLoop () const { return hostRunLoop.get (); }
    IPlugFrame* getHostFrame () const { return hostFrame; }

    OBJ_METHODS (PluginEditor, CPluginView)
    uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return CPluginView::addRef (); }
    /** The last release closes the view. Made while the editor's layer handles
        an event (a host that lets the view go from inside an edit the editor
        reports), it destroys the view once that event has been handled: the
        code handling it still runs on the view. */
    uint32 PLUGIN_API release () SMTG_OVERRIDE;

private:
    std::map<uint32, VST3UpdateHandler*> updateHandlers;
    std::map<uint32, Parameter*> handlerParameters; // each holds one reference
    IPlugFrame* hostFrame = nullptr;
    PluginCore* core;
    GUIPluginConnector* guiConnector;
    PluginHostConnector* hostConnector;
    VST3Plugin* controller;
    // The host's run loop, current while the editor opens; kept while it is open.
    std::unique_ptr<EditorRunLoop> hostRunLoop;
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
