// The editor's filmstrip knob and sliders: linear and circular drags, fine
// modifier, reset click, switch steps, drawing of degenerate filmstrips and
// the reports of drags and wheel steps made between two redraws.

#include "controls_fixture.h"

#include "canimknobex.h"
#include "csliderex.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace VSTGUI;
using namespace ControlsTest;

namespace {

constexpr int32 kFrames = 11;
constexpr int32 kFrameHeight = 40;

// A 40 x 40 knob at (100, 100) over an 11-frame filmstrip; centre (120, 120).
class Knob : public ControlsFixture
{
protected:
	CAnimKnobEx* knob {nullptr};

	CAnimKnobEx* makeKnob (const CRect& r, bool isSwitch = false)
	{
		auto* strip = makeFilmstrip (40, kFrameHeight, kFrames);
		auto* k = new CAnimKnobEx (r, &listener, 7, kFrames, kFrameHeight, strip, CPoint (0, 0), isSwitch);
		strip->forget ();
		return add (k);
	}
	void SetUp () override
	{
		ControlsFixture::SetUp ();
		knob = makeKnob (CRect (100, 100, 140, 140));
		offscreen ()->renderAll ();
	}
};

} // namespace

TEST_F (Knob, LinearDragCoversTheRangeIn200PixelsAnd300WithTheFineModifier)
{
	struct Case
	{
		bool alternate;
		int32 modifier;
		double pixels; // for the whole range
	} cases[] = {
	    {false, 0, 200.}, {false, kShift, 300.}, {true, kControl, 300.}, {true, kShift, 200.}};
	for (const auto& c : cases)
	{
		knob->alternateModifiers = c.alternate;
		knob->setValue (0.f);
		listener.clear ();
		// The press starts the drag without moving the value.
		EXPECT_EQ (down (110, 110, kLButton | c.modifier), kMouseEventHandled);
		EXPECT_EQ (listener.calls, (std::vector<std::string> {"begin"}));
		// Half the range: right and up both count.
		move (110 + c.pixels / 4., 110 - c.pixels / 4., kLButton | c.modifier);
		EXPECT_FLOAT_EQ (knob->getValue (), 0.5f) << c.pixels;
		move (110 + c.pixels, 110, kLButton | c.modifier);
		EXPECT_EQ (knob->getValue (), 1.f) << c.pixels;
		move (110 + c.pixels + 50, 110, kLButton | c.modifier); // beyond: held at the maximum
		EXPECT_EQ (knob->getValue (), 1.f);
		EXPECT_EQ (up (0, 0), kMouseEventHandled);
		EXPECT_FALSE (knob->isEditing ());
		EXPECT_EQ (listener.calls.back (), "end");
	}
}

TEST_F (Knob, ChangingTheFineModifierMidDragDoesNotJump)
{
	// The move on which the modifier changes still counts at the old rate;
	// from there on the new rate applies, without a jump.
	down (110, 110);
	move (210, 110); // 100 px plain: 0.5
	EXPECT_FLOAT_EQ (knob->getValue (), 0.5f);
	move (211, 110, kLButton | kShift);
	const double atChange = 0.5 + 1. / 200.;
	EXPECT_NEAR (knob->getValue (), atChange, 1e-6);
	move (241, 110, kLButton | kShift); // 30 fine pixels: 0.1
	EXPECT_NEAR (knob->getValue (), atChange + 0.1, 1e-6);
	move (242, 110); // modifier released
	const double atRelease = atChange + 0.1 + 1. / 300.;
	EXPECT_NEAR (knob->getValue (), atRelease, 1e-6);
	move (142, 110); // back 100 plain pixels
	EXPECT_NEAR (knob->getValue (), atRelease - 0.5, 1e-6);
	up (142, 110);
}

