/*
 * Draws and drives a two-state text button. A press goes through onMouseDown, which records
 * entryValue, calls beginEdit and hands off to onMouseMoved. Moves set the value from entryValue
 * and from whether the pointer is inside. onMouseUp decides from entryValue whether to call
 * valueChanged, then ends the edit. Kick style tells the listener on press, release or both, as
 * fireMode says; other styles tell it only on release, and only when the value differs from where
 * it started.
 */
#include "textbuttonex.h"

namespace VSTGUI {

TextButtonEx::TextButtonEx (const CRect& size, IControlListener* listener, int32 tag, UTF8StringPtr title,
                            int32 style)
: CTextButton (size, listener, tag, title, style)
{
}

TextButtonEx::~TextButtonEx () = default;

void TextButtonEx::draw (CDrawContext* context)
{
	// Any value above 0.5 counts as pressed and picks the highlighted colours, gradient, icon and
	// text colour.
	const bool highlighted = getValue () > 0.5f;
	const CCoord w = getFrameWidth ();
	const CRect& r = getViewSize ();
	context->setDrawMode (kAntiAliasing);
	context->setLineWidth (w);
	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	context->setFrameColor (highlighted ? getFrameColorHighlighted () : getFrameColor ());
	CGradient* normal = getGradient ();
	CGradient* pressed = getGradientHighlighted ();
	if (normal && pressed)
	{
		if (CGraphicsPath* path = getPath (context))
		{
			// The gradient runs top to bottom, its ends inset by half the line width so the fill
			// meets the middle of the stroke.
			context->fillLinearGradient (path, highlighted ? *pressed : *normal,
			                             CPoint (r.left + w / 2., r.top + w / 2.),
			                             CPoint (r.left + w / 2., r.bottom - w / 2.));
			context->drawGraphicsPath (path, CDrawContext::kPathStroked);
		}
	}
	CBitmap* icon = getIcon ();
	CBitmap* iconHighlighted = getIconHighlighted ();
	// Each state falls back to the other state's icon when its own is missing.
	CBitmap* iconToDraw = highlighted ? (iconHighlighted ? iconHighlighted : icon)
	                                  : (icon ? icon : iconHighlighted);
	CRect inner (r);
	inner.inset (w / 2., w / 2.);
	CDrawMethods::drawIconAndText (context, iconToDraw, getIconPosition (), getTextAlignment (), getTextMargin (),
	                               inner, getTitle (), getFont (),
	                               highlighted ? getTextColorHighlighted () : getTextColor ());
	setDirty (false);
}

CMouseEventResult TextButtonEx::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons () & kLButton))
		return kMouseEventNotHandled;
	const bool kick = getStyle () == kKickStyle;
	if (kick)
	{
		setValue (1.f);
		entryValue = 1.f;
	}
	else
		entryValue = getValue ();
	beginEdit ();
	if (kick && (fireMode == fireOnPressAndRelease || fireMode == fireOnPress))
		valueChanged ();
	return onMouseMoved (where, buttons);
}

CMouseEventResult TextButtonEx::onMouseMoved (CPoint& where, const CButtonState& /*buttons*/)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	// Any entry value other than the minimum is treated as the maximum. With a range of 0 to 1, a
	// kick press (entryValue 1) holds the maximum wherever the pointer goes. An on-off button
	// entered at 0 shows 1 inside and falls back to 0 outside.
	const bool entryAtMinimum = entryValue == getMin ();
	const float entryState = entryAtMinimum ? getMin () : getMax ();
	if (getViewSize ().pointInsideClosed (where))
	{
		if (getStyle () == kOnOffStyle)
			setValue (entryAtMinimum ? getMax () : getMin ());
		else
			setValue (entryState);
	}
	else
		setValue (entryState);
	invalid ();
	return kMouseEventHandled;
}

CMouseEventResult TextButtonEx::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	const bool kick = getStyle () == kKickStyle;
	float result = 0.f;
	if (kick)
		setValue (0.f);
	else
		result = getValue ();
	// For a kick press the result is 0 against an entryValue of 1, so this branch runs and puts
	// the button back at its minimum.
	if (result != entryValue)
	{
		entryValue = result;
		if (kick)
		{
			setValue (getMin ());
			if (fireMode == fireOnPressAndRelease || fireMode == fireOnRelease)
			{
				valueChanged ();
				setDirty (true);
			}
		}
		else
			valueChanged ();
	}
	if (isDirty ())
		invalid ();
	endEdit ();
	return kMouseEventHandled;
}

} // VSTGUI
