// The standard controls inside the built test description: filmstrip and
// meter drawing, knob and slider dragging, text entry, option menu choice,
// buttons and the XY pad.

#include "test_desc_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace DescTest;

using Controls = EditorFixture;

namespace {

// Bitmap drawing calls of one render pass for that bitmap.
std::vector<DrawRecord> bitmapDraws (const DrawRecorder& recorder, const CBitmap* bitmap)
{
	std::vector<DrawRecord> out;
	for (const auto& r : recorder.ofKind (DrawRecord::Kind::Bitmap))
	{
		if (r.bitmap == bitmap)
			out.push_back (r);
	}
	return out;
}

// One render pass of the frame after view was invalidated, recorded.
DrawRecorder redrawn (OffscreenPlatformFrame* frame, CView* view)
{
	DrawRecorder recorder;
	frame->setDrawRecorder (&recorder);
	view->invalid ();
	frame->render ();
	frame->setDrawRecorder (nullptr);
	return recorder;
}

} // namespace

TEST_F (Controls, KnobShowsTheFilmstripFrameOfItsValue)
{
	auto* knob = view<CAnimKnob> (0);
	const CBitmap* strip = description->getBitmap ("knob_strip");
	struct Case
	{
		float value;
		bool inverse;
		CCoord offset;
	} cases[] = {
		{0.f, false, 0.},    {0.5f, false, 200.}, {0.73f, false, 280.}, // floor (292) lands inside frame 7
		{1.f, false, 400.},  {0.f, true, 400.},   {0.25f, true, 280.},
	};
	offscreen ()->renderAll ();
	for (const auto& c : cases)
	{
		knob->setInverseBitmap (c.inverse);
		knob->setValue (c.value);
		auto draws = bitmapDraws (redrawn (offscreen (), knob), strip);
		ASSERT_EQ (draws.size (), 1u) << c.value;
		EXPECT_EQ (draws[0].offset, CPoint (0, c.offset)) << c.value << " inverse " << c.inverse;
		EXPECT_EQ (draws[0].rect, knob->getViewSize ());
		EXPECT_FALSE (knob->isDirty ());
	}
	// A frame height below one pixel shows the first frame instead of failing.
	knob->setInverseBitmap (false);
	knob->setHeightOfOneImage (0.5);
	knob->setValue (0.5f);
	auto draws = bitmapDraws (redrawn (offscreen (), knob), strip);
	ASSERT_EQ (draws.size (), 1u);
	EXPECT_EQ (draws[0].offset, CPoint (0, 0));
}

TEST_F (Controls, MeterFallsOneStepPerRedrawAndKeepsItsLevel)
{
	auto* meter = view<CVuMeter> (3);
	const CBitmap* on = description->getBitmap ("meter_on");
	const CBitmap* off = description->getBitmap ("meter_off");
	offscreen ()->renderAll ();
	meter->setValue (0.5f);
	meter->setOldValue (0.5f);

	// 11 LEDs over 100 pixels; the unlit top grows as the level falls by 0.1
	// per redraw after the value drops to 0.
	const CCoord unlit[] = {55, 64, 73, 82, 91};
	for (std::size_t i = 0; i < std::size (unlit); ++i)
	{
		const DrawRecorder pass = redrawn (offscreen (), meter);
		auto lit = bitmapDraws (pass, on);
		auto dark = bitmapDraws (pass, off);
		ASSERT_EQ (lit.size (), 1u) << i;
		ASSERT_EQ (dark.size (), 1u) << i;
		EXPECT_EQ (lit[0].offset, CPoint (0, unlit[i])) << i;
		EXPECT_EQ (lit[0].rect, CRect (260, 10 + unlit[i], 280, 110)) << i;
		EXPECT_EQ (dark[0].rect, CRect (260, 10, 280, 10 + unlit[i])) << i;
		if (i == 0)
			meter->setValue (0.f);
		// Clean marks leave the decayed level in the old value.
		EXPECT_FALSE (meter->getOldValue () == meter->getValue ()) << i;
	}
	// A second pass with nothing invalidated draws nothing.
	DrawRecorder recorder;
	offscreen ()->setDrawRecorder (&recorder);
	EXPECT_FALSE (offscreen ()->render ());
	EXPECT_TRUE (bitmapDraws (recorder, on).empty ());
	offscreen ()->setDrawRecorder (nullptr);
}