TEST_F (Knob, AltSwapsLinearAndCircularDrags)
{
	// From the top centre (middle of the arc) to 40 px right of it: a linear
	// drag moves by 40 / 200; a circular one follows the angle of (160, 100)
	// around the centre: 0.5 + atan(2) / 270 degrees... of the arc.
	const double angle = std::atan2 (-20. / 20., 40. / 20.) + M_PI / 2.;
	const float circular = static_cast<float> (0.5 + angle / (1.5 * M_PI));
	struct Case
	{
		int32 mode;
		int32 modifier;
		float expected;
	} cases[] = {
	    {kLinearMode, 0, 0.2f},
	    {kLinearMode, kAlt, circular},
	    {kCircularMode, 0, circular},
	    {kCircularMode, kAlt, 0.2f},
	    {kRelativCircularMode, 0, circular},
	    {kRelativCircularMode, kAlt, 0.2f},
	};
	for (const auto& c : cases)
	{
		editor.knobMode = c.mode;
		knob->setValue (0.f);
		down (120, 100, kLButton | c.modifier);
		move (160, 100, kLButton | c.modifier);
		EXPECT_NEAR (knob->getValue (), c.expected, 1e-6) << c.mode << " " << c.modifier;
		up (160, 100);
	}
}

TEST_F (Knob, CircularDragSticksAtTheEndItCameFrom)
{
	editor.knobMode = kCircularMode;
	knob->setValue (0.f);
	down (139, 120); // right of the centre
	move (139, 137); // toward the end of the arc
	const float nearEnd = knob->getValue ();
	EXPECT_GT (nearEnd, 0.9f);
	for (auto p : {CPoint (125, 139), CPoint (115, 139), CPoint (101, 125)}) // across the gap
	{
		move (p.x, p.y);
		EXPECT_EQ (knob->getValue (), 1.f) << p.x << "," << p.y;
	}
	up (101, 125);

	// and from the minimum side
	down (100, 120); // left of the centre
	move (101, 137);
	EXPECT_LT (knob->getValue (), 0.1f);
	for (auto p : {CPoint (115, 139), CPoint (125, 139), CPoint (139, 125)})
	{
		move (p.x, p.y);
		EXPECT_EQ (knob->getValue (), 0.f) << p.x << "," << p.y;
	}
	up (139, 125);
}

TEST_F (Knob, MoveWithoutAnEditAndPressWithoutTheLeftButtonAloneAreNotHandled)
{
	EXPECT_EQ (down (110, 110, kRButton), kMouseEventNotHandled);
	EXPECT_EQ (down (110, 110, kLButton | kRButton), kMouseEventNotHandled);
	CPoint p (110, 110);
	EXPECT_EQ (knob->onMouseMoved (p, kLButton), kMouseEventNotHandled);
	// A release without an open edit answers handled and asserts nothing.
	EXPECT_EQ (knob->onMouseUp (p, kLButton), kMouseEventHandled);
	// While editing, a move is taken whatever the buttons.
	down (110, 110);
	EXPECT_EQ (knob->onMouseMoved (p, 0), kMouseEventHandled);
	up (110, 110);
	EXPECT_TRUE (listener.values.empty ());
}

// A move back to the value last drawn, made before the next redraw, is still
// reported: the listener ends with the knob's value.
TEST_F (Knob, DragBackToTheDrawnValueBeforeARedrawIsReported)
{
	knob->setValue (0.3f);
	knob->invalid ();
	offscreen ()->render ();
	ASSERT_FALSE (knob->isDirty ());
	down (110, 110);
	move (110, 90);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.4f);
	move (110, 110);
	EXPECT_EQ (knob->getValue (), 0.3f);
	ASSERT_FALSE (listener.values.empty ());
	EXPECT_EQ (listener.values.back (), knob->getValue ());
	up (110, 110);
}

// Two wheel steps, up then down, within one tick: the listener ends with the
// knob's value.
TEST_F (Knob, WheelStepsBackToTheDrawnValueBeforeARedrawAreReported)
{
	knob->setValue (0.5f);
	knob->invalid ();
	offscreen ()->render ();
	ASSERT_FALSE (knob->isDirty ());
	EXPECT_TRUE (wheel (120, 120, 1.f));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.6f);
	EXPECT_TRUE (wheel (120, 120, -1.f));
	ASSERT_EQ (knob->getValue (), 0.5f); // back at the value last drawn
	EXPECT_EQ (listener.values.size (), 2u);
	ASSERT_FALSE (listener.values.empty ());
	EXPECT_EQ (listener.values.back (), knob->getValue ());
	EXPECT_EQ (listener.calls.front (), "begin");
	EXPECT_EQ (listener.calls.back (), "end");
}

