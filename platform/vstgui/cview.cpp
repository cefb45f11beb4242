/*
 * Base view: keeps its rectangle and a mouseable area that setViewSize resets to it, counts live
 * instances, and holds a reference to its background bitmap. Attachment records the parent and
 * frame and informs the frame; redraw requests travel to the parent container only while attached
 * and visible. Coordinate helpers walk the parent chain.
 */
#include "vstgui/cview.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/controls/ccontrol.h"
#include "vstgui/cviewcontainer.h"
#include "vstgui/debug.h"

namespace VSTGUI {
namespace {
// Raised by every constructor, lowered by the destructor, read by getNumInstances.
int32 liveViews = 0;
}

CView::CView (const CRect& s) : size (s), mouseableArea (s)
{
	++liveViews;
}

CView::CView (const CView& o)
: CBaseObject (o)
, size (o.size)
, mouseableArea (o.mouseableArea)
, background (o.background)
, tooltip (o.tooltip)
, alphaValue (o.alphaValue)
, visible (o.visible)
, transparent (o.transparent)
, mouseEnabled (o.mouseEnabled)
, wantsFocus (o.wantsFocus)
{
	++liveViews;
	// The copy shares the bitmap pointer, so it takes its own reference to balance the forget in
	// its destructor.
	if (background)
		background->remember ();
}

CView::~CView ()
{
	vstgui_assert (!attachedFlag, "view destroyed while attached");
	if (background)
		background->forget ();
	// The view owns its sub controller; setSubController likewise deletes the one it replaces.
	delete subController;
	--liveViews;
}

int32 CView::getNumInstances ()
{
	return liveViews;
}

void CView::draw (CDrawContext* context)
{
	if (auto* bmp = getDrawBackground ())
		bmp->draw (context, size);
	setDirty (false);
}

void CView::drawRect (CDrawContext* context, const CRect& /*updateRect*/)
{
	draw (context);
}

CMouseEventResult CView::onMouseDown (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited (CPoint&, const CButtonState&)
{
	return kMouseEventNotImplemented;
}

bool CView::onWheel (const CPoint&, const float&, const CButtonState&)
{
	return false;
}

bool CView::onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons)
{
	// Only vertical wheel movement reaches the three-argument handler; other axes report
	// unhandled.
	if (axis != kMouseWheelAxisY)
		return false;
	return onWheel (where, distance, buttons);
}

int32 CView::onKeyDown (VstKeyCode&)
{
	return -1;
}

int32 CView::onKeyUp (VstKeyCode&)
{
	return -1;
}

bool CView::hitTest (const CPoint& where, const CButtonState&)
{
	return mouseableArea.pointInside (where);
}

void CView::setViewSize (const CRect& rect, bool doInvalid)
{
	if (rect == size)
		return;
	// Invalidating both before and after the change redraws the old area and the new one.
	if (doInvalid)
		invalid ();
	size = rect;
	mouseableArea = rect;
	if (doInvalid)
		invalid ();
}

void CView::invalid ()
{
	if (isAttached () && visible)
		invalidRect (size);
}

void CView::invalidRect (const CRect& rect)
{
	if (!isAttached () || !visible)
		return;
	// A parent that is not a container gets no request, so nothing is redrawn.
	if (auto* parent = dynamic_cast<CViewContainer*> (parentView))
		parent->invalidChildRect (rect);
}

bool CView::attached (CView* parent)
{
	if (attachedFlag)
	{
		vstgui_assert (false, "view attached twice");
		return false;
	}
	// A null parent keeps any parentView already set but still clears the frame.
	if (parent)
		parentView = parent;
	parentFrame = parent ? parent->getFrame () : nullptr;
	attachedFlag = true;
	if (parentFrame)
		parentFrame->onViewAdded (this);
	return true;
}

bool CView::removed (CView* /*parent*/)
{
	if (!attachedFlag)
		return false;
	// parentView is left in place, so the coordinate helpers still walk the old chain after
	// removal.
	if (parentFrame)
		parentFrame->onViewRemoved (this);
	attachedFlag = false;
	parentFrame = nullptr;
	return true;
}

CPoint& CView::frameToLocal (CPoint& point) const
{
	for (auto* v = parentView; v; v = v->getParentView ())
		point.offset (-v->size.left, -v->size.top);
	return point;
}

CPoint& CView::localToFrame (CPoint& point) const
{
	for (auto* v = parentView; v; v = v->getParentView ())
		point.offset (v->size.left, v->size.top);
	return point;
}

CGraphicsTransform CView::getGlobalTransform () const
{
	CGraphicsTransform t;
	for (auto* v = parentView; v; v = v->getParentView ())
	{
		CGraphicsTransform step;
		step.translate (v->size.left, v->size.top);
		if (auto* c = dynamic_cast<const CViewContainer*> (v))
			step.concat (c->getTransform ());
		// Each ancestor's offset and container transform are multiplied onto the left of the
		// transform gathered so far as the walk moves outward.
		t = step * t;
	}
	return t;
}

void CView::setVisible (bool state)
{
	if (visible == state)
		return;
	// Hiding invalidates first, while invalid still sees the view as visible; showing invalidates
	// afterwards.
	if (!state)
		invalid ();
	visible = state;
	if (state)
		invalid ();
}

void CView::setAlphaValue (float alpha)
{
	// Dropping NaN keeps the following equality check meaningful.
	if (alpha != alpha) // NaN
		return;
	if (alpha == alphaValue)
		return;
	alphaValue = alpha;
	invalid ();
}

void CView::setTransparency (bool state)
{
	if (transparent == state)
		return;
	transparent = state;
	invalid ();
}

void CView::setBackground (CBitmap* bmp)
{
	if (exchangeReference (background, bmp))
		invalid ();
}

void CView::setTooltipText (UTF8StringPtr text)
{
	tooltip = text ? text : "";
}

void CView::setSubController (IControlListener* controller)
{
	if (controller == subController)
		return;
	delete subController;
	subController = controller;
}

} // VSTGUI
