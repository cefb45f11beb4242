// Control bindings and the value flow between the editor's controls and the
// plug-in: controls join and leave the binding of their tag, a control's change
// goes to the plug-in and to the other controls of its tag, and a plug-in value
// comes back to all of them. Everything here runs on the host's UI thread.
#include "plugingui.h"

#include "customcontrolsupport.h"
#include "cxypadex.h"

#include <algorithm>
#include <cmath>

#if TARVIK_AAX_EDITOR
#include "aax_layer/AAX_GUI.h"

#include <cstdio>
#endif

namespace VSTGUI {

namespace {

// The actual value of a normalized position, computed in double and kept as
// the float that controls and reports carry.
float actualOf(const PluginParameter& parameter, double normalized)
{
    return static_cast<float>(parameter.actualFromNormalized(normalized));
}

// An XY pad's value: x to three decimals, then 1 - y to three decimals in the
// fourth to seventh decimal places (float arithmetic throughout).
void decodeXY(float value, float& x, float& y)
{
    x = std::floor(value * 1000.f + 0.5f) * 0.001f;
    const float r = std::floor((value - x) * 10000000.f + 0.5f);
    y = 1.f - r * 0.001f;
}

bool isVisibleUpTheChain(const CView* view)
{
    for (const CView* v = view; v; v = v->getParentView())
    {
        if (!v->isVisible() || !(v->getAlphaValue() > 0.f))
            return false;
    }
    return true;
}

// Half-open: a point on the right or bottom edge is outside.
bool controlContains(const CControl* control, const CPoint& framePoint)
{
    CPoint p(framePoint);
    control->frameToLocal(p);
    const CRect& r = control->getViewSize();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

ControlBinding* bindingIn(const std::map<int32, ControlBinding*>& bindings, int32 tag)
{
    if (tag == -1)
        return nullptr;
    auto it = bindings.find(tag);
    return it == bindings.end() ? nullptr : it->second;
}

#if TARVIK_AAX_EDITOR
// Where an actual value lies in the parameter's range, as the AAX parameter
// (linear over that range) takes it: computed in double from the float.
float linearPosition(const PluginParameter& parameter, float actual)
{
    const double span = parameter.maxValue - parameter.minValue;
    if (!(span != 0.0))
        return 0.f;
    return static_cast<float>((static_cast<double>(actual) - parameter.minValue) / span);
}

// The identifier of the AAX parameter of a tag: the decimal text of tag + 1.
struct ParameterIdText
{
    explicit ParameterIdText(int32 tag)
    {
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(static_cast<int64_t>(tag) + 1));
    }
    char text[24];
};
#endif

// A typed value: a number at the start of the text (units after it are
// ignored), kept within the parameter's range. False for text that does not
// start with a number.
bool typedValueOf(const PluginParameter& parameter, const std::string& text, float& actual)
{
    double typed = 0.0;
    if (!CTextEdit::parseLeadingNumber(text, typed))
        return false;
    typed = std::min(std::max(typed, parameter.minValue), parameter.maxValue);
    actual = static_cast<float>(typed);
    return true;
}

PluginParameter makeBoundParameter(const PluginParameter* copy)
{
    if (copy)
        return PluginParameter(*copy);
    return PluginParameter();
}

} // namespace

//------------------------------------------------------------------------
// ControlBinding
//------------------------------------------------------------------------
ControlBinding::ControlBinding(CControl* control, PluginParameter* parameterCopy, bool)
: boundParameter(makeBoundParameter(parameterCopy))
, hasParameter(parameterCopy != nullptr)
{
    bindControl(control);
}

// The editor released every bound control before it deletes the binding.
ControlBinding::~ControlBinding() = default;

void ControlBinding::bindControl(CControl* control)
{
    if (!control || std::find(boundControls.begin(), boundControls.end(), control) != boundControls.end())
        return;
    control->remember();
    boundControls.push_back(control);
    if (hasParameter)
    {
        const double normalizedDefault = boundParameter.normalizedFromActual(boundParameter.defaultValue);
        control->setDefaultValue(static_cast<float>(normalizedDefault));
    }
}

void ControlBinding::unbindControl(CControl* control)
{
    auto it = std::find(boundControls.begin(), boundControls.end(), control);
    if (it == boundControls.end())
        return;
    boundControls.erase(it);
    control->forget();
}

void ControlBinding::updateControls(float actual, CControl* excluded)
{
    if (!excluded)
    {
        for (CControl* control : boundControls)
        {
            if (control && control->isEditing())
                return;
        }
    }

    boundParameter.storeValue(actual);

    for (CControl* control : boundControls)
    {
        if (!control || control == excluded)
            continue;
        if (dynamic_cast<CVuMeter*>(control))
            continue;

        if (auto* label = dynamic_cast<CTextLabel*>(control))
        {
            label->setText(boundParameter.valueText());
        }
        else if (auto* menu = dynamic_cast<COptionMenu*>(control))
        {
            menu->setMin(0.f);
            menu->setMax(0.f);
            menu->removeAllEntry();
            for (const std::string& item : boundParameter.stringList)
                menu->addEntry(item.c_str());
            menu->setValue(boundParameter.getValue());
        }
        else if (auto* pad = dynamic_cast<CXYPadEx*>(control))
        {
            if (pad->xParameterTag >= 0 && pad->yParameterTag >= 0 && !pad->isEditing())
            {
                float x = 0.f;
                float y = 0.f;
                decodeXY(pad->getValue(), x, y);
                const auto normalized = static_cast<float>(boundParameter.normalizedValue());
                if (pad->xParameterTag == boundParameter.controlID)
                    x = normalized;
                if (pad->yParameterTag == boundParameter.controlID)
                    y = normalized;
                pad->setValue(packXYValue(x, y));
            }
        }
        else if (!control->isEditing())
        {
            control->setValueNormalized(static_cast<float>(boundParameter.normalizedValue()));
        }
        control->invalid();
    }
}

//------------------------------------------------------------------------
// Joining and leaving
//------------------------------------------------------------------------
void PluginGUI::bindUnderTag(CControl* control, int32 tag)
{
    PluginParameter* copy = findParameterCopy(tag);
    addOutputControl(copy, control);
    if (ControlBinding* binding = findBinding(tag))
        binding->bindControl(control);
    else
        bindingsByTag[tag] = new ControlBinding(control, copy, true);
}

void PluginGUI::unbindFromTag(CControl* control, int32 tag)
{
    if (ControlBinding* binding = findBinding(tag))
    {
        binding->unbindControl(control);
        removeOutputControl(control);
    }
}

void PluginGUI::registerControl(CControl* control)
{
    if (!control || control->getTag() == -1 || control->getListener() != static_cast<IControlListener*>(this))
        return;
    const int32 tag = control->getTag();
    auto* pad = tag == XY_TRACKPAD ? dynamic_cast<CXYPadEx*>(control) : nullptr;
    if (pad)
    {
        // A pad joins the bindings of its two parameters; an axis without a
        // parameter (-1) joins nothing.
        if (pad->xParameterTag != -1)
        {
            bindUnderTag(control, pad->xParameterTag);
            refreshTag(pad->xParameterTag);
        }
        if (pad->yParameterTag != -1)
        {
            bindUnderTag(control, pad->yParameterTag);
            refreshTag(pad->yParameterTag);
        }
        return;
    }
    // A field commits only text that gives its parameter a new value.
    if (auto* field = dynamic_cast<CTextEdit*>(control))
    {
        field->setTextCheckFunction(
            [this](CTextEdit* edited, const UTF8String& text) { return typedTextChangesValue(edited, text); });
    }
    bindUnderTag(control, tag);
    refreshTag(tag);
}

bool PluginGUI::typedTextChangesValue(CTextEdit* field, const UTF8String& text) const
{
    const int32 tag = field ? field->getTag() : -1;
    // Tags that do not take their value from the text: the change goes its
    // usual way.
    if (tag == SCALE_GUI_SIZE || tag == WRITE_PRESET_FILE)
        return true;
    ControlBinding* binding = findBinding(tag);
    if (!binding)
        return true;
    float actual = 0.f;
    if (!typedValueOf(binding->boundParameter, text, actual))
        return false;
    return actual != binding->boundParameter.getValue();
}

void PluginGUI::unregisterControl(CControl* control)
{
    if (!control || control->getTag() == -1 || control->getListener() != static_cast<IControlListener*>(this))
        return;
    unbindFromTag(control, control->getTag());
}

void PluginGUI::handleViewRemoved(CView* view)
{
    // A custom view known to the plug-in side must not outlive its announcement.
    if (auto* customView = dynamic_cast<ICustomView*>(view); customView && guiConnector)
        guiConnector->detachCustomView(customView);

    auto* control = dynamic_cast<CControl*>(view);
    if (!control || control->getTag() == -1)
        return;
    if (auto* pad = dynamic_cast<CXYPadEx*>(control))
    {
        if (pad->xParameterTag != -1)
            unbindFromTag(control, pad->xParameterTag);
        if (pad->yParameterTag != -1)
            unbindFromTag(control, pad->yParameterTag);
        return;
    }
    unbindFromTag(control, control->getTag());
}

void PluginGUI::releaseBindings()
{
    for (auto& [tag, binding] : bindingsByTag)
    {
        for (CControl* control : binding->boundControls)
        {
            if (control)
                control->forget();
        }
        binding->boundControls.clear();
        delete binding;
    }
    bindingsByTag.clear();
}

ControlBinding* PluginGUI::findBinding(int32 tag) const
{
    return bindingIn(bindingsByTag, tag);
}

//------------------------------------------------------------------------
// Plug-in values into the controls
//------------------------------------------------------------------------
void PluginGUI::refreshTag(int32 tag)
{
    if (guiConnector)
    {
        // The plug-in's normalized value as it is, in double: narrowed to a
        // float first, a value such as -20 would come back a hair below and
        // show as "-19.99".
        const double v = guiConnector->getNormalizedParameterValue(tag);
        if (ControlBinding* binding = findBinding(tag))
            binding->updateControls(actualOf(binding->boundParameter, v), nullptr);
    }
    if (tag == SCALE_GUI_SIZE)
    {
        if (ControlBinding* binding = findBinding(tag))
            applyScale(static_cast<uint32>(saturatingTrunc(binding->boundParameter.getValue())));
    }
}

void PluginGUI::updateControlsForTag(int32 tag, float normalized)
{
    if (ControlBinding* binding = findBinding(tag))
        binding->updateControls(actualOf(binding->boundParameter, normalized), nullptr);
}

//------------------------------------------------------------------------
// Controls to the plug-in
//------------------------------------------------------------------------
void PluginGUI::notifyControlChanged(int32 tag, float actual, double normalized)
{
    if (!guiConnector)
        return;
    guiConnector->parameterChangedFromGui(tag, actual, normalized);
#if TARVIK_AAX_EDITOR
    // The host owns the AAX parameter: it hears the value as a request.
    guiConnector->setNormalizedParameterValue(tag, normalized);
#endif
}

void PluginGUI::reportPadAxis(CControl* pad, int32 axisTag, float normalized)
{
    float actual = 0.f;
    if (ControlBinding* binding = findBinding(axisTag))
    {
        actual = actualOf(binding->boundParameter, normalized);
        binding->updateControls(actual, pad);
    }
    // Also for an axis without a binding: the plug-in side decides what an
    // id it does not know means.
    notifyControlChanged(axisTag, actual, normalized);
}

void PluginGUI::handleControlChange(CControl* control)
{
    // A closed editor reports nothing: a control may still finish an event
    // during which the host closed the editor.
    if (!control || !frame)
        return;
    const int32 tag = control->getTag();
    if (guiConnector && guiConnector->interceptControlChange(tag, control->getValueNormalized()))
        return;

    if (tag == SCALE_GUI_SIZE)
    {
        applyScale(static_cast<uint32>(saturatingTrunc(control->getValue())));
        ControlBinding* binding = findBinding(tag);
        if (!binding)
            return;
        const float n = control->getValueNormalized();
        const float actual = actualOf(binding->boundParameter, n);
        binding->updateControls(actual, control);
        notifyControlChanged(tag, actual, n);
        return;
    }

    if (tag == WRITE_PRESET_FILE)
    {
        // A press-and-release button reports twice, a switch on and off: only
        // the report above the minimum (the press, the switch turned on) exports.
        if (control->getValue() > control->getMin())
            writePresetSource();
        control->setValue(0.f);
        control->invalid();
        return;
    }

    if (dynamic_cast<CXYPadEx*>(control))
    {
        float x = 0.f;
        float y = 0.f;
        decodeXY(control->getValue(), x, y);
        auto* pad = static_cast<CXYPadEx*>(control);
        reportPadAxis(control, pad->xParameterTag, x);
        reportPadAxis(control, pad->yParameterTag, y);
        return;
    }

    double n = control->getValueNormalized();
    float actual = 0.f;
    if (ControlBinding* binding = findBinding(tag))
    {
        PluginParameter& parameter = binding->boundParameter;
        if (auto* label = dynamic_cast<CTextLabel*>(control))
        {
            // A typed value; anything else puts the parameter's text back and
            // reports nothing (a field's text check keeps such text from
            // getting here).
            if (!typedValueOf(parameter, label->getText(), actual))
            {
                label->setText(parameter.valueText());
                label->invalid();
                return;
            }
            binding->updateControls(actual, control);
            label->setText(parameter.valueText());
            label->invalid();
            // In double: the plug-in side turns it back into the same value.
            n = parameter.normalizedValue();
        }
        else
        {
            actual = actualOf(parameter, n);
            binding->updateControls(actual, control);
        }
#if TARVIK_AAX_EDITOR
        // Every AAX parameter of the plug-in is linear over its range: typed
        // values too report where they lie in it, not their taper position.
        n = linearPosition(parameter, actual);
#endif
    }
    notifyControlChanged(tag, actual, n);
}

//------------------------------------------------------------------------
// Edits: each control's edit is one gesture of its tag on the plug-in side.
//------------------------------------------------------------------------
void PluginGUI::handleBeginEdit(CControl* control)
{
    if (control && guiConnector)
        guiConnector->beginParameterGesture(control->getTag());
}

void PluginGUI::handleEndEdit(CControl* control)
{
    if (control && guiConnector)
        guiConnector->endParameterGesture(control->getTag());
}

//------------------------------------------------------------------------
// Hit tests and the frame's mouse
//------------------------------------------------------------------------
int32 PluginGUI::tagAtPoint(const CPoint& framePoint) const
{
    for (const auto& [bindingTag, binding] : bindingsByTag)
    {
        for (CControl* control : binding->boundControls)
        {
            if (!control || !isVisibleUpTheChain(control) || !controlContains(control, framePoint))
                continue;
            const int32 tag = control->getTag();
            if (tag == -1 || isEditorReservedTag(tag))
                break; // the rest of this binding is passed over
            return tag;
        }
    }
    return -1;
}

CControl* PluginGUI::controlAtPoint(const CPoint& framePoint) const
{
    for (const auto& [bindingTag, binding] : bindingsByTag)
    {
        for (CControl* control : binding->boundControls)
        {
            if (control && isVisibleUpTheChain(control) && controlContains(control, framePoint))
                return control;
        }
    }
    return nullptr;
}

#if !TARVIK_AAX_EDITOR
// The frame handles every event as usual; the hit tests are where a host that
// takes mouse events first would learn the parameter under the pointer.
CMouseEventResult PluginGUI::handleFrameMouseDown(CFrame*, const CPoint& where, const CButtonState&)
{
    if (!designerMode)
    {
        [[maybe_unused]] const int32 tag = tagAtPoint(where);
        [[maybe_unused]] CControl* control = controlAtPoint(where);
    }
    return kMouseEventNotHandled;
}

CMouseEventResult PluginGUI::handleFrameMouseMoved(CFrame*, const CPoint& where, const CButtonState&)
{
    if (!designerMode)
    {
        [[maybe_unused]] const int32 tag = tagAtPoint(where);
        [[maybe_unused]] CControl* control = controlAtPoint(where);
    }
    return kMouseEventNotHandled;
}
#else
// The host sees a press or a move over a parameter control first; when it
// takes the event, the frame ends there and the control never sees it.
CMouseEventResult PluginGUI::handleFrameMouseDown(CFrame*, const CPoint& where, const CButtonState& buttons)
{
    if (designerMode)
        return kMouseEventNotHandled;
    return forwardParameterMouseDown(tagAtPoint(where), buttons) == kMouseEventHandled ? kMouseEventHandled
                                                                                       : kMouseEventNotHandled;
}

CMouseEventResult PluginGUI::handleFrameMouseMoved(CFrame*, const CPoint& where, const CButtonState& buttons)
{
    if (designerMode)
        return kMouseEventNotHandled;
    return forwardParameterMouseDrag(tagAtPoint(where), buttons) == kMouseEventHandled ? kMouseEventHandled
                                                                                       : kMouseEventNotHandled;
}

namespace {

// Offers a press or a drag on a parameter's control to the host through one of
// the container's handlers; the editor's own controls and places without a
// parameter are never offered.
CMouseEventResult offerToHost(AAX_IViewContainer* container, int32 tag, uint32 modifiers,
                              int32_t (AAX_IViewContainer::*handle)(const char*, uint32_t))
{
    if (!container || tag < 0 || isEditorReservedTag(tag))
        return kMouseEventNotHandled;
    const ParameterIdText id(tag);
    return (container->*handle)(id.text, modifiers) == AAX_SUCCESS ? kMouseEventHandled : kMouseEventNotHandled;
}

} // namespace

CMouseEventResult PluginGUI::forwardParameterMouseDown(int32 tag, const CButtonState& buttons)
{
    const uint32 modifiers = mergeModifierKeys(buttons, viewContainer);
    return offerToHost(viewContainer, tag, modifiers, &AAX_IViewContainer::HandleParameterMouseDown);
}

CMouseEventResult PluginGUI::forwardParameterMouseDrag(int32 tag, const CButtonState& buttons)
{
    const uint32 modifiers = mergeModifierKeys(buttons, viewContainer);
    return offerToHost(viewContainer, tag, modifiers, &AAX_IViewContainer::HandleParameterMouseDrag);
}

uint32 PluginGUI::mergeModifierKeys(const CButtonState& buttons, AAX_IViewContainer* container)
{
    struct Bit
    {
        int32 button;
        uint32 host;
    };
    // Shift; Super (the Windows key); Alt; Ctrl; the secondary button.
    static constexpr Bit kBits[] = {{kShift, 1u}, {kApple, 2u}, {kAlt, 4u}, {kControl, 8u}, {kRButton, 16u}};
    uint32 flags = 0;
    for (const Bit& bit : kBits)
    {
        if (buttons() & bit.button)
            flags |= bit.host;
    }
    if (container)
    {
        uint32_t hostBits = 0;
        container->GetModifiers(&hostBits);
        flags |= hostBits;
    }
    return flags;
}

void PluginGUI::updateGUIControlsAAX(int32 tag, float actual, float normalized, bool useNormalized)
{
    if (tag == -1)
        return;
    ControlBinding* binding = findBinding(tag);
    if (!binding)
        return;
    const float value = useNormalized ? actualOf(binding->boundParameter, normalized) : actual;
    binding->updateControls(value, nullptr);
}
#endif

} // namespace VSTGUI
