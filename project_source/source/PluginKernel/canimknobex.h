#pragma once

// Filmstrip knob of the editor: circular or linear drag by the editor's knob
// mode (Alt swaps them), a fine modifier, a reset click to the default value,
// and a switch mode that shows and keeps only whole steps.

#include "vstgui/controls/cknob.h"

namespace VSTGUI {

class CAnimKnobEx : public CAnimKnob
{
public:
	CAnimKnobEx (const CRect& size, IControlListener* listener, int32 tag, int32 subPixmaps,
	             CCoord heightOfOneImage, CBitmap* background, const CPoint& offset, bool isSwitchKnob);
	~CAnimKnobEx () override;

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	bool checkDefaultValue (CButtonState button) override;
	void valueChanged () override;
	// newCopy stays CAnimKnob's: a copy is a plain filmstrip knob.

	// The knob shows and keeps its value in whole steps of 1 / switchMaximum.
	bool isSwitchKnob;
	// Fine modifier Control and reset modifier Alt, in place of the zoom and
	// default-value modifiers.
	bool alternateModifiers {false};
	float switchMaximum {1.f};

	// Frame offset of the filmstrip for a value: whole frames, frame 0 for
	// degenerate settings (image height below 1, no frames).
	static CCoord frameOffset (float value, bool inverse, CCoord heightOfOneImage, int32 frames);
	// trunc(maximum * value) / maximum; the value itself when the maximum is
	// not a finite number above 0.
	static float switchStep (float value, float maximum);

private:
	int32 fineModifier () const;
};

} // VSTGUI
