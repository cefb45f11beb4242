#include "AAXPluginGUI.h"

#include "AAXGUIPluginConnector.h"
#include "AAXHostRunLoop.h"
#include "AAXPluginDescribe.h"
#include "plugincore.h"

#ifndef TARVIK_NO_EDITOR
#include "plugingui.h"
#ifdef _WIN32
#include "vstgui/platform/win32/win32runloop.h"
#else
#include "vstgui/platform/x11/x11frame.h"
#endif
#endif
#include "vstgui/resources.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr const char* kFile = "AAXPluginGUI.cpp";
constexpr const char* kDescriptionName = "PluginGUI.uidesc";
constexpr const char* kEditorTemplate = "Editor";
constexpr int32_t kNativeWindowType = 0; // a window handle (the GUI layer embeds an X11 window on Linux)
constexpr int kProcessDetach = 0;
constexpr int kProcessAttach = 1;

// A size in whole pixels: truncated toward zero, within int32 (NaN gives 0).
int32_t truncatedPixels(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

#ifndef TARVIK_NO_EDITOR
struct ParameterCopies {
    std::vector<PluginParameter*>* list = nullptr;
    ~ParameterCopies()
    {
        if (!list)
            return;
        for (PluginParameter* parameter : *list)
            delete parameter;
        delete list;
    }
};

#endif

#ifndef _WIN32
// The module's load and unload, as the runtime's start-up dispatch would call
// the entry hook: the handle is the module's load address.
void moduleHook(int reason)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&dllProcessAttachHook), &info) != 0)
        dllProcessAttachHook(info.dli_fbase, reason);
}
__attribute__((constructor)) void onModuleLoad()
{
    moduleHook(kProcessAttach);
}
__attribute__((destructor)) void onModuleUnload()
{
    moduleHook(kProcessDetach);
}
#endif

} // namespace

#ifdef _WIN32
// The module's Windows entry point.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    static_assert(DLL_PROCESS_ATTACH == kProcessAttach && DLL_PROCESS_DETACH == kProcessDetach);
    return dllProcessAttachHook(module, static_cast<int>(reason));
}
#endif

int dllProcessAttachHook(void* moduleHandle, int reason)
{
    if (reason == kProcessAttach)
        VSTGUI::setModuleHandle(moduleHandle);
    return 1;
}

AAX_IACFUnknown* createEffectGUI()
{
    try {
        return static_cast<CACFUnknown*>(new AAXPluginGUI);
    } catch (...) {
        return nullptr;
    }
}

AAXPluginGUI::AAXPluginGUI() = default;

