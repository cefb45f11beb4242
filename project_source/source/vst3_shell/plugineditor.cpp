#include "plugineditor.h"

#include "vst3connectors.h"
#include "vst3plugin.h"
#include "vst3updatehandler.h"

#include "plugincore.h"
#include "pluginparameter.h"

#if SMTG_OS_WINDOWS
#include "vstgui/platform/win32/win32runloop.h"
#else
#include "vstgui/platform/x11/x11runloop.h"
#endif

#include "public.sdk/source/vst/vstparameters.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

namespace {

constexpr const char* kEditorTemplate = "Editor";

// A window coordinate as the host takes it: truncated, and within int32.
int32 toWindowCoordinate (double value)
{
    if (!(value > static_cast<double> (std::numeric_limits<int32>::min ())))
        return std::isnan (value) ? 0 : std::numeric_limits<int32>::min ();
    if (value >= static_cast<double> (std::numeric_limits<int32>::max ()))
        return std::numeric_limits<int32>::max ();
    return static_cast<int32> (value);
}

void deleteParameterList (std::vector<PluginParameter*>* list)
{
    if (!list)
        return;
    for (PluginParameter* parameter : *list)
        delete parameter;
    delete list;
}

} // namespace

PluginEditor::PluginEditor (const char* descriptionName, PluginCore* core_, GUIPluginConnector* guiConnector_,
                            PluginHostConnector* hostConnector_, VST3Plugin* controller_)
: CPluginView (nullptr),
  PluginGUI (descriptionName),
  core (core_),
  guiConnector (guiConnector_),
  hostConnector (hostConnector_),
  controller (controller_)
{
    VSTGUI::CPoint size;
    if (describedTemplateSize (kEditorTemplate, size))
        rect = ViewRect (0, 0, toWindowCoordinate (size.x), toWindowCoordinate (size.y));
}

PluginEditor::~PluginEditor ()
{
    // A host that releases an attached view must not leave handlers on the
    // parameters or the editor's window and timer in its run loop.
    if (isAttached ())
        removed ();
    if (controller)
        controller->forgetView (this);
}

namespace {

// The loop the editor runs on: on Windows its own timers on the UI thread,
// on Linux the host's loop, which a host that offers none leaves null.
std::unique_ptr<EditorRunLoop> makeEditorRunLoop (IPlugFrame* hostFrame)
{
#if SMTG_OS_WINDOWS
    (void)hostFrame;
    auto loop = std::make_unique<VSTGUI::Win32RunLoop> ();
    return loop->getWindow () ? std::move (loop) : nullptr;
#else
    return VSTGUI::X11HostRunLoop::fromHost (hostFrame);
#endif
}

} // namespace

tresult PLUGIN_API PluginEditor::isPlatformTypeSupported (FIDString type)
{
    // The one parent window type the view takes (the whole name, terminator
    // included): a window handle on Windows, an X11 window id on Linux.
#if SMTG_OS_WINDOWS
    const FIDString parentType = kPlatformTypeHWND;
#else
    const FIDString parentType = kPlatformTypeX11EmbedWindowID;
#endif
    if (type && std::strcmp (type, parentType) == 0)
        return kResultTrue;
    return kInvalidArgument;
}

tresult PLUGIN_API PluginEditor::attached (void* parent, FIDString type)
{
    if (!parent || isPlatformTypeSupported (type) != kResultTrue)
        return kInvalidArgument;
    if (isAttached () || !core || !controller)
        return kResultFalse;
    RestartRequest::Call call (&controller->restartRequest ());
    // Linux: the editor's timer and X connection run on the host's loop; a
    // host that offers none cannot show the editor.
    std::unique_ptr<EditorRunLoop> runLoop = makeEditorRunLoop (hostFrame);
    if (!runLoop)
        return kResultFalse;

    std::vector<PluginParameter*>* copies = core->cloneParameters (true);
    bool opened = false;
    {
        VSTGUI::ScopedRunLoop current (runLoop.get ());
        const int32 platformType = VSTGUI::kDefaultNative;
        opened = openGUI (kEditorTemplate, parent, copies, platformType,
                          guiConnector, nullptr);
    }
    deleteParameterList (copies);
    if (!opened)
        return kResultFalse;

    hostRunLoop = std::move (runLoop);
    systemWindow = parent;
    attachUpdateHandlers ();
    setWindowFrame (this);
    float width = 0.f;
    float height = 0.f;
    getGUISize (width, height);
    rect = ViewRect (0, 0, toWindowCoordinate (width), toWindowCoordinate (height));
    if (hostFrame)
        hostFrame->resizeView (this, &rect);
    return kResultOk;
}

uint32 PLUGIN_API PluginEditor::release ()
{
    if (getRefCount () != 1 || !VSTGUI::isHandlingFrameEvent ())
        return CPluginView::release ();
    if (isAttached ())
        removed ();
    VSTGUI::afterFrameEvents ([this] { CPluginView::release (); });
    return 0;
}

