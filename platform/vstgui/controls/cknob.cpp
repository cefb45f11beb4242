/*
 * Knob mouse handling. A left press opens an edit and either resets to the default on the
 * default-value modifier click or starts a drag. The drag is linear (pixels moved right and up) or
 * circular (the pointer's angle around the centre), chosen by the frame's knob mode and swapped by
 * Alt. continueDrag reports every change until mouse-up closes the edit. CAnimKnob draws one frame
 * of a vertical filmstrip chosen from the normalized value and keeps its frame count tied to the
 * bitmap and the image height.
 */
#include "vstgui/controls/cknob.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"

#include <cmath>

namespace VSTGUI {

namespace {

constexpr double kPi = 3.14159265358979323846;


} // namespace

//------------------------------------------------------------------------
CKnobBase::CKnobBase (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
: CControl (size, listener, tag, background)
, startAngle (static_cast<float> (3. * kPi / 4.))
, rangeAngle (static_cast<float> (3. * kPi / 2.))
{
}

float CKnobBase::valueFromPoint (const CPoint& point) const
{
	const CRect& r = getViewSize ();
	const double cx = r.getWidth () / 2.;
	const double cy = r.getHeight () / 2.;
	double rx = cx - inset;
	double ry = cy - inset;
	// Radii are clamped to 1 so a large inset cannot give a zero or negative divisor; dividing by
	// the radii makes an oval view behave like a circle.
	if (rx <= 0.)
		rx = 1.;
	if (ry <= 0.)
		ry = 1.;
	const double range = rangeAngle;
	// a is the angle from the middle of the arc. With the defaults, a point straight above the
	// centre gives atan2(-1, 0) = -pi/2; minus 3pi/2 gives -2pi, which wraps to 0, the middle of
	// the range.
	double a = std::atan2 ((point.y - cy) / ry, (point.x - cx) / rx) - (startAngle + range / 2.);
	// wrap into [-pi, pi)
	a = std::fmod (a + kPi, 2. * kPi);
	if (a < 0.)
		a += 2. * kPi;
	a -= kPi;
	const double minimum = getMin ();
	const double maximum = getMax ();
	// Points in the gap map to an end: straight below the centre a is -pi, which is less than
	// -3pi/4, so the result is the minimum.
	if (a > range / 2.)
		return static_cast<float> (maximum);
	if (a < -range / 2.)
		return static_cast<float> (minimum);
	if (range <= 0.)
		return static_cast<float> (minimum);
	return static_cast<float> (minimum + (0.5 + a / range) * (maximum - minimum));
}

int32_t CKnobBase::currentKnobMode () const
{
	if (auto* frame = getFrame ())
		return frame->getKnobMode ();
	// A knob not yet in a frame uses circular mode.
	return kCircularMode;
}

void CKnobBase::startDrag (const CPoint& where, const CButtonState& buttons, int32_t fineModifier)
{
	const int32_t b = buttons ();
	mouseStartPoint = where;
	lastMousePoint = CPoint (-1, -1);
	circularReference = getOldValue ();
	linearBase = getValue ();
	linearDragActive = false;
	linearRange = kLinearDragRange;
	linearStep = (getMax () - getMin ()) / kLinearDragRange;
	dragState = b;

	const bool alt = (b & kAlt) != 0;
	const bool linearMode = currentKnobMode () == kLinearMode;
	// Alt swaps the frame's mode for this drag only.
	if ((linearMode && !alt) || (!linearMode && alt))
	{
		if (b & fineModifier)
			linearRange = zoomFactor * kLinearDragRange;
		linearDragActive = true;
		lastMousePoint = where;
		linearStep = (getMax () - getMin ()) / linearRange;
	}
	else
	{
		CPoint local (where.x - getViewSize ().left, where.y - getViewSize ().top);
		// The reference is the value under the pointer at press time, so the first move's jump
		// check compares positions rather than the stored value.
		circularReference = valueFromPoint (local);
		lastMousePoint = where;
	}
}

void CKnobBase::continueDrag (const CPoint& where, const CButtonState& buttons, int32_t fineModifier)
{
	const int32_t b = buttons ();
	const float before = getValue ();
	if (linearDragActive)
	{
		// Movement right and movement up both count as positive travel.
		const double d = (where.x - mouseStartPoint.x) + (mouseStartPoint.y - where.y);
		if (b != dragState)
		{
			float range = kLinearDragRange;
			if (b & fineModifier)
				range *= zoomFactor;
			const float newPerPixel = (getMax () - getMin ()) / range;
			// rebase so the value stays where it is when the modifier changes
			linearBase = static_cast<float> (linearBase + (linearStep - newPerPixel) * d);
			linearStep = newPerPixel;
			linearRange = range;
			dragState = b;
		}
		setValue (static_cast<float> (linearBase + static_cast<double> (linearStep) * d));
		bounceValue ();
	}
	else
	{
		CPoint local (where.x - getViewSize ().left, where.y - getViewSize ().top);
		const float v = valueFromPoint (local);
		setValue (v);
		const float half = (getMax () - getMin ()) * 0.5f;
		// A jump of more than half the range means the pointer crossed the gap, so the value
		// sticks to the end it came from and the reference stays; in 0..1, reference 0.95 and v
		// 0.02 give the maximum.
		if (circularReference - v > half)
			setValue (getMax ());
		else if (v - circularReference > half)
			setValue (getMin ());
		else
			circularReference = v;
	}
	// Report every change of this move. (Comparing with the old value, the
	// value last drawn, would miss a move back to that value made before the
	// next redraw, leaving the listener with the value in between.)
	if (getValue () != before)
		valueChanged ();
	if (isDirty ())
		invalid ();
}

CMouseEventResult CKnobBase::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButtonAlone ())
		return kMouseEventNotHandled;
	// The edit opens before checkDefaultValue, so that call's own begin and end only nest, and the
	// listener hears a single edit for the reset.
	beginEdit ();
	if (checkDefaultValue (buttons))
	{
		endEdit ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	startDrag (where, buttons, kZoomModifier);
	onMouseMoved (where, buttons);
	return kMouseEventHandled;
}

CMouseEventResult CKnobBase::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButtonAlone () || !isEditing ())
		return kMouseEventNotHandled;
	// Repeated events at the same position are skipped without recomputing.
	if (where.x == lastMousePoint.x && where.y == lastMousePoint.y)
		return kMouseEventHandled;
	lastMousePoint = where;
	continueDrag (where, buttons, kZoomModifier);
	return kMouseEventHandled;
}

