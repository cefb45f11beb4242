// The editor's kick and text buttons (what the listener hears at press and
// release, inside and outside) and its XY pad (value packing, report order,
// joystick mode).

#include "controls_fixture.h"

#include "ckickbuttonex.h"
#include "cxypadex.h"
#include "textbuttonex.h"

#include <string>
#include <vector>

using namespace VSTGUI;
using namespace ControlsTest;

namespace {

using Calls = std::vector<std::string>;

// Fixture with a kick button (tag 1, over a two-frame 30 x 30 filmstrip, at 10..40 on both axes)
// and a kick-style text button (tag 2, at x 60..140, y 10..34), both reporting to the fixture's
// listener.
class Buttons : public ControlsFixture
{
protected:
	CKickButtonEx* kick {nullptr};
	TextButtonEx* textButton {nullptr};

	void SetUp () override
	{
		ControlsFixture::SetUp ();
		auto* states = makeFilmstrip (30, 30, 2);
		kick = add (new CKickButtonEx (CRect (10, 10, 40, 40), &listener, 1, states, CPoint (0, 0)));
		// Drops the reference the test got from makeFilmstrip; this has to come after the
		// constructor has been given the bitmap.
		states->forget ();
		textButton = add (new TextButtonEx (CRect (60, 10, 140, 34), &listener, 2, "Link", CTextButton::kKickStyle));
		// One full render before any test, so each test starts from views that have already been
		// drawn.
		offscreen ()->renderAll ();
	}
};

// Press inside, then either release inside or drag outside and release there.
struct PressCase
{
	// One of the fire-mode constants, written straight into the control under test.
	int32 fireMode;
	bool releaseOutside;
	// The listener's whole call sequence for one press and release, in order.
	Calls calls;
};

// What the listener hears from a kick-style button in each fire mode,
// released inside or outside: the same for both button classes.
const PressCase kFireModeCases[] = {
    {fireOnPressAndRelease, false, {"begin", "changed 1", "changed 0", "end"}},
    {fireOnPressAndRelease, true, {"begin", "changed 1", "changed 0", "end"}},
    {fireOnRelease, false, {"begin", "changed 0", "end"}},
    {fireOnRelease, true, {"begin", "changed 0", "end"}},
    {fireOnPress, false, {"begin", "changed 1", "end"}},
    {fireOnPress, true, {"begin", "changed 1", "end"}},
};

} // namespace

TEST_F (Buttons, KickButtonFireModes)
{
	// Each case starts with a cleared listener but the same button, so a case relies on the
	// previous release leaving the value at 0.
	for (const auto& c : kFireModeCases)
	{
		kick->fireMode = c.fireMode;
		listener.clear ();
		// (20, 20) is the centre of the 10..40 square. The value reads 1 after the press in every
		// mode, even with fireOnRelease, whose table row has no "changed 1".
		EXPECT_EQ (down (20, 20), kMouseEventHandled);
		EXPECT_EQ (kick->getValue (), 1.f);
		if (c.releaseOutside)
		{
			// Outside shows the released look until the pointer returns.
			move (80, 80);
			EXPECT_EQ (kick->getValue (), 0.f);
			move (40, 40); // the closed edge counts as inside
			EXPECT_EQ (kick->getValue (), 1.f);
			move (80, 80);
		}
		// Releases at (80, 80), outside the square, or at the press point.
		EXPECT_EQ (up (c.releaseOutside ? 80 : 20, c.releaseOutside ? 80 : 20), kMouseEventHandled);
		EXPECT_EQ (kick->getValue (), 0.f);
		EXPECT_EQ (listener.calls, c.calls) << c.fireMode << " " << c.releaseOutside;
	}
	// Checked after the loop: a right-button press is refused and leaves the button at 0 with no
	// edit open.
	EXPECT_EQ (down (20, 20, kRButton), kMouseEventNotHandled);
	EXPECT_TRUE (kick->getValue () == 0.f && !kick->isEditing ());
}