tresult PLUGIN_API PluginEditor::removed ()
{
    if (!isAttached ())
        return kResultFalse;
    // Closing calls the host (the end of an open edit), which may let the
    // view go meanwhile: it lives until this call is done.
    struct Hold
    {
        // Not from the destructor, which closes a view nobody holds.
        explicit Hold (PluginEditor& v) : view (v.getRefCount () > 0 ? &v : nullptr)
        {
            if (view)
                view->addRef ();
        }
        ~Hold ()
        {
            if (view)
                view->release ();
        }
        PluginEditor* view;
    } hold (*this);
    RestartRequest::Call call (controller ? &controller->restartRequest () : nullptr);
    // A restart waiting on this view's loop moves before the loop goes.
    if (controller)
        controller->restartRequest ().viewLeaving (this);
    detachUpdateHandlers ();
    {
        VSTGUI::ScopedRunLoop current (hostRunLoop.get ());
        closeGUI ();
    }
    setWindowFrame (nullptr);
    // The frame has unregistered from the loop; the adapter goes after it.
    hostRunLoop.reset ();
    systemWindow = nullptr;
    return kResultOk;
}

void PluginEditor::attachUpdateHandlers ()
{
    if (!controller || !frame)
        return;
    const int32 count = controller->getParameterCount ();
    for (int32 index = 0; index < count; ++index)
    {
        ParameterInfo info {};
        if (controller->getParameterInfo (index, info) != kResultOk)
            continue;
        if (updateHandlers.count (info.id) != 0)
            continue;
        VSTGUI::ControlBinding* binding = findBinding (static_cast<VSTGUI::int32> (info.id));
        Parameter* parameter = controller->getParameterObject (info.id);
        if (!binding || !parameter)
            continue;
        auto* handler = new VST3UpdateHandler (binding, controller);
        updateHandlers[info.id] = handler;
        parameter->addRef ();
        handlerParameters[info.id] = parameter;
        parameter->addDependent (handler);
    }
}

void PluginEditor::detachUpdateHandlers ()
{
    for (auto& entry : updateHandlers)
    {
        auto found = handlerParameters.find (entry.first);
        if (found != handlerParameters.end ())
        {
            found->second->removeDependent (entry.second);
            found->second->release ();
        }
        entry.second->release ();
    }
    updateHandlers.clear ();
    handlerParameters.clear ();
}

void PluginEditor::detachFromPlugin ()
{
    if (isAttached ())
        removed ();
    core = nullptr;
    guiConnector = nullptr;
    hostConnector = nullptr;
    controller = nullptr;
    PluginGUI::guiConnector = nullptr;
}

tresult PLUGIN_API PluginEditor::onWheel (float)
{
    return kResultFalse;
}

tresult PLUGIN_API PluginEditor::onKeyDown (char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API PluginEditor::onKeyUp (char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API PluginEditor::getSize (ViewRect* size)
{
    if (!size)
        return kInvalidArgument;
    *size = rect;
    return kResultOk;
}

tresult PLUGIN_API PluginEditor::onSize (ViewRect* newSize)
{
    if (!newSize)
        return kResultOk;
    if (frame)
        frame->setSize (static_cast<double> (newSize->right - newSize->left),
                        static_cast<double> (newSize->bottom - newSize->top));
    rect = *newSize;
    return kResultOk;
}

tresult PLUGIN_API PluginEditor::onFocus (TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API PluginEditor::setFrame (IPlugFrame* newFrame)
{
    hostFrame = newFrame;
    plugFrame = newFrame;
    return kResultOk;
}

tresult PLUGIN_API PluginEditor::canResize ()
{
    return kResultFalse;
}

tresult PLUGIN_API PluginEditor::checkSizeConstraint (ViewRect* proposed)
{
    if (!proposed)
        return kInvalidArgument;
    if (designerMode)
        return kResultOk;
    // The size stays the view's, wherever the host puts the rectangle.
    proposed->right = proposed->left + rect.getWidth ();
    proposed->bottom = proposed->top + rect.getHeight ();
    return kResultFalse;
}

bool PluginEditor::resizeWindowFrame (double, double, double right, double bottom)
{
    RestartRequest::Call call (controller ? &controller->restartRequest () : nullptr);
    rect = ViewRect (0, 0, toWindowCoordinate (right), toWindowCoordinate (bottom));
    if (hostFrame)
        hostFrame->resizeView (this, &rect);
    return true;
}

bool PluginEditor::queryWindowFrameSize (double& left, double& top, double& right, double& bottom)
{
    left = 0.0;
    top = 0.0;
    right = static_cast<double> (rect.getWidth ());
    bottom = static_cast<double> (rect.getHeight ());
    return true;
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
