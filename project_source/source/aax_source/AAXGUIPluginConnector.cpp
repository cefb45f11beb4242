/*
 * Connects the editor to the plug-in in the AAX build. View and GUI lifecycle calls go straight to
 * the shared GUIConnectorViews built from the core. An edit from the editor reaches the core's
 * onEditorEdit. Value reads, writes and gestures go to the AAX parameters object under the
 * identifier aaxParameterId forms from the tag.
 */
#include "AAXGUIPluginConnector.h"

#include "AAXPluginDescribe.h"
#include "AAXPluginParameters.h"
#include "plugincore.h"

GUIPluginConnector::GUIPluginConnector(PluginCore* core, AAXPluginParameters* owner)
    : core(core), owner(owner), views(core)
{
}

bool GUIPluginConnector::attachCustomView(std::string name, ICustomView* view)
{
    return views.attachCustomView(name, view);
}

bool GUIPluginConnector::detachCustomView(ICustomView* view)
{
    return views.detachCustomView(view);
}

bool GUIPluginConnector::notifyGuiOpened()
{
    return views.notifyGuiOpened();
}

bool GUIPluginConnector::notifyGuiClosing()
{
    return views.notifyGuiClosing();
}

bool GUIPluginConnector::notifyGuiTimerTick()
{
    return views.notifyGuiTimerTick();
}

bool GUIPluginConnector::attachSubController(std::string name, ICustomView* controller)
{
    return views.attachSubController(name, controller);
}

bool GUIPluginConnector::detachSubController(ICustomView* controller)
{
    return views.detachSubController(controller);
}

void GUIPluginConnector::parameterChangedFromGui(int32_t tag, double actual, double)
{
    // The normalized value is dropped here, and a null core makes this a no-op.
    if (core)
        core->onEditorEdit(static_cast<uint32_t>(tag), actual);
}

double GUIPluginConnector::getNormalizedParameterValue(int32_t tag)
{
    double value = 0.0;
    // Tag 7 reads the AAX parameter "8". A null owner or any result other than AAX_SUCCESS gives
    // 0.0.
    if (!owner || owner->GetParameterNormalizedValue(aaxParameterId(tag).c_str(), &value) != AAX_SUCCESS)
        return 0.0;
    return value;
}

void GUIPluginConnector::setNormalizedParameterValue(int32_t tag, double normalized)
{
    if (owner)
        owner->SetParameterNormalizedValue(aaxParameterId(tag).c_str(), normalized);
}

void GUIPluginConnector::beginParameterGesture(int32_t tag)
{
    // Opens the host's touch on the parameter that endParameterGesture later releases.
    if (owner)
        owner->TouchParameter(aaxParameterId(tag).c_str());
}

void GUIPluginConnector::endParameterGesture(int32_t tag)
{
    if (owner)
        owner->ReleaseParameter(aaxParameterId(tag).c_str());
}