// Same table as the kick button. Unlike the kick button, though, dragging outside keeps the
// pressed value 1.
TEST_F (Buttons, KickStyleTextButtonFireModesAndPressedLookOutside)
{
	for (const auto& c : kFireModeCases)
	{
		textButton->fireMode = c.fireMode;
		listener.clear ();
		EXPECT_EQ (down (100, 20), kMouseEventHandled);
		EXPECT_EQ (textButton->getValue (), 1.f);
		if (c.releaseOutside)
		{
			move (200, 200);
			EXPECT_EQ (textButton->getValue (), 1.f); // stays pressed while held
		}
		// x 100 is the middle of 60..140. The outside release is at (200, 200).
		EXPECT_EQ (up (c.releaseOutside ? 200 : 100, c.releaseOutside ? 200 : 20), kMouseEventHandled);
		EXPECT_EQ (textButton->getValue (), 0.f);
		// entryValue must also return to 0, so the next press starts from the released state.
		EXPECT_EQ (textButton->entryValue, 0.f);
		EXPECT_EQ (listener.calls, c.calls) << c.fireMode << " " << c.releaseOutside;
	}
	// Not editing: move and release are not handled.
	CPoint p (100, 20);
	// Sent directly, bypassing the fixture helpers, to check the answers when no edit is open.
	EXPECT_EQ (textButton->onMouseMoved (p, kLButton), kMouseEventNotHandled);
	EXPECT_EQ (textButton->onMouseUp (p, kLButton), kMouseEventNotHandled);
	EXPECT_EQ (down (100, 20, kRButton), kMouseEventNotHandled);
}

TEST_F (Buttons, OnOffTextButtonTogglesOnAReleaseInside)
{
	textButton->setStyle (CTextButton::kOnOffStyle);
	// The cases run in sequence on one button. From 0, a press and inside release gives 1. From 1,
	// a press toggles to 0, the drag outside restores 1, and the release reports no change. From
	// 1, a press and inside release gives 0.
	struct Case
	{
		bool releaseOutside;
		float after;
		Calls calls;
	} cases[] = {
	    {false, 1.f, {"begin", "changed 1", "end"}},
	    {true, 1.f, {"begin", "end"}},
	    {false, 0.f, {"begin", "changed 0", "end"}},
	};
	textButton->fireMode = fireOnPress; // no meaning in this style
	for (const auto& c : cases)
	{
		listener.clear ();
		// Read before the press so the toggled value can be predicted in either direction.
		const float entry = textButton->getValue ();
		down (100, 20);
		EXPECT_EQ (textButton->getValue (), entry == 0.f ? 1.f : 0.f); // toggled inside
		if (c.releaseOutside)
		{
			move (200, 200);
			EXPECT_EQ (textButton->getValue (), entry); // back to the entry state
		}
		up (c.releaseOutside ? 200 : 100, c.releaseOutside ? 200 : 20);
		EXPECT_EQ (textButton->getValue (), c.after);
		EXPECT_EQ (listener.calls, c.calls);
	}
}

TEST_F (Buttons, TextButtonDrawsItsPathGradientAndTitle)
{
	textButton->setTitle ("Link");
	struct Case
	{
		float value;
		CColor text;
	} cases[] = {{0.f, textButton->getTextColor ()}, {1.f, textButton->getTextColorHighlighted ()}};
	for (const auto& c : cases)
	{
		textButton->setValue (c.value);
		// Marks the button dirty so the next render redraws it. The recorder is attached only for
		// that render.
		textButton->invalid ();
		recorder.clear ();
		offscreen ()->setDrawRecorder (&recorder);
		offscreen ()->render ();
		offscreen ()->setDrawRecorder (nullptr);
		EXPECT_EQ (recorder.count (DrawRecord::Kind::GradientPath), 1u);
		ASSERT_EQ (recorder.count (DrawRecord::Kind::Path), 1u);
		auto strings = recorder.ofKind (DrawRecord::Kind::String);
		ASSERT_EQ (strings.size (), 1u);
		EXPECT_EQ (strings[0].text, "Link");
		EXPECT_EQ (strings[0].fontColor, c.text);
		// The render must clear the dirty flag.
		EXPECT_FALSE (textButton->isDirty ());
	}
	offscreen ()->writePNG (std::string (TARVIK_TEST_OUTPUT_DIR) + "/controls_buttons.png");
}

//------------------------------------------------------------------------
// XY pad

