// The AAX shell's editor object: builds the plug-in's editor inside the view
// container the host hands over and passes the editor's size requests on to
// the host. On Linux the container is an X11 window id (null: the editor opens
// offscreen) and brings the host's UI run loop, on which the editor's timer
// and window events run; a container without a run loop gets no editor. On
// Windows the container is a window handle (HWND) and the editor's timer a
// user32 timer of the host's UI thread. A build without the editor opens none
// and says so to the host.
#pragma once

#include "aax_layer/AAX_GUI.h"
#include "guiinterfaces.h"

#include <cstdint>
#include <memory>

class GUIPluginConnector;
class PluginCore;
class AAXHostRunLoop;
namespace VSTGUI {
class PluginGUI;
class Win32RunLoop;
}

// The loop the editor's timer and window events run on while it is open.
#ifdef _WIN32
using AAXEditorRunLoop = VSTGUI::Win32RunLoop;
#else
using AAXEditorRunLoop = AAXHostRunLoop;
#endif

// Assertion report lines of the editor host.
namespace aaxGuiReportLine {
constexpr int32_t editorStillReferenced = 9001; // the editor outlives its close
} // namespace aaxGuiReportLine

class AAXPluginGUI : public AAX_CEffectGUI, public CACFUnknown, public IGUIWindowFrame {
public:
    AAXPluginGUI();
    ~AAXPluginGUI() override;

    // --- AAX_CEffectGUI slots ---
    // As the base; a container whose window the editor could not open in (the
    // host's loop refused its X connection, say) answers
    // AAX_ERROR_INVALID_ARGUMENT instead of leaving a blank window unreported.
    int32_t SetViewContainer(AAX_IViewContainer* container) override;
    int32_t GetViewSize(AAX_Point* size) const override;
    int32_t ParameterUpdated(const char* identifier) override;

    // Under their own names.
    void openEditorInContainer();
    void closeEditor();
    int32_t reportEditorSize(AAX_Point* size) const;
    int32_t refreshParameterView(const char* identifier);

    // --- IGUIWindowFrame ---
    bool resizeWindowFrame(double left, double top, double right, double bottom) override;
    bool queryWindowFrameSize(double& left, double& top, double& right, double& bottom) override;
    void setWindowFrameFlag(bool) override {}

    // --- for tests ---
    VSTGUI::PluginGUI* editor() const { return pluginGui; }
    AAXEditorRunLoop* editorRunLoop() const { return runLoop.get(); }

protected:
    void CreateViewContents() override {}
    void CreateViewContainer() override { openEditorInContainer(); }
    void DeleteViewContainer() override { closeEditor(); }

private:
    int32_t editorWidth = 0;
    int32_t editorHeight = 0;
    GUIPluginConnector* guiConnector = nullptr; // borrowed from the parameters object
    PluginCore* core = nullptr;                 // borrowed likewise
    VSTGUI::PluginGUI* pluginGui = nullptr;     // one reference, while an editor exists
    bool editorOpenFailed = false;              // the last container's editor did not open
    // The container's run loop as the GUI layer's, from the open to the close.
    std::unique_ptr<AAXEditorRunLoop> runLoop;
};

// The effect-GUI factory (proc id 1): a new object, or null.
AAX_IACFUnknown* createEffectGUI();

// The module's attach hook: on process attach (1) the module handle goes to the
// GUI layer. Answers 1 for every reason. Called when the module is loaded.
int dllProcessAttachHook(void* moduleHandle, int reason);