CMouseEventResult CKnobBase::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	// Closes the edit opened at mouse-down; an up without an open edit changes nothing.
	if (isEditing ())
		endEdit ();
	return kMouseEventHandled;
}

bool CKnobBase::onWheel (const CPoint& /*where*/, const float& distance, const CButtonState& buttons)
{
	return adjustValueByWheel (distance, buttons);
}

//------------------------------------------------------------------------
CAnimKnob::CAnimKnob (const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                      CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
: CKnobBase (size, listener, tag, background)
, backgroundOffset (offset)
{
	IMultiBitmapControl::setHeightOfOneImage (heightOfOneImage);
	setNumSubPixmaps (subPixmaps);
	// When a bitmap is present and the height is positive, this replaces the given count with one
	// derived from the bitmap.
	updateSubPixmapCount ();
}

CAnimKnob::CAnimKnob (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                      const CPoint& offset)
: CKnobBase (size, listener, tag, background)
, backgroundOffset (offset)
{
	IMultiBitmapControl::setHeightOfOneImage (size.getHeight ());
	updateSubPixmapCount ();
}

void CAnimKnob::updateSubPixmapCount ()
{
	auto* bitmap = getDrawBackground ();
	const CCoord h = getHeightOfOneImage ();
	// Example: a 640-pixel strip with 32-pixel images gives 20 frames. Without a bitmap, or with a
	// zero height, the count stays as set.
	if (bitmap && h > 0.)
	{
		// saturated: a tiny image height must not overflow the count
		const double frames = bitmap->getHeight () / h;
		setNumSubPixmaps (frames < 2147483647. ? static_cast<int32_t> (frames) : 2147483647);
	}
}

void CAnimKnob::setHeightOfOneImage (const CCoord& height)
{
	IMultiBitmapControl::setHeightOfOneImage (height);
	updateSubPixmapCount ();
}

void CAnimKnob::setBackground (CBitmap* bitmap)
{
	CKnobBase::setBackground (bitmap);
	updateSubPixmapCount ();
}

void CAnimKnob::draw (CDrawContext* context)
{
	auto* bitmap = getDrawBackground ();
	if (bitmap)
	{
		CPoint where (0, 0);
		const CCoord h = getHeightOfOneImage ();
		const float v = getValueNormalized ();
		// Whole frames only (a frame height below one pixel or beyond any
		// image gives the first frame).
		if (v >= 0.f && h >= 1. && h < 1e6)
		{
			// With inverseBitmap set, the strip runs from the last frame down to the first.
			const double t = inverseBitmap ? 1. - v : v;
			const int32_t frames = getNumSubPixmaps ();
			// Example: 20 frames, height 32 and value 0.5 give y = floor(0.5 * 32 * 19) = 304;
			// subtracting 304 % 32 = 16 yields 288, the top of frame 9.
			double y = std::floor (t * h * (frames > 1 ? frames - 1 : 0));
			if (y < 1e9)
				where.y = y - static_cast<int32_t> (y) % static_cast<int32_t> (h);
		}
		// where selects the source point in the strip for the view's rectangle.
		bitmap->draw (context, getViewSize (), where);
	}
	// Syncs the old value so the knob stays clean until its value moves again.
	setDirty (false);
}

CView* CAnimKnob::newCopy () const
{
	return new CAnimKnob (*this);
}

} // VSTGUI
