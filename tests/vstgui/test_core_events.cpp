// Event path of the frame: mouse observers first, capture, transform,
// focus, modal overlay, wheel and keys.

#include "core_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VSTGUI;
using namespace TestSupport;

namespace {

// Probe views a (10,10)-(50,50) and b (100,10)-(150,50) write to one shared log, so the order of
// events across views is visible; the editor probe is also the frame's mouse observer.
struct FrameFixture : ::testing::Test
{
	EditorProbe editor;
	CFrame* frame {nullptr};
	CViewContainer* root {nullptr};
	ProbeView* a {nullptr};
	ProbeView* b {nullptr};
	std::vector<std::string> log;

	void SetUp () override
	{
		frame = new CFrame (CRect (0, 0, 0, 0), &editor);
		editor.setFrame (frame);
		frame->open (nullptr, kDefaultNative);
		frame->registerMouseObserver (&editor);
		frame->setSize (200, 100);
		root = new CViewContainer (CRect (0, 0, 200, 100));
		a = new ProbeView (CRect (10, 10, 50, 50), kRedCColor, &log);
		a->name = "a";
		b = new ProbeView (CRect (100, 10, 150, 50), kBlueCColor, &log);
		b->name = "b";
		root->addView (a);
		root->addView (b);
		frame->addView (root);
	}
	void TearDown () override { frame->forget (); }

	// These helpers feed the frame's platform entry points as a native window would, with the left
	// button held unless told otherwise.
	CMouseEventResult down (CCoord x, CCoord y, int32 buttons = kLButton)
	{
		CPoint p (x, y);
		return frame->platformOnMouseDown (p, buttons);
	}
	CMouseEventResult move (CCoord x, CCoord y, int32 buttons = kLButton)
	{
		CPoint p (x, y);
		return frame->platformOnMouseMoved (p, buttons);
	}
	CMouseEventResult up (CCoord x, CCoord y, int32 buttons = kLButton)
	{
		CPoint p (x, y);
		return frame->platformOnMouseUp (p, buttons);
	}
};

} // namespace

TEST_F (FrameFixture, ObserversSeeDownAndMoveFirstAndCanConsumeThem)
{
	editor.downAnswer = kMouseEventHandled;
	// The observer's handled answer consumes the press: the frame reports handled and a sees
	// nothing.
	EXPECT_EQ (down (20, 20), kMouseEventHandled);
	EXPECT_TRUE (a->events.empty ());
	ASSERT_EQ (editor.downs.size (), 1u);

	editor.downAnswer = kMouseEventNotHandled;
	EXPECT_EQ (down (20, 20), kMouseEventHandled);
	EXPECT_EQ (a->events, (std::vector<std::string> {"down"}));
	EXPECT_EQ (editor.downs.size (), 2u);

	// hover moves (no button) reach the observer too
	editor.moveAnswer = kMouseEventHandled;
	// Both the button-less move and the dragged move reach the observer, which consumes them.
	move (30, 30, 0);
	move (31, 31, kLButton);
	EXPECT_EQ (editor.moves.size (), 2u);
	EXPECT_EQ (a->events, (std::vector<std::string> {"down"})); // consumed moves
	up (31, 31);
	EXPECT_EQ (a->events.back (), "up"); // release is not offered to observers
}

TEST_F (FrameFixture, PressingViewCapturesMovesAndReleaseOutsideItself)
{
	// The press makes a capture the mouse: both moves, one over b and one outside the frame, and
	// the release all go to a.
	EXPECT_EQ (down (20, 20), kMouseEventHandled);
	move (120, 30); // over b
	move (500, 500); // outside the frame
	EXPECT_EQ (up (500, 500), kMouseEventHandled);
	EXPECT_EQ (log, (std::vector<std::string> {"a:down", "a:moved", "a:moved", "a:up"}));
	EXPECT_EQ (a->points[2], CPoint (500, 500)); // parent coordinates, not clipped

	// after the release nothing is captured any more
	log.clear ();
	// Without capture, the dragged move and the release over b give b nothing; only the
	// button-less move reaches it, as a hover.
	move (120, 30);
	up (120, 30);
	move (120, 30, 0);
	EXPECT_EQ (log, (std::vector<std::string> {"b:hover"}));
}

