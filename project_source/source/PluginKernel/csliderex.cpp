/*
 * Shared code of the horizontal and vertical bitmap sliders: every press and move passes its
 * buttons through withFineModifier before the base slider handles them, the release only ends an
 * open edit, and the reset click goes through resetToDefaultValue with the alternateModifiers
 * choice.
 */
#include "csliderex.h"

#include "customcontrolsupport.h"

namespace VSTGUI {

template <class Self, class SliderBase>
CSliderExImpl<Self, SliderBase>::CSliderExImpl (const CRect& size, IControlListener* listener, int32 tag,
                                                int32 minPos, int32 maxPos, CBitmap* handle,
                                                CBitmap* background, const CPoint& offset, int32 style)
: SliderBase (size, listener, tag, minPos, maxPos, handle, background, offset, style)
{
}

template <class Self, class SliderBase>
CSliderExImpl<Self, SliderBase>::CSliderExImpl (const CSliderExImpl& other)
: SliderBase (other), alternateModifiers (other.alternateModifiers)
{
}

template <class Self, class SliderBase>
CSliderExImpl<Self, SliderBase>::~CSliderExImpl () = default;

template <class Self, class SliderBase>
CView* CSliderExImpl<Self, SliderBase>::newCopy () const
{
	// Self is the concrete slider class, so the copy keeps that class, and its copy constructor
	// carries alternateModifiers over.
	return new Self (static_cast<const Self&> (*this));
}

template <class Self, class SliderBase>
CButtonState CSliderExImpl<Self, SliderBase>::withFineModifier (const CButtonState& buttons) const
{
	CButtonState b (buttons);
	if (alternateModifiers && (b () & kControl))
		b |= CControl::kZoomModifier;
	return b;
}

template <class Self, class SliderBase>
CMouseEventResult CSliderExImpl<Self, SliderBase>::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	return SliderBase::onMouseDown (where, withFineModifier (buttons));
}

template <class Self, class SliderBase>
CMouseEventResult CSliderExImpl<Self, SliderBase>::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	return SliderBase::onMouseMoved (where, withFineModifier (buttons));
}

template <class Self, class SliderBase>
CMouseEventResult CSliderExImpl<Self, SliderBase>::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	// The base release is not called; the edit is closed only if one is open.
	if (this->isEditing ())
		this->endEdit ();
	return kMouseEventHandled;
}

template <class Self, class SliderBase>
bool CSliderExImpl<Self, SliderBase>::checkDefaultValue (CButtonState button)
{
	return resetToDefaultValue (*this, button, alternateModifiers);
}

// The two instantiations, matched by the extern declarations of the header, are compiled here
// where the template's definitions are, so other files use them without those definitions.
template class CSliderExImpl<CHorizontalSliderEx, CHorizontalSlider>;
template class CSliderExImpl<CVerticalSliderEx, CVerticalSlider>;

} // VSTGUI
