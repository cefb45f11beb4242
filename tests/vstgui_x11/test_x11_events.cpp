// Translation of X11 buttons, modifiers and key symbols (no display needed).

#include "vstgui/platform/x11/x11events.h"

#include <gtest/gtest.h>
// after gtest: X.h defines None
#include <X11/X.h>
#include <X11/keysym.h>

using namespace VSTGUI;
using namespace VSTGUI::X11;

// Modifiers come from X state bits: Shift, Control, Mod1 as Alt and Mod4 as kApple by default,
// while Lock, Mod2 and the pointer button bits give nothing.
TEST (X11Events, ModifierStateMapsEachKeyToItsFlag)
{
	struct Case
	{
		unsigned int state;
		int32 expected;
	};
	const Case cases[] = {
	    {0, 0},
	    {ShiftMask, kShift},
	    {ControlMask, kControl},
	    {Mod1Mask, kAlt},
	    {Mod4Mask, kApple},
	    {ShiftMask | ControlMask | Mod1Mask | Mod4Mask, kShift | kControl | kAlt | kApple},
	    // Caps Lock, Num Lock (Mod2) and the button bits are not modifiers
	    {LockMask | Mod2Mask | Button1Mask | Button3Mask, 0},
	};
	for (const auto& c : cases)
		EXPECT_EQ (modifiersFromState (c.state), c.expected) << "state " << c.state;

	// A keyboard map that puts Alt on Mod3 and Super on Mod5
	ModifierMasks masks;
	masks.alt = Mod3Mask;
	masks.super = Mod5Mask;
	EXPECT_EQ (modifiersFromState (Mod3Mask | Mod5Mask, masks), kAlt | kApple);
	EXPECT_EQ (modifiersFromState (Mod1Mask | Mod4Mask, masks), 0);

	// The key path uses the MODIFIER_* flags of VstKeyCode, with Super reported as
	// MODIFIER_COMMAND, and drops Lock and Mod2 like the mouse path.
	EXPECT_EQ (keyModifiersFromState (ShiftMask | ControlMask | Mod1Mask | Mod4Mask),
	           MODIFIER_SHIFT | MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND);
	EXPECT_EQ (keyModifiersFromState (LockMask | Mod2Mask), 0);
}

// Buttons 1 to 3 give the left, middle and right flags, 4 to 7 are wheel steps with no button flag
// (4 and 6 give +1, 5 and 7 give -1, on Y then X), 8 and 9 give kButton4 and kButton5, and 0 and
// 10 give nothing.
TEST (X11Events, ButtonsAndWheel)
{
	struct Case
	{
		unsigned int button;
		int32 flag;
		bool wheel;
		CMouseWheelAxis axis;
		float distance;
	};
	const Case cases[] = {
	    {1, kLButton, false, kMouseWheelAxisY, 0.f}, {2, kMButton, false, kMouseWheelAxisY, 0.f},
	    {3, kRButton, false, kMouseWheelAxisY, 0.f}, {4, 0, true, kMouseWheelAxisY, 1.f},
	    {5, 0, true, kMouseWheelAxisY, -1.f},        {6, 0, true, kMouseWheelAxisX, 1.f},
	    {7, 0, true, kMouseWheelAxisX, -1.f},        {8, kButton4, false, kMouseWheelAxisY, 0.f},
	    {9, kButton5, false, kMouseWheelAxisY, 0.f}, {10, 0, false, kMouseWheelAxisY, 0.f},
	    {0, 0, false, kMouseWheelAxisY, 0.f},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ (buttonFromXButton (c.button), c.flag) << "button " << c.button;
		CMouseWheelAxis axis = kMouseWheelAxisY;
		float distance = 0.f;
		// axis and distance are checked only when a wheel step is reported, since non-wheel
		// buttons give no promise about them.
		ASSERT_EQ (wheelFromXButton (c.button, axis, distance), c.wheel) << "button " << c.button;
		if (c.wheel)
		{
			EXPECT_EQ (axis, c.axis) << "button " << c.button;
			EXPECT_EQ (distance, c.distance) << "button " << c.button;
		}
	}

	// Buttons held during a move; the wheel bits of the X state are no buttons
	EXPECT_EQ (heldButtonsFromState (Button1Mask | Button2Mask | Button3Mask), kLButton | kMButton | kRButton);
	// Button4Mask and Button5Mask in a motion state are wheel bits, so Shift alone remains and no
	// held button is reported.
	EXPECT_EQ (heldButtonsFromState (Button4Mask | Button5Mask | ShiftMask), 0);
	// A left press with Shift counts as "left button alone"
	EXPECT_TRUE (CButtonState (buttonFromXButton (1) | modifiersFromState (ShiftMask)).isLeftButtonAlone ());
}