TEST_F (Controls, LinearKnobDragCoversTheRangeIn200PixelsAndTenTimesThatWithShift)
{
	auto* knob = view<CAnimKnob> (0);
	knob->setValue (0.f);
	controller.log.clear ();

	EXPECT_EQ (down (30, 30, kLButton), kMouseEventHandled);
	EXPECT_EQ (knob->getValue (), 0.f); // the press itself changes nothing
	EXPECT_EQ (move (130, 30, kLButton), kMouseEventHandled);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.5f);
	move (130, -70, kLButton); // upward counts too
	EXPECT_FLOAT_EQ (knob->getValue (), 1.f);
	move (330, -70, kLButton);
	EXPECT_EQ (knob->getValue (), 1.f); // clamped
	EXPECT_EQ (up (330, -70, kLButton), kMouseEventHandled);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:3", "changed:3:0.5:editing",
	                                                       "changed:3:1:editing", "end:3"}));
	EXPECT_EQ (editor.edits, (std::vector<std::string> {"begin:3", "end:3"}));

	// Shift: the description's zoom factor 10 makes it 2000 pixels; letting go
	// of Shift mid-drag continues from where the value is.
	knob->setValue (0.f);
	down (30, 30, kLButton | kShift);
	move (230, 30, kLButton | kShift);
	EXPECT_NEAR (knob->getValue (), 0.1f, 1e-6);
	move (240, 30, kLButton);
	EXPECT_NEAR (knob->getValue (), 0.105f, 1e-6);
	move (250, 30, kLButton);
	EXPECT_NEAR (knob->getValue (), 0.155f, 1e-6);
	up (250, 30, kLButton);

	// Moves without the left button alone are not handled.
	down (30, 30, kLButton);
	EXPECT_EQ (move (40, 30, kLButton | kRButton), kMouseEventNotHandled);
	up (40, 30, kLButton);
	EXPECT_FALSE (knob->isEditing ());
	EXPECT_EQ (down (30, 30, kRButton), kMouseEventNotHandled);
}

TEST_F (Controls, CircularKnobDragFollowsTheAngleAndSticksAtTheEnds)
{
	auto* knob = view<CAnimKnob> (0);
	struct Mode
	{
		int32 knobMode;
		int32 modifier;
	} circular[] = {{kCircularMode, 0}, {kLinearMode, kAlt}, {-1, 0}};
	for (const auto& m : circular)
	{
		editor.knobMode = m.knobMode;
		knob->setValue (0.f);
		down (30, 10, kLButton | m.modifier); // top centre: the middle of the arc
		EXPECT_EQ (knob->getValue (), 0.f) << m.knobMode;
		move (50, 30, kLButton | m.modifier); // right: a third of the range further
		EXPECT_NEAR (knob->getValue (), 0.5 + 1. / 3., 1e-6) << m.knobMode;
		move (30, 50, kLButton | m.modifier); // across the gap at the bottom
		EXPECT_EQ (knob->getValue (), 1.f) << m.knobMode;
		move (29, 50, kLButton | m.modifier);
		EXPECT_EQ (knob->getValue (), 1.f) << m.knobMode;
		up (29, 50, kLButton);
	}
	// Circular mode with Alt drags linearly.
	editor.knobMode = kCircularMode;
	knob->setValue (0.f);
	down (30, 30, kLButton | kAlt);
	move (70, 30, kLButton | kAlt);
	EXPECT_FLOAT_EQ (knob->getValue (), 0.2f);
	up (70, 30, kLButton);
}

