#pragma once

// Text button of the editor. Kick style (0): pressed while held, wherever the
// pointer goes; fireMode decides whether the listener hears the press, the
// release or both. On-off style (1): each click inside toggles the value.

#include "customcontrolsupport.h"

#include "vstgui/controls/cbuttons.h"

namespace VSTGUI {

class TextButtonEx : public CTextButton
{
public:
	TextButtonEx (const CRect& size, IControlListener* listener, int32 tag, UTF8StringPtr title, int32 style);
	~TextButtonEx () override;

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;

	// The value when the press began (kick style: 1 while pressed).
	float entryValue {0.f};
	// fireOnPressAndRelease, fireOnRelease or fireOnPress (ButtonFireMode).
	int32 fireMode {fireOnPressAndRelease};
};

} // VSTGUI
