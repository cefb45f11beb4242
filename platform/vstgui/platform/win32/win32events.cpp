/*
 * Turns Windows keyboard and mouse state into the layer's event codes. heldKeys samples the
 * modifier keys, and modifiersOf and keyModifiersOf turn them into mouse-event and key-code
 * modifier bits. heldButtonsOf reads the button flags of a mouse message's wParam. keyDownCode
 * covers named keys and Control shortcuts, characterCode covers typed characters, and
 * CharacterJoiner joins UTF-16 units, passed one at a time, into code points.
 */
#include "vstgui/platform/win32/win32events.h"

#include <windows.h>

namespace VSTGUI {
namespace Win32 {

HeldKeys heldKeys ()
{
	// GetKeyState sets the high bit of its result while the key is down.
	const auto down = [] (int vk) { return (GetKeyState (vk) & 0x8000) != 0; };
	HeldKeys keys;
	keys.shift = down (VK_SHIFT);
	keys.control = down (VK_CONTROL);
	keys.alt = down (VK_MENU);
	// Either Windows key counts; it becomes kApple in modifiersOf and MODIFIER_COMMAND in
	// keyModifiersOf.
	keys.windows = down (VK_LWIN) || down (VK_RWIN);
	return keys;
}

int32 modifiersOf (const HeldKeys& keys)
{
	int32 result = 0;
	if (keys.shift)
		result |= kShift;
	if (keys.control)
		result |= kControl;
	if (keys.alt)
		result |= kAlt;
	if (keys.windows)
		result |= kApple;
	return result;
}

int32 heldButtonsOf (uint64_t wParam)
{
	int32 result = 0;
	if (wParam & MK_LBUTTON)
		result |= kLButton;
	if (wParam & MK_MBUTTON)
		result |= kMButton;
	if (wParam & MK_RBUTTON)
		result |= kRButton;
	if (wParam & MK_XBUTTON1)
		result |= kButton4;
	if (wParam & MK_XBUTTON2)
		result |= kButton5;
	return result;
}

unsigned char keyModifiersOf (const HeldKeys& keys)
{
	unsigned char result = 0;
	if (keys.shift)
		result |= MODIFIER_SHIFT;
	if (keys.alt)
		result |= MODIFIER_ALTERNATE;
	if (keys.windows)
		result |= MODIFIER_COMMAND;
	if (keys.control)
		result |= MODIFIER_CONTROL;
	return result;
}

unsigned char virtualKeyOf (uint32_t vk, bool extended)
{
	switch (vk)
	{
		case VK_BACK: return VKEY_BACK;
		case VK_TAB: return VKEY_TAB;
		case VK_CLEAR: return VKEY_CLEAR;
		// The extended flag tells the keypad Enter from the main Return key.
		case VK_RETURN: return extended ? VKEY_ENTER : VKEY_RETURN;
		case VK_PAUSE: return VKEY_PAUSE;
		case VK_ESCAPE: return VKEY_ESCAPE;
		case VK_END: return VKEY_END;
		case VK_HOME: return VKEY_HOME;
		case VK_LEFT: return VKEY_LEFT;
		case VK_UP: return VKEY_UP;
		case VK_RIGHT: return VKEY_RIGHT;
		case VK_DOWN: return VKEY_DOWN;
		case VK_PRIOR: return VKEY_PAGEUP;
		case VK_NEXT: return VKEY_PAGEDOWN;
		case VK_SELECT: return VKEY_SELECT;
		case VK_PRINT: return VKEY_PRINT;
		case VK_SNAPSHOT: return VKEY_SNAPSHOT;
		case VK_INSERT: return VKEY_INSERT;
		case VK_DELETE: return VKEY_DELETE;
		case VK_HELP: return VKEY_HELP;
		default: return VKEY_NONE;
	}
}

bool keyDownCode (uint32_t vk, bool extended, const HeldKeys& keys, VstKeyCode& code)
{
	code = VstKeyCode {};
	code.modifier = keyModifiersOf (keys);
	code.virt = virtualKeyOf (vk, extended);
	if (code.virt != VKEY_NONE)
		return true;
	// Control without Alt makes letters lowercase characters and keeps digits, so Control+C (vk
	// 'C') gives 'c'; any other key gives false.
	if (keys.control && !keys.alt)
	{
		if (vk >= 'A' && vk <= 'Z')
			code.character = static_cast<int32> ('a' + (vk - 'A'));
		else if (vk >= '0' && vk <= '9')
			code.character = static_cast<int32> (vk);
		return code.character != 0;
	}
	return false;
}

bool characterCode (uint32_t codePoint, const HeldKeys& keys, VstKeyCode& code)
{
	code = VstKeyCode {};
	// Control characters, DEL and values past U+10FFFF are rejected.
	if (codePoint < 0x20 || codePoint == 0x7F || codePoint > 0x10FFFF)
		return false;
	HeldKeys typed = keys;
	// Control and Alt together count as AltGr, so neither is reported as a modifier of the typed
	// character.
	if (typed.control && typed.alt)
		typed.control = typed.alt = false; // AltGr
	code.character = static_cast<int32> (codePoint);
	code.modifier = keyModifiersOf (typed);
	return true;
}

uint32_t CharacterJoiner::add (uint32_t unit)
{
	if (unit >= 0xD800 && unit <= 0xDBFF)
	{
		// A second high surrogate with no low one in between yields U+FFFD for the first and keeps
		// the new one pending; otherwise 0 means no character yet.
		const bool lost = high != 0;
		high = unit;
		return lost ? 0xFFFD : 0;
	}
	if (unit >= 0xDC00 && unit <= 0xDFFF)
	{
		if (high == 0)
			return 0xFFFD;
		// High 0xD83D and low 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
		const uint32_t codePoint = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
		high = 0;
		return codePoint;
	}
	// Any other unit drops a pending high surrogate without reporting it.
	high = 0;
	return unit;
}

} // Win32
} // VSTGUI
