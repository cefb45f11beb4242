/*
 * Forwards the core's requests to push parameter values to the host by setting the matching AAX
 * parameters of the owning effect-parameters object; other request kinds are ignored.
 */
#include "AAXPluginHostConnector.h"

#include "AAXPluginDescribe.h"
#include "AAXPluginParameters.h"

#include <cmath>
#include <vector>

void PluginHostConnector::postToHost(HostRequest& request)
{
    if (request.code != PUSH_PARAMETER_VALUES || !owner)
        return;
    const std::vector<GuiValueUpdate> values = request.updates.values;
    for (const GuiValueUpdate& update : values) {
        // Non-finite values are skipped so that NaN or infinity never reaches a parameter.
        if (!std::isfinite(update.value))
            continue;
        // Controls whose AAX identifier is not registered give null and are skipped.
        AAX_IParameter* parameter = owner->GetParameter(aaxParameterId(update.controlID).c_str());
        if (parameter)
            parameter->SetValueWithDouble(update.value);
    }
}
