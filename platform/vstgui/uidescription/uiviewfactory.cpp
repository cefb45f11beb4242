/*
 * Maps class names in a static table to creators, each of which can construct a view and copy
 * attribute values onto it. Each creator names a base class. getClassChain follows those links up
 * to CView, and applyAttributeValues runs every applier on the chain, most derived first; a
 * CTextLabel, for example, gets label, param-display, control and view attributes. The readers
 * turn attribute text into colours, bitmaps, fonts and tags through the IUIDescription when one is
 * given; without one, only built-in colours and fonts and literal colours resolve. An absent
 * attribute leaves the view's current setting unchanged.
 */
#include "vstgui/uidescription/uiviewfactory.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cviewcontainer.h"
#include "vstgui/controls/cbuttons.h"
#include "vstgui/controls/cknob.h"
#include "vstgui/controls/coptionmenu.h"
#include "vstgui/controls/cparamdisplay.h"
#include "vstgui/controls/cslider.h"
#include "vstgui/controls/ctextedit.h"
#include "vstgui/controls/ctextlabel.h"
#include "vstgui/controls/cvumeter.h"
#include "vstgui/controls/cxypad.h"
#include "vstgui/parse_util.h"
#include "vstgui/uidescription/iuidescription.h"
#include "vstgui/uidescription/uiattributes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace VSTGUI {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Attrs = UIAttributes;
using Desc = IUIDescription;

//------------------------------------------------------------------------
// small readers
//------------------------------------------------------------------------
bool readBool (const Attrs& a, const char* name, bool& value)
{
	return a.getBooleanAttribute (name, value);
}

bool readDouble (const Attrs& a, const char* name, double& value)
{
	return a.getDoubleAttribute (name, value);
}

bool readInt (const Attrs& a, const char* name, int32_t& value)
{
	// Integer text is tried first; otherwise a double is truncated toward zero, so "12.7" gives 12
	// and "-3.9" gives -3. Magnitudes of 2147483647 or more are rejected.
	if (a.getIntegerAttribute (name, value))
		return true;
	double d = 0.;
	if (a.getDoubleAttribute (name, d) && std::abs (d) < 2147483647.)
	{
		value = static_cast<int32_t> (d);
		return true;
	}
	return false;
}

bool readColor (const Attrs& a, const char* name, const Desc* desc, CColor& color)
{
	const auto* text = a.getAttributeValue (name);
	// Empty text returns false, so an empty attribute leaves the colour unchanged instead of
	// clearing it.
	if (!text || text->empty ())
		return false;
	// The description's getColor already covers built-in names, document colours and literal text.
	if (desc)
		return desc->getColor (text->c_str (), color);
	return getBuiltInColor (*text, color) || parseColor (*text, color);
}

// A bitmap attribute: absent -> false; empty -> true with null; otherwise
// the description's bitmap (null when it has none of that name).
bool readBitmap (const Attrs& a, const char* name, const Desc* desc, CBitmap*& bitmap)
{
	const auto* text = a.getAttributeValue (name);
	if (!text)
		return false;
	// An empty attribute explicitly clears the bitmap. Without a description, every bitmap name
	// resolves to null.
	bitmap = (text->empty () || !desc) ? nullptr : desc->getBitmap (text->c_str ());
	return true;
}

bool readFont (const Attrs& a, const char* name, const Desc* desc, CFontRef& font)
{
	const auto* text = a.getAttributeValue (name);
	if (!text || text->empty ())
		return false;
	font = desc ? desc->getFont (text->c_str ()) : getBuiltInFont (*text);
	// An unknown name returns false, so the view keeps its current font.
	return font != nullptr;
}

bool readAlignment (const Attrs& a, const char* name, CHoriTxtAlign& align)
{
	const auto* text = a.getAttributeValue (name);
	if (!text)
		return false;
	// Any other text, including misspellings and empty text, gives centred alignment and still
	// returns true.
	if (*text == "left")
		align = kLeftText;
	else if (*text == "right")
		align = kRightText;
	else
		align = kCenterText; // "center" and empty
	return true;
}