TEST_F (Controls, ControlClickResetsToTheDefaultOnlyWithExactlyControl)
{
	auto* knob = view<CAnimKnob> (0);
	knob->setValue (0.2f);
	controller.log.clear ();
	EXPECT_EQ (down (30, 30, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
	EXPECT_EQ (knob->getValue (), 0.5f);
	EXPECT_FALSE (knob->isEditing ());
	ASSERT_FALSE (controller.log.empty ());
	EXPECT_EQ (controller.log.front (), "begin:3");
	EXPECT_EQ (controller.log.back (), "end:3");
	EXPECT_NE (std::find (controller.log.begin (), controller.log.end (), "changed:3:0.5:editing"),
	           controller.log.end ());

	knob->setValue (0.2f);
	EXPECT_EQ (down (30, 30, kLButton | kControl | kShift), kMouseEventHandled);
	EXPECT_EQ (knob->getValue (), 0.2f);
	up (30, 30, kLButton);

	// The wheel steps by the wheel increment, a tenth of it with Shift.
	CPoint where (30, 30);
	knob->setValue (0.5f);
	EXPECT_TRUE (frame->platformOnMouseWheel (where, kMouseWheelAxisY, 1.f, CButtonState ()));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.6f);
	frame->platformOnMouseWheel (where, kMouseWheelAxisY, -1.f, CButtonState (kShift));
	EXPECT_FLOAT_EQ (knob->getValue (), 0.59f);
}

TEST_F (Controls, TextEditCommitsOnReturnAndFocusLossAndCancelsOnEscape)
{
	auto* edit = view<CTextEdit> (1);
	ASSERT_EQ (edit->getText (), "refreshed");
	controller.log.clear ();

	EXPECT_EQ (down (80, 28, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
	ASSERT_TRUE (edit->isOpen ());
	EXPECT_EQ (frame->getFocusView (), edit);
	EXPECT_FALSE (edit->isEditing ());
	key (0, VKEY_END);
	for (int i = 0; i < 9; ++i)
		key (0, VKEY_BACK);
	key ('4');
	key (0xE9); // é: two bytes, removed as one character
	EXPECT_EQ (edit->getEditText (), "4\xC3\xA9");
	key (0, VKEY_BACK);
	key ('2');
	key (0, VKEY_LEFT);
	key ('.');
	EXPECT_EQ (edit->getEditText (), "4.2");
	// A host value arriving while the field is open updates the label only.
	edit->setText ("7.00");
	EXPECT_EQ (edit->getEditText (), "4.2");
	EXPECT_TRUE (controller.log.empty ());
	key (0, VKEY_RETURN);
	EXPECT_FALSE (edit->isOpen ());
	EXPECT_EQ (frame->getFocusView (), nullptr);
	EXPECT_EQ (edit->getText (), "4.2");
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:3", "changed:3:0:editing", "end:3"}));

	// A press elsewhere commits. (The opening click selected all: the first
	// character replaced it.)
	controller.log.clear ();
	down (80, 28, kLButton);
	key ('5');
	down (300, 270, kLButton);
	EXPECT_FALSE (edit->isOpen ());
	EXPECT_EQ (edit->getText (), "5");
	EXPECT_EQ (controller.log.size (), 3u);

	// Escape closes without a commit; the same text commits nothing.
	controller.log.clear ();
	down (80, 28, kLButton);
	key ('9');
	key (0, VKEY_ESCAPE);
	EXPECT_FALSE (edit->isOpen ());
	EXPECT_EQ (edit->getText (), "5");
	edit->commitText ("5");
	EXPECT_TRUE (controller.log.empty ());
	edit->commitText ("-1");
	EXPECT_EQ (edit->getText (), "-1");
	EXPECT_EQ (controller.log.size (), 3u);
	// Keys go nowhere while the field is closed.
	EXPECT_FALSE (key ('x'));

	// A field that leaves the frame while open closes without a commit.
	controller.log.clear ();
	down (80, 28, kLButton);
	key ('7');
	ASSERT_TRUE (edit->isOpen ());
	offscreen ()->renderAll (); // the open field draws its typed text and caret
	edit->remember ();
	root->removeView (edit);
	EXPECT_FALSE (edit->isOpen ());
	EXPECT_EQ (frame->getFocusView (), nullptr);
	EXPECT_EQ (edit->getText (), "-1");
	EXPECT_TRUE (controller.log.empty ());
	edit->forget ();
}

namespace {

// The edit text with the selection in brackets and the caret as '|' when
// nothing is selected: "12[34]" or "12|34".
std::string marked (const CTextEdit& edit)
{
	std::string text = edit.getEditText ();
	if (edit.hasSelection ())
	{
		text.insert (edit.getSelectionEnd (), 1, ']');
		text.insert (edit.getSelectionStart (), 1, '[');
	}
	else
		text.insert (edit.getCaretPosition (), 1, '|');
	return text;
}

} // namespace

TEST_F (Controls, TextEditClickSelectsAllAndTheKeysMoveTheCaretAndEditTheSelection)
{
	auto* edit = view<CTextEdit> (1);
	edit->setText ("2000.00 Hz");
	controller.log.clear ();
	down (80, 28, kLButton);
	ASSERT_TRUE (edit->isOpen ());
	EXPECT_EQ (marked (*edit), "[2000.00 Hz]");

	struct Step
	{
		int32 character;
		unsigned char virt;
		unsigned char modifier;
		const char* after;
	} steps[] = {
		{0, VKEY_END, 0, "2000.00 Hz|"},
		{0, VKEY_BACK, 0, "2000.00 H|"},
		{0, VKEY_LEFT, MODIFIER_SHIFT, "2000.00 [H]"},
		{0, VKEY_LEFT, MODIFIER_SHIFT, "2000.00[ H]"},
		{0, VKEY_RIGHT, 0, "2000.00 H|"}, // a selection collapses to its side
		{0, VKEY_HOME, MODIFIER_SHIFT, "[2000.00 H]"},
		{0, VKEY_LEFT, 0, "|2000.00 H"},
		{0, VKEY_RIGHT, 0, "2|000.00 H"},
		{0, VKEY_END, MODIFIER_SHIFT, "2[000.00 H]"},
		{0, VKEY_DELETE, 0, "2|"},
		{'5', 0, 0, "25|"},
		{0, VKEY_HOME, 0, "|25"},
		{0, VKEY_DELETE, 0, "|5"},
		{0, VKEY_BACK, 0, "|5"}, // nothing before the caret
		{'a', 0, MODIFIER_CONTROL, "[5]"},
		{'x', 0, MODIFIER_CONTROL, "[5]"}, // other shortcuts type nothing
		{'3', 0, 0, "3|"},
		{0, VKEY_SPACE, 0, "3 |"},
		{0, VKEY_BACK, 0, "3|"},
		{0, VKEY_LEFT, 0, "|3"},
		{0, VKEY_LEFT, 0, "|3"}, // held at the start
		{'1', 0, 0, "1|3"},
		{0, VKEY_END, 0, "13|"},
		{0, VKEY_RIGHT, 0, "13|"}, // held at the end
		{0, VKEY_BACK, 0, "1|"},
		{'4', 0, 0, "14|"},
	};
	for (const auto& step : steps)
	{
		key (step.character, step.virt, step.modifier);
		EXPECT_EQ (marked (*edit), step.after) << "after key " << step.character << "/" << int (step.virt);
	}
	EXPECT_TRUE (controller.log.empty ());
	key (0, VKEY_RETURN);
	EXPECT_EQ (edit->getText (), "14");
	EXPECT_EQ (controller.log.size (), 3u);

	// In the open field a click places the caret, Shift-click and a drag
	// select, a double click selects all: a second click right after the one
	// that opened the field, at the same place, keeps all selected.
	edit->setText ("2000.00 Hz");
	down (80, 28, kLButton);
	EXPECT_EQ (marked (*edit), "[2000.00 Hz]");
	down (80, 28, kLButton);
	up (80, 28, kLButton);
	EXPECT_EQ (marked (*edit), "[2000.00 Hz]");
	const CRect r (edit->getViewSize ()); // the root lies at the frame's origin
	EXPECT_EQ (down (r.left + 1, 28, kLButton), kMouseEventHandled);
	up (r.left + 1, 28, kLButton);
	EXPECT_EQ (marked (*edit), "|2000.00 Hz");
	down (r.right - 1, 28, kLButton | kShift);
	up (r.right - 1, 28, kLButton | kShift);
	EXPECT_EQ (marked (*edit), "[2000.00 Hz]");
	down (r.left + 1, 28, kLButton);
	move (r.getCenter ().x, 28, kLButton);
	move (r.right - 1, 28, kLButton);
	up (r.right - 1, 28, kLButton);
	EXPECT_EQ (marked (*edit), "[2000.00 Hz]");
	EXPECT_EQ (edit->getSelectionStart (), 0u);
	EXPECT_EQ (edit->getCaretPosition (), edit->getEditText ().size ());
	key (0, VKEY_LEFT);
	down (r.left + 1, 28, kLButton | kDoubleClick);
	EXPECT_EQ (marked (*edit), "[2000.00 Hz]");
	key (0, VKEY_ESCAPE);
	EXPECT_EQ (edit->getText (), "2000.00 Hz");
}

// What the open field looks like: the selection as a highlight behind white
// text, the caret in the first pixel column after the last character's ink.
TEST_F (Controls, TextEditDrawsTheSelectionAndTheCaretAfterTheText)
{
	auto* edit = view<CTextEdit> (1);
	edit->setText ("2000.00 Hz");
	const CRect r (edit->getViewSize ()); // the root lies at the frame's origin
	auto* platform = offscreen ();
	// The field's pixels without text: the panel behind it.
	edit->setText ("");
	platform->renderAll ();
	std::vector<CColor> empty;
	for (int32 y = static_cast<int32> (r.top); y < static_cast<int32> (r.bottom); ++y)
		for (int32 x = static_cast<int32> (r.left); x < static_cast<int32> (r.right); ++x)
			platform->getPixel (x, y, empty.emplace_back ());
	edit->setText ("2000.00 Hz");
	platform->renderAll ();
	// Columns inside the outline where the text changed a pixel.
	auto inkColumns = [&] {
		std::vector<int32> columns;
		for (int32 x = static_cast<int32> (r.left) + 1; x < static_cast<int32> (r.right) - 1; ++x)
		{
			for (int32 y = static_cast<int32> (r.top) + 1; y < static_cast<int32> (r.bottom) - 1; ++y)
			{
				CColor c;
				platform->getPixel (x, y, c);
				const auto k = static_cast<size_t> ((y - static_cast<int32> (r.top)) * static_cast<int32> (r.getWidth ()) +
				                                    (x - static_cast<int32> (r.left)));
				if (c != empty[k])
				{
					columns.push_back (x);
					break;
				}
			}
		}
		return columns;
	};
	const CColor ink = edit->getFontColor ();
	// Columns with a run of font-coloured pixels as tall as the font's line
	// (ascent and descent): taller than any stroke of a character.
	COffscreenContext measure (1, 1);
	measure.setFont (edit->getFont ());
	CCoord ascent = 0.;
	CCoord descent = 0.;
	measure.getFontMetrics (ascent, descent);
	const auto lineHeight = static_cast<int32> (std::floor (ascent + descent));
	ASSERT_GT (lineHeight, 6);
	auto caretColumns = [&] {
		std::vector<int32> columns;
		for (int32 x = static_cast<int32> (r.left) + 1; x < static_cast<int32> (r.right) - 1; ++x)
		{
			int32 run = 0;
			int32 longest = 0;
			for (int32 y = static_cast<int32> (r.top) + 1; y < static_cast<int32> (r.bottom) - 1; ++y)
			{
				CColor c;
				platform->getPixel (x, y, c);
				run = c == ink ? run + 1 : 0;
				longest = std::max (longest, run);
			}
			if (longest >= lineHeight)
				columns.push_back (x);
		}
		return columns;
	};
	const auto closedInk = inkColumns ();
	ASSERT_FALSE (closedInk.empty ());
	EXPECT_TRUE (caretColumns ().empty ());

	down (r.left + 5, r.getCenter ().y, kLButton);
	platform->renderAll ();
	platform->writePNG (std::string (TARVIK_TEST_OUTPUT_DIR) + "/textedit_selected.png");
	// The highlight covers the text from its first to its last column (its
	// top row, the font's ascent above the baseline, holds no character).
	const CCoord baseline = r.top + r.getHeight () / 2. + (ascent - descent) / 2.;
	for (int32 x : {closedInk.front (), closedInk.back ()})
	{
		CColor c;
		ASSERT_TRUE (platform->getPixel (x, static_cast<int32> (std::floor (baseline - ascent)), c));
		EXPECT_EQ (c, CColor (51, 102, 204, 255)) << x;
	}
	EXPECT_TRUE (caretColumns ().empty ()) << "a caret beside a selection";

	key (0, VKEY_END);
	platform->renderAll ();
	platform->writePNG (std::string (TARVIK_TEST_OUTPUT_DIR) + "/textedit_caret_end.png");
	const auto caret = caretColumns ();
	ASSERT_EQ (caret.size (), 1u);
	EXPECT_GT (caret[0], closedInk.back ()) << "the caret touches the last character";
	EXPECT_LE (caret[0], closedInk.back () + 3);

	key (0, VKEY_HOME);
	platform->renderAll ();
	const auto atStart = caretColumns ();
	ASSERT_EQ (atStart.size (), 1u);
	EXPECT_LT (atStart[0], closedInk.front ()) << "the caret touches the first character";
	key (0, VKEY_ESCAPE);
}

TEST (TextEditNumbers, LeadingNumberIsReadWithoutTheLocale)
{
	struct Case
	{
		const char* text;
		bool ok;
		double value;
	} cases[] = {
		{"12.345 dB", true, 12.345}, {"  -3.5", true, -3.5}, {"+2e3Hz", true, 2000.},
		{".5", true, 0.5},           {"dB 12", false, 0.},   {"", false, 0.},
		{"inf", false, 0.},          {"nan", false, 0.},     {"--1", false, 0.},
		// Beyond the double range: the largest double of the sign, or zero.
		{"1e309", true, DBL_MAX},    {"-1e999 dB", true, -DBL_MAX},
		{"0.00012e-99999999999999999999", true, 0.},    {"-1e-400", true, -0.},
		{"123456789012345678901234567890e290", true, DBL_MAX},
		{"0.000000000000000000000000000001e-300", true, 0.},
		{"1e-310", true, 1e-310},    {"1e308", true, 1e308},
	};
	for (const auto& c : cases)
	{
		double v = -99.;
		EXPECT_EQ (CTextEdit::parseLeadingNumber (c.text, v), c.ok) << c.text;
		if (c.ok)
		{
			EXPECT_DOUBLE_EQ (v, c.value) << c.text;
			EXPECT_EQ (std::signbit (v), std::signbit (c.value)) << c.text;
		}
	}
}

TEST_F (Controls, OptionMenuChoiceRunsBeginSetChangedInvalidEnd)
{
	auto* menu = view<COptionMenu> (2);
	menu->setMin (0.f);
	menu->setMax (0.f);
	for (const char* title : {"DEFAULT", "BASS AMP", "BASS DI"})
		menu->addEntry (title);
	menu->setMax (10.f); // ignored: the range follows the entries
	EXPECT_EQ (menu->getMin (), 0.f);
	EXPECT_EQ (menu->getMax (), 2.f);

	struct Case
	{
		float set;
		float expected;
	} values[] = {{1.6f, 2.f}, {0.4f, 0.f}, {7.f, 0.f}, {-0.6f, 0.f}, {1.f, 1.f}, {2.5f, 1.f}};
	for (const auto& c : values)
	{
		menu->setValue (c.set);
		EXPECT_EQ (menu->getValue (), c.expected) << c.set;
	}
	EXPECT_FLOAT_EQ (menu->getValueNormalized (), 0.5f);

	offscreen ()->render ();
	controller.log.clear ();
	menu->selectEntry (2);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:11", "changed:11:2:editing", "end:11"}));
	EXPECT_TRUE (offscreen ()->getDirtyRect ().rectOverlap (menu->getViewSize ()));
	EXPECT_EQ (menu->getCurrent ()->getTitle (), "BASS DI");
	controller.log.clear ();
	menu->selectEntry (3); // no such entry
	EXPECT_TRUE (controller.log.empty ());

	// A click opens the list over the frame; a click on a row chooses it.
	EXPECT_EQ (down (150, 20, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
	ASSERT_TRUE (menu->isPopupOpen ());
	EXPECT_NE (frame->getModalView (), nullptr);
	up (150, 20, kLButton);
	move (150, 65, 0);
	down (150, 38 + COptionMenu::kPopupRowHeight * 1.5, kLButton);
	EXPECT_FALSE (menu->isPopupOpen ());
	EXPECT_EQ (frame->getModalView (), nullptr);
	EXPECT_EQ (menu->getValue (), 1.f);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:11", "changed:11:1:editing", "end:11"}));

	// Keys: down, down, Return chooses; Escape closes without a choice.
	controller.log.clear ();
	down (150, 20, kLButton);
	key (0, VKEY_DOWN);
	key (0, VKEY_RETURN);
	EXPECT_EQ (menu->getValue (), 2.f);
	down (150, 20, kLButton);
	key (0, VKEY_ESCAPE);
	EXPECT_FALSE (menu->isPopupOpen ());
	EXPECT_EQ (menu->getValue (), 2.f);
	EXPECT_EQ (controller.log.size (), 3u);
}

TEST_F (Controls, KickAndTextButtons)
{
	// Kick button at (60, 130) - (90, 160) in frame pixels.
	auto* kick = view<CKickButton> (0, inner ());
	controller.log.clear ();
	EXPECT_EQ (down (70, 140, kLButton), kMouseEventHandled);
	EXPECT_EQ (kick->getValue (), 1.f);
	move (200, 200, kLButton);
	EXPECT_EQ (kick->getValue (), 0.f);
	move (90, 160, kLButton); // the closed test takes the edge
	EXPECT_EQ (kick->getValue (), 1.f);
	up (90, 160, kLButton);
	EXPECT_EQ (kick->getValue (), 0.f);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:20", "changed:20:1:editing",
	                                                       "changed:20:0:editing", "end:20"}));

	kick->setValue (1.f);
	auto draws = bitmapDraws (redrawn (offscreen (), kick), description->getBitmap ("kick_states"));
	ASSERT_EQ (draws.size (), 1u);
	EXPECT_EQ (draws[0].offset, CPoint (0, 30)); // the pressed image below

	// On-off text button at (100, 130) - (180, 154): each click toggles.
	auto* button = view<CTextButton> (1, inner ());
	controller.log.clear ();
	down (120, 140, kLButton);
	up (120, 140, kLButton);
	EXPECT_EQ (button->getValue (), 1.f);
	down (120, 140, kLButton);
	move (20, 20, kLButton); // released outside: no change
	up (20, 20, kLButton);
	EXPECT_EQ (button->getValue (), 1.f);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:21", "changed:21:1:editing", "end:21",
	                                                       "begin:21", "end:21"}));
	button->setStyle (CTextButton::kKickStyle);
	controller.log.clear ();
	down (120, 140, kLButton);
	up (120, 140, kLButton);
	EXPECT_EQ (button->getValue (), 0.f);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:21", "changed:21:1:editing",
	                                                       "changed:21:0:editing", "end:21"}));
}

