// Value types, parsing, reference counting and the assertion hook.

#include "vstgui/base.h"
#include "vstgui/debug.h"
#include "vstgui/parse_util.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace VSTGUI;

// The rect is built from origin (10, 20) and size (30, 40), so it spans 10..40 by 20..60.
// pointInside excludes the right and bottom edges and pointInsideClosed includes them. So (40, 30)
// and (20, 60) pass only the closed test, and (39.999, 59.999) passes both.
TEST (GuiGeometry, InsideTestsDifferAtTheRightAndBottomEdges)
{
	const CRect r (CPoint (10, 20), CPoint (30, 40)); // origin + size
	EXPECT_EQ (r, CRect (10, 20, 40, 60));
	struct Case
	{
		CPoint p;
		bool halfOpen;
		bool closed;
	} cases[] = {
	    {{10, 20}, true, true},   {{39.999, 59.999}, true, true}, {{40, 30}, false, true},
	    {{20, 60}, false, true},  {{9.999, 30}, false, false},    {{41, 61}, false, false},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ (r.pointInside (c.p), c.halfOpen) << c.p.x << "," << c.p.y;
		EXPECT_EQ (r.pointInsideClosed (c.p), c.closed) << c.p.x << "," << c.p.y;
	}
}

// bound intersects: 0..10 and 5..20 overlap at 5..10. Disjoint rects give an empty result. Uniting
// with an empty CRect returns the other rect in either order, rather than stretching it to the
// origin.
TEST (GuiGeometry, BoundAndUniteHandleDisjointAndEmptyRects)
{
	CRect a (0, 0, 10, 10);
	EXPECT_EQ (CRect (a).bound (CRect (5, 5, 20, 20)), CRect (5, 5, 10, 10));
	EXPECT_TRUE (CRect (a).bound (CRect (20, 20, 30, 30)).isEmpty ());
	EXPECT_EQ (CRect (a).unite (CRect ()), a);
	EXPECT_EQ (CRect ().unite (a), a);
	EXPECT_EQ (CRect (a).unite (CRect (20, -5, 30, 5)), CRect (0, -5, 30, 10));
}

TEST (GuiGeometry, TransformConcatenatesAndInverts)
{
	CGraphicsTransform scale;
	scale.scale (1.5, 1.5);
	CGraphicsTransform t;
	// Traced: (2, 4) scaled by 1.5 is (3, 6), then moved by (10, 20) to (13, 26). The rect 0..10
	// scales to 0..15 and moves to 10..25 by 20..35.
	t.translate (10, 20).concat (scale); // scale first, then move
	EXPECT_EQ (t.transformed (CPoint (2, 4)), CPoint (13, 26));
	EXPECT_EQ (t.inverse ().transformed (CPoint (13, 26)), CPoint (2, 4));
	EXPECT_EQ (t.transformed (CRect (0, 0, 10, 10)), CRect (10, 20, 25, 35));
	EXPECT_TRUE (CGraphicsTransform ().isInvariant ());
	// a singular transform inverts to the identity instead of infinities
	CGraphicsTransform zero;
	// A zero scale cannot be inverted.
	zero.scale (0, 0);
	EXPECT_TRUE (zero.inverse ().isInvariant ());
}

// isLeftButtonAlone ignores modifiers and the double-click flag but not other buttons.
// getModifierState drops the button and double-click bits. The literal values fix the bit layout:
// kLButton is bit 1, kButton5 bit 9 and kDoubleClick bit 10.
TEST (GuiGeometry, ButtonStateSeparatesButtonsAndModifiers)
{
	const CButtonState s (kLButton | kControl | kDoubleClick);
	EXPECT_TRUE (s.isLeftButtonAlone ());
	EXPECT_EQ (s.getModifierState (), kControl);
	EXPECT_FALSE (CButtonState (kLButton | kRButton).isLeftButtonAlone ());
	EXPECT_FALSE (CButtonState (kLButton | kButton4).isLeftButtonAlone ());
	EXPECT_EQ (kLButton, 2);
	EXPECT_EQ (kButton5, 512);
	EXPECT_EQ (kDoubleClick, 1024);
}

