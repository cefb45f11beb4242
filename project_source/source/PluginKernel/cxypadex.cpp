#include "cxypadex.h"

#include "vstgui/cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

float packXYValue (float x, float y)
{
	return std::floor (x * 1000.f + 0.5f) * 0.001f + std::floor ((1.f - y) * 1000.f + 0.5f) * 0.0000001f;
}

bool pointInPolygon (int32 count, const float xs[], const float ys[], float x, float y)
{
	bool inside = false;
	for (int32 i = 0, j = count - 1; i < count; j = i++)
	{
		if ((y < ys[i]) != (y < ys[j]) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i])
			inside = !inside;
	}
	return inside;
}

CXYPadEx::CXYPadEx (const CRect& size) : CXYPad (size) {}

CXYPadEx::~CXYPadEx () = default;

CMouseEventResult CXYPadEx::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButtonAlone ())
		return kMouseEventNotHandled;
	const CCoord r = getRoundRectRadius ();
	mouseChangeStartPoint = where;
	mouseChangeStartPoint.offset (-(size.left + r / 2.), -(size.top + r / 2.));
	// The press position is reported before the edit begins.
	onMouseMoved (where, buttons);
	if (!isEditing ())
		beginEdit ();
	return kMouseEventHandled;
}

CMouseEventResult CXYPadEx::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	CXYPad::onMouseUp (where, buttons);
	return kMouseEventHandled;
}

CMouseEventResult CXYPadEx::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!joystickMode)
		return CXYPad::onMouseMoved (where, buttons);
	return moveJoystick (where, buttons);
}

CMouseEventResult CXYPadEx::moveJoystick (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButtonAlone ())
		return kMouseEventNotHandled;
	if (getStopTrackingOnMouseExit () && !hitTest (where, buttons))
	{
		if (isEditing ())
			endEdit ();
		return kMouseMoveEventHandledButDontNeedMoreEvents;
	}
	const CCoord r = getRoundRectRadius ();
	float x = static_cast<float> ((where.x - size.left - r / 2.) / (size.getWidth () - r));
	float y = static_cast<float> ((where.y - size.top - r / 2.) / (size.getHeight () - r));
	if (pointInPolygon (4, joystickPolygonX, joystickPolygonY, x, y))
	{
		boundValues (x, y);
		lastJoystickX = x;
		lastJoystickY = y;
	}
	else
	{
		x = lastJoystickX;
		y = lastJoystickY;
	}
	const float before = getValue ();
	setValue (packXYValue (x, y));
	// Every change of this move is reported, drawn or not.
	if (listener && (getValue () != before || isDirty ()))
		listener->valueChanged (this);
	invalid ();
	lastMouseChangePoint = where;
	lastMouseChangePoint.offset (-(size.left + r / 2.), -(size.top + r / 2.));
	return kMouseEventHandled;
}

void CXYPadEx::setValue (float val)
{
	if (!joystickMode)
	{
		CXYPad::setValue (val);
		return;
	}
	float x = 0.f;
	float field = 0.f;
	calculateXY (val, x, field);
	const float y = isEditing () ? 1.f - field : field;
	if (pointInPolygon (4, joystickPolygonX, joystickPolygonY, x, y))
		CXYPad::setValue (packXYValue (x, y));
}

void CXYPadEx::draw (CDrawContext* context)
{
	if (!joystickMode)
	{
		CXYPad::draw (context);
		return;
	}
	drawJoystick (context);
}

void CXYPadEx::drawJoystick (CDrawContext* context)
{
	const CRect& v = getViewSize ();
	const CCoord midX = v.left + v.getWidth () / 2.;
	const CCoord midY = v.top + v.getHeight () / 2.;
	context->setLineWidth (2.);
	context->setFillColor (getBackColor ());
	context->setFrameColor (getFrameColor ());
	context->drawPolygon ({CPoint (v.left, midY), CPoint (midX, v.top), CPoint (v.right, midY),
	                       CPoint (midX, v.bottom), CPoint (v.left, midY)},
	                      kDrawFilledAndStroked);
	context->setLineWidth (1.);
	context->drawLine (CPoint (midX, v.top), CPoint (midX, v.bottom));
	context->drawLine (CPoint (v.left, midY), CPoint (v.right, midY));

	float x = 0.f;
	float field = 0.f;
	calculateXY (getValue (), x, field);
	const CCoord r = getRoundRectRadius ();
	const CCoord cx = v.left + r / 2. + x * (v.getWidth () - r);
	const CCoord cy = v.top + r / 2. + (1. - field) * (v.getHeight () - r);
	context->setDrawMode (kAntiAliasing);
	context->setFillColor (getFontColor ());
	context->drawEllipse (CRect (cx - r / 2., cy - r / 2., cx + r / 2., cy + r / 2.), kDrawFilled);
	setDirty (false);
}

} // VSTGUI