// Wheel clicks past either end: only the clicks that move the value are
// edits, each with its begin and end; the rest tell the listener nothing.
TEST_F (Knob, WheelClicksThatCannotMoveTheValueAreNoEdits)
{
	// Each call's first word, in order.
	auto kinds = [this] {
		std::vector<std::string> out;
		for (const auto& call : listener.calls)
			out.push_back (call.substr (0, call.find (' ')));
		return out;
	};
	const std::vector<std::string> oneEdit {"begin", "changed", "end"};
	knob->setValue (0.75f);
	for (int i = 0; i < 5; ++i)
		EXPECT_TRUE (wheel (120, 120, 1.f));
	EXPECT_EQ (knob->getValue (), 1.f);
	std::vector<std::string> expected;
	for (int i = 0; i < 3; ++i) // 0.85, 0.95, 1
		expected.insert (expected.end (), oneEdit.begin (), oneEdit.end ());
	EXPECT_EQ (kinds (), expected);
	EXPECT_EQ (listener.values.back (), 1.f);

	listener.clear ();
	for (int i = 0; i < 15; ++i)
		EXPECT_TRUE (wheel (120, 120, -1.f));
	EXPECT_EQ (knob->getValue (), 0.f);
	const auto calls = kinds ();
	EXPECT_EQ (std::count (calls.begin (), calls.end (), "begin"), 10);
	EXPECT_EQ (std::count (calls.begin (), calls.end (), "changed"), 10);
	EXPECT_EQ (std::count (calls.begin (), calls.end (), "end"), 10);
	EXPECT_EQ (listener.values.back (), 0.f);
	EXPECT_FALSE (knob->isEditing ());
}

TEST_F (Knob, SwitchKnobDrawsAndKeepsWholeSteps)
{
	auto* sw = makeKnob (CRect (200, 100, 240, 140), true);
	sw->switchMaximum = 3.f;
	struct Case
	{
		float value;
		float kept;
		CCoord offset;
	} cases[] = {{0.5f, 1.f / 3.f, 120.}, {0.999f, 2.f / 3.f, 240.}, {1.f, 1.f, 400.}, {0.f, 0.f, 0.}};
	for (const auto& c : cases)
	{
		sw->setValue (c.value);
		sw->invalid ();
		auto records = renderRecorded ();
		ASSERT_EQ (records.size (), 1u);
		EXPECT_EQ (records[0].offset.y, c.offset) << c.value;
		EXPECT_EQ (records[0].offset.x, 0.);
		EXPECT_EQ (sw->getValue (), c.kept) << c.value;
		EXPECT_FALSE (sw->isDirty ());
	}
	// The pixel shows the frame: 1/3 of 10 steps of 11 frames is frame 3.
	sw->setValue (0.5f);
	sw->invalid ();
	offscreen ()->render ();
	CColor pixel;
	ASSERT_TRUE (offscreen ()->getPixel (220, 120, pixel));
	EXPECT_EQ (pixel, CColor (60, 40, 195, 255));
	offscreen ()->writePNG (std::string (TARVIK_TEST_OUTPUT_DIR) + "/controls_knobs.png");
}

