#pragma once
// Shared pieces of the editor tests: a connector and a window frame that record
// what the editor asks of them, the parameter list the editor is opened with,
// and a view of the editor's protected state.

#include "plugingui.h"
#include "pluginparameter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace editortest {

// The shipped description (linked in through the plug-in's resources) and the
// test description that uses every custom view name of the view factory.
inline constexpr const char* kShippedDescription = "PluginGUI.uidesc";
inline constexpr const char* kTestDescription = "EditorTest.uidesc";
// Tag of the 0..3 switch parameter that the test list adds to the core's.
inline constexpr int32_t kSwitchTag = 20;

// Records every call in order ("notifyGuiOpened", "attachCustomView:<name>",
// ...) and answers normalized values from a table (0 for unknown tags).
class RecordingConnector final : public IGUIPluginConnector
{
public:
    bool attachCustomView(std::string viewName, ICustomView* view) override;
    bool detachCustomView(ICustomView* view) override;
    bool notifyGuiOpened() override;
    bool notifyGuiClosing() override;
    bool notifyGuiTimerTick() override;
    bool interceptControlChange(int32_t tag, float normalized) override;
    void parameterChangedFromGui(int32_t tag, double actual, double normalized) override;
    double getNormalizedParameterValue(int32_t tag) override;

    int count(const std::string& call) const;

    std::vector<std::string> calls;
    std::map<int32_t, double> normalizedValues;
    std::vector<ICustomView*> attachedViews;
    std::vector<ICustomView*> detachedViews;
    struct Change
    {
        int32_t tag;
        double actual;
        double normalized;
    };
    std::vector<Change> changes;
    bool acceptCustomViews = true;
    // Number of live views when notifyGuiOpened came.
    int32_t viewsAtOpen = -1;
};

class RecordingWindowFrame final : public IGUIWindowFrame
{
public:
    bool resizeWindowFrame(double left, double top, double right, double bottom) override;
    bool queryWindowFrameSize(double& left, double& top, double& right, double& bottom) override;
    void setWindowFrameFlag(bool flag) override;

    std::vector<VSTGUI::CRect> resizes;
    std::vector<bool> flags;
};

// The parameters of a real plug-in core (cloned with smoothing off) followed by
// a 0..3 integer switch under kSwitchTag. Owns its entries.
class ParameterList
{
public:
    explicit ParameterList(bool withSwitch = true);
    ~ParameterList();
    ParameterList(const ParameterList&) = delete;
    ParameterList& operator=(const ParameterList&) = delete;

    std::vector<PluginParameter*>* get() { return &parameters; }
    std::vector<PluginParameter*> parameters;
};

// The editor with its protected state in reach of the tests.
class EditorProbe : public VSTGUI::PluginGUI
{
public:
    using PluginGUI::PluginGUI;
    using PluginGUI::designerMode;
    using PluginGUI::editorSize;
    using PluginGUI::guiConnector;
    using PluginGUI::guiFrame;
    using PluginGUI::idleTimer;
    using PluginGUI::knobMode;
    using PluginGUI::outputControls;
    using PluginGUI::parameterCopies;
    using PluginGUI::rebuildPending;
    using PluginGUI::scaleFactor;
    using PluginGUI::templateSize;
    using PluginGUI::uiDescription;
    using PluginGUI::windowFrame;

    // Opens offscreen (null parent, the default platform type).
    bool openOffscreen(ParameterList& list, IGUIPluginConnector* connector, const char* templateName = "Editor");
    // The root view of the built template, or null.
    VSTGUI::CViewContainer* root() const;
    // Puts every meter of the built template on the output list.
    int addMetersToOutputs();
};

} // namespace editortest
