// Windows input as the layer sees it: modifier keys, mouse buttons, keys and
// typed characters. No window needed.

#include "vstgui/platform/win32/win32events.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace VSTGUI;
using Win32::HeldKeys;

TEST (Win32Events, ModifierKeysMapAsTheLinuxBackendMapsThem)
{
	struct Case
	{
		HeldKeys keys;
		int32 buttonBits;
		unsigned char keyBits;
	};
	// Ctrl is kControl and MODIFIER_CONTROL, the Windows key kApple and
	// MODIFIER_COMMAND: an AAX host reads them as its command and control bits.
	const Case cases[] = {
	    {{}, 0, 0},
	    {{true, false, false, false}, kShift, MODIFIER_SHIFT},
	    {{false, true, false, false}, kControl, MODIFIER_CONTROL},
	    {{false, false, true, false}, kAlt, MODIFIER_ALTERNATE},
	    {{false, false, false, true}, kApple, MODIFIER_COMMAND},
	    {{true, true, true, true}, kShift | kControl | kAlt | kApple,
	     MODIFIER_SHIFT | MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ (Win32::modifiersOf (c.keys), c.buttonBits);
		EXPECT_EQ (Win32::keyModifiersOf (c.keys), c.keyBits);
	}
	EXPECT_EQ (Win32::heldButtonsOf (MK_LBUTTON | MK_RBUTTON | MK_SHIFT), kLButton | kRButton);
	EXPECT_EQ (Win32::heldButtonsOf (MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2), kMButton | kButton4 | kButton5);
}

TEST (Win32Events, KeysGiveFunctionKeysOrCtrlShortcutsAndLeaveTextToCharacters)
{
	struct Case
	{
		uint32_t vk;
		bool extended;
		HeldKeys keys;
		bool taken;
		unsigned char virt;
		int32 character;
	};
	const HeldKeys none {};
	const HeldKeys ctrl {false, true, false, false};
	const HeldKeys altGr {false, true, true, false};
	const Case cases[] = {
	    {VK_RETURN, false, none, true, VKEY_RETURN, 0},
	    {VK_RETURN, true, none, true, VKEY_ENTER, 0}, // the keypad's Enter
	    {VK_ESCAPE, false, none, true, VKEY_ESCAPE, 0},
	    {VK_BACK, false, none, true, VKEY_BACK, 0},
	    {VK_DELETE, true, none, true, VKEY_DELETE, 0},
	    {VK_HOME, true, none, true, VKEY_HOME, 0},
	    {VK_END, true, none, true, VKEY_END, 0},
	    {VK_LEFT, true, none, true, VKEY_LEFT, 0},
	    {VK_RIGHT, true, none, true, VKEY_RIGHT, 0},
	    {VK_UP, true, none, true, VKEY_UP, 0},
	    {VK_DOWN, true, none, true, VKEY_DOWN, 0},
	    {VK_TAB, false, none, true, VKEY_TAB, 0},
	    {'A', false, none, false, VKEY_NONE, 0},  // its text comes with WM_CHAR
	    {'3', false, none, false, VKEY_NONE, 0},
	    {VK_SPACE, false, none, false, VKEY_NONE, 0},
	    {VK_SHIFT, false, none, false, VKEY_NONE, 0},
	    {'A', false, ctrl, true, VKEY_NONE, 'a'}, // Ctrl+A: WM_CHAR carries 0x01
	    {'7', false, ctrl, true, VKEY_NONE, '7'},
	    {'A', false, altGr, false, VKEY_NONE, 0}, // AltGr types a character
	};
	for (const auto& c : cases)
	{
		VstKeyCode code;
		SCOPED_TRACE (c.vk);
		EXPECT_EQ (Win32::keyDownCode (c.vk, c.extended, c.keys, code), c.taken);
		if (!c.taken)
			continue;
		EXPECT_EQ (code.virt, c.virt);
		EXPECT_EQ (code.character, c.character);
		EXPECT_EQ (code.modifier, Win32::keyModifiersOf (c.keys));
	}
}

TEST (Win32Events, CharactersDropControlCodesAndAltGr)
{
	VstKeyCode code;
	EXPECT_TRUE (Win32::characterCode ('3', {}, code));
	EXPECT_EQ (code.character, '3');
	EXPECT_EQ (code.virt, 0);
	EXPECT_TRUE (Win32::characterCode ('E', {true, false, false, false}, code));
	EXPECT_EQ (code.modifier, MODIFIER_SHIFT);
	// '@' typed with AltGr (Ctrl+Alt) is text, not a Ctrl shortcut
	EXPECT_TRUE (Win32::characterCode ('@', {false, true, true, false}, code));
	EXPECT_EQ (code.modifier, 0);
	for (uint32_t control : {0x01u, 0x08u, 0x0Du, 0x1Bu, 0x7Fu})
		EXPECT_FALSE (Win32::characterCode (control, {}, code)) << control;
	EXPECT_TRUE (Win32::characterCode (0x1F600, {}, code));
	EXPECT_EQ (code.character, 0x1F600);
}

TEST (Win32Events, SurrogatePairsJoinAndStrayHalvesBecomeReplacementCharacters)
{
	Win32::CharacterJoiner joiner;
	EXPECT_EQ (joiner.add (L'x'), static_cast<uint32_t> ('x'));
	EXPECT_EQ (joiner.add (0xD83D), 0u); // waits for its low half
	EXPECT_EQ (joiner.add (0xDE00), 0x1F600u);
	EXPECT_EQ (joiner.add (0xDE00), 0xFFFDu); // a low half alone
	EXPECT_EQ (joiner.add (0xD83D), 0u);
	EXPECT_EQ (joiner.add (L'y'), static_cast<uint32_t> ('y')); // the high half is dropped
}