// Degenerate filmstrip settings from a description draw frame 0 (or a
// saturated offset), never divide by zero or overflow.
TEST_F (Knob, DegenerateFilmstripSettingsDrawFrameZero)
{
	const double inf = std::numeric_limits<double>::infinity ();
	const double nan = std::numeric_limits<double>::quiet_NaN ();
	const float finf = std::numeric_limits<float>::infinity ();
	const float fnan = std::numeric_limits<float>::quiet_NaN ();
	struct Case
	{
		const char* what;
		double height;
		int32 frames; // -100: keep what the image gives
		bool inverse;
		float value;
		bool isSwitch;
		float switchMaximum;
		CCoord offset;
	} cases[] = {
	    {"plain", 40., -100, false, 0.5f, false, 1.f, 200.},
	    {"inverse", 40., -100, true, 0.f, false, 1.f, 400.},
	    {"height 0.5", 0.5, -100, false, 0.5f, false, 1.f, 0.},
	    {"height 0", 0., 11, false, 0.5f, false, 1.f, 0.},
	    {"height -40", -40., 11, false, 0.5f, false, 1.f, 0.},
	    {"height NaN", nan, 11, false, 0.5f, false, 1.f, 0.},
	    {"height inf", inf, 11, false, 0.5f, false, 1.f, 0.},
	    {"height beyond the image", 1000., -100, false, 1.f, false, 1.f, 0.},
	    {"frames 0", 40., 0, false, 0.5f, false, 1.f, 0.},
	    {"frames -5", 40., -5, false, 1.f, false, 1.f, 0.},
	    {"frames 1", 40., 1, false, 1.f, false, 1.f, 0.},
	    {"huge height saturates", 1e12, 11, false, 1.f, false, 1.f, 1e13},
	    {"huge frame count saturates", 40., 2147483647, false, 1.f, false, 1.f,
	     40. * 2147483646. - 2147483647 % 40},
	    {"switch maximum 0", 40., -100, false, 0.5f, true, 0.f, 200.},
	    {"switch maximum -3", 40., -100, false, 0.5f, true, -3.f, 200.},
	    {"switch maximum NaN", 40., -100, false, 0.5f, true, fnan, 200.},
	    {"switch maximum inf", 40., -100, false, 0.5f, true, finf, 200.},
	    {"switch maximum 1e30", 40., -100, false, 0.5f, true, 1e30f, 200.},
	};
	for (const auto& c : cases)
	{
		auto* k = makeKnob (CRect (200, 100, 240, 140), c.isSwitch);
		k->setHeightOfOneImage (c.height);
		if (c.frames != -100)
			k->setNumSubPixmaps (c.frames);
		k->setInverseBitmap (c.inverse);
		k->switchMaximum = c.switchMaximum;
		k->setValue (c.value);
		offscreen ()->render (); // drawn when added; now draw the settings
		k->invalid ();
		auto records = renderRecorded ();
		ASSERT_EQ (records.size (), 1u) << c.what;
		EXPECT_EQ (records[0].offset.y, c.offset) << c.what;
		EXPECT_EQ (CAnimKnobEx::frameOffset (k->getValue (), c.inverse, c.height, k->getNumSubPixmaps ()),
		           c.offset)
		    << c.what;
		frame->removeView (k);
	}
}

TEST_F (Knob, CopyIsAPlainFilmstripKnob)
{
	knob->alternateModifiers = true;
	auto* copy = knob->newCopy ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (dynamic_cast<CAnimKnobEx*> (copy), nullptr);
	EXPECT_NE (dynamic_cast<CAnimKnob*> (copy), nullptr);
	copy->forget ();
}

//------------------------------------------------------------------------
// Reset click on the knob and both sliders.

namespace {

class ResetClick : public ControlsFixture
{
protected:
	std::vector<CControl*> controls;

	void SetUp () override
	{
		ControlsFixture::SetUp ();
		auto* strip = makeFilmstrip (40, kFrameHeight, kFrames);
		auto* handle = new CBitmap (10, 10);
		auto* back = new CBitmap (110, 110);
		controls.push_back (add (new CAnimKnobEx (CRect (10, 10, 50, 50), &listener, 1, kFrames, kFrameHeight,
		                                          strip, CPoint (0, 0), false)));
		controls.push_back (add (new CHorizontalSliderEx (CRect (60, 10, 170, 30), &listener, 2, 0, 1, handle,
		                                                  back, CPoint (0, 0), kLeft)));
		controls.push_back (add (new CVerticalSliderEx (CRect (180, 10, 200, 120), &listener, 3, 0, 1, handle,
		                                                back, CPoint (0, 0), kBottom)));
		strip->forget ();
		handle->forget ();
		back->forget ();
		offscreen ()->renderAll ();
	}

	static CPoint centre (CControl* c) { return c->getViewSize ().getCenter (); }
	static void setAlternate (CControl* c, bool state)
	{
		if (auto* k = dynamic_cast<CAnimKnobEx*> (c))
			k->alternateModifiers = state;
		else if (auto* h = dynamic_cast<CHorizontalSliderEx*> (c))
			h->alternateModifiers = state;
		else if (auto* v = dynamic_cast<CVerticalSliderEx*> (c))
			v->alternateModifiers = state;
	}
};

} // namespace