// control-tag text -> tag: a name of the description, else a decimal number.
int32_t resolveTag (const std::string& text, const Desc* desc)
{
	// A name known to the description or its controller wins. Only a result of -1 falls back to
	// decimal text, so "42" that is not a tag name gives 42.
	int32_t tag = desc ? desc->getTagForName (text.c_str ()) : -1;
	if (tag == -1)
	{
		const char* begin = text.c_str ();
		char* end = nullptr;
		// strtol reads leading digits and stops at the first other character, so "12abc" gives 12.
		// The range check matters where long is 64 bits.
		long v = std::strtol (begin, &end, 10);
		if (end != begin && v >= INT32_MIN && v <= INT32_MAX)
			tag = static_cast<int32_t> (v);
	}
	return tag;
}

//------------------------------------------------------------------------
// creators
//------------------------------------------------------------------------
struct Creator
{
	// The table key and the name that getClassChain returns.
	const char* name;
	// Null only for the root of the chain (CView); getClassChain stops there.
	const char* base;
	std::function<CView* ()> create; // empty: not creatable on its own
	// Returns false when the view is not of this class, which tells applyAttributeValues whether
	// the declared class matched.
	std::function<bool (CView*, const Attrs&, const Desc*)> apply;
};

template <class T, class F>
std::function<bool (CView*, const Attrs&, const Desc*)> applier (F f)
{
	// The dynamic_cast lets each applier skip, and report false for, a view of an unrelated class
	// instead of casting it blindly.
	return [f] (CView* view, const Attrs& a, const Desc* d) {
		auto* v = dynamic_cast<T*> (view);
		if (!v)
			return false;
		f (v, a, d);
		return true;
	};
}

// Every creator starts from an empty rect; the origin and size attributes set the real frame
// afterwards.
const CRect kNoSize (0, 0, 0, 0);

void applyView (CView* v, const Attrs& a, const Desc* d)
{
	CPoint p;
	// Origin is applied before size: moveTo keeps the size and setSize keeps the top-left corner.
	// For example, origin "10, 20" then size "100, 30" gives 10, 20, 110, 50. The mouseable area
	// follows each step.
	if (a.getPointAttribute ("origin", p))
	{
		CRect r (v->getViewSize ());
		r.moveTo (p);
		v->setViewSize (r);
		v->setMouseableArea (r);
	}
	if (a.getPointAttribute ("size", p))
	{
		CRect r (v->getViewSize ());
		r.setSize (p);
		v->setViewSize (r);
		v->setMouseableArea (r);
	}
	CBitmap* bitmap = nullptr;
	if (readBitmap (a, "bitmap", d, bitmap))
		v->setBackground (bitmap);
	bool b = false;
	if (readBool (a, "transparent", b))
		v->setTransparency (b);
	if (readBool (a, "mouse-enabled", b))
		v->setMouseEnabled (b);
	if (const auto* text = a.getAttributeValue ("tooltip"))
		v->setTooltipText (text->empty () ? nullptr : text->c_str ());
	double opacity = 1.;
	// Narrowed to float and passed on unclamped.
	if (readDouble (a, "opacity", opacity))
		v->setAlphaValue (static_cast<float> (opacity));
}

void applyContainer (CViewContainer* v, const Attrs& a, const Desc* d)
{
	CColor color;
	if (readColor (a, "background-color", d, color))
		v->setBackgroundColor (color);
	if (const auto* style = a.getAttributeValue ("background-color-draw-style"))
	{
		// Text other than these three leaves the draw style unchanged.
		if (*style == "stroked")
			v->setBackgroundColorDrawStyle (kDrawStroked);
		else if (*style == "filled")
			v->setBackgroundColorDrawStyle (kDrawFilled);
		else if (*style == "filled and stroked")
			v->setBackgroundColorDrawStyle (kDrawFilledAndStroked);
	}
	CPoint p;
	if (a.getPointAttribute ("background-offset", p))
		v->setBackgroundOffset (p);
}

void applyControl (CControl* v, const Attrs& a, const Desc* d)
{
	double x = 0.;
	if (readDouble (a, "default-value", x))
		v->setDefaultValue (static_cast<float> (x));
	if (readDouble (a, "min-value", x))
		v->setMin (static_cast<float> (x));
	if (readDouble (a, "max-value", x))
		v->setMax (static_cast<float> (x));
	if (readDouble (a, "wheel-inc-value", x))
		v->setWheelInc (static_cast<float> (x));
	if (const auto* text = a.getAttributeValue ("control-tag"))
	{
		// An empty control-tag detaches the listener and sets tag -1.
		if (text->empty ())
		{
			v->setListener (nullptr);
			v->setTag (-1);
		}
		else
		{
			// The listener first, from the controller in charge, so that the
			// tag change reaches it.
			v->setListener (d ? d->getControlListener (text->c_str ()) : nullptr);
			v->setTag (resolveTag (*text, d));
		}
	}
}

