/*
 * Keeps an ordered list of child views, one reference each, and keeps parent links, attach state
 * and mouse capture in step as children come and go. Drawing maps the update area into the
 * children's coordinates (minus the container's top left corner, then the inverse transform) and
 * draws each visible child clipped to its own size. A press goes to the topmost child that takes
 * it, which then becomes mouseDownView and gets the moves and the release. Loops that call into
 * children walk a copy of the list, so a child's callback may add or remove children.
 */
#include "vstgui/cviewcontainer.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/controls/ccontrol.h"
#include "vstgui/debug.h"

#include <algorithm>

namespace VSTGUI {

CViewContainer::CViewContainer (const CRect& s) : CView (s) {}

CViewContainer::~CViewContainer ()
{
	// normally emptied by beforeDelete; this covers a direct delete
	removeAll (true);
}

void CViewContainer::beforeDelete ()
{
	// Children are detached and released before the base step runs.
	removeAll (true);
	CView::beforeDelete ();
}

bool CViewContainer::addView (CView* view, CView* pBefore)
{
	// Null and the container itself are refused here; a view that already has a parent or is
	// attached is refused at the next check.
	if (!view || view == this)
	{
		vstgui_assert (false, "addView with an invalid view");
		return false;
	}
	if (view->getParentView () || view->isAttached ())
	{
		vstgui_assert (false, "view added twice");
		return false;
	}
	auto pos = std::find (children.begin (), children.end (), pBefore);
	// A pBefore that is not a child leaves find at end, so the view goes last, as with null.
	children.insert (pBefore ? pos : children.end (), view);
	view->setParentView (this);
	// A detached container attaches the child later, from attached().
	if (isAttached ())
	{
		view->attached (this);
		view->invalid ();
	}
	return true;
}

bool CViewContainer::removeView (CView* view, bool withForget)
{
	auto it = std::find (children.begin (), children.end (), view);
	if (it == children.end ())
		return false;
	// Repainted first, because invalid does nothing once the view is detached.
	if (view->isAttached ())
		view->invalid ();
	children.erase (it);
	// Drops the capture, nested ones included, so later moves and the release skip the removed
	// view.
	if (mouseDownView == view)
		clearMouseDownView ();
	if (view->isAttached ())
		view->removed (this);
	view->setParentView (nullptr);
	// Last, since this may drop the last reference; without withForget the caller holds the list's
	// reference.
	if (withForget)
		view->forget ();
	return true;
}

bool CViewContainer::removeAll (bool withForget)
{
	while (!children.empty ())
		removeView (children.front (), withForget);
	return true;
}

bool CViewContainer::isChild (CView* view, bool deep) const
{
	for (auto* child : children)
	{
		if (child == view)
			return true;
		if (deep)
			if (auto* c = dynamic_cast<CViewContainer*> (child); c && c->isChild (view, true))
				return true;
	}
	return false;
}

CView* CViewContainer::getViewAt (const CPoint& where, bool deep, bool mouseEnabledOnly) const
{
	CPoint local (where);
	parentToChildren (local);
	for (auto it = children.rbegin (); it != children.rend (); ++it)
	{
		CView* child = *it;
		if (!child->isVisible () || (mouseEnabledOnly && !child->getMouseEnabled ()))
			continue;
		if (!child->getViewSize ().pointInside (local))
			continue;
		// With deep, a container child with no hit inside it is returned itself; the test is
		// pointInside on the view size, not hitTest.
		if (deep)
			if (auto* c = dynamic_cast<CViewContainer*> (child))
				if (auto* inner = c->getViewAt (local, true, mouseEnabledOnly))
					return inner;
		return child;
	}
	return nullptr;
}

void CViewContainer::setBackgroundColor (const CColor& color)
{
	if (color == backgroundColor)
		return;
	backgroundColor = color;
	invalid ();
}

void CViewContainer::setBackgroundColorDrawStyle (CDrawStyle style)
{
	if (style == backgroundColorDrawStyle)
		return;
	backgroundColorDrawStyle = style;
	invalid ();
}

void CViewContainer::setTransform (const CGraphicsTransform& t)
{
	if (t == transform)
		return;
	// Repaints are scheduled under both the old and the new transform.
	invalid ();
	transform = t;
	invalid ();
}

CPoint& CViewContainer::parentToChildren (CPoint& point) const
{
	// Example: a container at (100,50) maps (110,60) to (10,10); a 2x scale transform then gives
	// (5,5).
	point.offset (-size.left, -size.top);
	if (!transform.isInvariant ())
		transform.inverse ().transform (point);
	return point;
}

CRect CViewContainer::childrenToParent (const CRect& rect) const
{
	// Transform first, then the origin: with a 2x scale at (100,50), the corner (10,10) becomes
	// (20,20), then (120,70).
	CRect r = transform.transformed (rect);
	r.offset (size.left, size.top);
	return r;
}

void CViewContainer::draw (CDrawContext* context)
{
	drawRect (context, size);
}

void CViewContainer::drawBackgroundRect (CDrawContext* context, const CRect& /*updateRect*/)
{
	// A bitmap wins and ignores transparency; a transparent container without a bitmap paints
	// nothing.
	if (auto* bmp = getDrawBackground ())
	{
		bmp->draw (context, size, backgroundOffset);
		return;
	}
	if (getTransparency ())
		return;
	// Saved and restored so these draw settings do not reach the children drawn afterwards.
	context->saveGlobalState ();
	context->setDrawMode (kAliasing);
	context->setLineWidth (1);
	context->setLineStyle (kLineSolid);
	context->setFillColor (backgroundColor);
	context->setFrameColor (backgroundColor);
	context->drawRect (size, backgroundColorDrawStyle);
	context->restoreGlobalState ();
}

void CViewContainer::drawRect (CDrawContext* context, const CRect& updateRect)
{
	CRect area (updateRect);
	area.bound (size);
	if (area.isEmpty ())
	{
		setDirty (false);
		return;
	}
	drawBackgroundRect (context, area);

	// update area in the children's coordinates
	CRect local (area);
	// Same mapping as parentToChildren, so each child's checkUpdate and clip work in the
	// children's coordinates.
	local.offset (-size.left, -size.top);
	local = transform.inverse ().transformed (local);

	CGraphicsTransform toParent;
	toParent.translate (size.left, size.top);
	toParent.concat (transform);
	// Children then paint in their own coordinates while the context maps them back through the
	// origin and the transform.
	CDrawContext::Transform scope (*context, toParent);
	const float parentAlpha = context->getGlobalAlpha ();
	for (auto* child : std::vector<CView*> (children))
	{
		if (!child->isVisible () || child->getAlphaValue () <= 0.f || !child->checkUpdate (local))
			continue;
		CRect childArea (local);
		childArea.bound (child->getViewSize ());
		context->saveGlobalState ();
		context->setClipRect (childArea);
		// Alpha multiplies down the tree: 0.5 for the parent and 0.4 for the child paint at 0.2.
		context->setGlobalAlpha (parentAlpha * child->getAlphaValue ());
		child->drawRect (context, childArea);
		context->restoreGlobalState ();
	}
	setDirty (false);
}

bool CViewContainer::hitTest (const CPoint& where, const CButtonState& buttons)
{
	// The hit area is the container's own size; whether a child lies under the point plays no
	// part.
	return CView::hitTest (where, buttons);
}

void CViewContainer::clearMouseDownView ()
{
	// Clears down the whole chain of captures; moves are wanted again by default.
	if (auto* c = dynamic_cast<CViewContainer*> (mouseDownView))
		c->clearMouseDownView ();
	mouseDownView = nullptr;
	mouseDownWantsMoves = true;
}

CMouseEventResult CViewContainer::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	CPoint local (where);
	parentToChildren (local);
	// Under capture, every further press goes to the captured view without hit testing.
	if (mouseDownView)
	{
		// another button while one view tracks the mouse: it goes there too
		SharedPointer<CView> guard (mouseDownView);
		CPoint p (local);
		return mouseDownView->onMouseDown (p, buttons);
	}
	const std::vector<CView*> snapshot (children);
	for (auto it = snapshot.rbegin (); it != snapshot.rend (); ++it)
	{
		CView* child = *it;
		// Skips a child that an earlier handler in this walk removed from the list.
		if (std::find (children.begin (), children.end (), child) == children.end ())
			continue;
		if (!child->isVisible () || !child->getMouseEnabled () || !child->hitTest (local, buttons))
			continue;
		SharedPointer<CView> guard (child);
		// a press with a modifier or the right button is offered to the
		// control's listener first; a non-zero answer consumes it
		if (buttons & (kAlt | kShift | kControl | kApple | kRButton))
		{
			auto* control = dynamic_cast<CControl*> (child);
			if (control && control->getListener () &&
			    control->getListener ()->controlModifierClicked (control, buttons) != 0)
				return kMouseEventHandled;
		}
		CPoint p (local);
		const CMouseEventResult result = child->onMouseDown (p, buttons);
		// Both results capture the child, but only kMouseEventHandled keeps moves coming; the
		// parent always hears kMouseEventHandled, so its own capture routes moves here, where they
		// are swallowed.
		if (result == kMouseEventHandled || result == kMouseMoveEventHandledButDontNeedMoreEvents)
		{
			// A child that removed itself during its handler is not captured.
			if (child->getParentView () == this)
			{
				mouseDownView = child;
				mouseDownWantsMoves = result == kMouseEventHandled;
			}
			return kMouseEventHandled;
		}
		if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
			return result;
		// not handled: views below get it only through a transparent view
		if (!child->getTransparency ())
			return kMouseEventNotHandled;
	}
	return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (!mouseDownView)
		return kMouseEventNotHandled;
	CPoint local (where);
	parentToChildren (local);
	SharedPointer<CView> guard (mouseDownView);
	CView* view = mouseDownView;
	// Cleared before the call, so events raised inside the child's onMouseUp see no capture.
	mouseDownView = nullptr;
	mouseDownWantsMoves = true;
	CPoint p (local);
	const CMouseEventResult result = view->onMouseUp (p, buttons);
	if (auto* c = dynamic_cast<CViewContainer*> (view))
		c->clearMouseDownView ();
	return result;
}

