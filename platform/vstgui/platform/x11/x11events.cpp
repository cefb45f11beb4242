/*
 * Turns X input state into the layer's values without touching a display, so each function maps
 * plain integers through fixed tables and the caller supplies the connection's ModifierMasks.
 * keyCodeFromKeySym builds a key event from the others: modifiers first, then a VirtualKey, and a
 * character only when no VirtualKey matched.
 */
#include "vstgui/platform/x11/x11events.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace VSTGUI {
namespace X11 {

int32 modifiersFromState (unsigned int state, const ModifierMasks& masks)
{
	int32 result = 0;
	if (state & ShiftMask)
		result |= kShift;
	if (state & ControlMask)
		result |= kControl;
	// Alt and Super bits vary by keyboard map, so they are tested through the given masks, while
	// Shift and Control have fixed X bits; an empty mask never sets the flag.
	if (masks.alt && (state & masks.alt))
		result |= kAlt;
	if (masks.super && (state & masks.super))
		result |= kApple;
	return result;
}

int32 heldButtonsFromState (unsigned int state)
{
	int32 result = 0;
	if (state & Button1Mask)
		result |= kLButton;
	if (state & Button2Mask)
		result |= kMButton;
	if (state & Button3Mask)
		result |= kRButton;
	return result;
}

int32 buttonFromXButton (unsigned int button)
{
	switch (button)
	{
		case 1: return kLButton;
		case 2: return kMButton;
		case 3: return kRButton;
		// Buttons 4 to 7 fall to the default 0, so callers test wheelFromXButton first, as the
		// frame's ButtonPress handling does.
		case 8: return kButton4;
		case 9: return kButton5;
		default: return 0;
	}
}

bool wheelFromXButton (unsigned int button, CMouseWheelAxis& axis, float& distance)
{
	switch (button)
	{
		case 4: axis = kMouseWheelAxisY; distance = 1.f; return true;
		case 5: axis = kMouseWheelAxisY; distance = -1.f; return true;
		case 6: axis = kMouseWheelAxisX; distance = 1.f; return true;
		case 7: axis = kMouseWheelAxisX; distance = -1.f; return true;
		default: return false;
	}
}

int32 keySymToUnicode (unsigned long keySym)
{
	// Printable ASCII and Latin-1 key symbols equal their code points: XK_a (0x61) gives 'a'.
	if ((keySym >= 0x20 && keySym <= 0x7e) || (keySym >= 0xa0 && keySym <= 0xff))
		return static_cast<int32> (keySym);
	// Unicode key symbols are the code point plus 0x01000000: 0x010020AC gives 0x20AC.
	if (keySym >= 0x01000100 && keySym <= 0x0110ffff)
		return static_cast<int32> (keySym - 0x01000000);
	// Keypad digits are consecutive: XK_KP_7 gives '0' + 7, that is '7'.
	if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
		return static_cast<int32> ('0' + (keySym - XK_KP_0));
	switch (keySym)
	{
		case XK_KP_Space: return ' ';
		case XK_KP_Multiply: return '*';
		case XK_KP_Add: return '+';
		case XK_KP_Separator: return ',';
		case XK_KP_Subtract: return '-';
		case XK_KP_Decimal: return '.';
		case XK_KP_Divide: return '/';
		case XK_KP_Equal: return '=';
		case XK_EuroSign: return 0x20ac;
		default: return 0;
	}
}

unsigned char keySymToVirtualKey (unsigned long keySym)
{
	switch (keySym)
	{
		case XK_BackSpace: return VKEY_BACK;
		case XK_Tab:
		case XK_ISO_Left_Tab:
		case XK_KP_Tab: return VKEY_TAB;
		case XK_Clear: return VKEY_CLEAR;
		case XK_Return: return VKEY_RETURN;
		// The keypad's navigation keys share the plain keys' codes, but keypad Enter stays
		// distinct from Return.
		case XK_KP_Enter: return VKEY_ENTER;
		case XK_Pause: return VKEY_PAUSE;
		case XK_Escape: return VKEY_ESCAPE;
		case XK_Home:
		case XK_KP_Home: return VKEY_HOME;
		case XK_End:
		case XK_KP_End: return VKEY_END;
		case XK_Left:
		case XK_KP_Left: return VKEY_LEFT;
		case XK_Right:
		case XK_KP_Right: return VKEY_RIGHT;
		case XK_Up:
		case XK_KP_Up: return VKEY_UP;
		case XK_Down:
		case XK_KP_Down: return VKEY_DOWN;
		case XK_Page_Up:
		case XK_KP_Page_Up: return VKEY_PAGEUP;
		case XK_Page_Down:
		case XK_KP_Page_Down: return VKEY_PAGEDOWN;
		case XK_Select: return VKEY_SELECT;
		case XK_Print: return VKEY_PRINT;
		case XK_Insert:
		case XK_KP_Insert: return VKEY_INSERT;
		case XK_Delete:
		case XK_KP_Delete: return VKEY_DELETE;
		case XK_Help: return VKEY_HELP;
		default: return VKEY_NONE;
	}
}

unsigned char keyModifiersFromState (unsigned int state, const ModifierMasks& masks)
{
	unsigned char result = 0;
	if (state & ShiftMask)
		result |= MODIFIER_SHIFT;
	if (masks.alt && (state & masks.alt))
		result |= MODIFIER_ALTERNATE;
	if (masks.super && (state & masks.super))
		result |= MODIFIER_COMMAND;
	if (state & ControlMask)
		result |= MODIFIER_CONTROL;
	return result;
}

bool keyCodeFromKeySym (unsigned long keySym, unsigned int state, VstKeyCode& keyCode, const ModifierMasks& masks)
{
	// The reset leaves character 0 on the virt path and clears any field the caller's value held.
	keyCode = VstKeyCode {};
	keyCode.modifier = keyModifiersFromState (state, masks);
	keyCode.virt = keySymToVirtualKey (keySym);
	if (keyCode.virt != VKEY_NONE)
		return true;
	keyCode.character = keySymToUnicode (keySym);
	// False for symbols in neither table, such as a lone Shift key or NoSymbol.
	return keyCode.character != 0;
}

} // X11
} // VSTGUI
