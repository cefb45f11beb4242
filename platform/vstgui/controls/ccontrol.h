#pragma once

// Base of every control: a value in [min, max], a tag, a listener that hears
// value changes, edit begin/end and tag changes.

#include "vstgui/cview.h"

namespace VSTGUI {

class CControl;

// Style flags of the standard controls.
enum CControlEnum : int32
{
	kHorizontal = 1 << 0,
	kVertical = 1 << 1,
	kLeft = 1 << 2,
	kRight = 1 << 3,
	kTop = 1 << 4,
	kBottom = 1 << 5,
	k3DIn = 1 << 6,
	k3DOut = 1 << 7,
	kPopupStyle = 1 << 8,
	kCheckStyle = 1 << 9,
	kMultipleCheckStyle = 1 << 10,
	kNoTextStyle = 1 << 11,
	kNoDrawStyle = 1 << 12,
	kDoubleClickStyle = 1 << 13,
	kNoFrame = 1 << 14,
	kRoundRectStyle = 1 << 15,
	kShadowText = 1 << 16
};

//------------------------------------------------------------------------
class IControlListener
{
public:
	virtual ~IControlListener () = default;
	virtual void valueChanged (CControl* control) = 0;
	virtual int32 controlModifierClicked (CControl* /*control*/, CButtonState /*button*/) { return 0; }
	virtual void controlBeginEdit (CControl* /*control*/) {}
	virtual void controlEndEdit (CControl* /*control*/) {}
	virtual void controlTagWillChange (CControl* /*control*/) {}
	virtual void controlTagDidChange (CControl* /*control*/) {}
};

//------------------------------------------------------------------------
class CControl : public CView
{
public:
	// Defaults: value 0, min 0, max 1, default 0.5, old value 1, wheel step
	// 0.1, not editing, mouse-enabled. The listener is held by raw pointer.
	CControl (const CRect& size, IControlListener* listener = nullptr, int32 tag = 0,
	          CBitmap* background = nullptr);
	CControl (const CControl& other);
	~CControl () override;

	// value
	// Clamps into [min, max]; does not notify.
	virtual void setValue (float val);
	virtual float getValue () const { return value; }
	// Clamps the input to 0..1, then maps it onto the range.
	virtual void setValueNormalized (float val);
	// (value - min) / (max - min); 0 when the range is 0.
	virtual float getValueNormalized () const;
	virtual void setMin (float val) { vmin = val; }
	virtual float getMin () const { return vmin; }
	virtual void setMax (float val) { vmax = val; }
	virtual float getMax () const { return vmax; }
	float getRange () const { return getMax () - getMin (); }
	virtual void setOldValue (float val) { oldValue = val; }
	virtual float getOldValue () const { return oldValue; }
	virtual void setDefaultValue (float val) { defaultValue = val; }
	virtual float getDefaultValue () const { return defaultValue; }
	// Clamps value into [min, max].
	virtual void bounceValue ();

	// Left button alone and modifiers exactly kDefaultValueModifier: when the
	// default differs from the value, an edit that sets the default, reports
	// it and marks the control dirty; answers true. Otherwise false.
	virtual bool checkDefaultValue (CButtonState button);

	// tag: controlTagWillChange, store, controlTagDidChange (hooks only when a
	// listener is set).
	virtual void setTag (int32 val);
	int32 getTag () const { return tag; }
	virtual void setListener (IControlListener* l) { listener = l; }
	IControlListener* getListener () const { return listener; }

	// edits: a counter; the listener and the frame hear the first begin
	// (0 -> 1) and the last end (1 -> 0). endEdit never goes below zero.
	virtual void beginEdit ();
	virtual void endEdit ();
	bool isEditing () const { return editing > 0; }
	int32 getEditing () const { return editing; }

	// Reports the value to the listener.
	virtual void valueChanged ();

	void setWheelInc (float val) { wheelInc = val; }
	float getWheelInc () const { return wheelInc; }

	// Dirty when the old value differs from the value or the view flag is
	// set. setDirty (false): old value := value; setDirty (true): old value
	// made different.
	void setDirty (bool state = true) override;
	bool isDirty () const override;

	// Modifier for fine adjustment and for resetting to the default.
	static int32 kZoomModifier;
	static int32 kDefaultValueModifier;

protected:
	// A wheel turn on a dragged value control (knob, slider): moves the
	// normalized value by distance times the wheel increment (a tenth of it
	// with kZoomModifier) as one edit, reports the change when the step
	// changed the value and invalidates when dirty. False when the mouse is
	// disabled.
	bool adjustValueByWheel (float distance, const CButtonState& buttons);

	IControlListener* listener;
	int32 tag;
	float oldValue {1.f};
	float defaultValue {0.5f};
	float value {0.f};
	float vmin {0.f};
	float vmax {1.f};
	float wheelInc {0.1f};
	int32 editing {0};
};

//------------------------------------------------------------------------
// Controls showing one image of a vertical filmstrip.
class IMultiBitmapControl
{
public:
	virtual ~IMultiBitmapControl () = default;

	virtual void setHeightOfOneImage (const CCoord& height) { heightOfOneImage = height; }
	virtual CCoord getHeightOfOneImage () const { return heightOfOneImage; }
	virtual void setNumSubPixmaps (int32 num) { subPixmaps = num; }
	virtual int32 getNumSubPixmaps () const { return subPixmaps; }
	// Sets the image height from the background and the sub-pixmap count.
	virtual void autoComputeHeightOfOneImage ();

protected:
	CCoord heightOfOneImage {0};
	int32 subPixmaps {0};
};

} // VSTGUI
