#pragma once

// LED bar meter: the on bitmap (the control's background) is revealed over
// the off bitmap up to the level. The old value holds the level last drawn,
// which falls by at most the decrease step per redraw.

#include "vstgui/controls/ccontrol.h"

namespace VSTGUI {

class CVuMeter : public CControl
{
public:
	CVuMeter (const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
	          int32_t style = kVertical);
	CVuMeter (const CVuMeter& other);
	~CVuMeter () override;

	void setOffBitmap (CBitmap* bitmap);
	CBitmap* getOffBitmap () const { return offBitmap; }
	CBitmap* getOnBitmap () const { return getDrawBackground (); }
	void setNbLed (int32_t count) { nbLed = count; }
	int32_t getNbLed () const { return nbLed; }
	void setStyle (int32_t value) { style = value; }
	int32_t getStyle () const { return style; }
	void setDecreaseStepValue (float value) { decreaseValue = value; }
	float getDecreaseStepValue () const { return decreaseValue; }

	// Both the on and the off rectangle follow the view size.
	void setViewSize (const CRect& rect, bool invalid = true) override;
	// Marks clean or dirty without touching the old value (the decayed level).
	void setDirty (bool state = true) override;
	void draw (CDrawContext* context) override;
	CView* newCopy () const override;

protected:
	CBitmap* offBitmap {nullptr};
	int32_t nbLed;
	int32_t style;
	float decreaseValue {0.1f};
	CRect rectOn;
	CRect rectOff;
};

} // VSTGUI
