#pragma once

// Controller of a view tree built from a UI description. Every hook has a
// default, so a controller overrides only what it needs.

#include "vstgui/controls/ccontrol.h"

#include <cstdint>

namespace VSTGUI {

class CView;
class IUIDescription;
class UIAttributes;

class IController : public IControlListener
{
public:
	~IController () override = default;

	virtual int32_t getTagForName (const char* /*name*/, int32_t registeredTag) const
	{
		return registeredTag;
	}
	virtual IControlListener* getControlListener (const char* /*controlTagName*/) { return this; }
	// A view for the element, or null to let the description create the
	// element's declared class.
	virtual CView* createView (const UIAttributes& /*attributes*/,
	                           const IUIDescription* /*description*/)
	{
		return nullptr;
	}
	// Called after the element's attributes and children are applied; the
	// answer takes the view's place.
	virtual CView* verifyView (CView* view, const UIAttributes& /*attributes*/,
	                           const IUIDescription* /*description*/)
	{
		return view;
	}
	// A controller for the element's sub-tree, or null. The description owns a
	// returned controller and deletes it together with the element's view.
	virtual IController* createSubController (const char* /*name*/,
	                                          const IUIDescription* /*description*/)
	{
		return nullptr;
	}
};

} // VSTGUI
