/*
 * Draws a level meter by splitting the view at a pixel boundary rounded to whole LEDs: the on
 * bitmap, the control's background, covers the lit part and the optional off bitmap the rest. Each
 * draw stores the level it shows as the old value, from which the next draw decays.
 */
#include "vstgui/controls/cvumeter.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CVuMeter::CVuMeter (const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
                    int32_t style)
: CControl (size, nullptr, 0, onBitmap)
, nbLed (nbLed)
, style (style)
, rectOn (size)
, rectOff (size)
{
	setOffBitmap (offBitmap);
	setMouseEnabled (false);
}

CVuMeter::CVuMeter (const CVuMeter& other)
: CControl (other)
, nbLed (other.nbLed)
, style (other.style)
, decreaseValue (other.decreaseValue)
, rectOn (other.rectOn)
, rectOff (other.rectOff)
{
	// offBitmap starts null in the copy, so the copy acquires the bitmap itself and its own
	// destructor's forget releases it.
	setOffBitmap (other.offBitmap);
}

CVuMeter::~CVuMeter ()
{
	if (offBitmap)
		offBitmap->forget ();
}

void CVuMeter::setOffBitmap (CBitmap* bitmap)
{
	exchangeReference (offBitmap, bitmap);
}

void CVuMeter::setViewSize (const CRect& rect, bool invalidate)
{
	CControl::setViewSize (rect, invalidate);
	rectOn = rect;
	rectOff = rect;
}

void CVuMeter::setDirty (bool state)
{
	CView::setDirty (state);
}

void CVuMeter::draw (CDrawContext* context)
{
	CBitmap* onBitmap = getDrawBackground ();
	if (!onBitmap)
		return;
	CRect on (rectOn);
	CRect off (rectOff);
	CPoint onOffset;
	CPoint offOffset;

	bounceValue ();
	// The shown level falls by at most decreaseValue per draw: old 0.8, value 0.2 and step 0.1
	// show 0.7.
	const float level = std::max (getValue (), getOldValue () - decreaseValue);
	setOldValue (level);

	const bool horizontal = (style & kHorizontal) != 0;
	const double length = horizontal ? onBitmap->getWidth () : onBitmap->getHeight ();
	auto pixels = [&] (float t) {
		const float n = nbLed > 0 ? static_cast<float> (nbLed) : 1.f;
		// Rounds to whole LEDs: with 10 LEDs, t 0.34 gives trunc(3.9) = 3, so 0.3, or 60 pixels of
		// a 200-pixel bitmap; anything under one pixel counts as none.
		const float lit = std::trunc (n * t + 0.5f) / n;
		double s = std::trunc (length * lit + 0.5);
		return s < 1. ? 0. : s;
	};
	if (horizontal)
	{
		const double s = pixels (level - getMin ());
		off.left += s;
		offOffset.x = s;
		on.right = on.left + s;
	}
	else
	{
		// Vertically s is the unlit height at the top, and the on bitmap is drawn from offset s so
		// it stays aligned with the view.
		const double s = pixels (getMax () - level);
		on.top += s;
		onOffset.y = s;
		off.bottom = off.top + s;
	}
	if (offBitmap && !off.isEmpty ())
		offBitmap->draw (context, off, offOffset);
	if (!on.isEmpty ())
		onBitmap->draw (context, on, onOffset);
	setDirty (false);
}

CView* CVuMeter::newCopy () const
{
	return new CVuMeter (*this);
}

} // VSTGUI
