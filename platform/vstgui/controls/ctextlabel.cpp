/*
 * Constructs labels that take a null text as empty, redraw only when setText receives a different
 * string, and draw background and text unless the no-draw style is set; drawing always clears the
 * dirty flag.
 */
#include "vstgui/controls/ctextlabel.h"

namespace VSTGUI {

CTextLabel::CTextLabel (const CRect& size, UTF8StringPtr txt, CBitmap* background, int32_t style)
: CParamDisplay (size, background, style)
, text (txt ? txt : "")
{
}

CTextLabel::CTextLabel (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt,
                        CBitmap* background, int32_t style)
: CParamDisplay (size, listener, tag, background, style)
, text (txt ? txt : "")
{
}

void CTextLabel::setText (const UTF8String& newText)
{
	// Equal text leaves the label clean, so repeated identical updates cause no redraw.
	if (newText == text)
		return;
	text = newText;
	setDirty ();
}

void CTextLabel::draw (CDrawContext* context)
{
	if (!(style & kNoDrawStyle))
	{
		drawBack (context);
		drawPlatformText (context, text);
	}
	setDirty (false);
}

CView* CTextLabel::newCopy () const
{
	return new CTextLabel (*this);
}

} // VSTGUI
