// A frame embedded into a host's window of the test's own through the Win32
// backend, driven by real input (SendInput) and the thread's message loop.
// Under wine it needs a display (see wine-display.sh); without one the
// tests skip, or fail when TARVIK_REQUIRE_X11=1.

#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/controls/coptionmenu.h"
#include "vstgui/controls/ctextedit.h"
#include "vstgui/platform/win32/win32frame.h"
#include "vstgui/platform/win32/win32runloop.h"

#include "win32host.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace TarvikTest;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Fills itself with its colour; records the mouse and the wheel.
class TrackingView : public CView
{
public:
	TrackingView (const CRect& size, CColor c) : CView (size), color (c) {}
	void draw (CDrawContext* context) override
	{
		context->setFillColor (color);
		context->drawRect (getViewSize (), kDrawFilled);
		++draws;
		setDirty (false);
	}
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		downs.push_back (buttons);
		lastPoint = where;
		if (onDown)
			onDown ();
		return kMouseEventHandled;
	}
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override
	{
		if (buttons.getButtonState ())
		{
			++drags;
			lastPoint = where;
		}
		return kMouseEventHandled;
	}
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override
	{
		ups.push_back (buttons);
		lastPoint = where;
		return kMouseEventHandled;
	}
	bool onWheel (const CPoint&, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override
	{
		wheels.push_back ({axis, distance, buttons});
		return true;
	}

	struct Wheel
	{
		CMouseWheelAxis axis;
		float distance;
		int32 buttons;
	};
	CColor color;
	int draws {0};
	int drags {0};
	CPoint lastPoint;
	std::vector<int32> downs;
	std::vector<int32> ups;
	std::vector<Wheel> wheels;
	std::function<void ()> onDown;
};

struct ChangeCounter : IControlListener
{
	void valueChanged (CControl*) override { ++changes; }
	int changes {0};
};

uint32_t rgb (const CColor& c)
{
	return (static_cast<uint32_t> (c.red) << 16) | (static_cast<uint32_t> (c.green) << 8) | c.blue;
}

//------------------------------------------------------------------------
class Win32Embed : public ::testing::Test
{
protected:
	// One host window for the tests that keep it (under wine without a
	// window manager, destroying a top-level window takes a second or two).
	static void TearDownTestSuite () { sharedHost.reset (); }

	void SetUp () override
	{
		TARVIK_REQUIRE_WINDOWS ();
		if (!sharedHost || !IsWindow (sharedHost->get ()))
			sharedHost = std::make_unique<HostWindow> (30, 30, kWidth, kHeight);
		host = sharedHost.get ();
		ASSERT_NE (host->get (), nullptr);

		frame = new CFrame (CRect (0, 0, kWidth, kHeight), nullptr);
		ASSERT_TRUE (frame->open (host->get (), kDefaultNative));
		auto* background = new CViewContainer (CRect (0, 0, kWidth, kHeight));
		background->setBackgroundColor (CColor (40, 90, 160));
		background->setBackgroundColorDrawStyle (kDrawFilled);
		frame->addView (background);
		left = new TrackingView (CRect (10, 100, 60, 150), CColor (230, 200, 20));
		right = new TrackingView (CRect (260, 100, 310, 150), CColor (20, 200, 90));
		frame->addView (left);
		frame->addView (right);
		field = new CTextEdit (CRect (10, 10, 110, 30), &listener, 1, "500.00");
		frame->addView (field);
		menu = new COptionMenu (CRect (10, 50, 110, 70), &listener, 2);
		for (const char* title : {"ONE", "TWO", "THREE"})
			menu->addEntry (title);
		menu->setCurrent (0);
		frame->addView (menu);

		backend = dynamic_cast<Win32PlatformFrame*> (frame->getPlatformFrame ());
		ASSERT_NE (backend, nullptr);
		child = backend->getWindow ();
		ASSERT_TRUE (pumpUntil ([&] { return backend->getNumPaintPasses () > 0; }, 3000));
		host->activate ();
		pumpFor (50);
	}

	void TearDown () override
	{
		if (frame)
			frame->forget ();
	}