void applyParamDisplay (CParamDisplay* v, const Attrs& a, const Desc* d)
{
	CFontRef font = nullptr;
	if (readFont (a, "font", d, font))
		v->setFont (font);
	CColor color;
	if (readColor (a, "font-color", d, color))
		v->setFontColor (color);
	if (readColor (a, "back-color", d, color))
		v->setBackColor (color);
	if (readColor (a, "frame-color", d, color))
		v->setFrameColor (color);
	if (readColor (a, "shadow-color", d, color))
		v->setShadowColor (color);
	double x = 0.;
	if (readDouble (a, "frame-width", x))
		v->setFrameWidth (x);
	if (readDouble (a, "round-rect-radius", x))
		v->setRoundRectRadius (x);
	CPoint p;
	if (a.getPointAttribute ("text-inset", p))
		v->setTextInset (p);
	CHoriTxtAlign align = kCenterText;
	if (readAlignment (a, "text-alignment", align))
		v->setHoriAlign (align);
	bool b = false;
	if (readBool (a, "font-antialias", b))
		v->setAntialias (b);
	int32_t precision = 0;
	// Only precisions from 0 to 15 are applied; any other value is ignored.
	if (readInt (a, "value-precision", precision) && precision >= 0 && precision < 16)
		v->setPrecision (static_cast<uint8_t> (precision));
	struct
	{
		const char* name;
		int32_t flag;
	} flags[] = {
		{"style-3D-in", k3DIn},           {"style-3D-out", k3DOut},
		{"style-no-frame", kNoFrame},     {"style-no-text", kNoTextStyle},
		{"style-no-draw", kNoDrawStyle},  {"style-shadow-text", kShadowText},
		{"style-round-rect", kRoundRectStyle},
	};
	// Starts from the current style. Each flag present is set or cleared by its boolean, and
	// absent flags stay as they were; for example, style-no-frame="true" adds only the kNoFrame
	// bit. setStyle is called only on a change.
	int32_t style = v->getStyle ();
	for (const auto& f : flags)
	{
		if (readBool (a, f.name, b))
			style = b ? (style | f.flag) : (style & ~f.flag);
	}
	if (style != v->getStyle ())
		v->setStyle (style);
}

void applyKnobBase (CKnobBase* v, const Attrs& a, const Desc*)
{
	double x = 0.;
	// Degrees become radians, for example 135 gives about 2.356.
	if (readDouble (a, "angle-start", x))
		v->setStartAngle (static_cast<float> (x / 180. * kPi));
	if (readDouble (a, "angle-range", x))
		v->setRangeAngle (static_cast<float> (x / 180. * kPi));
	if (readDouble (a, "value-inset", x))
		v->setInsetValue (x);
	if (readDouble (a, "zoom-factor", x))
		v->setZoomFactor (static_cast<float> (x));
}

void applyAnimKnob (CAnimKnob* v, const Attrs& a, const Desc*)
{
	bool b = false;
	if (readBool (a, "inverse-bitmap", b))
		v->setInverseBitmap (b);
	int32_t n = 0;
	if (readInt (a, "sub-pixmaps", n))
		v->setNumSubPixmaps (n);
	double h = 0.;
	if (readDouble (a, "height-of-one-image", h))
		v->setHeightOfOneImage (h);
}

void applyVuMeter (CVuMeter* v, const Attrs& a, const Desc* d)
{
	CBitmap* bitmap = nullptr;
	if (readBitmap (a, "off-bitmap", d, bitmap))
		v->setOffBitmap (bitmap);
	if (const auto* text = a.getAttributeValue ("orientation"))
		v->setStyle (*text == "vertical" ? kVertical : kHorizontal);
	int32_t n = 0;
	if (readInt (a, "num-led", n))
		v->setNbLed (n);
	double x = 0.;
	if (readDouble (a, "decrease-step-value", x))
		v->setDecreaseStepValue (static_cast<float> (x));
}

