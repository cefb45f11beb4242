#include "vst3connectors.h"

#include "vst3plugin.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

PluginHostConnector::PluginHostConnector (VST3Plugin* controller_) : controller (controller_) {}

void PluginHostConnector::postToHost (HostRequest& request)
{
    if (request.code != PUSH_PARAMETER_VALUES || !controller)
        return;
    const std::vector<GuiValueUpdate> values = request.updates.values;
    for (const GuiValueUpdate& update : values)
        controller->applyPushedValue (update.controlID, update.value);
    controller->notifyHostValuesChanged ();
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