AAXPluginGUI::~AAXPluginGUI()
{
    // Released with its editor open: the editor goes with it. The parameters
    // object is still held by the base until the base destructor runs.
    try {
        closeEditor();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Open and close

void AAXPluginGUI::openEditorInContainer()
{
    // A second container without a clear in between: the older editor goes first.
    if (pluginGui)
        closeEditor();
    editorOpenFailed = false;
#ifdef TARVIK_NO_EDITOR
    // A build without the editor opens none in a native window: the host hears
    // so from SetViewContainer, and the size stays 0 by 0.
    AAX_IViewContainer* container = GetViewContainer();
    editorOpenFailed = container && container->GetType() == AAX_eViewContainer_Type_NativeWindow;
}
#else

    AAX_IViewContainer* container = GetViewContainer();
    if (!container || container->GetType() != AAX_eViewContainer_Type_NativeWindow)
        return;
#ifndef _WIN32
    // The editor's timer and window events need the host's run loop.
    AAX_IRunLoop* hostLoop = container->GetRunLoop();
    if (!hostLoop)
        return;
#endif
    AAX_IEffectParametersHost* parameters = GetEffectParameters();
    if (!parameters)
        return;

    guiConnector = nullptr;
    core = nullptr;
    void* record[2] = {nullptr, nullptr};
    uint32_t written = 0;
    if (parameters->GetCustomData(0, sizeof(record), record, &written) != AAX_SUCCESS)
        return;
    guiConnector = static_cast<GUIPluginConnector*>(record[0]);
    core = static_cast<PluginCore*>(record[1]);

    editorWidth = 0;
    editorHeight = 0;
    if (!guiConnector || !core)
        return;

    ParameterCopies copies;
    copies.list = core->cloneParameters(true);
#ifdef _WIN32
    runLoop = std::make_unique<VSTGUI::Win32RunLoop>();
#else
    runLoop = std::make_unique<AAXHostRunLoop>(hostLoop);
    VSTGUI::registerX11PlatformFrameFactory();
#endif
    pluginGui = new VSTGUI::PluginGUI(kDescriptionName);
    bool opened = false;
    {
        VSTGUI::ScopedRunLoop current(runLoop.get());
        const int32_t platformType = kNativeWindowType;
        opened = pluginGui->openGUI(kEditorTemplate, GetViewContainerPtr(), copies.list, platformType,
                                    guiConnector, nullptr);
    }
    if (!opened) {
        editorOpenFailed = true;
        return; // the editor object stays unshown; the next close releases it
    }

    pluginGui->viewContainer = container;
    float width = 0.f;
    float height = 0.f;
    pluginGui->getGUISize(width, height);
    editorWidth = truncatedPixels(width);
    editorHeight = truncatedPixels(height);
    pluginGui->setWindowFrame(this);
}
#endif

void AAXPluginGUI::closeEditor()
{
    if (!pluginGui)
        return;
#ifndef TARVIK_NO_EDITOR
    {
        VSTGUI::ScopedRunLoop current(runLoop.get());
        pluginGui->closeGUI();
    }
    if (pluginGui->getNbReference() != 1)
        AAX_ReportAssertion(kFile, aaxGuiReportLine::editorStillReferenced, "0", 1);
    VSTGUI::PluginGUI* old = pluginGui;
    pluginGui = nullptr;
    old->setWindowFrame(nullptr);
    old->viewContainer = nullptr;
    // Closed from inside an event of the editor (a call it made to the host
    // while it handles a press or a wheel step): the editor goes once that
    // event has been handled, as the code handling it still runs on it.
    VSTGUI::afterFrameEvents([old] { old->forget(); });
    // The frame and the timer have left the host's loop; the adapter goes after them.
    runLoop.reset();
#endif
}

// ---------------------------------------------------------------------------
// Host calls

int32_t AAXPluginGUI::SetViewContainer(AAX_IViewContainer* container)
{
    const int32_t result = AAX_CEffectGUI::SetViewContainer(container);
    if (result == AAX_SUCCESS && container && editorOpenFailed)
        return AAX_ERROR_INVALID_ARGUMENT;
    return result;
}

int32_t AAXPluginGUI::GetViewSize(AAX_Point* size) const
{
    try {
        return reportEditorSize(size);
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

int32_t AAXPluginGUI::reportEditorSize(AAX_Point* size) const
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    size->vert = static_cast<float>(editorHeight);
    size->horz = static_cast<float>(editorWidth);
    return AAX_SUCCESS;
}

int32_t AAXPluginGUI::ParameterUpdated(const char* identifier)
{
    try {
        return refreshParameterView(identifier);
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

int32_t AAXPluginGUI::refreshParameterView(const char* identifier)
{
    const AAX_IParameter* parameter = FindParameter(identifier);
    if (!parameter || !pluginGui)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    double value = 0.0;
    if (!parameter->GetValueAsDouble(&value))
        value = 0.0;
    const int64_t id = controlIdFromAAXParameterId(identifier);
    const int32_t tag = id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()
                            ? -1
                            : static_cast<int32_t>(id);
#ifndef TARVIK_NO_EDITOR
    pluginGui->updateGUIControlsAAX(tag, static_cast<float>(value), 0.f, false);
#else
    (void)tag;
#endif
    std::fprintf(stderr, "updateGUIControlsAAX: %f\n", value);
    return AAX_SUCCESS;
}

// ---------------------------------------------------------------------------
// The editor's window frame

bool AAXPluginGUI::resizeWindowFrame(double left, double top, double right, double bottom)
{
    AAX_IViewContainer* container = GetViewContainer();
    if (!container)
        return false;
    AAX_Point size;
    size.vert = static_cast<float>(bottom - top);
    size.horz = static_cast<float>(right - left);
    container->SetViewSize(size);
    // The host asks for the size again later: it gets what it was just told.
    editorWidth = truncatedPixels(size.horz);
    editorHeight = truncatedPixels(size.vert);
    return true;
}

bool AAXPluginGUI::queryWindowFrameSize(double& left, double& top, double& right, double& bottom)
{
    left = 0.0;
    top = 0.0;
    right = static_cast<double>(editorWidth);
    bottom = static_cast<double>(editorHeight);
    return true;
}
