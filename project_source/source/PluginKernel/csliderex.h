#pragma once

// Bitmap sliders of the editor: the alternate modifier keys (Control for fine
// movement, Alt for the reset click) and the knob's reset gesture. The
// horizontal and the vertical slider differ only in their base class.

#include "vstgui/controls/cslider.h"

namespace VSTGUI {

template <class Self, class SliderBase>
class CSliderExImpl : public SliderBase
{
public:
	CSliderExImpl (const CRect& size, IControlListener* listener, int32 tag, int32 minPos, int32 maxPos,
	               CBitmap* handle, CBitmap* background, const CPoint& offset, int32 style);
	CSliderExImpl (const CSliderExImpl& other);
	~CSliderExImpl () override;

	// A control of the same class with the base's settings and alternateModifiers.
	CView* newCopy () const override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	bool checkDefaultValue (CButtonState button) override;

	bool alternateModifiers {false};

private:
	// With the alternate modifiers, Control also holds the zoom modifier.
	CButtonState withFineModifier (const CButtonState& buttons) const;
};

class CHorizontalSliderEx : public CSliderExImpl<CHorizontalSliderEx, CHorizontalSlider>
{
public:
	using CSliderExImpl::CSliderExImpl;
};

class CVerticalSliderEx : public CSliderExImpl<CVerticalSliderEx, CVerticalSlider>
{
public:
	using CSliderExImpl::CSliderExImpl;
};

extern template class CSliderExImpl<CHorizontalSliderEx, CHorizontalSlider>;
extern template class CSliderExImpl<CVerticalSliderEx, CVerticalSlider>;

} // VSTGUI
