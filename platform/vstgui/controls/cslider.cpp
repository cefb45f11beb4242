/*
 * CSlider maps a normalized value to a handle bitmap's place along one axis, and a pointer
 * position back to a value. The handle travels from minPos over rangeHandle pixels. With a handle
 * bitmap, updateHandleTravel recomputes both whenever the style, handle, handle offset or view
 * size changes, so the constructor's minPos and maxPos only hold without one. A press records a
 * base value and position. Each move adds the pixel distance divided by rangeHandle, and also by
 * zoomFactor while the fine modifier is held. axisPosition measures from the origin edge, so a
 * larger position always means a larger value.
 */
#include "vstgui/controls/cslider.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

#include <algorithm>

namespace VSTGUI {

namespace {

// Fills in a missing orientation and origin. Without an orientation, kTop or kBottom implies
// vertical, otherwise horizontal. Vertical defaults to the kBottom origin and horizontal to kLeft.
// For example, kTop alone becomes kTop | kVertical, and 0 becomes kHorizontal | kLeft.
int32_t normalizedStyle (int32_t style)
{
	if (!(style & (kHorizontal | kVertical)))
	{
		if (style & (kTop | kBottom))
			style |= kVertical;
		else
			style |= kHorizontal;
	}
	if (style & kVertical)
	{
		if (!(style & (kTop | kBottom)))
			style |= kBottom;
	}
	else if (!(style & (kLeft | kRight)))
		style |= kLeft;
	return style;
}

} // namespace

CSlider::CSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos,
                  int32_t maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                  int32_t style)
: CControl (size, listener, tag, background)
, offset (offset)
, style (normalizedStyle (style))
, minPos (minPos)
, rangeHandle (maxPos - minPos)
{
	// With a handle bitmap, setHandle replaces the travel taken from minPos and maxPos with one
	// computed from the view and the handle size.
	setHandle (handle);
}

CSlider::CSlider (const CSlider& other)
: CControl (other)
, offset (other.offset)
, offsetHandle (other.offsetHandle)
, style (other.style)
, minPos (other.minPos)
, rangeHandle (other.rangeHandle)
, zoomFactor (other.zoomFactor)
{
	setHandle (other.handle);
}

CSlider::~CSlider ()
{
	if (handle)
		handle->forget ();
}

void CSlider::setStyle (int32_t value)
{
	style = normalizedStyle (value);
	updateHandleTravel ();
}

void CSlider::setHandle (CBitmap* bitmap)
{
	if (exchangeReference (handle, bitmap))
		updateHandleTravel ();
}

void CSlider::setOffsetHandle (const CPoint& value)
{
	offsetHandle = value;
	updateHandleTravel ();
}

void CSlider::setViewSize (const CRect& rect, bool invalidate)
{
	CControl::setViewSize (rect, invalidate);
	updateHandleTravel ();
}

CCoord CSlider::handleExtent () const
{
	if (!handle)
		return 0.;
	return isVertical () ? handle->getHeight () : handle->getWidth ();
}

// With a handle bitmap the travel is what the view leaves beside the handle.
void CSlider::updateHandleTravel ()
{
	if (!handle)
		return;
	// The handle offset is left free on both ends. For example, height 200, handle 20 and offset 5
	// give minPos 5 and rangeHandle 200 − 20 − 10 = 170. A handle that does not fit gets a travel
	// of 0.
	const CRect& r = getViewSize ();
	if (isVertical ())
	{
		minPos = offsetHandle.y;
		rangeHandle = r.getHeight () - handle->getHeight () - 2. * offsetHandle.y;
	}
	else
	{
		minPos = offsetHandle.x;
		rangeHandle = r.getWidth () - handle->getWidth () - 2. * offsetHandle.x;
	}
	if (rangeHandle < 0.)
		rangeHandle = 0.;
}

CCoord CSlider::axisPosition (const CPoint& where) const
{
	// Measured from the origin edge. For example, vertical with kBottom on a view from 0 to 200
	// turns y = 150 into 50.
	const CRect& r = getViewSize ();
	if (isVertical ())
	{
		if (style & kTop)
			return where.y - r.top;
		return r.bottom - where.y;
	}
	if (style & kRight)
		return r.right - where.x;
	return where.x - r.left;
}

