// The core's way to push values to the host side.
#pragma once

#include "pluginstructures.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class VST3Plugin;

class PluginHostConnector : public IPluginHostConnector
{
public:
    explicit PluginHostConnector (VST3Plugin* controller);
    virtual ~PluginHostConnector () = default;

    /** Applies each pushed value to the core and the controller, then tells the host once. */
    void postToHost (HostRequest& request) override;

private:
    VST3Plugin* controller;
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