// Parsing accepts surrounding whitespace, a sign and an exponent. It rejects a comma as the
// decimal mark, trailing characters, blank text, nan and inf, and values that overflow a double.
TEST (GuiParse, NumbersAreLocaleIndependentAndStrict)
{
	struct Case
	{
		const char* text;
		bool ok;
		double value;
	} cases[] = {
	    {"1.5", true, 1.5},   {"  -2.25 ", true, -2.25}, {"+3", true, 3},   {"1e3", true, 1000},
	    {"1,5", false, 0},    {"", false, 0},            {"  ", false, 0},  {"abc", false, 0},
	    {"1.5x", false, 0},   {"nan", false, 0},         {"inf", false, 0}, {"1e999", false, 0},
	};
	for (const auto& c : cases)
	{
		double v = 0;
		EXPECT_EQ (parseDouble (c.text, v), c.ok) << '"' << c.text << '"';
		if (c.ok)
		{
			EXPECT_EQ (v, c.value) << c.text;
		}
	}
	float f = 7.f;
	// On failure the output is left untouched, so f keeps 7.
	EXPECT_FALSE (parseFloat ("1e300", f)); // overflows a float
	EXPECT_EQ (f, 7.f);
	int32_t i = 0;
	EXPECT_TRUE (parseInteger (" 42 ", i));
	EXPECT_EQ (i, 42);
	EXPECT_FALSE (parseInteger ("4.2", i));
	// 99999999999 is beyond the int32 range.
	EXPECT_FALSE (parseInteger ("99999999999", i));
}

TEST (GuiParse, PointsRectsAndColours)
{
	CPoint p;
	// Spaces are allowed on either side of the comma, but a point needs exactly two numbers and a
	// rect exactly four.
	EXPECT_TRUE (parsePoint ("749, 617", p));
	EXPECT_EQ (p, CPoint (749, 617));
	EXPECT_TRUE (parsePoint ("10 ,66", p));
	EXPECT_EQ (p, CPoint (10, 66));
	EXPECT_FALSE (parsePoint ("10", p));
	EXPECT_FALSE (parsePoint ("1, 2, 3", p));
	EXPECT_FALSE (parsePoint ("1,", p));

	CRect r;
	EXPECT_TRUE (parseRect ("0, 0, 1024, 768", r));
	EXPECT_EQ (r, CRect (0, 0, 1024, 768));
	EXPECT_FALSE (parseRect ("0, 0, 1024", r));

	CColor c;
	// A colour needs a leading '#' and then 6 or 8 hex digits in either case; with 6 digits alpha
	// is 255. colorToString always writes 8 lowercase digits: (32, 0, 255, 200) becomes 20 00 ff
	// c8.
	EXPECT_TRUE (parseColor ("#646464ff", c));
	EXPECT_EQ (c, CColor (100, 100, 100, 255));
	EXPECT_TRUE (parseColor ("#20A0fF", c));
	EXPECT_EQ (c, CColor (0x20, 0xA0, 0xFF, 255));
	EXPECT_FALSE (parseColor ("646464ff", c));
	EXPECT_FALSE (parseColor ("#6464", c));
	EXPECT_FALSE (parseColor ("#64646g", c));
	EXPECT_EQ (colorToString (CColor (32, 0, 255, 200)), "#2000ffc8");

	// Built-in colour names are recognised only with the "~ " prefix.
	EXPECT_TRUE (getBuiltInColor ("~ GreyCColor", c));
	EXPECT_EQ (c, CColor (127, 127, 127, 255));
	EXPECT_FALSE (getBuiltInColor ("GreyCColor", c));
}

