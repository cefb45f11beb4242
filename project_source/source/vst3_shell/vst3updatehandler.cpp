#include "vst3updatehandler.h"

#include "vst3plugin.h"

#include "plugingui.h"
#include "pluginparameter.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

VST3UpdateHandler::VST3UpdateHandler (VSTGUI::ControlBinding* binding_, VST3Plugin* controller_)
: binding (binding_), controller (controller_)
{
}

VST3UpdateHandler::~VST3UpdateHandler () = default;

void PLUGIN_API VST3UpdateHandler::update (FUnknown* /*changedUnknown*/, int32 message)
{
    if (message != IDependent::kChanged || !binding || !controller)
        return;
    const PluginParameter& parameter = binding->boundParameter;
    const ParamValue normalized = controller->getParamNormalized (static_cast<ParamID> (parameter.controlID));
    const double actual =
        parameter.actualFromNormalized (static_cast<double> (static_cast<float> (normalized)), true);
    binding->updateControls (static_cast<float> (actual), nullptr);
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