TEST (XYPadValue, PackingAndDecodingInFloat)
{
	// packed is compared as a double so the float result must match exactly. In every row the
	// decoded field equals 1 - y.
	struct Case
	{
		float x, y;
		double packed;
		float decodedX, field;
	} cases[] = {
	    {0.25f, 0.75f, 0.2500250041484833, 0.25f, 0.25f},
	    {0.25f, 0.25f, static_cast<double> (0.250075f), 0.25f, 0.75f},
	    {1.f, 0.f, static_cast<double> (1.0001f), 1.f, 1.f},
	    {0.f, 1.f, 0., 0.f, 0.f},
	};
	for (const auto& c : cases)
	{
		const float v = packXYValue (c.x, c.y);
		EXPECT_EQ (static_cast<double> (v), c.packed) << c.x << "," << c.y;
		// Both outputs start at -1, so a decoder that skipped writing either one would fail the
		// check.
		float x = -1.f;
		float field = -1.f;
		CXYPad::calculateXY (v, x, field);
		EXPECT_FLOAT_EQ (x, c.decodedX);
		EXPECT_FLOAT_EQ (field, c.field);
	}
}

TEST (XYPadValue, PointInPolygonIsTheEvenOddTest)
{
	// A diamond with corners (0, 0.5), (0.5, 0), (1, 0.5) and (0.5, 1). Inside means x + y < 1.5
	// in the lower-right quarter, so (0.74, 0.74) is in and (0.9, 0.9) is out.
	const float xs[] = {0.f, 0.5f, 1.f, 0.5f};
	const float ys[] = {0.5f, 0.f, 0.5f, 1.f};
	struct Case
	{
		float x, y;
		bool inside;
	} cases[] = {
	    {0.5f, 0.5f, true},   {0.3f, 0.3f, true},  {0.1f, 0.1f, false}, {0.f, 0.f, false},
	    {0.9f, 0.9f, false},  {0.74f, 0.74f, true}, {1.f, 1.f, false},  {-1.f, 0.5f, false},
	    {0.5f, 0.f, false}, // a corner: the even-odd rule leaves the top vertex out
	};
	for (const auto& c : cases)
		EXPECT_EQ (pointInPolygon (4, xs, ys, c.x, c.y), c.inside) << c.x << "," << c.y;
	// Zero vertices are never inside.
	EXPECT_FALSE (pointInPolygon (0, xs, ys, 0.5f, 0.5f));
	// An hourglass: the crossing parts count once each.
	const float hx[] = {0.f, 1.f, 0.f, 1.f};
	const float hy[] = {0.f, 1.f, 1.f, 0.f};
	EXPECT_TRUE (pointInPolygon (4, hx, hy, 0.5f, 0.2f));
	EXPECT_FALSE (pointInPolygon (4, hx, hy, 0.2f, 0.5f));
}

namespace {

// A 100 x 100 pad at (20, 150); the handle size is 6, so x = (px - 23) / 94.
class XYPad : public ControlsFixture
{
protected:
	CXYPadEx* pad {nullptr};

	void SetUp () override
	{
		ControlsFixture::SetUp ();
		pad = add (new CXYPadEx (CRect (20, 150, 120, 250)));
		// Set after construction because the constructor here takes only the size.
		pad->setListener (&listener);
		offscreen ()->renderAll ();
	}
	static float at (CCoord frac) { return static_cast<float> (frac); }
	// Example: px(0.25) is 23 + 23.5 = 46.5, and py(0.75) is 153 + 70.5 = 223.5.
	static CCoord px (double fx) { return 23. + fx * 94.; }
	static CCoord py (double fy) { return 153. + fy * 94.; }
};

} // namespace

TEST_F (XYPad, PressReportsThePositionBeforeTheEditBegins)
{
	// The defaults are checked first: no axis tags and joystick mode off.
	EXPECT_EQ (pad->xParameterTag, -1);
	EXPECT_EQ (pad->yParameterTag, -1);
	EXPECT_FALSE (pad->joystickMode);
	EXPECT_EQ (down (px (0.25), py (0.75)), kMouseEventHandled);
	const float expected = CXYPad::calculateValue (0.25f, 0.75f);
	EXPECT_EQ (pad->getValue (), expected);
	// The press reports its value before "begin", so the listener hears "changed" while no edit is
	// open yet.
	ASSERT_EQ (listener.calls.size (), 2u);
	EXPECT_EQ (listener.calls[0], "changed " + text (expected));
	EXPECT_EQ (listener.calls[1], "begin");
	move (px (0.5), py (0.5));
	EXPECT_EQ (pad->getValue (), CXYPad::calculateValue (0.5f, 0.5f));
	EXPECT_EQ (up (px (0.5), py (0.5)), kMouseEventHandled);
	EXPECT_EQ (listener.calls.back (), "end");
	// The release answers handled also without an edit.
	CPoint p (0, 0);
	EXPECT_EQ (pad->onMouseUp (p, kLButton), kMouseEventHandled);
	// Left and right buttons pressed together are refused.
	EXPECT_EQ (down (px (0.5), py (0.5), kLButton | kRButton), kMouseEventNotHandled);
}

