#pragma once

// Everything of the GUI layer in one include.

#include "vstgui/base.h"
#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cfont.h"
#include "vstgui/cframe.h"
#include "vstgui/cview.h"
#include "vstgui/cviewcontainer.h"
#include "vstgui/cvstguitimer.h"
#include "vstgui/debug.h"
#include "vstgui/parse_util.h"
#include "vstgui/resources.h"
#include "vstgui/runloop.h"
#include "vstgui/controls/ccontrol.h"
#include "vstgui/platform/iplatformframe.h"
#include "vstgui/platform/offscreen/offscreenframe.h"

#if __has_include("vstgui/cfileselector.h")
#include "vstgui/cfileselector.h"
#endif
#if __has_include("vstgui/controls/cknob.h")
#include "vstgui/controls/cknob.h"
#endif
#if __has_include("vstgui/controls/cslider.h")
#include "vstgui/controls/cslider.h"
#endif
#if __has_include("vstgui/controls/cbuttons.h")
#include "vstgui/controls/cbuttons.h"
#endif
#if __has_include("vstgui/controls/cparamdisplay.h")
#include "vstgui/controls/cparamdisplay.h"
#endif
#if __has_include("vstgui/controls/ctextlabel.h")
#include "vstgui/controls/ctextlabel.h"
#endif
#if __has_include("vstgui/controls/ctextedit.h")
#include "vstgui/controls/ctextedit.h"
#endif
#if __has_include("vstgui/controls/coptionmenu.h")
#include "vstgui/controls/coptionmenu.h"
#endif
#if __has_include("vstgui/controls/cvumeter.h")
#include "vstgui/controls/cvumeter.h"
#endif
#if __has_include("vstgui/controls/cxypad.h")
#include "vstgui/controls/cxypad.h"
#endif
#if __has_include("vstgui/uidescription/icontroller.h")
#include "vstgui/uidescription/icontroller.h"
#endif
#if __has_include("vstgui/uidescription/iuidescription.h")
#include "vstgui/uidescription/iuidescription.h"
#endif
#if __has_include("vstgui/uidescription/uidescription.h")
#include "vstgui/uidescription/uidescription.h"
#endif
#if __has_include("vstgui/uidescription/uiattributes.h")
#include "vstgui/uidescription/uiattributes.h"
#endif
#if __has_include("vstgui/uidescription/uiviewfactory.h")
#include "vstgui/uidescription/uiviewfactory.h"
#endif
#if __has_include("vstgui/uidescription/cstream.h")
#include "vstgui/uidescription/cstream.h"
#endif
