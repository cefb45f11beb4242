#pragma once

// Basic value types of the GUI layer: coordinates, points, rectangles,
// colours, transforms, mouse button state, the shared enum values, and the
// reference-counted base object.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace VSTGUI {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

using CCoord = double;
using IdStringPtr = const char*;
using UTF8StringPtr = const char*;
using UTF8String = std::string;

//------------------------------------------------------------------------
// Enum values shared by the whole layer
//------------------------------------------------------------------------
enum CMouseEventResult
{
	kMouseEventNotImplemented = 0,
	kMouseEventHandled = 1,
	kMouseEventNotHandled = 2,
	kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
	kMouseMoveEventHandledButDontNeedMoreEvents = 4
};

enum CMessageResult
{
	kMessageUnknown = 0,
	kMessageNotified = 1
};

// Where a frame is opened. A null parent always opens the offscreen backend.
// On Linux kDefaultNative and kHWND map to kX11EmbedWindowID.
enum PlatformType
{
	kDefaultNative = -1,
	kHWND = 0,
	kWindowRef = 1,
	kNSView = 2,
	kUIView = 3,
	kHWNDTopLevel = 4,
	kX11EmbedWindowID = 5,
	kOffscreen = 100 // the layer's own headless backend
};

// Knob modes answered by VSTGUIEditorInterface::getKnobMode.
enum CKnobMode
{
	kCircularMode = 0,
	kRelativCircularMode = 1,
	kLinearMode = 2
};

enum CMouseWheelAxis
{
	kMouseWheelAxisX = 0,
	kMouseWheelAxisY = 1
};

enum CDrawStyle
{
	kDrawStroked = 0,
	kDrawFilled = 1,
	kDrawFilledAndStroked = 2
};

enum CDrawModeFlags : uint32
{
	kAliasing = 0,
	kAntiAliasing = 1,
	kNonIntegralMode = 0xF0000000
};

class CDrawMode
{
public:
	constexpr CDrawMode (uint32 m = kAliasing) : mode (m) {}
	constexpr uint32 modeIgnoringIntegralMode () const { return mode & ~kNonIntegralMode; }
	constexpr bool integralMode () const { return (mode & kNonIntegralMode) == 0; }
	constexpr bool antiAliased () const { return modeIgnoringIntegralMode () == kAntiAliasing; }
	constexpr uint32 operator() () const { return mode; }
	constexpr bool operator== (const CDrawMode& o) const { return mode == o.mode; }
	constexpr bool operator!= (const CDrawMode& o) const { return mode != o.mode; }

private:
	uint32 mode;
};

enum CHoriTxtAlign
{
	kLeftText = 0,
	kCenterText = 1,
	kRightText = 2
};

//------------------------------------------------------------------------
// Mouse buttons and modifier keys
//------------------------------------------------------------------------
enum CButton : int32
{
	kLButton = 1 << 1,
	kMButton = 1 << 2,
	kRButton = 1 << 3,
	kShift = 1 << 4,
	kControl = 1 << 5,
	kAlt = 1 << 6,
	kApple = 1 << 7,
	kButton4 = 1 << 8,
	kButton5 = 1 << 9,
	kDoubleClick = 1 << 10,
	kMouseWheelInverted = 1 << 11
};

constexpr int32 kMouseButtonMask = kLButton | kMButton | kRButton | kButton4 | kButton5;
constexpr int32 kModifierMask = kShift | kControl | kAlt | kApple;

class CButtonState
{
public:
	constexpr CButtonState (int32 s = 0) : state (s) {}

	constexpr int32 getButtonState () const { return state & kMouseButtonMask; }
	constexpr int32 getModifierState () const { return state & kModifierMask; }
	constexpr bool isLeftButton () const { return (state & kLButton) != 0; }
	constexpr bool isRightButton () const { return (state & kRButton) != 0; }
	constexpr bool isDoubleClick () const { return (state & kDoubleClick) != 0; }
	// Among the five mouse-button flags exactly kLButton is set; modifiers and
	// other flags may be set too.
	constexpr bool isLeftButtonAlone () const { return getButtonState () == kLButton; }

	constexpr int32 operator() () const { return state; }
	constexpr operator int32 () const { return state; }
	CButtonState& operator|= (int32 s) { state |= s; return *this; }
	CButtonState& operator&= (int32 s) { state &= s; return *this; }

private:
	int32 state;
};

