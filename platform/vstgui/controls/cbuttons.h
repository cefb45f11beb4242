#pragma once

// Momentary and text buttons.

#include "vstgui/cdrawcontext.h"
#include "vstgui/controls/ccontrol.h"

namespace VSTGUI {

// Two-state bitmap button: the upper image while released, the one below it
// while pressed (value at its maximum). The value is the maximum while the
// pointer is pressed inside the button.
class CKickButton : public CControl, public IMultiBitmapControl
{
public:
	CKickButton (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
	             const CPoint& offset = CPoint (0, 0));
	CKickButton (const CRect& size, IControlListener* listener, int32_t tag, CCoord heightOfOneImage,
	             CBitmap* background, const CPoint& offset = CPoint (0, 0));

	void setOffset (const CPoint& value) { offset = value; }
	const CPoint& getOffset () const { return offset; }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CView* newCopy () const override;

protected:
	CPoint offset;
};

// Button drawn from a rounded rectangle, gradients, an optional icon and a
// title. Kick style: pressed while held; on-off style: each click toggles.
class CTextButton : public CKickButton
{
public:
	enum Style
	{
		kKickStyle = 0,
		kOnOffStyle = 1,
	};

	// style: kKickStyle or kOnOffStyle.
	CTextButton (const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
	             UTF8StringPtr title = nullptr, int32_t style = kKickStyle);
	CTextButton (const CTextButton& other);
	~CTextButton () override;

	void setTitle (const UTF8String& value);
	const UTF8String& getTitle () const { return title; }
	// The button remembers font, gradients and icons and forgets the previous ones.
	void setFont (CFontRef font);
	CFontRef getFont () const { return font; }
	void setTextColor (const CColor& color);
	const CColor& getTextColor () const { return textColor; }
	void setTextColorHighlighted (const CColor& color);
	const CColor& getTextColorHighlighted () const { return textColorHighlighted; }
	void setFrameColor (const CColor& color);
	const CColor& getFrameColor () const { return frameColor; }
	void setFrameColorHighlighted (const CColor& color);
	const CColor& getFrameColorHighlighted () const { return frameColorHighlighted; }
	void setFrameWidth (CCoord width);
	CCoord getFrameWidth () const { return frameWidth; }
	void setRoundRadius (CCoord radius);
	CCoord getRoundRadius () const { return roundRadius; }
	void setGradient (CGradient* gradient);
	CGradient* getGradient () const { return gradient; }
	void setGradientHighlighted (CGradient* gradient);
	CGradient* getGradientHighlighted () const { return gradientHighlighted; }
	void setIcon (CBitmap* bitmap);
	CBitmap* getIcon () const { return icon; }
	void setIconHighlighted (CBitmap* bitmap);
	CBitmap* getIconHighlighted () const { return iconHighlighted; }
	void setIconPosition (CDrawMethods::IconPosition position);
	CDrawMethods::IconPosition getIconPosition () const { return iconPosition; }
	void setTextMargin (CCoord margin);
	CCoord getTextMargin () const { return textMargin; }
	void setTextAlignment (CHoriTxtAlign alignment);
	CHoriTxtAlign getTextAlignment () const { return textAlignment; }
	void setStyle (Style value);
	Style getStyle () const { return style; }

	// The button's rounded rectangle, inset by half the frame width, with the
	// round radius; made once and kept until size, radius or width change.
	CGraphicsPath* getPath (CDrawContext* context);

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	void setViewSize (const CRect& rect, bool invalid = true) override;
	CView* newCopy () const override;

protected:
	void invalidPath ();

	UTF8String title;
	CFontRef font {nullptr};
	CColor textColor {kBlackCColor};
	CColor textColorHighlighted {kWhiteCColor};
	CColor frameColor {kBlackCColor};
	CColor frameColorHighlighted {kBlackCColor};
	CCoord frameWidth {1.};
	CCoord roundRadius {6.};
	CGradient* gradient {nullptr};
	CGradient* gradientHighlighted {nullptr};
	CBitmap* icon {nullptr};
	CBitmap* iconHighlighted {nullptr};
	CDrawMethods::IconPosition iconPosition {CDrawMethods::kIconLeft};
	CCoord textMargin {0.};
	CHoriTxtAlign textAlignment {kCenterText};
	Style style;
	CGraphicsPath* path {nullptr};
	float entryState {0.f};
};

} // VSTGUI
