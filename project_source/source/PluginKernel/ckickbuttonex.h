#pragma once

// Momentary bitmap button whose fireMode decides whether the listener hears
// the press (1.0), the release (the minimum) or both.

#include "customcontrolsupport.h"

#include "vstgui/controls/cbuttons.h"

namespace VSTGUI {

class CKickButtonEx : public CKickButton
{
public:
	CKickButtonEx (const CRect& size, IControlListener* listener, int32 tag, CBitmap* background,
	               const CPoint& offset);
	~CKickButtonEx () override;

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;

	// fireOnPressAndRelease, fireOnRelease or fireOnPress (ButtonFireMode).
	int32 fireMode {fireOnPressAndRelease};
};

} // VSTGUI
