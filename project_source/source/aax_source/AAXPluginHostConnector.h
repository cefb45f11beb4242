// The core's way to push values to the host side in the AAX build: each pushed
// value is requested from the host through its AAX parameter.
#pragma once

#include "pluginstructures.h"

class AAXPluginParameters;

class PluginHostConnector : public IPluginHostConnector {
public:
    explicit PluginHostConnector(AAXPluginParameters* owner) : owner(owner) {}
    virtual ~PluginHostConnector() = default;

    // PUSH_PARAMETER_VALUES: each finite value, in actual units, through the AAX
    // parameter's own taper. No gestures.
    void postToHost(HostRequest& request) override;

    AAXPluginParameters* owner = nullptr; // borrowed
};
