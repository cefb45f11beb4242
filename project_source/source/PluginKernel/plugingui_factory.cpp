#include "plugingui.h"

namespace VSTGUI {

// The view factory. No custom view is built yet: every element becomes its
// declared class.
CView* PluginGUI::buildCustomView(const UIAttributes& /*attributes*/, const IUIDescription* /*description*/)
{
    return nullptr;
}

} // namespace VSTGUI
