#pragma once
// The editor controller shared by both plug-in modules. It parses the embedded
// UI description, builds a template of it into a frame placed in the host's
// window, is the controller of every view built from the description (custom
// views come from its view factory), keeps its own copies of the plug-in's
// parameters, and runs a 50 ms timer that drives the output controls.
//
// Everything here runs on the host's UI thread. The layer never reference-counts
// the editor: the timer, the frame and the controls hold it by raw pointer.

#include "guiinterfaces.h"
#include "pluginparameter.h"

#include "vstgui/vstgui.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#if TARVIK_AAX_EDITOR
// The AAX build of the editor: the host's view container takes mouse presses
// and drags on parameter controls first and gives its modifier keys.
class AAX_IViewContainer;
#endif

namespace VSTGUI {

class CVuMeterEx;
class ControlBinding;
class KnobLinkController;

// Tags of the editor-only controls (within 0x20000 to 0x2039F).
enum EditorControlTag : int32
{
    XY_TRACKPAD = 0x20001,
    VECTOR_JOYSTICK = 0x20002,
    PRESET_NAME = 0x20003,
    WRITE_PRESET_FILE = 0x20004,
    SCALE_GUI_SIZE = 0x20005,
};

// The tags of editor-only controls: never a plug-in parameter.
constexpr int32 kEditorReservedTagFirst = 0x20000;
constexpr int32 kEditorReservedTagLast = 0x2039F;
inline bool isEditorReservedTag(int32 tag)
{
    return tag >= kEditorReservedTagFirst && tag <= kEditorReservedTagLast;
}

class PluginGUI : public IController,
                  public IViewAddedRemovedObserver,
                  public IMouseObserver,
                  public IKeyboardHook,
                  public VSTGUIEditorInterface,
                  public CBaseObject,
                  public ICommandMenuItemTarget,
                  public IGUIView
{
public:
    // Parses the description resource of that name. A document that does not
    // parse leaves the editor without a description; openGUI then refuses.
    explicit PluginGUI(const char* descriptionName);
    ~PluginGUI() override;

    PluginGUI(const PluginGUI&) = delete;
    PluginGUI& operator=(const PluginGUI&) = delete;

    //--- IController (with IControlListener) ---------------------------------
    void valueChanged(CControl* control) override { handleControlChange(control); }
    int32 controlModifierClicked(CControl*, CButtonState) override { return 0; }
    void controlBeginEdit(CControl* control) override { handleBeginEdit(control); }
    void controlEndEdit(CControl* control) override { handleEndEdit(control); }
    void controlTagWillChange(CControl* control) override { unregisterControl(control); }
    void controlTagDidChange(CControl* control) override { registerControl(control); }
    CView* createView(const UIAttributes& attributes, const IUIDescription* description) override
    {
        return buildCustomView(attributes, description);
    }
    IController* createSubController(const char* name, const IUIDescription* description) override
    {
        return buildSubController(name, description);
    }
    // One timer tick: the connector's tick, the output controls, the frame's idle.
    virtual void idleUpdate();

    //--- IViewAddedRemovedObserver --------------------------------------------
    void onViewAdded(CFrame*, CView*) override {}
    void onViewRemoved(CFrame*, CView* view) override { handleViewRemoved(view); }

    //--- IMouseObserver --------------------------------------------------------
    void onMouseEntered(CView*, CFrame*) override {}
    void onMouseExited(CView*, CFrame*) override {}
    CMouseEventResult onMouseMoved(CFrame* eventFrame, const CPoint& where, const CButtonState& buttons) override
    {
        return handleFrameMouseMoved(eventFrame, where, buttons);
    }
    CMouseEventResult onMouseDown(CFrame* eventFrame, const CPoint& where, const CButtonState& buttons) override
    {
        return handleFrameMouseDown(eventFrame, where, buttons);
    }

    //--- IKeyboardHook (never registered) ---------------------------------------
    int32 onKeyDown(const VstKeyCode&, CFrame*) override { return -1; }
    int32 onKeyUp(const VstKeyCode&, CFrame*) override { return -1; }

    //--- VSTGUIEditorInterface --------------------------------------------------
    void doIdleStuff() override {}
    int32 getKnobMode() const override { return reportKnobMode(); }
    void beginEdit(int32) override {}
    void endEdit(int32) override {}
    bool beforeSizeChange(const CRect&, const CRect&) override { return true; }
    CFrame* getFrame() const override { return frame; }

    //--- CBaseObject --------------------------------------------------------------
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override
    {
        return handleTimerMessage(sender, message);
    }

    //--- ICommandMenuItemTarget ---------------------------------------------------
    bool validateCommandMenuItem(CCommandMenuItem*) override { return false; }
    bool onCommandMenuItemSelected(CCommandMenuItem*) override { return false; }

    //--- IGUIView -------------------------------------------------------------------
    void setWindowFrame(IGUIWindowFrame* newWindowFrame) override { windowFrame = newWindowFrame; }

    //--- Lifecycle ------------------------------------------------------------------
    // Opens the editor in parentWindow (null: offscreen). The editor keeps its
    // own copies of the parameters; the caller frees its list. An open editor is
    // closed first. False when there is no description or list, when the window
    // cannot take the frame, or when the template cannot be built; nothing is
    // left behind then.
    bool openGUI(const char* templateName, void* parentWindow, std::vector<PluginParameter*>* parameters,
                 const int32& platformType, IGUIPluginConnector* connector, void* spare);
    // (Re)builds the frame's content from the template.
    bool buildEditor();
    // Notifies the connector, then releases everything that openGUI made.
    void closeGUI();

    // GUI scale from a scale index (65, 75, 85, 100, 125, 150 %).
    void applyScale(uint32 index);
    // 0 circular, 1 relative circular, 2 linear.
    int32 reportKnobMode() const;
    CMessageResult handleTimerMessage(CBaseObject* sender, IdStringPtr message);
    // Width and height of the frame's view size (0 without a frame).
    void getGUISize(float& width, float& height) const;
    PluginParameter* findParameterCopy(int32 id) const;
    void deleteParameterCopies();
    // Two whole numbers "x,y": x from the whole text, y from the text after the
    // first ',' (each the leading integer, as strtol reads it). False for an
    // empty text or one without ','.
    static bool parsePoint(const std::string& text, double point[2]);
    static bool isCustomView(CView* view);
    // Whether the description parsed; without it the editor cannot open.
    bool hasDescription() const { return uiDescription != nullptr; }
    // The "size" the description gives a template, before anything is built.
    // False without a description, such a template or its size.
    bool describedTemplateSize(const char* name, CPoint& size) const;
    static void setupMeterDetector(CVuMeterEx* meter, float updateRate, float attackMs, float releaseMs,
                                   bool analogTimeConstant, int32 meterMode, bool dbOutput);

    // Output controls: refreshed from the plug-in on every tick. Each listed
    // control carries one reference of the list.
    void addOutputControl(PluginParameter* copy, CControl* control);
    void removeOutputControl(CControl* control);

    //--- Controls and bindings --------------------------------------------------------
    virtual void registerControl(CControl* control);
    virtual void unregisterControl(CControl* control);
    virtual void handleControlChange(CControl* control);
    // Whether text typed into a field gives its tag a new value as
    // handleControlChange would take it: false for text that is no number or
    // whose value (within the range) the parameter already has. True for tags
    // that do not take text.
    bool typedTextChangesValue(CTextEdit* field, const UTF8String& text) const;
    virtual void handleViewRemoved(CView* view);
    virtual CMouseEventResult handleFrameMouseDown(CFrame* eventFrame, const CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult handleFrameMouseMoved(CFrame* eventFrame, const CPoint& where, const CButtonState& buttons);
    virtual void handleBeginEdit(CControl* control);
    virtual void handleEndEdit(CControl* control);
    // The binding of exactly that tag; null for -1 or none.
    ControlBinding* findBinding(int32 tag) const;
    // The plug-in's value of the tag into all of its controls.
    void refreshTag(int32 tag);
    // The first visible bound control under a frame point, walking the tags in
    // order: its tag (-1 when none; editor-only tags are passed over), or the
    // control itself (null when none).
    int32 tagAtPoint(const CPoint& framePoint) const;
    CControl* controlAtPoint(const CPoint& framePoint) const;
    // Reports one edit to the plug-in. In the AAX build the AAX parameter
    // follows with the normalized value.
    virtual void notifyControlChanged(int32 tag, float actual, double normalized);
    // A host value (normalized) into the controls of a tag.
    void updateControlsForTag(int32 tag, float normalized);

#if TARVIK_AAX_EDITOR
    //--- AAX build: the host first ---------------------------------------------------
    // Offers a press (a move) on the parameter control of tag to the host's view
    // container: kMouseEventHandled when the host took it, else
    // kMouseEventNotHandled. Never offered for tag -1, an editor-only tag or
    // without a container.
    CMouseEventResult forwardParameterMouseDown(int32 tag, const CButtonState& buttons);
    CMouseEventResult forwardParameterMouseDrag(int32 tag, const CButtonState& buttons);
    // The host's modifier bits (1 shift, 2 Super, 4 Alt, 8 Ctrl, 16 right
    // button) of the button state, with the container's own bits when given.
    static uint32 mergeModifierKeys(const CButtonState& buttons, AAX_IViewContainer* container);
    // A host value into the controls of a tag: the actual value, or the
    // actual value of normalized by the parameter's taper. Nothing for -1, a
    // tag without controls, or while one of them is being edited.
    void updateGUIControlsAAX(int32 tag, float actual, float normalized, bool useNormalized);
#endif

    //--- View factory (plugingui_factory.cpp) -------------------------------------------
    CView* buildCustomView(const UIAttributes& attributes, const IUIDescription* description);
    IController* buildSubController(const char* name, const IUIDescription* description);

    //--- Preset source export (plugingui_export.cpp) ---------------------------------------
    // Asks for a file in a save dialog and writes the current values into it
    // as source statements that create one preset. Needs a connector.
    void writePresetSource();

    //--- Designer support (acts only in designer mode) ------------------------------------
    // Stores the path and the editor size in the description and saves it to a
    // file chosen in a save dialog. False when nothing was saved.
    bool saveDescription();
    // "0,0,<width>,<height>" of editorSize; empty outside designer mode.
    std::string editorSizeText() const;
    // A WaveView for the names "CustomWaveView" and "CustomSpectrumView", else null.
    CView* buildDesignerWaveView(const UIAttributes& attributes, const IUIDescription* description);

protected:
    // Everything openGUI made, released in closing order: mouse observer,
    // bindings, output controls, copies, timer, frame.
    void releaseOpenState();
    void releaseBindings();
    // Binding a control under a tag: its output-control entry, then the
    // binding of the tag (made from the parameter copy when new).
    void bindUnderTag(CControl* control, int32 tag);
    void unbindFromTag(CControl* control, int32 tag);
    // Each axis of an XY pad: its binding follows, the plug-in hears it.
    void reportPadAxis(CControl* pad, int32 axisTag, float normalized);

    IGUIPluginConnector* guiConnector = nullptr;
    UIDescription* uiDescription = nullptr;
    std::string templateName;
    std::string descriptionName;
    double scaleFactor = 1.0;
    CVSTGUITimer* idleTimer = nullptr;
    bool designerMode = false;
    bool rebuildPending = true;
    double editorSize[2] = {1024.0, 768.0};
    float templateSize[2] = {400.f, 200.f};
    IGUIWindowFrame* windowFrame = nullptr;
    CFrame* guiFrame = nullptr;
    int32 knobMode = 2;
    std::map<int32, ControlBinding*> bindingsByTag;
    std::vector<CControl*> outputControls;
    std::vector<PluginParameter*> parameterCopies;

#if TARVIK_AAX_EDITOR
public:
    // The host's view container (borrowed): set by the editor host once the
    // editor is open, null before.
    AAX_IViewContainer* viewContainer = nullptr;
#endif
};

// The controls of one tag and the editor's own copy of its parameter. Each
// listed control carries one reference of the list. The editor owns the
// bindings and releases their controls when it closes; a binding's destructor
// releases nothing.
class ControlBinding
{
public:
    // Binds the control. Without a parameter copy the binding has the default
    // parameter (0 to 1, linear).
    ControlBinding(CControl* control, PluginParameter* parameterCopy, bool);
    ~ControlBinding();

    ControlBinding(const ControlBinding&) = delete;
    ControlBinding& operator=(const ControlBinding&) = delete;

    // Once per control. With a parameter, the control's default becomes the
    // parameter's default in normalized form.
    void bindControl(CControl* control);
    void unbindControl(CControl* control);
    // Stores the actual value and shows it in every control but the excluded
    // one. With none excluded, nothing happens while a bound control is being
    // edited: the user's hand wins over the plug-in's echo.
    void updateControls(float actual, CControl* excluded);

    PluginParameter boundParameter;
    std::vector<CControl*> boundControls;
    bool hasParameter = false;
};

// The controller of a group of knobs in the description whose sub-controller
// name contains "KnobLinkController". While the group's link switch (its last
// text button) is on, turning one knob turns the others to the same position,
// and each reports as if the user had turned it. Everything else goes to the
// editor, so the group's controls are built, bound and reported like all
// others. The switch and the knobs are views of the group's own sub-tree,
// which lives exactly as long as this controller: they are not remembered.
class KnobLinkController : public IController
{
public:
    explicit KnobLinkController(PluginGUI* editor);
    ~KnobLinkController() override;

    KnobLinkController(const KnobLinkController&) = delete;
    KnobLinkController& operator=(const KnobLinkController&) = delete;

    void valueChanged(CControl* control) override { handleControlChange(control); }
    int32 controlModifierClicked(CControl*, CButtonState) override { return 0; }
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    void controlTagWillChange(CControl* control) override;
    void controlTagDidChange(CControl* control) override;
    CView* createView(const UIAttributes& attributes, const IUIDescription* description) override;
    CView* verifyView(CView* view, const UIAttributes& attributes, const IUIDescription* description) override
    {
        return collectLinkedView(view, attributes, description);
    }

    void handleControlChange(CControl* control);
    // The last text button becomes the switch; knobs join the group.
    CView* collectLinkedView(CView* view, const UIAttributes& attributes, const IUIDescription* description);

    // Registration and unregistration with the editor as the control's listener.
    void forwardToEditor(CControl* control, void (PluginGUI::*hook)(CControl*));

    PluginGUI* editor;
    CTextButton* linkSwitch = nullptr;
    std::vector<CAnimKnob*> linkedKnobs;
    bool linkActive = false;
};

} // namespace VSTGUI