TEST_F (FrameFixture, CaptureFollowsTheViewsAnswers)
{
	// Each case sets a's answers: the first ends capture at the press, the second ends it after
	// one move yet the release still reaches a, and the third refuses the press, so nothing
	// follows.
	struct Case
	{
		CMouseEventResult downResult;
		CMouseEventResult movedResult;
		std::vector<std::string> expected;
	} cases[] = {
	    {kMouseDownEventHandledButDontNeedMovedOrUpEvents, kMouseEventHandled, {"a:down"}},
	    {kMouseEventHandled, kMouseMoveEventHandledButDontNeedMoreEvents, {"a:down", "a:moved", "a:up"}},
	    {kMouseEventNotHandled, kMouseEventHandled, {"a:down"}},
	};
	for (const auto& c : cases)
	{
		log.clear ();
		a->downResult = c.downResult;
		a->movedResult = c.movedResult;
		down (20, 20);
		move (25, 25);
		move (26, 26);
		up (26, 26);
		EXPECT_EQ (log, c.expected) << "down answer " << c.downResult;
	}
}

TEST_F (FrameFixture, ScaleTransformMapsEventPointsInversely)
{
	CGraphicsTransform t;
	// At scale 1.5 every device point is divided by 1.5 before hit testing; the frame is resized
	// to 300 x 150 device pixels so it stays 200 x 100 in view units.
	frame->setTransform (t.scale (1.5, 1.5));
	frame->setSize (300, 150);
	// pixel (75, 45) is (50, 30) in view coordinates: outside a (right edge 50)
	EXPECT_EQ (down (75, 45), kMouseEventNotHandled);
	EXPECT_TRUE (a->events.empty ());
	EXPECT_EQ (editor.downs.back (), CPoint (50, 30)); // observers get the same point
	// pixel (30, 30) is (20, 20): inside a
	EXPECT_EQ (down (30, 30), kMouseEventHandled);
	EXPECT_EQ (a->points.back (), CPoint (20, 20));
	up (30, 30);
	// pixel (165, 30) is (110, 20): inside b
	down (165, 30);
	EXPECT_EQ (b->points.back (), CPoint (110, 20));
	up (165, 30);
}

TEST_F (FrameFixture, HiddenAndMouseDisabledViewsAreSkipped)
{
	// an overlapping view on top of a
	auto* top = new ProbeView (CRect (0, 0, 60, 60), kGreenCColor, &log);
	top->name = "top";
	// top is added last, so it is hit first at (20, 20); disabling its mouse or hiding it lets the
	// same press fall through to a.
	root->addView (top);
	down (20, 20);
	up (20, 20);
	top->setMouseEnabled (false);
	down (20, 20);
	up (20, 20);
	top->setMouseEnabled (true);
	top->setVisible (false);
	down (20, 20);
	up (20, 20);
	EXPECT_EQ (log, (std::vector<std::string> {"top:down", "top:up", "a:down", "a:up", "a:down", "a:up"}));
}

TEST_F (FrameFixture, PressOutsideTheFocusViewTakesTheFocusAway)
{
	// With a as the focus view, key presses go to a and are reported handled.
	frame->setFocusView (a);
	VstKeyCode key;
	key.character = 'x';
	EXPECT_TRUE (frame->platformOnKeyDown (key));
	EXPECT_EQ (a->keys, (std::vector<int32> {'x'}));

	down (20, 20); // inside: keeps the focus
	up (20, 20);
	EXPECT_EQ (frame->getFocusView (), a);
	down (120, 20); // elsewhere: focus lost before b handles the press
	up (120, 20);
	EXPECT_EQ (frame->getFocusView (), nullptr);
	EXPECT_EQ (a->focusLog, (std::vector<std::string> {"take", "loose"}));
	EXPECT_FALSE (frame->platformOnKeyDown (key)); // nobody wants keys now

	// focus loss of the platform window does the same
	frame->setFocusView (b);
	frame->platformOnFocusLost ();
	EXPECT_EQ (b->focusLog, (std::vector<std::string> {"take", "loose"}));
}

TEST_F (FrameFixture, ModalViewGetsEveryEventAndIsNotReportedAsAdded)
{
	const auto addedBefore = editor.added.size ();
	auto* popup = new ProbeView (CRect (60, 60, 90, 90), kBlackCColor, &log);
	popup->name = "popup";
	// The modal view is not reported to the editor as added, and while it is set a second one is
	// refused.
	EXPECT_TRUE (frame->setModalView (popup));
	popup->forget (); // the frame keeps its own reference
	EXPECT_EQ (editor.added.size (), addedBefore);
	auto* other = new ProbeView (CRect (0, 0, 1, 1));
	EXPECT_FALSE (frame->setModalView (other)); // one at a time
	other->forget ();

	// (20, 20) lies outside the popup's (60,60)-(90,90), yet the press still goes to the popup;
	// keys go to it too, with no focus view set.
	down (20, 20); // on a, but the popup takes it
	up (20, 20);
	VstKeyCode key;
	key.character = 'k';
	frame->platformOnKeyDown (key);
	EXPECT_EQ (log, (std::vector<std::string> {"popup:down", "popup:up"}));
	EXPECT_EQ (popup->keys, (std::vector<int32> {'k'}));

	const auto removedBefore = editor.removed.size ();
	// Clearing with null succeeds, is not reported as a removal, and lets presses reach a again.
	EXPECT_TRUE (frame->setModalView (nullptr));
	EXPECT_EQ (editor.removed.size (), removedBefore);
	down (20, 20);
	EXPECT_EQ (log.back (), "a:down");
	up (20, 20);
}

