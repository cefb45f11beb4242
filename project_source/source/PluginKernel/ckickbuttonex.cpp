/*
 * A momentary button: pressing sets the value to 1 and opens an edit, releasing returns it to the
 * minimum and closes the edit, and fireMode decides at which of the two the listener is told.
 */
#include "ckickbuttonex.h"

namespace VSTGUI {

CKickButtonEx::CKickButtonEx (const CRect& size, IControlListener* listener, int32 tag, CBitmap* background,
                              const CPoint& offset)
: CKickButton (size, listener, tag, background, offset)
{
}

CKickButtonEx::~CKickButtonEx () = default;

CMouseEventResult CKickButtonEx::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons () & kLButton))
		return kMouseEventNotHandled;
	setValue (1.f);
	beginEdit ();
	if (fireMode == fireOnPressAndRelease || fireMode == fireOnPress)
	{
		if (getValue () != 0.f)
			valueChanged ();
		if (isDirty ())
			invalid ();
	}
	// The pressed look follows the pointer: maximum inside, minimum outside.
	return CKickButton::onMouseMoved (where, buttons);
}

CMouseEventResult CKickButtonEx::onMouseUp (CPoint& /*where*/, const CButtonState& /*buttons*/)
{
	// The release notice carries the minimum, and the edit is closed after it.
	setValue (getMin ());
	if (fireMode == fireOnPressAndRelease || fireMode == fireOnRelease)
		valueChanged ();
	if (isDirty ())
		invalid ();
	if (isEditing ())
		endEdit ();
	return kMouseEventHandled;
}

} // VSTGUI