	uint32_t shown (int x, int y)
	{
		int w = 0, h = 0;
		const auto pixels = windowPixels (child, w, h);
		if (pixels.empty () || x >= w || y >= h)
			return 0xFFFFFFFF;
		return pixels[static_cast<size_t> (y) * w + x];
	}
	bool fieldOpenWithFocus ()
	{
		return pumpUntil ([&] { return field->isOpen () && GetFocus () == child; }, 2000);
	}
	bool closedWithFocusOn (HWND window, const std::function<bool ()>& closed)
	{
		return pumpUntil ([&] { return closed () && GetFocus () == window; }, 2000);
	}

	static std::unique_ptr<HostWindow> sharedHost;
	Win32RunLoop loop;
	ScopedRunLoop scopedLoop {&loop};
	HostWindow* host {nullptr};
	CFrame* frame {nullptr};
	Win32PlatformFrame* backend {nullptr};
	HWND child {nullptr};
	TrackingView* left {nullptr};
	TrackingView* right {nullptr};
	CTextEdit* field {nullptr};
	COptionMenu* menu {nullptr};
	ChangeCounter listener;
};

std::unique_ptr<HostWindow> Win32Embed::sharedHost;

} // namespace

TEST_F (Win32Embed, AChildWindowOfTheHostShowsTheFrameFromItsBackBuffer)
{
	EXPECT_EQ (GetParent (child), host->get ());
	EXPECT_TRUE (GetWindowLongPtrW (child, GWL_STYLE) & WS_CHILD);
	EXPECT_EQ (frame->getPlatformFrame ()->getPlatformType (), kHWND);
	// The class belongs to the module (its instance handle in the name).
	wchar_t className[128] {};
	GetClassNameW (child, className, 128);
	wchar_t expected[64] {};
	std::swprintf (expected, 64, L"TarvikFrame%p",
	               reinterpret_cast<void*> (GetClassLongPtrW (child, GCLP_HMODULE)));
	EXPECT_STREQ (className, expected);
	RECT r {};
	GetClientRect (child, &r);
	EXPECT_EQ (r.right, kWidth);
	EXPECT_EQ (r.bottom, kHeight);

	EXPECT_EQ (shown (30, 120), rgb (left->color));
	EXPECT_EQ (shown (280, 120), rgb (right->color));
	EXPECT_EQ (shown (200, 180), rgb (CColor (40, 90, 160)));

	// The window system asks for a repaint: shown from the back buffer,
	// without drawing a view again.
	const int draws = left->draws;
	const uint32 passes = backend->getNumPaintPasses ();
	RedrawWindow (host->get (), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
	pumpFor (50);
	EXPECT_EQ (left->draws, draws);
	EXPECT_EQ (backend->getNumPaintPasses (), passes);
	EXPECT_EQ (shown (30, 120), rgb (left->color));

	// The frame's new size reaches the window.
	frame->setSize (300, 150);
	GetClientRect (child, &r);
	EXPECT_EQ (r.right, 300);
	EXPECT_EQ (r.bottom, 150);
}

TEST_F (Win32Embed, ViewsApartRepaintOnlyThemselves)
{
	const uint64 before = backend->getPixelsPainted ();
	const uint32 passes = backend->getNumPaintPasses ();
	left->color = CColor (200, 30, 30);
	right->color = CColor (30, 30, 200);
	left->invalid ();
	right->invalid ();
	ASSERT_TRUE (pumpUntil ([&] { return backend->getNumPaintPasses () > passes; }, 2000));
	pumpFor (30);
	EXPECT_EQ (backend->getNumPaintPasses (), passes + 1);
	// two 50 x 50 views, not the 300 pixels wide box around them
	EXPECT_EQ (backend->getPixelsPainted () - before, 2u * 50u * 50u);
	EXPECT_EQ (shown (30, 120), rgb (left->color));
	EXPECT_EQ (shown (280, 120), rgb (right->color));
}

TEST_F (Win32Embed, ThePressCapturesTheMouseUntilTheRelease)
{
	// Out of the window and back: the view that took the press gets every
	// move and the release, also outside.
	press (child, 30, 120);
	ASSERT_EQ (left->downs.size (), 1u);
	EXPECT_EQ (left->downs[0], kLButton);
	EXPECT_EQ (GetCapture (), child);
	moveTo (child, 30, kHeight + 60);
	moveTo (child, -20, 130);
	release (child, -20, 130);
	EXPECT_GE (left->drags, 2);
	ASSERT_EQ (left->ups.size (), 1u);
	EXPECT_EQ (left->ups[0], kLButton);
	EXPECT_EQ (left->lastPoint, CPoint (-20, 130));
	EXPECT_EQ (GetCapture (), nullptr);
	EXPECT_TRUE (right->downs.empty ());

	// A second click in time is a double click; other buttons.
	click (child, 30, 120);
	ASSERT_EQ (left->downs.size (), 2u);
	EXPECT_EQ (left->downs[1], kLButton | kDoubleClick);
	pumpFor (600);
	click (child, 280, 120, VK_RBUTTON);
	ASSERT_EQ (right->downs.size (), 1u);
	EXPECT_EQ (right->downs[0], kRButton);
}

TEST_F (Win32Embed, ModifierKeysComeWithPressesAndWheelClicks)
{
	struct Case
	{
		WORD vk;
		int32 bit;
	};
	for (const Case& c : {Case {VK_SHIFT, kShift}, Case {VK_CONTROL, kControl}, Case {VK_MENU, kAlt},
	                      Case {VK_LWIN, kApple}})
	{
		SCOPED_TRACE (c.vk);
		left->downs.clear ();
		left->wheels.clear ();
		// The pointer first: under wine, entering a window takes the
		// modifier keys from the X server, which knows nothing of
		// SendInput's keys.
		moveTo (child, 30, 120);
		keyDown (c.vk);
		click (child, 30, 120);
		wheel (child, 30, 120, 1);
		keyUp (c.vk);
		pumpFor (400); // no double click
		ASSERT_EQ (left->downs.size (), 1u);
		EXPECT_EQ (left->downs[0], kLButton | c.bit);
		ASSERT_EQ (left->wheels.size (), 1u);
		EXPECT_EQ (left->wheels[0].buttons, c.bit);
	}
}

TEST_F (Win32Embed, TheWheelOverTheFrameReachesTheViewUnderThePointer)
{
	wheel (child, 280, 120, 1);
	wheel (child, 280, 120, -2);
	// wine's SendInput has no horizontal wheel: the message itself
	POINT at {280, 120};
	ClientToScreen (child, &at);
	SendMessageW (child, WM_MOUSEHWHEEL, MAKEWPARAM (0, WHEEL_DELTA), MAKELPARAM (at.x, at.y));
	ASSERT_EQ (right->wheels.size (), 3u);
	EXPECT_EQ (right->wheels[0].axis, kMouseWheelAxisY);
	EXPECT_EQ (right->wheels[0].distance, 1.f);
	EXPECT_EQ (right->wheels[1].distance, -2.f);
	// a turn to the right, which the layer counts as negative
	EXPECT_EQ (right->wheels[2].axis, kMouseWheelAxisX);
	EXPECT_EQ (right->wheels[2].distance, -1.f);
	// Over the host's own field: not ours.
	wheel (host->get (), 30, kHeight + 10, 1);
	EXPECT_EQ (right->wheels.size () + left->wheels.size (), 3u);
}

TEST_F (Win32Embed, AFieldGivesTheFocusBackToTheWindowThatHeldItHoweverItCloses)
{
	struct Case
	{
		const char* name;
		std::function<void ()> close;
	};
	const Case cases[] = {
	    {"Return", [&] { tapKey (VK_RETURN); }},
	    {"Escape", [&] { tapKey (VK_ESCAPE); }},
	    {"a click elsewhere in the editor", [&] { click (child, 200, 180); }},
	    {"closed by its owner", [&] { field->cancel (); }},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		host->activate ();
		ASSERT_EQ (GetFocus (), host->field ());
		click (child, 60, 20);
		ASSERT_TRUE (fieldOpenWithFocus ());
		c.close ();
		EXPECT_TRUE (closedWithFocusOn (host->field (), [&] { return !field->isOpen (); }));
		pumpFor (600); // no double click with the next case's click
	}

	// Typed, then Return: the value is taken and the keys are the host's again.
	click (child, 60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	typeText (L"3");
	tapKey (VK_RETURN);
	EXPECT_TRUE (closedWithFocusOn (host->field (), [&] { return !field->isOpen (); }));
	EXPECT_EQ (field->getText (), "3");
	EXPECT_EQ (listener.changes, 1);
	pumpFor (600);

	// A click in the host's field takes the focus away: the typed text is taken.
	click (child, 60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	typeText (L"42");
	click (host->get (), 40, kHeight + 10);
	EXPECT_TRUE (pumpUntil ([&] { return !field->isOpen (); }, 2000));
	EXPECT_EQ (field->getText (), "42");
	EXPECT_EQ (listener.changes, 2);
	pumpFor (600);

	// The window that held the focus is gone: the focus goes to the host's
	// top-level window.
	HWND previous = CreateWindowExW (0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 200, kHeight, 40, 20, host->get (),
	                                 nullptr, GetModuleHandleW (nullptr), nullptr);
	SetFocus (previous);
	click (child, 60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	DestroyWindow (previous);
	tapKey (VK_ESCAPE);
	EXPECT_TRUE (closedWithFocusOn (host->get (), [&] { return !field->isOpen (); }));
	pumpFor (600);

	// The editor closes while the field is open.
	host->activate ();
	click (child, 60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	frame->close ();
	EXPECT_EQ (GetFocus (), host->field ());
}

TEST_F (Win32Embed, TheListTakesTheKeyboardWhileOpen)
{
	click (child, 60, 60);
	ASSERT_TRUE (pumpUntil ([&] { return menu->isPopupOpen () && GetFocus () == child; }, 2000));
	tapKey (VK_DOWN);
	tapKey (VK_RETURN);
	EXPECT_TRUE (closedWithFocusOn (host->field (), [&] { return !menu->isPopupOpen (); }));
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	EXPECT_EQ (listener.changes, 1);
	pumpFor (600);

	click (child, 60, 60);
	ASSERT_TRUE (pumpUntil ([&] { return menu->isPopupOpen (); }, 2000));
	tapKey (VK_DOWN);
	tapKey (VK_ESCAPE);
	EXPECT_TRUE (closedWithFocusOn (host->field (), [&] { return !menu->isPopupOpen (); }));
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	EXPECT_EQ (listener.changes, 1);
	EXPECT_EQ (GetCapture (), nullptr);
	pumpFor (600);

	// While it is open the list holds the mouse: a click on the host's
	// window only closes it, with no change, and the mouse is free again.
	frame->setSize (kWidth - 40, kHeight);
	click (child, 60, 60);
	ASSERT_TRUE (pumpUntil ([&] { return menu->isPopupOpen (); }, 2000));
	EXPECT_EQ (GetCapture (), child);
	const int hostPresses = host->presses ();
	click (host->get (), kWidth - 20, 40);
	EXPECT_TRUE (closedWithFocusOn (host->field (), [&] { return !menu->isPopupOpen (); }));
	EXPECT_EQ (host->presses (), hostPresses);
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	EXPECT_EQ (GetCapture (), nullptr);
	click (host->get (), kWidth - 20, 40);
	EXPECT_EQ (host->presses (), hostPresses + 1);

	// Opened without a click (the capture comes from the list alone).
	pumpFor (600);
	ASSERT_TRUE (menu->popup ());
	EXPECT_EQ (GetCapture (), child);
	click (host->get (), kWidth - 20, 40);
	EXPECT_TRUE (pumpUntil ([&] { return !menu->isPopupOpen (); }, 2000));
	EXPECT_EQ (host->presses (), hostPresses + 1);
	EXPECT_EQ (GetCapture (), nullptr);
}

TEST_F (Win32Embed, TheHostMayDestroyItsWindowFirst)
{
	click (child, 60, 20);
	ASSERT_TRUE (fieldOpenWithFocus ());
	host->destroy ();
	pumpFor (50);
	EXPECT_FALSE (IsWindow (child));
	EXPECT_EQ (backend->getWindow (), nullptr);
	// The editor goes on without a window until it closes.
	left->invalid ();
	frame->setSize (100, 100);
	pumpFor (50);
	frame->forget ();
	frame = nullptr;
	pumpFor (50);
}

TEST_F (Win32Embed, TheFrameMayCloseInsideItsOwnMouseHandler)
{
	left->onDown = [&] {
		frame->forget ();
		frame = nullptr;
	};
	click (child, 30, 120);
	pumpFor (100);
	EXPECT_EQ (frame, nullptr);
	EXPECT_FALSE (IsWindow (child));
}