void CSlider::draw (CDrawContext* context)
{
	const CRect& r = getViewSize ();
	if (auto* background = getDrawBackground ())
		background->draw (context, r, offset);
	if (handle)
	{
		const float n = getValueNormalized ();
		// For example, n = 0.5, minPos 5 and range 170 give a travel of 90; with kBottom on a view
		// from 0 to 200 and a handle 20 high, the top lands at 200 − 90 − 20 = 90. The cross-axis
		// place comes from offsetHandle alone.
		const CCoord travel = minPos + n * rangeHandle;
		CRect h;
		const CCoord w = handle->getWidth ();
		const CCoord hh = handle->getHeight ();
		if (isVertical ())
		{
			h.left = r.left + offsetHandle.x;
			h.top = (style & kTop) ? r.top + travel : r.bottom - travel - hh;
		}
		else
		{
			h.top = r.top + offsetHandle.y;
			h.left = (style & kRight) ? r.right - travel - w : r.left + travel;
		}
		h.right = h.left + w;
		h.bottom = h.top + hh;
		handle->draw (context, h);
	}
	setDirty (false);
}

CMouseEventResult CSlider::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons () & kLButton))
		return kMouseEventNotHandled;
	// If checkDefaultValue takes the press, no edit begins and the drag ends there.
	if (checkDefaultValue (buttons))
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	beginEdit ();
	dragFine = (buttons () & kZoomModifier) != 0;
	dragBasePosition = axisPosition (where);
	// A normal press jumps so the handle's centre lands under the pointer. For example, position
	// 100, minPos 5, handle 20 and range 170 give (100 − 5 − 10) / 170 = 0.5. The onMouseMoved
	// call below applies this with no movement and clamps it to 0 .. 1.
	if (dragFine || rangeHandle <= 0.)
		dragBaseValue = getValueNormalized (); // a fine press does not jump
	else
		dragBaseValue = static_cast<float> ((dragBasePosition - minPos - handleExtent () / 2.) / rangeHandle);
	return onMouseMoved (where, buttons);
}

CMouseEventResult CSlider::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	// Moves outside an edit, or without the left button, are not handled.
	if (!isEditing () || !(buttons () & kLButton))
		return kMouseEventNotHandled;
	const bool fine = (buttons () & kZoomModifier) != 0;
	const CCoord position = axisPosition (where);
	if (fine != dragFine)
	{
		// rebase at the current value, so switching the modifier never jumps
		dragBaseValue = getValueNormalized ();
		dragBasePosition = position;
		dragFine = fine;
	}
	const float before = getValue ();
	double n = dragBaseValue;
	// With a travel of 0, the value stays at the base.
	if (rangeHandle > 0.)
		n += (position - dragBasePosition) / rangeHandle / (fine ? zoomFactor : 1.);
	// Clamping pins the value at 0 or 1 when the pointer goes past the ends of the travel.
	setValueNormalized (static_cast<float> (std::clamp (n, 0., 1.)));
	if (getValue () != before) // every change of this move, drawn or not
		valueChanged ();
	// Redraws only when setting the value marked the view dirty.
	if (isDirty ())
		invalid ();
	return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	// An edit is ended only if one began; after a default-value press there is none.
	if (isEditing ())
		endEdit ();
	return kMouseEventHandled;
}

bool CSlider::onWheel (const CPoint& /*where*/, const float& distance, const CButtonState& buttons)
{
	return adjustValueByWheel (distance, buttons);
}

CView* CSlider::newCopy () const
{
	return new CSlider (*this);
}

CHorizontalSlider::CHorizontalSlider (const CRect& size, IControlListener* listener, int32_t tag,
                                      int32_t minPos, int32_t maxPos, CBitmap* handle,
                                      CBitmap* background, const CPoint& offset, int32_t style)
: CSlider (size, listener, tag, minPos, maxPos, handle, background, offset,
           (style & ~(kVertical | kTop | kBottom)) | kHorizontal)
{
}

CVerticalSlider::CVerticalSlider (const CRect& size, IControlListener* listener, int32_t tag,
                                  int32_t minPos, int32_t maxPos, CBitmap* handle, CBitmap* background,
                                  const CPoint& offset, int32_t style)
: CSlider (size, listener, tag, minPos, maxPos, handle, background, offset,
           (style & ~(kHorizontal | kLeft | kRight)) | kVertical)
{
}

} // VSTGUI