void applySlider (CSlider* v, const Attrs& a, const Desc* d)
{
	int32_t style = v->getStyle ();
	if (const auto* text = a.getAttributeValue ("orientation"))
		style = *text == "vertical" ? (kVertical | kBottom) : (kHorizontal | kLeft);
	bool reverse = false;
	// Reversal keeps the vertical bit and moves the origin; for example, vertical with
	// reverse="true" gives kVertical | kTop. setStyle always runs, even with no orientation
	// attributes.
	if (readBool (a, "reverse-orientation", reverse) && reverse)
		style = (style & kVertical) ? (kVertical | kTop) : (kHorizontal | kRight);
	v->setStyle (style);
	CPoint p;
	if (a.getPointAttribute ("handle-offset", p))
		v->setOffsetHandle (p);
	if (a.getPointAttribute ("bitmap-offset", p))
		v->setOffset (p);
	CBitmap* bitmap = nullptr;
	if (readBitmap (a, "handle-bitmap", d, bitmap))
		v->setHandle (bitmap);
	double x = 0.;
	if (readDouble (a, "zoom-factor", x))
		v->setZoomFactor (static_cast<float> (x));
}

void applyKickButton (CKickButton* v, const Attrs& a, const Desc*)
{
	double h = 0.;
	if (readDouble (a, "height-of-one-image", h))
		v->setHeightOfOneImage (h);
	CPoint p;
	if (a.getPointAttribute ("background-offset", p))
		v->setOffset (p);
}

void applyTextButton (CTextButton* v, const Attrs& a, const Desc* d)
{
	if (const auto* text = a.getAttributeValue ("title"))
		v->setTitle (*text);
	CFontRef font = nullptr;
	if (readFont (a, "font", d, font))
		v->setFont (font);
	CColor color;
	if (readColor (a, "text-color", d, color))
		v->setTextColor (color);
	if (readColor (a, "text-color-highlighted", d, color))
		v->setTextColorHighlighted (color);
	if (readColor (a, "frame-color", d, color))
		v->setFrameColor (color);
	if (readColor (a, "frame-color-highlighted", d, color))
		v->setFrameColorHighlighted (color);
	double x = 0.;
	if (readDouble (a, "frame-width", x))
		v->setFrameWidth (x);
	if (readDouble (a, "round-radius", x))
		v->setRoundRadius (x);
	if (readDouble (a, "icon-text-margin", x))
		v->setTextMargin (x);
	CBitmap* bitmap = nullptr;
	if (readBitmap (a, "icon", d, bitmap))
		v->setIcon (bitmap);
	if (readBitmap (a, "icon-highlighted", d, bitmap))
		v->setIconHighlighted (bitmap);
	if (const auto* text = a.getAttributeValue ("icon-position"))
	{
		if (*text == "left")
			v->setIconPosition (CDrawMethods::kIconLeft);
		else if (*text == "right")
			v->setIconPosition (CDrawMethods::kIconRight);
		else if (*text == "center above text")
			v->setIconPosition (CDrawMethods::kIconCenterAbove);
		else if (*text == "center below text")
			v->setIconPosition (CDrawMethods::kIconCenterBelow);
	}
	CHoriTxtAlign align = kCenterText;
	if (readAlignment (a, "text-alignment", align))
		v->setTextAlignment (align);
	if (const auto* text = a.getAttributeValue ("kick-style"))
		v->setStyle (*text == "true" ? CTextButton::kKickStyle : CTextButton::kOnOffStyle);
	// "gradient" and "gradient-highlighted" name entries of the gradients
	// section, which is not kept: the button's own gradients stay.
}

