/*
 * Two buttons built on CControl's edit protocol. CKickButton shows one of two stacked images from
 * its background bitmap and holds its maximum only while the left button is pressed inside it.
 * CTextButton draws its own rounded frame, gradient, icon and title. On each button, a mouse-down
 * opens an edit with beginEdit, each move sets the value from whether the pointer lies inside the
 * view, and mouse-up reports to the listener and closes the edit. CTextButton keeps
 * reference-counted font, gradients, icons and a cached outline path, releasing them when replaced
 * and in its destructor; setters that change the outline's geometry drop the cached path so the
 * next draw rebuilds it.
 */
#include "vstgui/controls/cbuttons.h"

#include "vstgui/cbitmap.h"

namespace VSTGUI {

//------------------------------------------------------------------------
CKickButton::CKickButton (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                          const CPoint& offset)
: CKickButton (size, listener, tag, size.getHeight (), background, offset)
{
}

CKickButton::CKickButton (const CRect& size, IControlListener* listener, int32_t tag,
                          CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
: CControl (size, listener, tag, background)
, offset (offset)
{
	// A zero height is allowed: draw then uses the view height as the step down to the pressed
	// image.
	setHeightOfOneImage (heightOfOneImage);
	setWantsFocus (true);
}

void CKickButton::draw (CDrawContext* context)
{
	if (auto* bitmap = getDrawBackground ())
	{
		CPoint where (offset);
		// The pressed image sits directly below the released one; for example, with a 20-pixel
		// image height and offset (0,0), the source point becomes (0,20).
		if (getValue () == getMax ())
			where.y += getHeightOfOneImage () > 0. ? getHeightOfOneImage () : getViewSize ().getHeight ();
		bitmap->draw (context, getViewSize (), where);
	}
	// Clears the view flag and syncs the old value, so isDirty stays false until the value changes
	// again.
	setDirty (false);
}

CMouseEventResult CKickButton::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	// beginEdit comes before the first value change so the listener hears controlBeginEdit before
	// valueChanged; the move handler then sets the initial pressed state.
	beginEdit ();
	return onMouseMoved (where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved (CPoint& where, const CButtonState& /*buttons*/)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	// Dragging out of the view releases the button visually without ending the edit, and dragging
	// back presses it again; points on the border count as inside.
	setValue (getViewSize ().pointInsideClosed (where) ? getMax () : getMin ());
	if (isDirty ())
		invalid ();
	return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	if (isEditing ())
	{
		// A press released inside is reported at its value first, then the return to the minimum
		// is reported; a press released outside only reports the minimum.
		if (getValue () > 0.f)
			valueChanged ();
		setValue (getMin ());
		valueChanged ();
		if (isDirty ())
			invalid ();
		endEdit ();
	}
	return kMouseEventHandled;
}

CView* CKickButton::newCopy () const
{
	return new CKickButton (*this);
}

//------------------------------------------------------------------------
CTextButton::CTextButton (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt,
                          int32_t style)
: CKickButton (size, listener, tag, nullptr)
, title (txt ? txt : "")
, style (style == kOnOffStyle ? kOnOffStyle : kKickStyle)
{
	setFont (kSystemFont);
	// Both gradients run from top to bottom, light to darker grey; the pressed one is darker
	// overall.
	auto* normal = CGradient::create (0., 1., CColor (220, 220, 220, 255), CColor (180, 180, 180, 255));
	auto* pressed = CGradient::create (0., 1., CColor (180, 180, 180, 255), CColor (100, 100, 100, 255));
	setGradient (normal);
	setGradientHighlighted (pressed);
	// The setters keep their own references, so the references from creation are released here.
	normal->forget ();
	pressed->forget ();
}

CTextButton::CTextButton (const CTextButton& other)
: CKickButton (other)
, title (other.title)
, textColor (other.textColor)
, textColorHighlighted (other.textColorHighlighted)
, frameColor (other.frameColor)
, frameColorHighlighted (other.frameColorHighlighted)
, frameWidth (other.frameWidth)
, roundRadius (other.roundRadius)
, iconPosition (other.iconPosition)
, textMargin (other.textMargin)
, textAlignment (other.textAlignment)
, style (other.style)
{
	// Shared objects go through the setters so the copy takes its own references. path is not
	// copied and starts null, so the copy builds its own outline on its first draw.
	setFont (other.font);
	setGradient (other.gradient);
	setGradientHighlighted (other.gradientHighlighted);
	setIcon (other.icon);
	setIconHighlighted (other.iconHighlighted);
}

CTextButton::~CTextButton ()
{
	// Each held object, the cached path included, gets one forget; null slots are skipped.
	for (CBaseObject* object : {static_cast<CBaseObject*> (font), static_cast<CBaseObject*> (gradient),
	                            static_cast<CBaseObject*> (gradientHighlighted),
	                            static_cast<CBaseObject*> (icon),
	                            static_cast<CBaseObject*> (iconHighlighted), static_cast<CBaseObject*> (path)})
	{
		if (object)
			object->forget ();
	}
}

void CTextButton::invalidPath ()
{
	// After this, the next getPath that has a context creates the outline anew.
	if (path)
	{
		path->forget ();
		path = nullptr;
	}
}

void CTextButton::setTitle (const UTF8String& value)
{
	title = value;
	invalid ();
}

void CTextButton::setFont (CFontRef value)
{
	exchangeReference (font, value);
	invalid ();
}

void CTextButton::setTextColor (const CColor& color)
{
	textColor = color;
	invalid ();
}

void CTextButton::setTextColorHighlighted (const CColor& color)
{
	textColorHighlighted = color;
	invalid ();
}

void CTextButton::setFrameColor (const CColor& color)
{
	frameColor = color;
	invalid ();
}

void CTextButton::setFrameColorHighlighted (const CColor& color)
{
	frameColorHighlighted = color;
	invalid ();
}

void CTextButton::setFrameWidth (CCoord width)
{
	frameWidth = width;
	// Frame width sets the outline's inset, so the cached path no longer fits.
	invalidPath ();
	invalid ();
}

void CTextButton::setRoundRadius (CCoord radius)
{
	roundRadius = radius;
	// The radius is baked into the cached path, so the path is dropped here as well.
	invalidPath ();
	invalid ();
}

void CTextButton::setGradient (CGradient* value)
{
	exchangeReference (gradient, value);
	invalid ();
}

void CTextButton::setGradientHighlighted (CGradient* value)
{
	exchangeReference (gradientHighlighted, value);
	invalid ();
}

void CTextButton::setIcon (CBitmap* bitmap)
{
	exchangeReference (icon, bitmap);
	invalid ();
}

void CTextButton::setIconHighlighted (CBitmap* bitmap)
{
	exchangeReference (iconHighlighted, bitmap);
	invalid ();
}

void CTextButton::setIconPosition (CDrawMethods::IconPosition position)
{
	iconPosition = position;
	invalid ();
}

void CTextButton::setTextMargin (CCoord margin)
{
	textMargin = margin;
	invalid ();
}

void CTextButton::setTextAlignment (CHoriTxtAlign alignment)
{
	textAlignment = alignment;
	invalid ();
}

void CTextButton::setStyle (Style value)
{
	style = value;
	// Switching to kick style drops a latched on state to the minimum and marks the control dirty;
	// the listener is not notified.
	if (style == kKickStyle)
	{
		setValue (getMin ());
		setDirty ();
	}
}

void CTextButton::setViewSize (const CRect& rect, bool invalidate)
{
	CKickButton::setViewSize (rect, invalidate);
	// The path is dropped after the base has stored the new size.
	invalidPath ();
}

CGraphicsPath* CTextButton::getPath (CDrawContext* context)
{
	// Without a context nothing can be built and null is returned. Example: a 100 by 24 view with
	// frame width 2 gives a 98 by 22 rectangle, so a 2-wide stroke centred on it ends exactly at
	// the view's edges.
	if (!path && context)
	{
		CRect r (getViewSize ());
		r.inset (frameWidth / 2., frameWidth / 2.);
		path = context->createRoundRectGraphicsPath (r, roundRadius);
	}
	return path;
}

void CTextButton::draw (CDrawContext* context)
{
	// Values above the midpoint count as pressed; in the default range 0..1 that means the
	// maximum.
	const bool highlight = getValue () > 0.5f;
	const CRect& r = getViewSize ();
	context->setDrawMode (kAntiAliasing);
	context->setLineWidth (frameWidth);
	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
	context->setFrameColor (highlight ? frameColorHighlighted : frameColor);
	// Background and frame are drawn only when both gradients are set; otherwise only the icon and
	// title appear.
	if (gradient && gradientHighlighted)
	{
		if (auto* p = getPath (context))
		{
			const CCoord half = frameWidth / 2.;
			context->fillLinearGradient (p, highlight ? *gradientHighlighted : *gradient,
			                             CPoint (r.left + half, r.top + half),
			                             CPoint (r.left + half, r.bottom - half));
			if (frameWidth > 0.)
				context->drawGraphicsPath (p, CDrawContext::kPathStroked);
		}
	}
	// Each state falls back to the other state's icon, so a single icon shows in both states.
	CBitmap* iconToDraw = highlight ? (iconHighlighted ? iconHighlighted : icon)
	                                : (icon ? icon : iconHighlighted);
	CRect inner (r);
	inner.inset (frameWidth / 2., frameWidth / 2.);
	CDrawMethods::drawIconAndText (context, iconToDraw, iconPosition, textAlignment, textMargin, inner,
	                               title, font, highlight ? textColorHighlighted : textColor);
	setDirty (false);
}

CMouseEventResult CTextButton::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	// The value at press time is remembered: moves show its opposite inside the view and restore
	// it outside.
	entryState = getValue ();
	beginEdit ();
	return onMouseMoved (where, buttons);
}

CMouseEventResult CTextButton::onMouseMoved (CPoint& where, const CButtonState& /*buttons*/)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	// Example in range 0..1: entry 0 gives 1 inside, entry 1 gives 0. Any entry other than the
	// minimum toggles to the minimum.
	const float toggled = entryState == getMin () ? getMax () : getMin ();
	setValue (getViewSize ().pointInsideClosed (where) ? toggled : entryState);
	if (isDirty ())
		invalid ();
	return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	// Only a release inside, where the value differs from the entry, reports. Kick style then also
	// reports the return to the minimum; on-off style keeps the new state.
	if (getValue () != entryState)
	{
		valueChanged ();
		if (style == kKickStyle)
		{
			setValue (getMin ());
			valueChanged ();
		}
	}
	if (isDirty ())
		invalid ();
	endEdit ();
	return kMouseEventHandled;
}

CView* CTextButton::newCopy () const
{
	return new CTextButton (*this);
}

} // VSTGUI