CMouseEventResult CViewContainer::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	CPoint local (where);
	parentToChildren (local);
	if (mouseDownView)
	{
		if (!mouseDownWantsMoves)
			return kMouseEventHandled;
		SharedPointer<CView> guard (mouseDownView);
		CPoint p (local);
		const CMouseEventResult result = mouseDownView->onMouseMoved (p, buttons);
		// Once the child stops moves, they are swallowed here until the release.
		if (result == kMouseMoveEventHandledButDontNeedMoreEvents)
		{
			mouseDownWantsMoves = false;
			return kMouseEventHandled;
		}
		return result;
	}
	// hover (no button down): the topmost view under the pointer. With a
	// button down and no capture, the press was not taken or asked for no
	// moves, so nobody gets them.
	if (buttons.getButtonState () != 0)
		return kMouseEventNotHandled;
	if (CView* child = topmostViewTakingMouse (local, buttons))
	{
		SharedPointer<CView> guard (child);
		CPoint p (local);
		return child->onMouseMoved (p, buttons);
	}
	return kMouseEventNotHandled;
}

bool CViewContainer::onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                              const CButtonState& buttons)
{
	CPoint local (where);
	parentToChildren (local);
	if (CView* child = topmostViewTakingMouse (local, buttons))
	{
		SharedPointer<CView> guard (child);
		return child->onWheel (local, axis, distance, buttons);
	}
	return false;
}