TEST (X11Events, KeySymbolsBecomeVirtualKeysOrCharacters)
{
	struct Case
	{
		unsigned long keySym;
		bool delivered;
		unsigned char virt;
		int32 character;
	};
	// Keypad digits and signs come out as characters, not virtual keys; a keysym in the 0x01000000
	// range carries its Unicode code point in the low bits, so 0x01000431 gives 0x431.
	const Case cases[] = {
	    {XK_Return, true, VKEY_RETURN, 0},
	    {XK_KP_Enter, true, VKEY_ENTER, 0},
	    {XK_Escape, true, VKEY_ESCAPE, 0},
	    {XK_BackSpace, true, VKEY_BACK, 0},
	    {XK_Delete, true, VKEY_DELETE, 0},
	    {XK_KP_Delete, true, VKEY_DELETE, 0},
	    {XK_Left, true, VKEY_LEFT, 0},
	    {XK_KP_Right, true, VKEY_RIGHT, 0},
	    {XK_Home, true, VKEY_HOME, 0},
	    {XK_KP_End, true, VKEY_END, 0},
	    {XK_Up, true, VKEY_UP, 0},
	    {XK_Down, true, VKEY_DOWN, 0},
	    {XK_ISO_Left_Tab, true, VKEY_TAB, 0},
	    // text: a space is a character (the text field inserts it)
	    {XK_space, true, VKEY_NONE, ' '},
	    {XK_a, true, VKEY_NONE, 'a'},
	    {XK_A, true, VKEY_NONE, 'A'},
	    {XK_minus, true, VKEY_NONE, '-'},
	    {XK_adiaeresis, true, VKEY_NONE, 0xe4},
	    {XK_KP_7, true, VKEY_NONE, '7'},
	    {XK_KP_Decimal, true, VKEY_NONE, '.'},
	    {XK_KP_Subtract, true, VKEY_NONE, '-'},
	    {XK_EuroSign, true, VKEY_NONE, 0x20ac},
	    {0x01000431, true, VKEY_NONE, 0x431}, // Unicode range
	    // nothing to deliver
	    {XK_Shift_L, false, VKEY_NONE, 0},
	    {XK_Control_R, false, VKEY_NONE, 0},
	    {XK_dead_acute, false, VKEY_NONE, 0},
	    {NoSymbol, false, VKEY_NONE, 0},
	};
	for (const auto& c : cases)
	{
		VstKeyCode code;
		// character starts at 99 so any case that leaves it unwritten fails, since each case
		// expects an exact value, 0 for virtual keys and undelivered symbols.
		code.character = 99;
		// Shift is passed for every symbol, and the modifier must read MODIFIER_SHIFT even when
		// nothing is delivered.
		EXPECT_EQ (keyCodeFromKeySym (c.keySym, ShiftMask, code), c.delivered) << "keysym " << c.keySym;
		EXPECT_EQ (code.virt, c.virt) << "keysym " << c.keySym;
		EXPECT_EQ (code.character, c.character) << "keysym " << c.keySym;
		EXPECT_EQ (code.modifier, MODIFIER_SHIFT) << "keysym " << c.keySym;
	}
}
