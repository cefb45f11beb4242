/*
 * Runs the editor's lifecycle. The constructor parses the named UI description and creates an idle
 * timer that is not yet running. openGUI copies the plug-in's parameters, reads the knob mode and
 * sizes from the description, opens a frame in the host window, and has buildEditor create the
 * template view inside it. Each timer tick runs any pending rebuild, polls the output controls
 * through the connector, and idles the frame. closeGUI and the destructor both end in
 * releaseOpenState, which undoes openGUI in a fixed order.
 */
#include "plugingui.h"

#include "pluginparameter.h"
#include "textnumbers.h"

#include <locale>
#include <sstream>

namespace VSTGUI {

namespace {

// The tick interval while the editor is open. Before the first open, the timer is stopped and
// keeps the constructor's 100 ms.
constexpr uint32 kOpenTimerMs = 50;
constexpr uint32 kInitialTimerMs = 100;

} // namespace

//------------------------------------------------------------------------
// Construction and destruction
//------------------------------------------------------------------------
PluginGUI::PluginGUI(const char* name)
: descriptionName(name ? name : "")
{
    uiDescription = new UIDescription(CResourceDescription(descriptionName));
    // A failed parse releases the description and nulls it, so hasDescription reports false and
    // openGUI refuses.
    if (!uiDescription->parse())
    {
        uiDescription->forget();
        uiDescription = nullptr;
    }
    // Created stopped. openGUI shortens the interval and starts it, and releaseOpenState only
    // stops it, so the one timer serves every later open.
    idleTimer = new CVSTGUITimer(this, kInitialTimerMs, false);
}

PluginGUI::~PluginGUI()
{
    // A shell closes the editor before it destroys it; one that does not must
    // not leave a frame whose views point back at a dead editor, nor a timer.
    if (frame)
        closeGUI();
    // Safe after closeGUI: the vector is cleared after deleting, so a second call deletes nothing.
    deleteParameterCopies();
    if (idleTimer)
    {
        idleTimer->stop();
        idleTimer->forget();
        idleTimer = nullptr;
    }
    if (uiDescription)
    {
        uiDescription->forget();
        uiDescription = nullptr;
    }
}

//------------------------------------------------------------------------
// Opening, building, closing
//------------------------------------------------------------------------
bool PluginGUI::openGUI(const char* name, void* parentWindow, std::vector<PluginParameter*>* parameters,
                        const int32& platformType, IGUIPluginConnector* connector, void* /*spare*/)
{
    // Opening an open editor would orphan its frame, timer and copies.
    if (frame)
        closeGUI();

    guiConnector = connector;
    templateName = name ? name : "";
    // Nothing has been created yet, so this early return needs no cleanup.
    if (!parameters || !uiDescription)
        return false;

    // The copies exist before the build: building registers every control,
    // and a control is bound to the copy with its tag.
    deleteParameterCopies();
    const auto count = static_cast<int32>(parameters->size());
    for (int32 i = 0; i < count; ++i)
    {
        // Null entries are skipped, so there can be fewer copies than list entries. The copies are
        // separate objects, so the caller may free its list.
        if (const PluginParameter* parameter = (*parameters)[static_cast<size_t>(i)])
            parameterCopies.push_back(new PluginParameter(*parameter));
    }
    // findParameterCopy returns the first controlID match. Placing this switch last means a
    // plug-in parameter with the same ID would be found before it.
    auto* presetSwitch = new PluginParameter(WRITE_PRESET_FILE, "Preset", "SWITCH_OFF,SWITCH_ON", "SWITCH_OFF");
    presetSwitch->presetFlag = true;
    parameterCopies.push_back(presetSwitch); // always last

    int32 action = 0;
    UIAttributes* settings = uiDescription->getCustomAttributes("Settings", true);
    // Replaces the member default 2 (linear). With no Settings or no KnobAction the mode is 0,
    // circular. KnobAction 1 makes reportKnobMode return relative circular.
    knobMode = (settings && settings->getIntegerAttribute("KnobAction", action)) ? action : 0;

    if (UIAttributes* editorSettings = uiDescription->getCustomAttributes("UIEditController", true))
    {
        CRect size;
        if (editorSettings->getRectAttribute("EditorSize", size))
        {
            // Only editorSizeText reads these values, and only in designer mode.
            editorSize[0] = size.getWidth();
            editorSize[1] = size.getHeight();
        }
    }
    if (const UIAttributes* editorTemplate = uiDescription->getViewAttributes("Editor"))
    {
        CPoint size;
        if (editorTemplate->getPointAttribute("size", size))
        {
            // Always taken from the "Editor" template, whatever templateName is. applyScale sizes
            // the frame from these values.
            templateSize[0] = static_cast<float>(size.x);
            templateSize[1] = static_cast<float>(size.y);
        }
    }

    guiFrame = new CFrame(CRect(0, 0, 0, 0), this);
    const bool opened = guiFrame->open(parentWindow, static_cast<PlatformType>(platformType));
    // Set before the check so that a failed open still lets releaseOpenState close and forget the
    // frame and clear both pointers.
    frame = guiFrame;
    if (!opened)
    {
        // The host's window cannot take the frame: an editor that would run
        // invisibly offscreen is no editor.
        releaseOpenState();
        return false;
    }
    guiFrame->setTransparency(true);
    guiFrame->registerMouseObserver(this);
    guiFrame->registerViewAddedRemovedObserver(this);
    guiFrame->enableTooltips(true, 1000);

    if (!buildEditor())
    {
        releaseOpenState();
        return false;
    }

    // Shortened from the constructor's 100 ms once the editor is built.
    idleTimer->setFireTime(kOpenTimerMs);
    idleTimer->start();
    if (guiConnector)
        guiConnector->notifyGuiOpened();
    return true;
}

bool PluginGUI::buildEditor()
{
    // Cleared first, so a build that fails is not retried on the next tick.
    rebuildPending = false;
    if (!frame)
        return false;
    // Each removed view reaches handleViewRemoved through the registered observer before the new
    // template is built.
    frame->removeAll(true);
    designerMode = false;

    CView* view = uiDescription ? uiDescription->createView(templateName.c_str(), this) : nullptr;
    if (!view)
        return false;

    // The frame takes the scaled size while the view keeps its described size, and the transform
    // scales the drawing. For example, a 400x200 view at 1.25 gives a 500x250 frame.
    const double width = view->getWidth() * scaleFactor;
    const double height = view->getHeight() * scaleFactor;
    frame->setSize(width, height);
    if (!frame->addView(view))
    {
        // The frame did not take the view, so it is released here rather than leaked.
        view->forget();
        return false;
    }
    frame->setTransform(CGraphicsTransform().scale(scaleFactor, scaleFactor));
    frame->invalid();

    if (windowFrame)
    {
        // The host window follows the new frame size.
        windowFrame->resizeWindowFrame(0, 0, width, height);
        windowFrame->setWindowFrameFlag(false);
    }
    frame->setFocusDrawingEnabled(false);
    return true;
}

void PluginGUI::closeGUI()
{
    // The connector hears "closing" even when no frame is open. In that case nothing else is
    // released.
    if (guiConnector)
        guiConnector->notifyGuiClosing();
    if (!frame)
        return;
    releaseOpenState();
}

void PluginGUI::releaseOpenState()
{
    if (guiFrame)
        guiFrame->unregisterMouseObserver(this);
    releaseBindings();
    // Drops the reference that addOutputControl took for each listed control.
    for (CControl* control : outputControls)
    {
        if (control)
            control->forget();
    }
    outputControls.clear();
    deleteParameterCopies();
    if (idleTimer)
        idleTimer->stop();

    // The pointers go first: views leaving the dying frame report to this
    // editor, which must not reach the frame any more. The frame closes now,
    // even while it handles an event (it holds itself until that is done):
    // its window and its registrations with the run loop go while the loop
    // the shell made current still exists.
    CFrame* old = guiFrame;
    guiFrame = nullptr;
    frame = nullptr;
    if (old)
    {
        old->close();
        old->forget();
    }
}

//------------------------------------------------------------------------
// Timer
//------------------------------------------------------------------------
CMessageResult PluginGUI::handleTimerMessage(CBaseObject* /*sender*/, IdStringPtr message)
{
    if (message == CVSTGUITimer::kMsgTimer)
    {
        // A rebuild requested between ticks runs here, before the controls are polled.
        if (rebuildPending)
            buildEditor();
        if (frame)
            idleUpdate();
    }
    // Every message, timer or not, gets kMessageNotified.
    return kMessageNotified;
}

void PluginGUI::idleUpdate()
{
    // In designer mode, or without a connector, the tick only idles the frame.
    if (!designerMode && guiConnector)
    {
        guiConnector->notifyGuiTimerTick();
        for (CControl* control : outputControls)
        {
            if (!control)
                continue;
            // Output controls only display the plug-in's normalized value for their tag; nothing
            // is reported back.
            const double value = guiConnector->getNormalizedParameterValue(control->getTag());
            control->setValue(static_cast<float>(value));
            control->invalid();
        }
    }
    if (frame)
        frame->idle();
}

//------------------------------------------------------------------------
// Scaling and the small operations
//------------------------------------------------------------------------
void PluginGUI::applyScale(uint32 index)
{
    int percent = 100;
    // Index 3, and any index outside 0 to 5, gives 100 %. Index 4 gives 125 %, which turns a
    // 400x200 template into 500x250.
    switch (index)
    {
        case 0: percent = 65; break;
        case 1: percent = 75; break;
        case 2: percent = 85; break;
        case 4: percent = 125; break;
        case 5: percent = 150; break;
        default: break;
    }
    // The product is computed in float, so scaleFactor carries float rounding rather than an exact
    // decimal fraction.
    scaleFactor = static_cast<double>(static_cast<float>(percent) * 0.01f);

    // Sized from the described "Editor" template, not from the view that was built.
    const double width = templateSize[0] * scaleFactor;
    const double height = templateSize[1] * scaleFactor;
    if (frame)
    {
        frame->setSize(width, height);
        frame->setTransform(CGraphicsTransform().scale(scaleFactor, scaleFactor));
        frame->invalid();
    }
    if (windowFrame)
        windowFrame->resizeWindowFrame(0, 0, width, height);
}

int32 PluginGUI::reportKnobMode() const
{
    // Any mode other than 0 or 1, including negative values, reports linear.
    switch (knobMode)
    {
        case 0: return kCircularMode;
        case 1: return kRelativCircularMode;
        default: return kLinearMode;
    }
}

void PluginGUI::getGUISize(float& width, float& height) const
{
    width = 0.f;
    height = 0.f;
    if (!frame)
        return;
    width = static_cast<float>(frame->getViewSize().getWidth());
    height = static_cast<float>(frame->getViewSize().getHeight());
}

PluginParameter* PluginGUI::findParameterCopy(int32 id) const
{
    for (PluginParameter* copy : parameterCopies)
    {
        if (copy && copy->controlID == id)
            return copy;
    }
    return nullptr;
}

void PluginGUI::deleteParameterCopies()
{
    for (PluginParameter* copy : parameterCopies)
        delete copy;
    parameterCopies.clear();
}

bool PluginGUI::parsePoint(const std::string& text, double point[2])
{
    if (text.empty())
        return false;
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    // For "12,34": x is read from the whole text and stops at the comma, giving 12; y is read from
    // "34", giving 34.
    point[0] = static_cast<double>(leadingLong(text.c_str()));
    point[1] = static_cast<double>(leadingLong(text.c_str() + comma + 1));
    return true;
}

bool PluginGUI::describedTemplateSize(const char* name, CPoint& size) const
{
    if (!uiDescription || !name)
        return false;
    const UIAttributes* attributes = uiDescription->getViewAttributes(name);
    return attributes && attributes->getPointAttribute("size", size);
}

bool PluginGUI::isCustomView(CView* view)
{
    return dynamic_cast<ICustomView*>(view) != nullptr;
}

void PluginGUI::addOutputControl(PluginParameter* copy, CControl* control)
{
    // Only copies flagged polledByEditor are polled. A control already listed is ignored, so each
    // control holds exactly one list reference.
    if (!copy || !control || !copy->polledByEditor)
        return;
    for (CControl* listed : outputControls)
    {
        if (listed == control)
            return;
    }
    // Balanced by the forget in removeOutputControl or in releaseOpenState.
    control->remember();
    outputControls.push_back(control);
}

void PluginGUI::removeOutputControl(CControl* control)
{
    for (auto it = outputControls.begin(); it != outputControls.end(); ++it)
    {
        // Stops at the first match. A control that is not listed keeps all its references.
        if (*it == control)
        {
            outputControls.erase(it);
            control->forget();
            return;
        }
    }
}

//------------------------------------------------------------------------
// Designer support
//------------------------------------------------------------------------
bool PluginGUI::saveDescription()
{
    if (!designerMode || !uiDescription)
        return false;
    // The dialog is created for the current frame.
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectSaveFile);
    if (!selector)
        return false;
    selector->setTitle("Save UIDescription File");
    selector->setDefaultSaveName(descriptionName);
    bool saved = false;
    // Cancelling, choosing no file, or a null file name leaves saved false and writes nothing.
    if (selector->runModal() && selector->getNumSelectedFiles() > 0 && selector->getSelectedFile(0))
    {
        const std::string path = selector->getSelectedFile(0);
        if (UIAttributes* editorSettings = uiDescription->getCustomAttributes("UIEditController", true))
        {
            // Stored before saving, so the written file records the chosen path and the editor
            // size.
            editorSettings->setAttribute("Path", path);
            editorSettings->setAttribute("EditorSize", editorSizeText());
        }
        saved = uiDescription->save(path);
    }
    selector->forget();
    return saved;
}

std::string PluginGUI::editorSizeText() const
{
    if (!designerMode)
        return {};
    std::ostringstream text;
    // The classic locale writes '.' decimals and no digit grouping, whatever the user's locale.
    // For example, 1024x768 gives "0,0,1024,768".
    text.imbue(std::locale::classic());
    text << "0,0," << editorSize[0] << "," << editorSize[1];
    return text.str();
}

} // namespace VSTGUI
