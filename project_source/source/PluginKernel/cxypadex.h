#pragma once

// XY pad of the editor: carries the tags of the two parameters it shows, and
// has a joystick mode that confines the point to a diamond.

#include "vstgui/controls/cxypad.h"

namespace VSTGUI {

// Both coordinates in one float: x (0..1 from the left) to three decimals,
// then 1 - y to three decimals in the fourth to seventh decimal places.
float packXYValue (float x, float y);

// Even-odd test of (x, y) against the polygon of count corners.
bool pointInPolygon (int32 count, const float xs[], const float ys[], float x, float y);

class CXYPadEx : public CXYPad
{
public:
	explicit CXYPadEx (const CRect& size);
	~CXYPadEx () override;

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	void setValue (float val) override;

	int32 xParameterTag {-1};
	int32 yParameterTag {-1};
	bool joystickMode {false};
	// Corners of the joystick polygon as pad fractions (y from the top): the
	// diamond through the midpoints of the four edges.
	float joystickPolygonX[4] {0.f, 0.5f, 1.f, 0.5f};
	float joystickPolygonY[4] {0.5f, 0.f, 0.5f, 1.f};
	// The last point accepted inside the polygon.
	float lastJoystickX {0.f};
	float lastJoystickY {0.f};

private:
	CMouseEventResult moveJoystick (CPoint& where, const CButtonState& buttons);
	void drawJoystick (CDrawContext* context);
};

} // VSTGUI
