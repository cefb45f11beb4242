/*
 * Label control that keeps its string apart from the display's value and sets it through a virtual
 * setter; the constructor taking a listener and tag is protected, so only subclasses build labels
 * that report edits.
 */
#pragma once

// Text label: shows its own UTF-8 text instead of the value.

#include "vstgui/controls/cparamdisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay
{
public:
	CTextLabel (const CRect& size, UTF8StringPtr text = nullptr, CBitmap* background = nullptr,
	            int32_t style = 0);

	virtual void setText (const UTF8String& text);
	const UTF8String& getText () const { return text; }

	void draw (CDrawContext* context) override;
	CView* newCopy () const override;

protected:
	CTextLabel (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text,
	            CBitmap* background, int32_t style);

	UTF8String text;
};

} // VSTGUI
