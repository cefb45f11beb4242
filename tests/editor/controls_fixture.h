#pragma once

// Shared fixture of the custom-control tests: an open offscreen frame with an
// editor that answers a knob mode, a listener that logs what it hears, a
// generated filmstrip (frame k filled with its own colour) and an assertion
// recorder that must stay quiet.

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/controls/ccontrol.h"
#include "vstgui/debug.h"
#include "vstgui/platform/offscreen/offscreenframe.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ControlsTest {

using namespace VSTGUI;

inline std::string text (double v)
{
	std::ostringstream s;
	s << v;
	return s.str ();
}

struct KnobModeEditor : VSTGUIEditorInterface
{
	int32 knobMode {kLinearMode};
	int32 getKnobMode () const override { return knobMode; }
	void setFrame (CFrame* f) { frame = f; }
};

struct ListenerLog : IControlListener
{
	std::vector<std::string> calls;
	std::vector<float> values;

	void valueChanged (CControl* c) override
	{
		calls.push_back ("changed " + text (c->getValue ()));
		values.push_back (c->getValue ());
	}
	void controlBeginEdit (CControl*) override { calls.push_back ("begin"); }
	void controlEndEdit (CControl*) override { calls.push_back ("end"); }
	void clear ()
	{
		calls.clear ();
		values.clear ();
	}
};

// Filmstrip of frames images, each width x frameHeight, frame k in colour
// (20 k, 40, 255 - 20 k).
inline CBitmap* makeFilmstrip (int32 width, int32 frameHeight, int32 frames)
{
	auto* bitmap = new CBitmap (width, frameHeight * frames);
	COffscreenContext context (bitmap);
	for (int32 k = 0; k < frames; ++k)
	{
		context.setFillColor (CColor (static_cast<uint8_t> (20 * k), 40, static_cast<uint8_t> (255 - 20 * k), 255));
		context.drawRect (CRect (0, k * frameHeight, width, (k + 1) * frameHeight), kDrawFilled);
	}
	return bitmap;
}

class ControlsFixture : public ::testing::Test
{
protected:
	KnobModeEditor editor;
	ListenerLog listener;
	CFrame* frame {nullptr};
	DrawRecorder recorder;
	std::vector<std::string> asserts;

	void SetUp () override
	{
		setAssertionHandler ([this] (const char*, const char*, const char* d) { asserts.push_back (d); });
		frame = new CFrame (CRect (0, 0, 400, 300), &editor);
		editor.setFrame (frame);
		ASSERT_TRUE (frame->open (nullptr));
	}
	void TearDown () override
	{
		offscreen ()->setDrawRecorder (nullptr);
		frame->forget ();
		setAssertionHandler (nullptr);
		EXPECT_TRUE (asserts.empty ()) << asserts.front ();
	}

	OffscreenPlatformFrame* offscreen () const { return OffscreenPlatformFrame::of (frame); }

	template <class T>
	T* add (T* view)
	{
		frame->addView (view);
		return view;
	}

	// Renders what is dirty and answers the bitmap records drawn.
	std::vector<DrawRecord> renderRecorded ()
	{
		recorder.clear ();
		offscreen ()->setDrawRecorder (&recorder);
		offscreen ()->render ();
		offscreen ()->setDrawRecorder (nullptr);
		return recorder.ofKind (DrawRecord::Kind::Bitmap);
	}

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
	bool wheel (CCoord x, CCoord y, float distance, int32 buttons = 0)
	{
		return frame->platformOnMouseWheel (CPoint (x, y), kMouseWheelAxisY, distance, buttons);
	}
};

} // namespace ControlsTest
