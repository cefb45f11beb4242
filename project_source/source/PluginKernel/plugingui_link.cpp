// Linked knobs: a group of the description under a "KnobLinkController"
// sub-controller, whose knobs follow one another while its link switch is on.
#include "plugingui.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

//------------------------------------------------------------------------
// The editor's sub-controller hook
//------------------------------------------------------------------------
IController* PluginGUI::buildSubController(const char* name, const IUIDescription* /*description*/)
{
    if (!name || !std::strstr(name, "KnobLinkController"))
        return nullptr;
    auto* controller = new KnobLinkController(this);
    // A sub-controller that is also a custom view is announced to the plug-in.
    if (auto* customView = dynamic_cast<ICustomView*>(static_cast<IController*>(controller));
        customView && guiConnector)
        guiConnector->attachSubController(name, customView);
    return controller;
}

//------------------------------------------------------------------------
// KnobLinkController
//------------------------------------------------------------------------
KnobLinkController::KnobLinkController(PluginGUI* owner)
: editor(owner)
{
}

KnobLinkController::~KnobLinkController() = default;

// Only the knob the user holds opens an edit on the plug-in side.
void KnobLinkController::controlBeginEdit(CControl* control)
{
    if (editor)
        editor->handleBeginEdit(control);
}

void KnobLinkController::controlEndEdit(CControl* control)
{
    if (editor)
        editor->handleEndEdit(control);
}

// The editor binds only controls that report to it: for the duration of the
// call the control does, then it reports to the group again.
void KnobLinkController::controlTagWillChange(CControl* control)
{
    if (!editor || !control)
        return;
    control->setListener(editor);
    editor->unregisterControl(control);
    control->setListener(this);
}

void KnobLinkController::controlTagDidChange(CControl* control)
{
    if (!editor || !control)
        return;
    control->setListener(editor);
    editor->registerControl(control);
    control->setListener(this);
}

CView* KnobLinkController::createView(const UIAttributes& attributes, const IUIDescription* description)
{
    return editor ? editor->buildCustomView(attributes, description) : nullptr;
}

CView* KnobLinkController::collectLinkedView(CView* view, const UIAttributes& /*attributes*/,
                                             const IUIDescription* /*description*/)
{
    if (auto* button = dynamic_cast<CTextButton*>(view))
    {
        linkSwitch = button;
        linkActive = button->getValueNormalized() != 0.f;
    }
    else if (auto* knob = dynamic_cast<CAnimKnob*>(view))
    {
        linkedKnobs.push_back(knob);
    }
    return view;
}

void KnobLinkController::handleControlChange(CControl* control)
{
    if (!editor || !control)
        return;
    if (control == linkSwitch)
    {
        linkActive = linkSwitch->getValueNormalized() != 0.f;
        editor->handleControlChange(control);
        return;
    }
    const bool linked = std::find(linkedKnobs.begin(), linkedKnobs.end(), control) != linkedKnobs.end();
    if (linkActive && linked)
    {
        // The others first, each as if the user had turned it, then the one
        // the user holds.
        const float position = control->getValueNormalized();
        for (CAnimKnob* knob : linkedKnobs)
        {
            if (!knob || knob == control)
                continue;
            knob->setValueNormalized(position);
            editor->handleControlChange(knob);
            knob->invalid();
        }
    }
    editor->handleControlChange(control);
}

} // namespace VSTGUI
