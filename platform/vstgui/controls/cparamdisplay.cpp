/*
 * CParamDisplay keeps the look of a text display: font, colours, alignment, text inset, frame
 * width, corner radius and style flags. Each setter stores its value and marks the view dirty.
 * draw, unless kNoDrawStyle is set, paints the back with drawBack and then the value as text with
 * drawPlatformText. Subclasses such as COptionMenu call drawBack and the rectangle overload of
 * drawPlatformText with their own bitmap and text.
 */
#include "vstgui/controls/cparamdisplay.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

#include <charconv>

namespace VSTGUI {

CParamDisplay::CParamDisplay (const CRect& size, CBitmap* background, int32_t style)
: CControl (size, nullptr, -1, background)
, style (style)
{
	setFont (kNormalFont);
}

CParamDisplay::CParamDisplay (const CRect& size, IControlListener* listener, int32_t tag,
                              CBitmap* background, int32_t style)
: CControl (size, listener, tag, background)
, style (style)
{
	setFont (kNormalFont);
}

CParamDisplay::CParamDisplay (const CParamDisplay& other)
: CControl (other)
, fontColor (other.fontColor)
, backColor (other.backColor)
, frameColor (other.frameColor)
, shadowColor (other.shadowColor)
, horiTxtAlign (other.horiTxtAlign)
, textInset (other.textInset)
, style (other.style)
, roundRectRadius (other.roundRectRadius)
, frameWidth (other.frameWidth)
, antialias (other.antialias)
, precision (other.precision)
{
	// fontID starts null here, so setFont makes the copy take its own reference to the shared
	// font.
	setFont (other.fontID);
}

CParamDisplay::~CParamDisplay ()
{
	if (fontID)
		fontID->forget ();
}

void CParamDisplay::setFont (CFontRef font)
{
	// The view is marked dirty only when exchangeReference reports that the font changed.
	if (exchangeReference (fontID, font))
		setDirty ();
}

void CParamDisplay::setFontColor (const CColor& color)
{
	fontColor = color;
	setDirty ();
}

void CParamDisplay::setBackColor (const CColor& color)
{
	backColor = color;
	setDirty ();
}

void CParamDisplay::setFrameColor (const CColor& color)
{
	frameColor = color;
	setDirty ();
}

void CParamDisplay::setShadowColor (const CColor& color)
{
	shadowColor = color;
	setDirty ();
}

void CParamDisplay::setHoriAlign (CHoriTxtAlign align)
{
	horiTxtAlign = align;
	setDirty ();
}

void CParamDisplay::setTextInset (const CPoint& inset)
{
	textInset = inset;
	setDirty ();
}

void CParamDisplay::setStyle (int32_t value)
{
	style = value;
	setDirty ();
}

void CParamDisplay::setRoundRectRadius (const CCoord& radius)
{
	roundRectRadius = radius;
	setDirty ();
}

void CParamDisplay::setFrameWidth (const CCoord& width)
{
	frameWidth = width;
	setDirty ();
}

void CParamDisplay::setAntialias (bool state)
{
	antialias = state;
	setDirty ();
}

std::string CParamDisplay::valueText () const
{
	char buffer[64];
	// Fixed notation with precision digits after the point; for example, 0.5 at precision 2 gives
	// "0.50". A conversion that fails gives empty text, which drawPlatformText skips.
	auto [ptr, ec] = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (getValue ()),
	                                std::chars_format::fixed, precision);
	return ec == std::errc () ? std::string (buffer, ptr) : std::string ();
}

void CParamDisplay::drawBack (CDrawContext* context, CBitmap* newBack)
{
	const CRect& r = getViewSize ();
	// Corners are rounded only with kRoundRectStyle and a positive radius. A frame is drawn only
	// without kNoFrame and with a positive width.
	const bool round = (style & kRoundRectStyle) != 0 && roundRectRadius > 0.;
	const bool drawFrame = !(style & kNoFrame) && frameWidth > 0.;
	// The order of precedence is the given bitmap, then the view's background, then a drawn
	// rectangle. The rectangle is drawn when the view is opaque or a frame is wanted.
	if (newBack)
		newBack->draw (context, r);
	else if (auto* background = getDrawBackground ())
		background->draw (context, r);
	else if (!getTransparency () || drawFrame)
	{
		context->setDrawMode (kAntiAliasing);
		context->setLineWidth (frameWidth);
		context->setFillColor (backColor);
		context->setFrameColor (frameColor);
		CRect inner (r);
		// The inset of half the frame width keeps the stroke inside the view. For example, width 2
		// centres the stroke one pixel in, covering 0 to 2.
		if (drawFrame)
			inner.inset (frameWidth / 2., frameWidth / 2.);
		CDrawStyle drawStyle = kDrawFilledAndStroked;
		// A transparent view with a frame only strokes; an opaque view without a frame only fills.
		if (getTransparency ())
			drawStyle = kDrawStroked;
		else if (!drawFrame)
			drawStyle = kDrawFilled;
		if (round)
		{
			auto* path = context->createRoundRectGraphicsPath (inner, roundRectRadius);
			// If no path can be created, the rounded back is not drawn at all.
			if (path)
			{
				if (drawStyle != kDrawStroked)
					context->drawGraphicsPath (path, CDrawContext::kPathFilled);
				if (drawStyle != kDrawFilled)
					context->drawGraphicsPath (path, CDrawContext::kPathStroked);
				path->forget ();
			}
		}
		else
			context->drawRect (inner, drawStyle);
	}
}

void CParamDisplay::drawPlatformText (CDrawContext* context, const std::string& text)
{
	CRect r (getViewSize ());
	r.inset (textInset);
	drawPlatformText (context, text, r);
}

void CParamDisplay::drawPlatformText (CDrawContext* context, const std::string& text, const CRect& rect)
{
	// With kNoTextStyle, or empty text, nothing is drawn.
	if ((style & kNoTextStyle) || text.empty ())
		return;
	context->setFont (fontID);
	// The shadow goes first, one pixel right and down, so the text in fontColor is drawn over it.
	if (style & kShadowText)
	{
		CRect shadow (rect);
		shadow.offset (1, 1);
		context->setFontColor (shadowColor);
		context->drawString (text.c_str (), shadow, horiTxtAlign, antialias);
	}
	context->setFontColor (fontColor);
	context->drawString (text.c_str (), rect, horiTxtAlign, antialias);
}

void CParamDisplay::draw (CDrawContext* context)
{
	if (!(style & kNoDrawStyle))
	{
		drawBack (context);
		drawPlatformText (context, valueText ());
	}
	// The dirty flag is cleared even when kNoDrawStyle skips all drawing.
	setDirty (false);
}

CView* CParamDisplay::newCopy () const
{
	return new CParamDisplay (*this);
}

} // VSTGUI
