#pragma once

// Modifier keys, the reset gesture and the button fire modes shared by the
// editor's own controls (knob, sliders, kick and text buttons).

#include "vstgui/controls/ccontrol.h"

#include <cmath>
#include <cstdint>

namespace VSTGUI {

// What the listener of a momentary button hears.
enum ButtonFireMode : int32
{
	fireOnPressAndRelease = 0,
	fireOnRelease = 1,
	fireOnPress = 2
};

// Fine adjustment: Control with the alternate modifiers, else the zoom modifier.
inline int32 fineModifierFor (bool alternateModifiers)
{
	return alternateModifiers ? static_cast<int32> (kControl) : CControl::kZoomModifier;
}

// Reset to the default value: Alt with the alternate modifiers, else the
// default-value modifier.
inline int32 resetModifierFor (bool alternateModifiers)
{
	return alternateModifiers ? static_cast<int32> (kAlt) : CControl::kDefaultValueModifier;
}

// The reset click: the left button alone with exactly the reset modifier.
// When the value is away from the default, one edit sets the default and
// reports it. True whenever the click was a reset click.
inline bool resetToDefaultValue (CControl& control, const CButtonState& buttons, bool alternateModifiers)
{
	if (!buttons.isLeftButtonAlone () || buttons.getModifierState () != resetModifierFor (alternateModifiers))
		return false;
	const float defaultValue = control.getDefaultValue ();
	if (defaultValue != control.getValue ())
	{
		control.beginEdit ();
		control.setValue (defaultValue);
		control.valueChanged ();
		control.endEdit ();
	}
	return true;
}

// Float to 32-bit integer, rounding toward zero and saturating at the ends of
// the range; NaN gives 0.
inline int32 saturatingTrunc (double v)
{
	if (std::isnan (v))
		return 0;
	if (v >= 2147483647.)
		return INT32_MAX;
	if (v <= -2147483648.)
		return INT32_MIN;
	return static_cast<int32> (v);
}

} // VSTGUI
