/*
 * Holds the value, edit and dirty bookkeeping shared by controls. setValue and its normalized form
 * clamp into the range. beginEdit and endEdit keep a nesting counter, so the listener and frame
 * hear one begin and one end per outermost edit. Dirty state compares the value with oldValue, the
 * value recorded at the last draw.
 */
#include "vstgui/controls/ccontrol.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cframe.h"
#include "vstgui/debug.h"

#include <cmath>

namespace VSTGUI {

int32 CControl::kZoomModifier = kShift;
int32 CControl::kDefaultValueModifier = kControl;

CControl::CControl (const CRect& s, IControlListener* l, int32 t, CBitmap* bg) : CView (s), listener (l), tag (t)
{
	if (bg)
		setBackground (bg);
}

CControl::CControl (const CControl& o)
: CView (o)
, listener (o.listener)
, tag (o.tag)
, oldValue (o.oldValue)
, defaultValue (o.defaultValue)
, value (o.value)
, vmin (o.vmin)
, vmax (o.vmax)
, wheelInc (o.wheelInc)
{
}

CControl::~CControl () = default;

void CControl::setValue (float val)
{
	// NaN is dropped rather than clamped, leaving the value unchanged; with range 0..1, 1.5
	// becomes 1.
	if (std::isnan (val))
		return;
	const float lo = getMin ();
	const float hi = getMax ();
	if (val < lo)
		val = lo;
	else if (val > hi)
		val = hi;
	value = val;
}

void CControl::setValueNormalized (float val)
{
	if (std::isnan (val))
		return;
	if (val < 0.f)
		val = 0.f;
	else if (val > 1.f)
		val = 1.f;
	// Example: min 20, max 220 and 0.25 map to 20 + 0.25 * 200 = 70.
	setValue (getMin () + val * getRange ());
}

float CControl::getValueNormalized () const
{
	const float range = getRange ();
	// A zero range would otherwise divide by zero.
	if (range == 0.f)
		return 0.f;
	return (getValue () - getMin ()) / range;
}

void CControl::bounceValue ()
{
	if (value > getMax ())
		value = getMax ();
	else if (value < getMin ())
		value = getMin ();
}

bool CControl::checkDefaultValue (CButtonState button)
{
	if (!button.isLeftButtonAlone () || button.getModifierState () != kDefaultValueModifier)
		return false;
	const float def = getDefaultValue ();
	if (def != getValue ())
	{
		// The reset is wrapped in its own edit so the listener hears begin, value and end; inside
		// an already open edit these calls only nest.
		beginEdit ();
		setValue (def);
		valueChanged ();
		endEdit ();
		setDirty ();
	}
	return true;
}

bool CControl::adjustValueByWheel (float distance, const CButtonState& buttons)
{
	if (!getMouseEnabled ())
		return false;
	float step = distance * getWheelInc ();
	// Example: distance 1 with the default increment 0.1 moves by a tenth of the range, or by 0.01
	// with the zoom modifier.
	if (buttons () & kZoomModifier)
		step *= 0.1f;
	// A step that cannot move the value (the end of the range) is no edit:
	// the listener hears nothing of it, not even an empty begin and end.
	// (Compared with the value before the step, not with the old value, the
	// value last drawn, which would miss a step back to that value made before
	// the next redraw.)
	const float before = getValue ();
	setValueNormalized (getValueNormalized () + step);
	if (getValue () == before)
		return true;
	beginEdit ();
	valueChanged ();
	if (isDirty ())
		invalid ();
	endEdit ();
	return true;
}

void CControl::setTag (int32 val)
{
	if (listener)
		listener->controlTagWillChange (this);
	tag = val;
	if (listener)
		listener->controlTagDidChange (this);
}

void CControl::beginEdit ()
{
	++editing;
	if (editing == 1)
	{
		if (listener)
			listener->controlBeginEdit (this);
		if (auto* frame = getFrame ())
			frame->beginEdit (tag);
	}
}

void CControl::endEdit ()
{
	if (editing <= 0)
	{
		vstgui_assert (false, "endEdit without a matching beginEdit");
		return;
	}
	if (editing == 1)
	{
		// Frame first, then listener: the reverse of beginEdit's order.
		if (auto* frame = getFrame ())
			frame->endEdit (tag);
		if (listener)
			listener->controlEndEdit (this);
	}
	--editing;
}

void CControl::valueChanged ()
{
	if (listener)
		listener->valueChanged (this);
}

void CControl::setDirty (bool state)
{
	CView::setDirty (state);
	// Forcing dirty sets oldValue to a number that cannot equal the value: -1, or 0 when the value
	// is itself -1.
	if (state)
		oldValue = value != -1.f ? -1.f : 0.f;
	else
		oldValue = value;
}

bool CControl::isDirty () const
{
	return oldValue != value || CView::isDirty ();
}

void IMultiBitmapControl::autoComputeHeightOfOneImage ()
{
	// The cross-cast reaches the CView that the implementing control also derives from; without
	// one, nothing changes. The image height becomes the view height.
	if (auto* view = dynamic_cast<CView*> (this))
		heightOfOneImage = view->getViewSize ().getHeight ();
}

} // VSTGUI
