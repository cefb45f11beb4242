#pragma once

// Translation of Windows input into the layer's values: mouse buttons and
// modifier keys into CButtonState bits, virtual keys and characters into
// VstKeyCode. Pure functions of their arguments (the held keys are passed
// in), so that the mapping can be checked without a window.
//
// Modifier keys: Shift -> kShift, Ctrl -> kControl, Alt -> kAlt and the
// Windows key -> kApple, the same bits the X11 backend gives Shift, Control,
// Alt and Super (an AAX host reads Ctrl as its "command" bit and the Windows
// key as its "control" bit).

#include "vstgui/base.h"

#include <cstdint>

namespace VSTGUI {
namespace Win32 {

// The modifier keys held.
struct HeldKeys
{
	bool shift {false};
	bool control {false};
	bool alt {false};
	bool windows {false};
};

// The keys held as the message being handled saw them (GetKeyState).
HeldKeys heldKeys ();

// kShift, kControl, kAlt, kApple.
int32 modifiersOf (const HeldKeys& keys);
// MK_LBUTTON, MK_MBUTTON, MK_RBUTTON, MK_XBUTTON1 and MK_XBUTTON2 of a
// mouse message's wParam -> kLButton, kMButton, kRButton, kButton4, kButton5.
int32 heldButtonsOf (uint64_t wParam);
// KeyModifier bits: Shift, Alt (MODIFIER_ALTERNATE), the Windows key
// (MODIFIER_COMMAND), Ctrl.
unsigned char keyModifiersOf (const HeldKeys& keys);

// VirtualKey of a Windows virtual-key code (extended tells the keypad's
// Enter from Return), VKEY_NONE for keys that type characters or are
// unknown.
unsigned char virtualKeyOf (uint32_t vk, bool extended);
// A key press (WM_KEYDOWN, WM_SYSKEYDOWN) as the layer wants it: function
// keys, and a letter or digit with Ctrl (without Alt, which with Ctrl is
// AltGr) as the lowercase character with MODIFIER_CONTROL, since the
// character message of such a key carries a control code. False for keys
// whose text comes with WM_CHAR, and for modifier keys alone.
bool keyDownCode (uint32_t vk, bool extended, const HeldKeys& keys, VstKeyCode& code);
// A typed character (WM_CHAR, surrogate pairs joined) as the layer wants
// it. False for control characters (their keys are function keys or
// shortcuts). Ctrl with Alt is AltGr: a character typed with it carries
// neither modifier.
bool characterCode (uint32_t codePoint, const HeldKeys& keys, VstKeyCode& code);

// Joins the UTF-16 units of WM_CHAR messages: answers the code point once
// it is complete, 0 while a high surrogate waits for its low one. A low
// surrogate alone, or a high one followed by another, gives U+FFFD; a high
// one followed by a plain unit is dropped.
class CharacterJoiner
{
public:
	uint32_t add (uint32_t unit);

private:
	uint32_t high {0};
};

} // Win32
} // VSTGUI