TEST (GuiParse, Base64)
{
	struct Case
	{
		const char* text;
		bool ok;
		std::string bytes;
	} cases[] = {
	    {"", true, ""},
	    {"TWFu", true, "Man"},
	    {"TWE=", true, "Ma"},
	    {"TQ==", true, "M"},
	    {"TQ", true, "M"},
	    {" TW\nFu\r\n TQ== ", true, "ManM"},
	    {"T", false, ""},
	    {"TQ=", false, ""},
	    {"TQ==TQ==", false, ""},
	    {"TW*u", false, ""},
	};
	for (const auto& c : cases)
	{
		std::vector<uint8_t> out {1, 2, 3};
		EXPECT_EQ (base64Decode (c.text, out), c.ok) << '"' << c.text << '"';
		if (c.ok)
		{
			EXPECT_EQ (std::string (out.begin (), out.end ()), c.bytes) << c.text;
		}
	}
}

namespace {

// Both steps of destruction go into a shared log, so a test can check that beforeDelete runs
// before the destructor.
struct Tracked : CBaseObject
{
	std::vector<std::string>* log;
	explicit Tracked (std::vector<std::string>* l) : log (l) {}
	~Tracked () override { log->push_back ("deleted"); }
	void beforeDelete () override { log->push_back ("beforeDelete"); }
};

// While alive, it collects each assertion description. Its destructor removes the handler, so
// later code runs with none installed.
struct AssertRecorder
{
	std::vector<std::string> messages;
	AssertRecorder ()
	{
		setAssertionHandler ([this] (const char*, const char*, const char* desc) { messages.push_back (desc); });
	}
	~AssertRecorder () { setAssertionHandler (nullptr); }
};

} // namespace

// new starts the count at 1. Copying a SharedPointer adds a reference and moving does not, so both
// checks read 3. When the pointers leave scope the count is back to 1 and nothing has been
// deleted. makeOwned adopts its object without an extra reference, so leaving scope deletes it,
// which adds 2 log entries.
TEST (GuiReference, LastForgetCallsBeforeDeleteThenDeletes)
{
	std::vector<std::string> log;
	auto* obj = new Tracked (&log);
	EXPECT_EQ (obj->getNbReference (), 1);
	{
		SharedPointer<Tracked> a (obj);
		SharedPointer<Tracked> b = a;
		EXPECT_EQ (obj->getNbReference (), 3);
		SharedPointer<Tracked> c (std::move (b));
		EXPECT_EQ (obj->getNbReference (), 3);
	}
	EXPECT_EQ (obj->getNbReference (), 1);
	EXPECT_TRUE (log.empty ());
	obj->forget ();
	EXPECT_EQ (log, (std::vector<std::string> {"beforeDelete", "deleted"}));

	log.clear ();
	{
		auto adopted = makeOwned<Tracked> (&log);
		EXPECT_EQ (adopted->getNbReference (), 1);
	}
	EXPECT_EQ (log.size (), 2u);
}

// A copy starts at count 1, not at a's 2. a.forget brings a back to 1, so both stack objects are
// destroyed normally.
TEST (GuiReference, CopiesStartWithTheirOwnCount)
{
	std::vector<std::string> log;
	Tracked a (&log);
	a.remember ();
	Tracked b (a);
	EXPECT_EQ (b.getNbReference (), 1);
	a.forget ();
}

// The handler receives the description, or the condition's source text when no description is
// given ("2 > 3"). Assertions that pass never call it. An exception thrown by the handler does not
// leave vstgui_assert, and with no handler a failing assertion also returns normally.
TEST (GuiAssert, HandlerSeesDescriptionAndNeverThrowsIntoTheCaller)
{
	{
		AssertRecorder rec;
		vstgui_assert (1 + 1 == 3, "arithmetic");
		vstgui_assert (2 > 3);
		vstgui_assert (true, "never");
		EXPECT_EQ (rec.messages, (std::vector<std::string> {"arithmetic", "2 > 3"}));
	}
	setAssertionHandler ([] (const char*, const char*, const char*) { throw std::runtime_error ("boom"); });
	EXPECT_NO_THROW (vstgui_assert (false, "thrown"));
	setAssertionHandler (nullptr);
	EXPECT_FALSE (hasAssertionHandler ());
	EXPECT_NO_THROW (vstgui_assert (false));
}
