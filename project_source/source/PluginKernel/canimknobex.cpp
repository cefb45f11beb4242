/*
 * A filmstrip knob: draw turns the value into a whole-frame offset into the bitmap, after snapping
 * it to steps of 1 / switchMaximum in switch mode. A left click opens an edit that either ends at
 * once with a reset to the default or becomes a drag; moves continue the drag and the release ends
 * it. alternateModifiers picks the keys for fine dragging and for the reset.
 */
#include "canimknobex.h"

#include "customcontrolsupport.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

CAnimKnobEx::CAnimKnobEx (const CRect& size, IControlListener* listener, int32 tag, int32 subPixmaps,
                          CCoord heightOfOneImage, CBitmap* background, const CPoint& offset,
                          bool isSwitchKnob)
: CAnimKnob (size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
, isSwitchKnob (isSwitchKnob)
{
}

CAnimKnobEx::~CAnimKnobEx () = default;

int32 CAnimKnobEx::fineModifier () const
{
	return fineModifierFor (alternateModifiers);
}

float CAnimKnobEx::switchStep (float value, float maximum)
{
	// A maximum of 0, below 0, NaN or infinite gives no step size, so the value passes through
	// unchanged.
	if (!std::isfinite (maximum) || maximum <= 0.f)
		return value;
	// Rounds toward zero: maximum 4 and value 0.6 give trunc(2.4) / 4 = 0.5.
	return std::trunc (maximum * value) / maximum;
}

CCoord CAnimKnobEx::frameOffset (float value, bool inverse, CCoord heightOfOneImage, int32 frames)
{
	const double h = heightOfOneImage;
	// Also catches a NaN value or height, since every comparison with NaN is false.
	if (!(value >= 0.f) || !(h >= 1.) || !std::isfinite (h) || frames < 1)
		return 0.;
	const float t = inverse ? 1.f - value : value;
	double y = std::floor (h * (frames - 1) * t);
	if (!std::isfinite (y))
		return 0.;
	// Drops the part of a frame: height 20, 5 frames and value 0.53 give floor(42.4) = 42, minus
	// 42 % 20 = 2, so the offset is 40, the start of frame 2.
	y -= saturatingTrunc (y) % saturatingTrunc (h);
	return y;
}

void CAnimKnobEx::draw (CDrawContext* context)
{
	if (auto* bitmap = getDrawBackground ())
	{
		if (isSwitchKnob)
			setValue (switchStep (getValue (), switchMaximum));
		const CCoord y = frameOffset (getValue (), getInverseBitmap (), getHeightOfOneImage (), getNumSubPixmaps ());
		bitmap->draw (context, getViewSize (), CPoint (0, y), 1.f);
	}
	setDirty (false);
}

CMouseEventResult CAnimKnobEx::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButtonAlone ())
		return kMouseEventNotHandled;
	beginEdit ();
	if (checkDefaultValue (buttons))
	{
		endEdit ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	startDrag (where, buttons, fineModifier ());
	return kMouseEventHandled;
}

CMouseEventResult CAnimKnobEx::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	// A pointer that has not moved sends no drag update.
	if (where.x == lastMousePoint.x && where.y == lastMousePoint.y)
		return kMouseEventHandled;
	lastMousePoint = where;
	// Reports every change of the move and invalidates when dirty.
	continueDrag (where, buttons, fineModifier ());
	return kMouseEventHandled;
}

CMouseEventResult CAnimKnobEx::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	if (isEditing ())
		endEdit ();
	return kMouseEventHandled;
}

bool CAnimKnobEx::checkDefaultValue (CButtonState button)
{
	return resetToDefaultValue (*this, button, alternateModifiers);
}

void CAnimKnobEx::valueChanged ()
{
	CAnimKnob::valueChanged ();
}

} // VSTGUI
