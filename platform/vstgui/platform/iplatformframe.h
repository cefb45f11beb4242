#pragma once

// Window-system side of a frame. CFrame owns one while it is open; a backend
// reports window events through IPlatformFrameCallback (implemented by
// CFrame) and paints by calling platformDrawRect with a context on its
// surface. Backends: offscreen (this library), Win32 (this library on
// Windows, for kHWND) and X11 (separate library that registers its factory
// for kX11EmbedWindowID).

#include "vstgui/base.h"

namespace VSTGUI {

class CDrawContext;

class IPlatformFrameConfig
{
public:
	virtual ~IPlatformFrameConfig () = default;
};

class IPlatformFrameCallback
{
public:
	virtual ~IPlatformFrameCallback () = default;

	// Paints rect (frame pixels) of the frame into context.
	virtual bool platformDrawRect (CDrawContext* context, const CRect& rect) = 0;
	// Points are frame pixels (before the frame's transform).
	virtual CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) = 0;
	virtual CMouseEventResult platformOnMouseExited (CPoint& where, const CButtonState& buttons) = 0;
	virtual bool platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                                   const CButtonState& buttons) = 0;
	virtual bool platformOnKeyDown (VstKeyCode& keyCode) = 0;
	virtual bool platformOnKeyUp (VstKeyCode& keyCode) = 0;
	virtual void platformOnActivate (bool state) = 0;
	// Focus of the platform window went away (commits an open text field,
	// closes an open list).
	virtual void platformOnFocusLost () = 0;
};

class IPlatformFrame
{
public:
	virtual ~IPlatformFrame () = default;

	virtual PlatformType getPlatformType () const = 0;
	// Native handle (window id for X11, null offscreen).
	virtual void* getPlatformRepresentation () const = 0;

	// Frame size in pixels; backends truncate to whole pixels and keep at
	// least 1 x 1.
	virtual bool getSize (CRect& size) const = 0;
	virtual bool setSize (const CRect& newSize) = 0;
	// Adds rect (frame pixels) to the region painted by the next pass.
	virtual bool invalidRect (const CRect& rect) = 0;
	virtual bool getCurrentMousePosition (CPoint& mousePosition) const = 0;
	virtual bool getCurrentMouseButtons (CButtonState& buttons) const = 0;
	// Keyboard focus to the platform window (a text field or a list opened).
	virtual void takeFocus () {}
	// Nothing in the frame takes keys any more: the keyboard focus goes back
	// to where takeFocus found it.
	virtual void releaseFocus () {}
	// While a modal view (an open list) is open, every pointer event of the
	// screen goes to the frame: a click elsewhere closes the list and reaches
	// nothing else. False when the window system refuses (someone else holds
	// the pointer); the list works as before then, within the frame.
	virtual bool grabPointer () { return false; }
	// Ends the grab: at once, or with the release of a click still held, so
	// that the click which closed the list does not arrive half elsewhere.
	virtual void releasePointer () {}
};

// Makes a backend for a parent window of the given (already mapped) type.
// Returns null when the parent cannot be used.
using PlatformFrameFactory = IPlatformFrame* (*)(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                                 PlatformType type, IPlatformFrameConfig* config);

// Installs (or with null removes) the factory for a platform type. The X11
// library installs its own for kX11EmbedWindowID.
void registerPlatformFrameFactory (PlatformType type, PlatformFrameFactory factory);
PlatformFrameFactory getPlatformFrameFactory (PlatformType type);
// kDefaultNative and kHWND -> kX11EmbedWindowID on Linux, kDefaultNative
// -> kHWND on Windows; others unchanged.
PlatformType resolvePlatformType (PlatformType type);
// The backend the platform part of this library makes for a parent of the
// type when no factory is registered for it: the Win32 frame for kHWND on
// Windows; none on Linux. Null when it makes none, or the parent cannot be
// used.
IPlatformFrame* createNativePlatformFrame (IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                          PlatformType type, IPlatformFrameConfig* config);

} // VSTGUI
