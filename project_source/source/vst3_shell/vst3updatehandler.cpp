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
    // The controller's own value, by its own conversion, all in double: the
    // plain value the core was given. (Through a float normalized value, -20
    // would come back a hair below and show as "-19.99".)
    const Parameter* parameter = controller->getParameterObject (static_cast<ParamID> (binding->boundParameter.controlID));
    if (!parameter)
        return;
    const double actual = parameter->toPlain (parameter->getNormalized ());
    binding->updateControls (static_cast<float> (actual), nullptr);
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