//------------------------------------------------------------------------
// Keys (only what an in-frame text field and menu need)
//------------------------------------------------------------------------
enum VirtualKey : unsigned char
{
	VKEY_NONE = 0,
	VKEY_BACK = 1,
	VKEY_TAB,
	VKEY_CLEAR,
	VKEY_RETURN,
	VKEY_PAUSE,
	VKEY_ESCAPE,
	VKEY_SPACE,
	VKEY_NEXT,
	VKEY_END,
	VKEY_HOME,
	VKEY_LEFT,
	VKEY_UP,
	VKEY_RIGHT,
	VKEY_DOWN,
	VKEY_PAGEUP,
	VKEY_PAGEDOWN,
	VKEY_SELECT,
	VKEY_PRINT,
	VKEY_ENTER,
	VKEY_SNAPSHOT,
	VKEY_INSERT,
	VKEY_DELETE,
	VKEY_HELP
};

enum KeyModifier : unsigned char
{
	MODIFIER_SHIFT = 1 << 0,
	MODIFIER_ALTERNATE = 1 << 1,
	MODIFIER_COMMAND = 1 << 2,
	MODIFIER_CONTROL = 1 << 3
};

// character: a Unicode code point for text keys (0 when virt is set);
// virt: a VirtualKey; modifier: KeyModifier bits.
struct VstKeyCode
{
	int32 character = 0;
	unsigned char virt = 0;
	unsigned char modifier = 0;
};

//------------------------------------------------------------------------
// Geometry
//------------------------------------------------------------------------
struct CPoint
{
	CCoord x = 0;
	CCoord y = 0;

	constexpr CPoint () = default;
	constexpr CPoint (CCoord px, CCoord py) : x (px), y (py) {}

	CPoint& offset (CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
	CPoint& offset (const CPoint& p) { return offset (p.x, p.y); }
	CPoint& offsetInverse (const CPoint& p) { return offset (-p.x, -p.y); }
	CPoint& operator() (CCoord px, CCoord py) { x = px; y = py; return *this; }

	constexpr bool operator== (const CPoint& o) const { return x == o.x && y == o.y; }
	constexpr bool operator!= (const CPoint& o) const { return !(*this == o); }
	constexpr CPoint operator+ (const CPoint& o) const { return {x + o.x, y + o.y}; }
	constexpr CPoint operator- (const CPoint& o) const { return {x - o.x, y - o.y}; }
	constexpr CPoint operator- () const { return {-x, -y}; }
	CPoint& operator+= (const CPoint& o) { x += o.x; y += o.y; return *this; }
	CPoint& operator-= (const CPoint& o) { x -= o.x; y -= o.y; return *this; }

	CPoint& makeIntegral ();
};

struct CRect
{
	CCoord left = 0;
	CCoord top = 0;
	CCoord right = 0;
	CCoord bottom = 0;

	constexpr CRect () = default;
	constexpr CRect (CCoord l, CCoord t, CCoord r, CCoord b) : left (l), top (t), right (r), bottom (b) {}
	// right = origin.x + size.x, bottom = origin.y + size.y
	constexpr CRect (const CPoint& origin, const CPoint& size)
	: left (origin.x), top (origin.y), right (origin.x + size.x), bottom (origin.y + size.y) {}

	CRect& operator() (CCoord l, CCoord t, CCoord r, CCoord b)
	{
		left = l; top = t; right = r; bottom = b;
		return *this;
	}

	constexpr CCoord getWidth () const { return right - left; }
	constexpr CCoord getHeight () const { return bottom - top; }
	CRect& setWidth (CCoord w) { right = left + w; return *this; }
	CRect& setHeight (CCoord h) { bottom = top + h; return *this; }

	constexpr CPoint getTopLeft () const { return {left, top}; }
	constexpr CPoint getTopRight () const { return {right, top}; }
	constexpr CPoint getBottomLeft () const { return {left, bottom}; }
	constexpr CPoint getBottomRight () const { return {right, bottom}; }
	constexpr CPoint getCenter () const { return {left + getWidth () / 2., top + getHeight () / 2.}; }
	constexpr CPoint getSize () const { return {getWidth (), getHeight ()}; }
	CRect& setTopLeft (const CPoint& p) { left = p.x; top = p.y; return *this; }
	CRect& setBottomRight (const CPoint& p) { right = p.x; bottom = p.y; return *this; }
	CRect& setSize (const CPoint& s) { setWidth (s.x); return setHeight (s.y); }

