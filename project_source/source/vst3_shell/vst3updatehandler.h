// One per editor-bound parameter while the editor is open: a dependent of the
// controller's parameter object that moves the editor's controls of its tag
// whenever the parameter's normalized value changes, whoever changed it.
#pragma once

#include "base/source/fobject.h"

namespace VSTGUI {
class ControlBinding;
}

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class VST3Plugin;

class VST3UpdateHandler : public FObject
{
public:
    VST3UpdateHandler (VSTGUI::ControlBinding* binding, VST3Plugin* controller);
    ~VST3UpdateHandler () override;

    /** On the SDK's changed message: the controller's value of the binding's
        parameter, as an actual value, into every control of the tag. */
    void PLUGIN_API update (FUnknown* changedUnknown, int32 message) SMTG_OVERRIDE;

    OBJ_METHODS (VST3UpdateHandler, FObject)

private:
    VSTGUI::ControlBinding* binding;
    VST3Plugin* controller;
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