TEST_F (Controls, VerticalSliderFollowsTheClickAndSlowsDownWithShift)
{
	// Slider at (10, 70) - (34, 190), handle 20 high: 100 pixels of travel
	// from the bottom.
	auto* slider = view<CSlider> (4);
	controller.log.clear ();
	EXPECT_EQ (down (20, 130, kLButton), kMouseEventHandled); // handle centre at the click
	EXPECT_FLOAT_EQ (slider->getValue (), 0.5f);
	move (20, 110, kLButton);
	EXPECT_FLOAT_EQ (slider->getValue (), 0.7f);
	move (20, 100, kLButton | kShift); // the modifier switch does not jump
	EXPECT_FLOAT_EQ (slider->getValue (), 0.7f);
	move (20, 50, kLButton | kShift);
	EXPECT_FLOAT_EQ (slider->getValue (), 0.75f);
	up (20, 50, kLButton);
	EXPECT_FALSE (slider->isEditing ());
	EXPECT_EQ (controller.log.front (), "begin:4");
	EXPECT_EQ (controller.log.back (), "end:4");

	EXPECT_EQ (down (20, 180, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
	EXPECT_EQ (slider->getValue (), 0.5f);

	slider->setValue (1.f);
	auto handle = bitmapDraws (redrawn (offscreen (), slider), description->getBitmap ("slider_handle"));
	ASSERT_EQ (handle.size (), 1u);
	EXPECT_EQ (handle[0].rect, CRect (10, 70, 34, 90));
}

TEST_F (Controls, XYPadPacksBothCoordinatesIntoItsValue)
{
	EXPECT_FLOAT_EQ (CXYPad::calculateValue (1.f, 1.f), 1.0001f);
	float x = 0.f;
	float y = 0.f;
	CXYPad::calculateXY (CXYPad::calculateValue (0.25f, 0.75f), x, y);
	EXPECT_FLOAT_EQ (x, 0.25f);
	EXPECT_NEAR (y, 0.75f, 1e-6);

	// Pad at (190, 130) - (290, 230), handle 10: x and y over 90 pixels.
	auto* pad = view<CXYPad> (2, inner ());
	pad->setMax (1.f); // would clamp packed values: ignored
	EXPECT_EQ (pad->getMax (), 2.f);
	controller.log.clear ();
	EXPECT_EQ (down (240, 157.5, kLButton), kMouseEventHandled);
	CXYPad::calculateXY (pad->getValue (), x, y);
	EXPECT_FLOAT_EQ (x, 0.5f);
	EXPECT_NEAR (y, 0.25f, 1e-6);
	move (400, 400, kLButton); // clamped to the corner
	EXPECT_FLOAT_EQ (pad->getValue (), 1.0001f);
	EXPECT_EQ (up (400, 400, kLButton), kMouseEventHandled);
	EXPECT_EQ (controller.log.front (), "begin:131073");
	EXPECT_EQ (controller.log.back (), "end:131073");
	EXPECT_EQ (controller.log.size (), 4u);
}

TEST_F (Controls, PopupListWorksInAScaledFrame)
{
	auto* menu = view<COptionMenu> (2);
	for (const char* title : {"DEFAULT", "BASS AMP", "BASS DI"})
		menu->addEntry (title);
	frame->setSize (640, 560);
	frame->setTransform (CGraphicsTransform ().scale (2., 2.));
	controller.log.clear ();

	// Frame pixels are twice the description's coordinates.
	EXPECT_EQ (down (300, 40, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
	ASSERT_TRUE (menu->isPopupOpen ());
	ASSERT_TRUE (offscreen ()->renderAll ());
	CColor c;
	ASSERT_TRUE (offscreen ()->getPixel (2 * 230, 2 * 70, c)); // inside the list, right of the titles
	EXPECT_EQ (c, CColor (40, 40, 40, 255));
	down (300, 2 * (38 + COptionMenu::kPopupRowHeight * 2.5), kLButton);
	EXPECT_FALSE (menu->isPopupOpen ());
	EXPECT_EQ (menu->getValue (), 2.f);
	EXPECT_EQ (controller.log, (std::vector<std::string> {"begin:11", "changed:11:2:editing", "end:11"}));
}
