#pragma once

// What views, creators and controllers may ask of a UI description.

#include "vstgui/base.h"

#include <cstdint>
#include <string>

namespace VSTGUI {

class CBitmap;
class CFontDesc;
class IControlListener;
class IController;
class IViewFactory;
class UIAttributes;

class IUIDescription
{
public:
	virtual ~IUIDescription () = default;

	// Description bitmap of that name (decoded on first use), or null. The
	// description keeps the bitmap; a user that stores it remembers it.
	virtual CBitmap* getBitmap (const char* name) const = 0;
	// Built-in font ("~ SystemFont", ...) or description font by exact name.
	virtual CFontDesc* getFont (const char* name) const = 0;
	// Built-in colour ("~ BlackCColor", ...), description colour by exact name,
	// or a literal "#RRGGBB" / "#RRGGBBAA".
	virtual bool getColor (const char* name, CColor& color) const = 0;
	// Tag of a control-tag name, passed through the current controller's
	// getTagForName; -1 when unknown.
	virtual int32_t getTagForName (const char* name) const = 0;
	// Listener the current controller gives for a control-tag name.
	virtual IControlListener* getControlListener (const char* name) const = 0;
	virtual IController* getController () const = 0;
	virtual const IViewFactory* getViewFactory () const = 0;
};

} // VSTGUI