TEST_F (ResetClick, NeedsExactlyTheResetModifier)
{
	struct Case
	{
		const char* what;
		bool alternate;
		int32 buttons;
		float start;
		bool resets;
	} cases[] = {
	    {"Ctrl", false, kLButton | kControl, 0.2f, true},
	    {"Ctrl double click", false, kLButton | kControl | kDoubleClick, 0.2f, true},
	    {"Ctrl+Shift", false, kLButton | kControl | kShift, 0.2f, false},
	    {"Alt", false, kLButton | kAlt, 0.2f, false},
	    {"Alt, alternate", true, kLButton | kAlt, 0.2f, true},
	    {"Ctrl, alternate", true, kLButton | kControl, 0.2f, false},
	    {"Ctrl at the default", false, kLButton | kControl, 0.5f, true},
	};
	for (auto* control : controls)
	{
		const bool isKnob = dynamic_cast<CAnimKnobEx*> (control) != nullptr;
		for (const auto& c : cases)
		{
			const std::string what = std::string (c.what) + " tag " + std::to_string (control->getTag ());
			setAlternate (control, c.alternate);
			control->setValue (c.start);
			listener.clear ();
			const CPoint p = centre (control);
			const auto answer = down (p.x, p.y, c.buttons);
			if (c.resets)
			{
				EXPECT_EQ (answer, kMouseDownEventHandledButDontNeedMovedOrUpEvents) << what;
				EXPECT_EQ (control->getValue (), 0.5f) << what;
				EXPECT_FALSE (control->isEditing ()) << what;
				std::vector<std::string> expected;
				if (c.start != 0.5f)
					expected = {"begin", "changed 0.5", "end"};
				else if (isKnob) // the knob's press opens its own edit
					expected = {"begin", "end"};
				EXPECT_EQ (listener.calls, expected) << what;
			}
			else
			{
				EXPECT_EQ (answer, kMouseEventHandled) << what;
				EXPECT_TRUE (control->isEditing ()) << what;
				if (isKnob)
				{
					EXPECT_EQ (control->getValue (), c.start) << what; // a press does not move the knob
				}
				up (p.x, p.y);
				EXPECT_FALSE (control->isEditing ()) << what;
			}
		}
	}
}

TEST_F (ResetClick, SliderFineMovementFollowsTheAlternateModifiers)
{
	auto* slider = static_cast<CHorizontalSliderEx*> (controls[1]);
	// Handle travel 100 px (110 wide, 10 px handle); fine movement is ten
	// times slower.
	struct Case
	{
		bool alternate;
		int32 modifier;
		float expected;
	} cases[] = {{false, kShift, 0.31f}, {true, kControl, 0.31f}, {true, kShift, 0.31f}};
	for (const auto& c : cases)
	{
		slider->alternateModifiers = c.alternate;
		slider->setValue (0.3f);
		down (100, 20, kLButton | c.modifier); // a fine press does not jump
		EXPECT_FLOAT_EQ (slider->getValue (), 0.3f);
		move (110, 20, kLButton | c.modifier);
		EXPECT_NEAR (slider->getValue (), c.expected, 1e-6) << c.alternate << " " << c.modifier;
		EXPECT_EQ (up (110, 20), kMouseEventHandled);
		EXPECT_FALSE (slider->isEditing ());
	}
	// A plain press is no fine press: the handle jumps to the pointer.
	slider->alternateModifiers = true;
	slider->setValue (0.3f);
	down (165, 20, kLButton);
	EXPECT_FLOAT_EQ (slider->getValue (), 1.f);
	up (165, 20);
	// A release without an open edit answers handled and asserts nothing.
	CPoint p (0, 0);
	EXPECT_EQ (slider->onMouseUp (p, kLButton), kMouseEventHandled);
}

TEST_F (ResetClick, SliderCopyKeepsClassAndAlternateModifiers)
{
	auto* h = static_cast<CHorizontalSliderEx*> (controls[1]);
	auto* v = static_cast<CVerticalSliderEx*> (controls[2]);
	h->alternateModifiers = true;
	h->setValue (0.7f);
	auto* hc = h->newCopy ();
	auto* vc = v->newCopy ();
	auto* hCopy = dynamic_cast<CHorizontalSliderEx*> (hc);
	ASSERT_NE (hCopy, nullptr);
	EXPECT_TRUE (hCopy->alternateModifiers);
	EXPECT_EQ (hCopy->getValue (), 0.7f);
	EXPECT_EQ (hCopy->getHandle (), h->getHandle ());
	auto* vCopy = dynamic_cast<CVerticalSliderEx*> (vc);
	ASSERT_NE (vCopy, nullptr);
	EXPECT_FALSE (vCopy->alternateModifiers);
	EXPECT_TRUE (vCopy->isVertical ());
	hc->forget ();
	vc->forget ();
}
