/*
 * Implements the recording connector, which appends each call's name to calls and keeps views and
 * reports in side lists. Also implements a window frame that records resizes and flags but fails
 * every size query, the parameter list cloned from a plug-in core, and probe helpers that open
 * offscreen, find the template root and register meters.
 */
#include "gui_fixture.h"

#include "plugincore.h"

#include <algorithm>
#include <memory>

using namespace VSTGUI;

namespace editortest {

bool RecordingConnector::attachCustomView(std::string viewName, ICustomView* view)
{
    calls.push_back("attachCustomView:" + viewName);
    attachedViews.push_back(view);
    // The view is recorded even when acceptCustomViews makes the attach fail.
    return acceptCustomViews;
}

bool RecordingConnector::detachCustomView(ICustomView* view)
{
    calls.push_back("detachCustomView");
    detachedViews.push_back(view);
    return true;
}

bool RecordingConnector::notifyGuiOpened()
{
    calls.push_back("notifyGuiOpened");
    // Snapshots the live view count at this moment, so a test can tell whether the views were
    // built before the editor announced it was open.
    viewsAtOpen = CView::getNumInstances();
    return true;
}

bool RecordingConnector::notifyGuiClosing()
{
    calls.push_back("notifyGuiClosing");
    return true;
}

bool RecordingConnector::notifyGuiTimerTick()
{
    calls.push_back("notifyGuiTimerTick");
    return true;
}

bool RecordingConnector::interceptControlChange(int32_t, float)
{
    calls.push_back("interceptControlChange");
    // Never intercepts, so every change goes on to be reported.
    return false;
}

void RecordingConnector::parameterChangedFromGui(int32_t tag, double actual, double normalized)
{
    calls.push_back("parameterChangedFromGui");
    changes.push_back({tag, actual, normalized});
}

double RecordingConnector::getNormalizedParameterValue(int32_t tag)
{
    auto it = normalizedValues.find(tag);
    return it == normalizedValues.end() ? 0.0 : it->second;
}

int RecordingConnector::count(const std::string& call) const
{
    // Counts exact matches only: "attachCustomView" does not match "attachCustomView:<name>".
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

bool RecordingWindowFrame::resizeWindowFrame(double left, double top, double right, double bottom)
{
    resizes.emplace_back(left, top, right, bottom);
    return true;
}

bool RecordingWindowFrame::queryWindowFrameSize(double& left, double& top, double& right, double& bottom)
{
    // All four outputs are zeroed, and false says no size is known.
    left = top = right = bottom = 0;
    return false;
}

void RecordingWindowFrame::setWindowFrameFlag(bool flag)
{
    flags.push_back(flag);
}

ParameterList::ParameterList(bool withSwitch)
{
    PluginCore core;
    // The unique_ptr frees only the vector; its pointers are copied into parameters, which this
    // list now owns and its destructor deletes. The core itself is gone when the constructor
    // returns.
    std::unique_ptr<std::vector<PluginParameter*>> clones(core.cloneParameters(true));
    parameters = *clones;
    if (withSwitch)
        parameters.push_back(
            new PluginParameter(kSwitchTag, "Switch", "", ValueKind::Int, 0.0, 3.0, 0.0, Taper::Linear, 0));
}

ParameterList::~ParameterList()
{
    // Deletes the clones and the switch alike; copying is deleted, so no entry is freed twice.
    for (PluginParameter* parameter : parameters)
        delete parameter;
}

bool EditorProbe::openOffscreen(ParameterList& list, IGUIPluginConnector* connector, const char* name)
{
    const int32 platformType = kDefaultNative;
    // A null parent, a null window frame and the default platform type.
    return openGUI(name, nullptr, list.get(), platformType, connector, nullptr);
}

CViewContainer* EditorProbe::root() const
{
    if (!guiFrame || guiFrame->getNbViews() == 0)
        return nullptr;
    // The built template is taken to be the frame's first view; the result is null when there is
    // no frame, the frame is empty or that view is not a container.
    return dynamic_cast<CViewContainer*>(guiFrame->getView(0));
}

int EditorProbe::addMetersToOutputs()
{
    int added = 0;
    CViewContainer* container = root();
    if (!container)
        return 0;
    // Only direct children of the root are searched, not nested containers.
    for (uint32 i = 0; i < container->getNbViews(); ++i)
    {
        if (auto* meter = dynamic_cast<CVuMeter*>(container->getView(i)))
        {
            const size_t before = outputControls.size();
            addOutputControl(findParameterCopy(meter->getTag()), meter);
            // A meter counts only if the call actually grew outputControls.
            added += outputControls.size() > before ? 1 : 0;
        }
    }
    return added;
}

} // namespace editortest
