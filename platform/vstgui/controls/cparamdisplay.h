#pragma once

// Displays a value as text, with back colour, frame and font. Base of the
// text label, text field, option menu and XY pad.

#include "vstgui/cfont.h"
#include "vstgui/controls/ccontrol.h"

#include <string>

namespace VSTGUI {

class CParamDisplay : public CControl
{
public:
	// style: k3DIn, k3DOut, kShadowText, kNoTextStyle, kNoDrawStyle,
	// kRoundRectStyle, kNoFrame (CControlEnum).
	explicit CParamDisplay (const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
	CParamDisplay (const CParamDisplay& other);
	~CParamDisplay () override;

	// The display remembers the font and forgets the previous one.
	virtual void setFont (CFontRef font);
	CFontRef getFont () const { return fontID; }
	virtual void setFontColor (const CColor& color);
	const CColor& getFontColor () const { return fontColor; }
	virtual void setBackColor (const CColor& color);
	const CColor& getBackColor () const { return backColor; }
	virtual void setFrameColor (const CColor& color);
	const CColor& getFrameColor () const { return frameColor; }
	virtual void setShadowColor (const CColor& color);
	const CColor& getShadowColor () const { return shadowColor; }
	virtual void setHoriAlign (CHoriTxtAlign align);
	CHoriTxtAlign getHoriAlign () const { return horiTxtAlign; }
	virtual void setTextInset (const CPoint& inset);
	const CPoint& getTextInset () const { return textInset; }
	virtual void setStyle (int32_t value);
	int32_t getStyle () const { return style; }
	virtual void setRoundRectRadius (const CCoord& radius);
	CCoord getRoundRectRadius () const { return roundRectRadius; }
	virtual void setFrameWidth (const CCoord& width);
	CCoord getFrameWidth () const { return frameWidth; }
	virtual void setAntialias (bool state);
	bool getAntialias () const { return antialias; }
	// Digits after the point when the value is shown as text.
	virtual void setPrecision (uint8_t value) { precision = value; }
	uint8_t getPrecision () const { return precision; }

	void draw (CDrawContext* context) override;
	CView* newCopy () const override;

protected:
	// For subclasses that are given a listener and tag up front.
	CParamDisplay (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
	               int32_t style);

	// Back colour (unless transparent) and frame (unless kNoFrame).
	void drawBack (CDrawContext* context, CBitmap* newBack = nullptr);
	// The text in the font, colour and alignment, inside the text inset.
	virtual void drawPlatformText (CDrawContext* context, const std::string& text);
	void drawPlatformText (CDrawContext* context, const std::string& text, const CRect& rect);
	std::string valueText () const;

	CFontRef fontID {nullptr};
	CColor fontColor {kWhiteCColor};
	CColor backColor {kBlackCColor};
	CColor frameColor {kBlackCColor};
	CColor shadowColor {kRedCColor};
	CHoriTxtAlign horiTxtAlign {kCenterText};
	CPoint textInset;
	int32_t style;
	CCoord roundRectRadius {6.};
	CCoord frameWidth {1.};
	bool antialias {true};
	uint8_t precision {2};
};

} // VSTGUI
