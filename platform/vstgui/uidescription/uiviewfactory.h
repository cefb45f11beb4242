#pragma once

// Creates views from description elements by their "class" attribute and
// applies element attributes to views: the class's own attributes first, then
// those of each base class in turn (..., CControl, CView).

#include "vstgui/base.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CView;
class IUIDescription;
class UIAttributes;

class IViewFactory
{
public:
	virtual ~IViewFactory () = default;
	// A new view of the element's declared class with its attributes applied;
	// an unknown class gives a CViewContainer.
	virtual CView* createView (const UIAttributes& attributes, const IUIDescription* description) const = 0;
	// Applies the element's attributes for its declared class to an existing
	// view; false when the view is not of that class (its base classes still
	// get their attributes applied).
	virtual bool applyAttributeValues (CView* view, const UIAttributes& attributes,
	                                   const IUIDescription* description) const = 0;
};

class UIViewFactory : public IViewFactory
{
public:
	CView* createView (const UIAttributes& attributes, const IUIDescription* description) const override;
	bool applyAttributeValues (CView* view, const UIAttributes& attributes,
	                           const IUIDescription* description) const override;

	// The class names the factory knows, each followed by its base classes.
	static std::vector<std::string> getClassChain (const std::string& className);

	// The factory every description uses unless it is given another.
	static UIViewFactory& getDefault ();
};

} // VSTGUI