const std::map<std::string, Creator, std::less<>>& creators ()
{
	// Built on the first call as a function-local static, which C++ initialises once. add uses
	// emplace, so a repeated name would keep the first creator.
	static const std::map<std::string, Creator, std::less<>> table = [] {
		std::map<std::string, Creator, std::less<>> t;
		auto add = [&] (Creator c) { t.emplace (c.name, std::move (c)); };
		add ({"CView", nullptr, [] { return new CView (kNoSize); }, applier<CView> (applyView)});
		add ({"CViewContainer", "CView", [] { return new CViewContainer (kNoSize); },
		      applier<CViewContainer> (applyContainer)});
		add ({"CControl", "CView", [] { return new CControl (kNoSize); }, applier<CControl> (applyControl)});
		add ({"CParamDisplay", "CControl", [] { return new CParamDisplay (kNoSize); },
		      applier<CParamDisplay> (applyParamDisplay)});
		add ({"CTextLabel", "CParamDisplay", [] { return new CTextLabel (kNoSize); },
		      applier<CTextLabel> ([] (CTextLabel* v, const Attrs& a, const Desc*) {
			      if (const auto* text = a.getAttributeValue ("title"))
				      v->setText (*text);
		      })});
		add ({"CTextEdit", "CTextLabel", [] { return new CTextEdit (kNoSize, nullptr, -1); },
		      applier<CTextEdit> ([] (CTextEdit* v, const Attrs& a, const Desc*) {
			      bool b = false;
			      if (readBool (a, "immediate-text-change", b))
				      v->setImmediateTextChange (b);
		      })});
		add ({"COptionMenu", "CParamDisplay", [] { return new COptionMenu (kNoSize, nullptr, -1); },
		      applier<COptionMenu> ([] (COptionMenu*, const Attrs&, const Desc*) {
			      // menu-popup-style and menu-check-style: the in-frame list
			      // has a single look.
		      })});
		// No create function, so CKnobBase only supplies attributes to its subclasses and cannot
		// be built by name.
		add ({"CKnobBase", "CControl", nullptr, applier<CKnobBase> (applyKnobBase)});
		add ({"CAnimKnob", "CKnobBase",
		      [] { return new CAnimKnob (kNoSize, nullptr, -1, 0, 0., nullptr); },
		      applier<CAnimKnob> (applyAnimKnob)});
		add ({"CVuMeter", "CControl", [] { return new CVuMeter (kNoSize, nullptr, nullptr, 100, kVertical); },
		      applier<CVuMeter> (applyVuMeter)});
		add ({"CSlider", "CControl",
		      [] { return new CSlider (kNoSize, nullptr, -1, 0, 0, nullptr, nullptr); },
		      applier<CSlider> (applySlider)});
		add ({"CKickButton", "CControl", [] { return new CKickButton (kNoSize, nullptr, -1, nullptr); },
		      applier<CKickButton> (applyKickButton)});
		add ({"CTextButton", "CControl", [] { return new CTextButton (kNoSize); },
		      applier<CTextButton> (applyTextButton)});
		add ({"CXYPad", "CParamDisplay", [] { return new CXYPad (kNoSize); },
		      applier<CXYPad> ([] (CXYPad* v, const Attrs& a, const Desc*) {
			      bool b = false;
			      if (readBool (a, "stop-tracking-on-mouse-exit", b))
				      v->setStopTrackingOnMouseExit (b);
		      })});
		return t;
	}();
	return table;
}

std::string declaredClass (const Attrs& a)
{
	const auto* name = a.getAttributeValue ("class");
	// A missing or unknown class falls back to CViewContainer, so an element without a class
	// builds a container.
	if (name && creators ().count (*name))
		return *name;
	return "CViewContainer";
}

} // namespace

std::vector<std::string> UIViewFactory::getClassChain (const std::string& className)
{
	// For example, "CTextEdit" gives CTextEdit, CTextLabel, CParamDisplay, CControl, CView. An
	// unknown name gives an empty chain, and a base missing from the table ends the chain early.
	std::vector<std::string> chain;
	const auto& table = creators ();
	auto it = table.find (className);
	while (it != table.end ())
	{
		chain.push_back (it->first);
		if (!it->second.base)
			break;
		it = table.find (std::string_view (it->second.base));
	}
	return chain;
}

CView* UIViewFactory::createView (const UIAttributes& attributes, const IUIDescription* description) const
{
	const auto& table = creators ();
	auto it = table.find (declaredClass (attributes));
	// Returns null for classes without a create function, such as CKnobBase.
	if (it == table.end () || !it->second.create)
		return nullptr;
	// The new view holds the reference made by new, which passes to the caller.
	CView* view = it->second.create ();
	applyAttributeValues (view, attributes, description);
	return view;
}

bool UIViewFactory::applyAttributeValues (CView* view, const UIAttributes& attributes,
                                          const IUIDescription* description) const
{
	if (!view)
		return false;
	const auto& table = creators ();
	bool first = true;
	bool matched = false;
	// declaredClass always names a table entry, so the chain is never empty and the find below
	// always succeeds.
	for (const auto& name : getClassChain (declaredClass (attributes)))
	{
		bool applied = table.find (name)->second.apply (view, attributes, description);
		// Only the most derived applier decides the result; base appliers still run and do their
		// own casts. For example, a CSlider whose attributes declare CTextLabel skips the label
		// and param-display appliers, takes the control and view attributes, and returns false.
		if (first)
			matched = applied;
		first = false;
	}
	return matched;
}

UIViewFactory& UIViewFactory::getDefault ()
{
	// A function-local static, so every caller shares one instance for the life of the process.
	static UIViewFactory factory;
	return factory;
}

} // VSTGUI