	CRect& offset (CCoord dx, CCoord dy)
	{
		left += dx; right += dx; top += dy; bottom += dy;
		return *this;
	}
	CRect& offset (const CPoint& p) { return offset (p.x, p.y); }
	CRect& offsetInverse (const CPoint& p) { return offset (-p.x, -p.y); }
	// Keeps the size, places the top-left corner at (x, y).
	CRect& moveTo (CCoord x, CCoord y) { return offset (x - left, y - top); }
	CRect& moveTo (const CPoint& p) { return moveTo (p.x, p.y); }
	// Shrinks by dx on the left and the right, dy at the top and the bottom.
	CRect& inset (CCoord dx, CCoord dy)
	{
		left += dx; right -= dx; top += dy; bottom -= dy;
		return *this;
	}
	CRect& inset (const CPoint& p) { return inset (p.x, p.y); }
	CRect& extend (CCoord dx, CCoord dy) { return inset (-dx, -dy); }
	CRect& normalize ();
	CRect& makeIntegral ();

	// Half-open test: left <= x < right && top <= y < bottom.
	constexpr bool pointInside (const CPoint& p) const
	{
		return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
	}
	// Closed test: left <= x <= right && top <= y <= bottom.
	constexpr bool pointInsideClosed (const CPoint& p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	constexpr bool isEmpty () const { return right <= left || bottom <= top; }
	constexpr bool rectOverlap (const CRect& r) const
	{
		return right > r.left && left < r.right && bottom > r.top && top < r.bottom;
	}
	// Intersection with r (empty at r's corner when they do not overlap).
	CRect& bound (const CRect& r);
	// Smallest rectangle holding both (an empty rectangle does not count).
	CRect& unite (const CRect& r);

	constexpr bool operator== (const CRect& o) const
	{
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
	constexpr bool operator!= (const CRect& o) const { return !(*this == o); }
};

//------------------------------------------------------------------------
// Colour, 8 bits per channel
//------------------------------------------------------------------------
struct CColor
{
	uint8 red = 255;
	uint8 green = 255;
	uint8 blue = 255;
	uint8 alpha = 255;

	constexpr CColor () = default;
	constexpr CColor (uint8 r, uint8 g, uint8 b, uint8 a = 255) : red (r), green (g), blue (b), alpha (a) {}

	constexpr bool operator== (const CColor& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	constexpr bool operator!= (const CColor& o) const { return !(*this == o); }

	constexpr double normRed () const { return red / 255.; }
	constexpr double normGreen () const { return green / 255.; }
	constexpr double normBlue () const { return blue / 255.; }
	constexpr double normAlpha () const { return alpha / 255.; }
};

constexpr CColor MakeCColor (uint8 r = 0, uint8 g = 0, uint8 b = 0, uint8 a = 255) { return {r, g, b, a}; }

constexpr CColor kTransparentCColor (255, 255, 255, 0);
constexpr CColor kBlackCColor (0, 0, 0, 255);
constexpr CColor kWhiteCColor (255, 255, 255, 255);
constexpr CColor kGreyCColor (127, 127, 127, 255);
constexpr CColor kRedCColor (255, 0, 0, 255);
constexpr CColor kGreenCColor (0, 255, 0, 255);
constexpr CColor kBlueCColor (0, 0, 255, 255);
constexpr CColor kYellowCColor (255, 255, 0, 255);
constexpr CColor kCyanCColor (0, 255, 255, 255);
constexpr CColor kMagentaCColor (255, 0, 255, 255);

// The built-in colours by their description names ("~ BlackCColor", ...).
// False for any other name.
bool getBuiltInColor (const std::string& name, CColor& color);

//------------------------------------------------------------------------
// Affine transform: x' = m11 x + m12 y + dx, y' = m21 x + m22 y + dy
//------------------------------------------------------------------------
struct CGraphicsTransform
{
	double m11 = 1., m12 = 0., m21 = 0., m22 = 1., dx = 0., dy = 0.;

	constexpr CGraphicsTransform () = default;
	constexpr CGraphicsTransform (double a11, double a12, double a21, double a22, double tx, double ty)
	: m11 (a11), m12 (a12), m21 (a21), m22 (a22), dx (tx), dy (ty) {}

	// Both apply after the current transform.
	CGraphicsTransform& translate (double x, double y);
	CGraphicsTransform& translate (const CPoint& p) { return translate (p.x, p.y); }
	CGraphicsTransform& scale (double x, double y);
	// this := this * t: the result applies t first, then the old this.
	CGraphicsTransform& concat (const CGraphicsTransform& t);
	CGraphicsTransform operator* (const CGraphicsTransform& t) const
	{
		CGraphicsTransform r (*this);
		return r.concat (t);
	}
	CGraphicsTransform inverse () const;
	bool isInvariant () const;

	CPoint& transform (CPoint& p) const;
	CPoint transformed (const CPoint& p) const { CPoint r (p); return transform (r); }
	// Bounding box of the transformed corners.
	CRect& transform (CRect& r) const;
	CRect transformed (const CRect& r) const { CRect t (r); return transform (t); }

	bool operator== (const CGraphicsTransform& o) const
	{
		return m11 == o.m11 && m12 == o.m12 && m21 == o.m21 && m22 == o.m22 && dx == o.dx && dy == o.dy;
	}
	bool operator!= (const CGraphicsTransform& o) const { return !(*this == o); }
};

//------------------------------------------------------------------------
// Reference counting
//------------------------------------------------------------------------
class IReference
{
public:
	virtual ~IReference () = default;
	virtual void remember () = 0;
	virtual void forget () = 0;
	virtual int32 getNbReference () const = 0;
};

// Count starts at 1. forget at 1 calls beforeDelete and deletes the object.
// A copy starts again at 1.
class CBaseObject : public IReference
{
public:
	CBaseObject () = default;
	CBaseObject (const CBaseObject&) : nbReference (1) {}
	CBaseObject& operator= (const CBaseObject&) { return *this; }
	~CBaseObject () override = default;

	void remember () override { ++nbReference; }
	void forget () override;
	int32 getNbReference () const override { return nbReference; }

	// Called once, right before the last forget deletes the object.
	virtual void beforeDelete () {}
	virtual CMessageResult notify (CBaseObject* /*sender*/, IdStringPtr /*message*/)
	{
		return kMessageUnknown;
	}

private:
	int32 nbReference {1};
};

// Points an owning raw pointer at object: remembers the new object, forgets
// the old one. False, and nothing changes, when it points there already.
template <class T>
bool exchangeReference (T*& slot, T* object)
{
	if (slot == object)
		return false;
	if (object)
		object->remember ();
	if (slot)
		slot->forget ();
	slot = object;
	return true;
}

// Smart pointer that remembers on copy and forgets on release.
template <class T>
class SharedPointer
{
public:
	SharedPointer () = default;
	SharedPointer (std::nullptr_t) {}
	// remember: false adopts the reference the caller already holds.
	SharedPointer (T* p, bool remember = true) : ptr (p)
	{
		if (ptr && remember)
			ptr->remember ();
	}
	SharedPointer (const SharedPointer& o) : SharedPointer (o.ptr) {}
	SharedPointer (SharedPointer&& o) noexcept : ptr (std::exchange (o.ptr, nullptr)) {}
	template <class U>
	SharedPointer (const SharedPointer<U>& o) : SharedPointer (o.get ()) {}
	~SharedPointer () { reset (); }

	SharedPointer& operator= (const SharedPointer& o) { return *this = o.ptr; }
	SharedPointer& operator= (SharedPointer&& o) noexcept
	{
		if (this != &o)
		{
			reset ();
			ptr = std::exchange (o.ptr, nullptr);
		}
		return *this;
	}
	SharedPointer& operator= (T* p)
	{
		if (p != ptr)
		{
			if (p)
				p->remember ();
			T* old = std::exchange (ptr, p);
			if (old)
				old->forget ();
		}
		return *this;
	}

	void reset ()
	{
		if (T* old = std::exchange (ptr, nullptr))
			old->forget ();
	}
	T* get () const { return ptr; }
	T* operator-> () const { return ptr; }
	T& operator* () const { return *ptr; }
	operator T* () const { return ptr; }
	explicit operator bool () const { return ptr != nullptr; }

	template <class U>
	SharedPointer<U> cast () const { return SharedPointer<U> (dynamic_cast<U*> (ptr)); }

private:
	T* ptr {nullptr};
};

// Adopts a fresh object (count 1) without an extra remember.
template <class T>
SharedPointer<T> owned (T* p) { return SharedPointer<T> (p, false); }
template <class T>
SharedPointer<T> shared (T* p) { return SharedPointer<T> (p, true); }
template <class T, class... Args>
SharedPointer<T> makeOwned (Args&&... args) { return owned (new T (std::forward<Args> (args)...)); }

//------------------------------------------------------------------------
// Command menu target (no command menus exist; kept for the editor's bases)
//------------------------------------------------------------------------
class CCommandMenuItem;

class ICommandMenuItemTarget
{
public:
	virtual ~ICommandMenuItemTarget () = default;
	virtual bool validateCommandMenuItem (CCommandMenuItem* item) = 0;
	virtual bool onCommandMenuItemSelected (CCommandMenuItem* item) = 0;
};

} // VSTGUI