CView* CViewContainer::topmostViewTakingMouse (const CPoint& local, const CButtonState& buttons)
{
	// Unlike getViewAt, uses each child's hitTest and never descends into child containers.
	const std::vector<CView*> snapshot (children);
	for (auto it = snapshot.rbegin (); it != snapshot.rend (); ++it)
	{
		CView* child = *it;
		if (child->isVisible () && child->getMouseEnabled () && child->hitTest (local, buttons))
			return child;
	}
	return nullptr;
}

bool CViewContainer::attached (CView* parent)
{
	if (!CView::attached (parent))
		return false;
	// Rechecked per child, since attaching one may change the list.
	for (auto* child : std::vector<CView*> (children))
		if (child->getParentView () == this && !child->isAttached ())
			child->attached (this);
	return true;
}

bool CViewContainer::removed (CView* parent)
{
	if (!isAttached ())
		return false;
	// Children are detached before this container and the capture is dropped, so nothing stays
	// routed to a detached view.
	for (auto* child : std::vector<CView*> (children))
		if (child->isAttached ())
			child->removed (this);
	clearMouseDownView ();
	return CView::removed (parent);
}

void CViewContainer::invalidChildRect (const CRect& rect)
{
	if (!isAttached () || !isVisible ())
		return;
	// Example: with no transform and the container at (100,50), a child corner at (0,0) maps to
	// (100,50); parts outside the container's size are cut off, and an empty result schedules
	// nothing.
	CRect r = childrenToParent (rect);
	r.bound (size);
	if (r.isEmpty ())
		return;
	CView::invalidRect (r);
}

} // VSTGUI
