#pragma once

// Translation of X11 input into the layer's values: mouse buttons and
// modifier keys into CButtonState bits, wheel buttons into wheel steps, and
// key symbols into VstKeyCode. Pure functions (no display), so that the
// mapping can be checked without an X server. Xlib types are passed as the
// plain integers they are (state masks, button numbers, KeySym values).

#include "vstgui/base.h"

namespace VSTGUI {
namespace X11 {

// Which X modifier bits mean Alt and Super. Mod1 and Mod4 on practically
// every keyboard map; X11Display reads the real ones from the server.
struct ModifierMasks
{
	unsigned int alt {1u << 3};   // Mod1Mask
	unsigned int super {1u << 6}; // Mod4Mask
};

// Shift -> kShift, Control -> kControl, Alt -> kAlt, Super -> kApple.
int32 modifiersFromState (unsigned int state, const ModifierMasks& masks = {});
// Buttons 1, 2 and 3 held in an X state mask -> kLButton, kMButton,
// kRButton. (The X state has no bits for buttons 8 and 9; callers track
// those themselves.)
int32 heldButtonsFromState (unsigned int state);
// X button number of a press or release: 1/2/3 -> kLButton/kMButton/
// kRButton, 8/9 -> kButton4/kButton5; 0 for the wheel buttons 4-7 and any
// other number.
int32 buttonFromXButton (unsigned int button);
// Wheel buttons: 4 up (+1) and 5 down (-1) on the Y axis; 6 left (+1) and 7
// right (-1) on the X axis. False for every other button.
bool wheelFromXButton (unsigned int button, CMouseWheelAxis& axis, float& distance);

// Unicode code point of a text key symbol (Latin-1, the keypad's digits
// and operators, and the 0x01000000 + code point range), 0 otherwise.
int32 keySymToUnicode (unsigned long keySym);
// VirtualKey of a function key symbol, VKEY_NONE otherwise.
unsigned char keySymToVirtualKey (unsigned long keySym);
// KeyModifier bits: Shift, Alt (MODIFIER_ALTERNATE), Super
// (MODIFIER_COMMAND), Control.
unsigned char keyModifiersFromState (unsigned int state, const ModifierMasks& masks = {});
// Key event as the layer wants it: virt for function keys (character 0),
// otherwise the character. False for keys that carry neither (modifier keys
// alone, dead keys, unknown symbols).
bool keyCodeFromKeySym (unsigned long keySym, unsigned int state, VstKeyCode& keyCode,
                        const ModifierMasks& masks = {});

} // X11
} // VSTGUI