TEST_F (XYPad, MoveBackToTheDrawnPointBeforeARedrawIsReported)
{
	// The first gesture leaves (0.25, 0.25) as the value last drawn once render clears the dirty
	// flag.
	down (px (0.25), py (0.25));
	up (px (0.25), py (0.25));
	offscreen ()->render ();
	ASSERT_FALSE (pad->isDirty ());
	listener.clear ();
	// The second gesture leaves that point and returns to it without a redraw. The last report
	// must still equal the pad's value.
	down (px (0.5), py (0.5));
	move (px (0.25), py (0.25));
	up (px (0.25), py (0.25));
	ASSERT_FALSE (listener.values.empty ());
	EXPECT_EQ (listener.values.back (), pad->getValue ());
}

TEST_F (XYPad, JoystickIgnoresPointsOutsideTheDiamond)
{
	pad->joystickMode = true;
	down (px (0.5), py (0.5));
	move (px (0.6), py (0.4));
	const float accepted = pad->getValue ();
	// The pad's value is packed from the accepted point, and lastJoystickX/Y keep its coordinates.
	EXPECT_EQ (accepted, packXYValue (0.6f, 0.4f));
	EXPECT_FLOAT_EQ (pad->lastJoystickX, 0.6f);
	EXPECT_FLOAT_EQ (pad->lastJoystickY, 0.4f);
	offscreen ()->render ();
	// Counted after a redraw, so the moves that follow must add no reports at all.
	const auto reports = listener.values.size ();
	// The pad's top-left corner is outside: the point stays where it was,
	// and nothing is reported.
	move (20, 150);
	EXPECT_EQ (pad->getValue (), accepted);
	// 0.95 + 0.95 = 1.9, which lies past the diamond's edge at 1.5.
	move (px (0.95), py (0.95));
	EXPECT_EQ (pad->getValue (), accepted);
	EXPECT_EQ (listener.values.size (), reports);
	// The release is at a refused point, but it still closes the edit.
	up (20, 150);
	EXPECT_FALSE (pad->isEditing ());

	// A value from outside the editing gesture that decodes outside the
	// diamond is refused.
	pad->setValue (packXYValue (0.f, 0.f));
	EXPECT_EQ (pad->getValue (), accepted);

	// Drawn as the diamond, its two axes and the handle.
	pad->setBackColor (CColor (60, 60, 90, 255));
	pad->setFrameColor (kWhiteCColor);
	pad->setFontColor (CColor (255, 200, 0, 255));
	pad->invalid ();
	recorder.clear ();
	offscreen ()->setDrawRecorder (&recorder);
	offscreen ()->render ();
	offscreen ()->setDrawRecorder (nullptr);
	auto polygons = recorder.ofKind (DrawRecord::Kind::Polygon);
	ASSERT_EQ (polygons.size (), 1u);
	EXPECT_EQ (polygons[0].points.size (), 5u);
	EXPECT_EQ (polygons[0].style, kDrawFilledAndStroked);
	EXPECT_EQ (recorder.count (DrawRecord::Kind::Line), 2u);
	auto handles = recorder.ofKind (DrawRecord::Kind::Ellipse);
	ASSERT_EQ (handles.size (), 1u);
	// The handle is centred on the accepted point, (79.4, 190.6), not on the last pointer
	// position.
	EXPECT_NEAR (handles[0].rect.getCenter ().x, px (0.6), 1e-3);
	EXPECT_NEAR (handles[0].rect.getCenter ().y, py (0.4), 1e-3);
	EXPECT_FALSE (pad->isDirty ());
	offscreen ()->writePNG (std::string (TARVIK_TEST_OUTPUT_DIR) + "/controls_joystick.png");
}
