// The editor's way into the plug-in in the AAX build. Operations 0 to 6 are the
// shared connector views; the value operations go to the AAX parameters named by
// the tag (decimal text of tag + 1).
#pragma once

#include "guiconnectorviews.h"
#include "guiinterfaces.h"

class AAXPluginParameters;
class PluginCore;

class GUIPluginConnector : public IGUIPluginConnector {
public:
    GUIPluginConnector(PluginCore* core, AAXPluginParameters* owner);
    virtual ~GUIPluginConnector() = default;

    bool attachCustomView(std::string name, ICustomView* view) override;
    bool detachCustomView(ICustomView* view) override;
    bool notifyGuiOpened() override;
    bool notifyGuiClosing() override;
    bool notifyGuiTimerTick() override;
    bool attachSubController(std::string name, ICustomView* controller) override;
    bool detachSubController(ICustomView* controller) override;
    // Only the core's onEditorEdit: the editor follows with setNormalizedParameterValue.
    void parameterChangedFromGui(int32_t tag, double actual, double normalized) override;
    double getNormalizedParameterValue(int32_t tag) override;
    void setNormalizedParameterValue(int32_t tag, double normalized) override;
    void beginParameterGesture(int32_t tag) override;
    void endParameterGesture(int32_t tag) override;

    PluginCore* core = nullptr;            // borrowed
    AAXPluginParameters* owner = nullptr;  // borrowed
    GUIConnectorViews views;
};
