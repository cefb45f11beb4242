#pragma once

// Rotary controls: CKnobBase (angles, drag handling, wheel) and CAnimKnob
// (filmstrip knob).

#include "vstgui/controls/ccontrol.h"

namespace VSTGUI {

class CKnobBase : public CControl
{
public:
	CKnobBase (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background);

	void setStartAngle (float radians) { startAngle = radians; }
	float getStartAngle () const { return startAngle; }
	void setRangeAngle (float radians) { rangeAngle = radians; }
	float getRangeAngle () const { return rangeAngle; }
	// Pixels of travel per range are multiplied by this while the fine
	// modifier is held during a linear drag.
	void setZoomFactor (float factor) { zoomFactor = factor; }
	float getZoomFactor () const { return zoomFactor; }
	void setInsetValue (CCoord value) { inset = value; }
	CCoord getInsetValue () const { return inset; }

	// Value at a point relative to the view's top-left corner: the angle of
	// the point around the centre, mapped over the arc; beyond the arc's ends
	// the value sticks to minimum or maximum.
	virtual float valueFromPoint (const CPoint& point) const;

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) override;
	using CControl::onWheel;

	// Pixels a linear drag takes for the whole range without the fine modifier.
	static constexpr float kLinearDragRange = 200.f;

protected:
	// Drag engine shared with knobs that differ only in their modifiers.
	void startDrag (const CPoint& where, const CButtonState& buttons, int32_t fineModifier);
	void continueDrag (const CPoint& where, const CButtonState& buttons, int32_t fineModifier);
	bool isLinearDrag () const { return linearDragActive; }
	int32_t currentKnobMode () const;

	float startAngle;
	float rangeAngle;
	float zoomFactor {1.5f};
	CCoord inset {0.};

	CPoint mouseStartPoint;
	CPoint lastMousePoint;
	float circularReference {0.f};
	float linearBase {0.f};
	float linearRange {kLinearDragRange};
	float linearStep {0.f};
	int32_t dragState {0};
	bool linearDragActive {false};
};

class CAnimKnob : public CKnobBase, public IMultiBitmapControl
{
public:
	CAnimKnob (const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
	           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint (0, 0));
	CAnimKnob (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
	           const CPoint& offset = CPoint (0, 0));

	void setInverseBitmap (bool value) { inverseBitmap = value; }
	bool getInverseBitmap () const { return inverseBitmap; }
	const CPoint& getBackgroundOffset () const { return backgroundOffset; }

	// Frame count follows the image: trunc(bitmap height / height of one image).
	void setHeightOfOneImage (const CCoord& height) override;
	void setBackground (CBitmap* bitmap) override;

	void draw (CDrawContext* context) override;
	CView* newCopy () const override;

protected:
	void updateSubPixmapCount ();

	bool inverseBitmap {false};
	CPoint backgroundOffset;
};

} // VSTGUI
