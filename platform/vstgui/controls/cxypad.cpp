/*
 * Maps mouse positions inside the pad, less half the handle diameter on each side, to x and y in
 * 0..1, packs them into the single control value, and draws the handle where the unpacked value
 * lies. A press begins an edit and is handled as a first move; the release ends the edit.
 */
#include "vstgui/controls/cxypad.h"

#include "vstgui/cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CXYPad::CXYPad (const CRect& size) : CParamDisplay (size)
{
	CParamDisplay::setMax (2.f);
	setWantsFocus (true);
}

void CXYPad::setMax (float val)
{
	if (val >= 2.f)
		CParamDisplay::setMax (val);
}

float CXYPad::calculateValue (float x, float y)
{
	x = std::floor (x * 1000.f + 0.5f) * 0.001f;
	// Example: x 0.5 and y 0.25 give 0.5 + 250 × 0.0000001 = 0.500025.
	y = std::floor (y * 1000.f + 0.5f) * 0.0000001f;
	return x + y;
}

void CXYPad::calculateXY (float value, float& x, float& y)
{
	x = std::floor (value * 1000.f + 0.5f) * 0.001f;
	// Continuing 0.500025: x rounds to 0.5, the remainder times 10^7 rounds to 250, so y is 0.25;
	// the y part stays below 0.0005 and cannot round x up.
	y = std::floor ((value - x) * 10000000.f + 0.5f) * 0.001f;
}

void CXYPad::boundValues (float& x, float& y) const
{
	x = std::clamp (x, 0.f, 1.f);
	y = std::clamp (y, 0.f, 1.f);
}

CMouseEventResult CXYPad::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	const CCoord r = getRoundRectRadius () / 2.;
	mouseChangeStartPoint = where;
	mouseChangeStartPoint.offset (-size.left - r, -size.top - r);
	mouseStartValue = getValue ();
	if (!isEditing ())
		beginEdit ();
	// The press point itself sets the value.
	return onMouseMoved (where, buttons);
}

CMouseEventResult CXYPad::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	// Leaving the pad with this option set ends the edit and asks for no further move events.
	if (stopTrackingOnMouseExit && !hitTest (where, buttons))
	{
		if (isEditing ())
			endEdit ();
		return kMouseMoveEventHandledButDontNeedMoreEvents;
	}
	const CCoord r = getRoundRectRadius ();
	const CCoord w = size.getWidth () - r;
	const CCoord h = size.getHeight () - r;
	// Width 100 and radius 20 give w 80, so a point 50 pixels in maps to (50 - 10) / 80 = 0.5; a
	// pad no wider than the radius pins that axis to 0.
	float x = w > 0. ? static_cast<float> ((where.x - size.left - r / 2.) / w) : 0.f;
	float y = h > 0. ? static_cast<float> ((where.y - size.top - r / 2.) / h) : 0.f;
	boundValues (x, y);
	const float before = getValue ();
	setValue (calculateValue (x, y));
	lastMouseChangePoint = where;
	// Every change of this move is reported, also a move back to the value
	// last drawn made before the next redraw.
	if (getValue () != before || isDirty ())
		valueChanged ();
	if (isDirty ())
		invalid ();
	return kMouseEventHandled;
}

CMouseEventResult CXYPad::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	endEdit ();
	return kMouseEventHandled;
}

void CXYPad::draw (CDrawContext* context)
{
	drawBack (context);
	float x = 0.f;
	float y = 0.f;
	calculateXY (getValue (), x, y);
	const CCoord r = getRoundRectRadius ();
	const CCoord cx = size.left + r / 2. + x * (size.getWidth () - r);
	const CCoord cy = size.top + r / 2. + y * (size.getHeight () - r);
	context->setDrawMode (kAntiAliasing);
	context->setFillColor (getFontColor ());
	context->drawEllipse (CRect (cx - r / 2., cy - r / 2., cx + r / 2., cy + r / 2.), kDrawFilled);
	setDirty (false);
}

CView* CXYPad::newCopy () const
{
	return new CXYPad (*this);
}

} // VSTGUI