TEST_F (FrameFixture, WheelGoesToTheViewUnderThePointer)
{
	// Only the view under the pointer gets the wheel: b takes the Y axis, the X axis is expected
	// to return false, and (80, 80) hits no view.
	EXPECT_TRUE (frame->platformOnMouseWheel (CPoint (120, 20), kMouseWheelAxisY, 1.f, 0));
	EXPECT_FALSE (frame->platformOnMouseWheel (CPoint (120, 20), kMouseWheelAxisX, 1.f, 0));
	EXPECT_FALSE (frame->platformOnMouseWheel (CPoint (80, 80), kMouseWheelAxisY, 1.f, 0));
	EXPECT_EQ (log, (std::vector<std::string> {"b:wheel 1.000000"}));
}

TEST_F (FrameFixture, KeyboardHooksComeFirst)
{
	struct Hook : IKeyboardHook
	{
		int32 answer = -1;
		int calls = 0;
		// An answer of -1 passes the key on to the focus view, while 1 consumes it, so a gets one
		// key and the hook is called twice.
		int32 onKeyDown (const VstKeyCode&, CFrame*) override { ++calls; return answer; }
		int32 onKeyUp (const VstKeyCode&, CFrame*) override { return -1; }
	} hook;
	frame->registerKeyboardHook (&hook);
	frame->setFocusView (a);
	VstKeyCode key;
	key.virt = VKEY_RETURN;
	EXPECT_TRUE (frame->platformOnKeyDown (key));
	hook.answer = 1;
	EXPECT_TRUE (frame->platformOnKeyDown (key));
	EXPECT_EQ (a->keys.size (), 1u);
	EXPECT_EQ (hook.calls, 2);
	frame->unregisterKeyboardHook (&hook);
}

TEST_F (FrameFixture, ViewRemovedWhileCapturedGetsNoMoreEvents)
{
	down (20, 20);
	// a is removed while it holds the capture; the move and the release after that report not
	// handled and reach no view.
	root->removeView (a);
	a = nullptr;
	EXPECT_EQ (move (25, 25), kMouseEventNotHandled);
	EXPECT_EQ (up (25, 25), kMouseEventNotHandled);
	EXPECT_EQ (log, (std::vector<std::string> {"a:down"}));
}

TEST_F (FrameFixture, KnobModeAndEditRelayGoThroughTheEditor)
{
	// The frame asks its editor for the knob mode; an editor left at its default and a frame with
	// no editor both give circular mode.
	EXPECT_EQ (frame->getKnobMode (), kCircularMode); // -1: the default
	editor.knobMode = kLinearMode;
	EXPECT_EQ (frame->getKnobMode (), kLinearMode);
	CFrame* orphan = new CFrame (CRect (0, 0, 10, 10), nullptr);
	EXPECT_EQ (orphan->getKnobMode (), kCircularMode);
	orphan->forget ();
}

TEST_F (FrameFixture, ModifierClickIsOfferedToTheControlListenerFirst)
{
	struct Listener : IControlListener
	{
		int32 answer = 0;
		std::vector<int32> clicks;
		void valueChanged (CControl*) override {}
		// A nonzero answer consumes the click before the control sees it; 0 lets the control
		// handle it.
		int32 controlModifierClicked (CControl*, CButtonState buttons) override
		{
			clicks.push_back (buttons);
			return answer;
		}
	} listener;
	struct Control : CControl
	{
		using CControl::CControl;
		int downs = 0;
		CMouseEventResult onMouseDown (CPoint&, const CButtonState&) override
		{
			++downs;
			return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
		}
	};
	auto* control = new Control (CRect (160, 60, 190, 90), &listener, 5);
	root->addView (control);

	// A plain left press skips the listener; the control-modified press is offered, answered 0 and
	// handled by the control; the right press is offered and consumed, which leaves two downs.
	down (170, 70, kLButton); // no modifier: not offered
	down (170, 70, kLButton | kControl);
	listener.answer = 1;
	down (170, 70, kRButton);
	EXPECT_EQ (listener.clicks, (std::vector<int32> {kLButton | kControl, kRButton}));
	EXPECT_EQ (control->downs, 2);
}
