#pragma once

// Two-dimensional pad. One float value holds both coordinates: x (0..1 from
// the left) to three decimals, then y (0..1 from the top) to three decimals
// in the fourth to seventh decimal places, so the value reaches 1.0001 and the
// pad's maximum is 2. The handle is a circle whose diameter is the round-rect
// radius.

#include "vstgui/controls/cparamdisplay.h"

namespace VSTGUI {

class CXYPad : public CParamDisplay
{
public:
	explicit CXYPad (const CRect& size = CRect (0, 0, 0, 0));

	// Below 2 the packed values would be clamped; such maxima are ignored.
	void setMax (float val) override;

	void setStopTrackingOnMouseExit (bool state) { stopTrackingOnMouseExit = state; }
	bool getStopTrackingOnMouseExit () const { return stopTrackingOnMouseExit; }

	static float calculateValue (float x, float y);
	static void calculateXY (float value, float& x, float& y);

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CView* newCopy () const override;

protected:
	// Bounds the handle's centre to the pad.
	void boundValues (float& x, float& y) const;

	bool stopTrackingOnMouseExit {false};
	CPoint mouseChangeStartPoint;
	CPoint lastMouseChangePoint;
	float mouseStartValue {0.f};
};

} // VSTGUI
