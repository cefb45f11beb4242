/*
 * Shared helpers for the description tests: a number formatter, an editor fake that records begin
 * and end of edits, a controller that logs every hook, and a fixture. The controller builds the
 * "TestMeter" view itself and overwrites a label's text when its tag changes. The fixture's SetUp
 * records the view and bitmap instance counts, parses the test description, opens a zero-sized
 * frame, builds "Editor" and sizes the frame to it. TearDown releases the frame before the
 * description. The mouse and key helpers go through the frame's platform entry points, as real
 * input would.
 */
#pragma once

// Shared fixture of the description tests: the test description built
// through a recording controller into an offscreen frame.

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace DescTest {

using namespace VSTGUI;

// Uses default stream formatting, so 0.5 gives "0.5" and 1.0 gives "1", keeping log entries free
// of trailing zeros.
inline std::string number (double v)
{
	std::ostringstream s;
	s << v;
	return s.str ();
}

class TestEditor : public VSTGUIEditorInterface
{
public:
	// getKnobMode returns this value; it starts at kLinearMode.
	int32 knobMode {kLinearMode};
	std::vector<std::string> edits;

	int32 getKnobMode () const override { return knobMode; }
	// Entries look like "begin:3" and "end:3", in call order.
	void beginEdit (int32 index) override { edits.push_back ("begin:" + std::to_string (index)); }
	void endEdit (int32 index) override { edits.push_back ("end:" + std::to_string (index)); }
};

// Logs every hook it hears. Like the plug-in's editor, it overwrites a label's
// text when the label's tag is set, builds the element "TestMeter" itself
// (with bitmaps from named resources that do not exist) and lets the
// description create everything else.
class TestController : public IController
{
public:
	std::vector<std::string> log;
	int32 subControllerRequests {0};
	int32 verified {0};
	CVuMeter* factoryMeter {nullptr};

	// Controls are told apart by tag alone.
	static std::string describe (CControl* c) { return std::to_string (c->getTag ()); }

	void valueChanged (CControl* c) override
	{
		// For example, tag 4 at value 0.5 during an edit logs "changed:4:0.5:editing".
		log.push_back ("changed:" + describe (c) + ":" + number (c->getValue ()) +
		               (c->isEditing () ? ":editing" : ""));
	}
	void controlBeginEdit (CControl* c) override { log.push_back ("begin:" + describe (c)); }
	void controlEndEdit (CControl* c) override { log.push_back ("end:" + describe (c)); }
	void controlTagWillChange (CControl* c) override { log.push_back ("will:" + describe (c)); }
	// The label's text is logged before it is overwritten, so the log shows what the description
	// set, while the label then shows "refreshed".
	void controlTagDidChange (CControl* c) override
	{
		std::string entry = "did:" + describe (c);
		if (auto* label = dynamic_cast<CTextLabel*> (c))
		{
			entry += ":" + label->getText ();
			label->setText ("refreshed");
		}
		log.push_back (entry);
	}

	// Returns nullptr for every view except "TestMeter", which leaves the description to build
	// those. A missing origin or size leaves that point at zero.
	CView* createView (const UIAttributes& a, const IUIDescription*) override
	{
		const auto* name = a.getAttributeValue ("custom-view-name");
		if (!name || *name != "TestMeter")
			return nullptr;
		CPoint origin;
		CPoint size;
		a.getPointAttribute ("origin", origin);
		a.getPointAttribute ("size", size);
		auto* on = new CBitmap (CResourceDescription ("meter_on.png"));
		auto* off = new CBitmap (CResourceDescription ("meter_off.png"));
		// factoryMeter keeps the meter so tests can reach it.
		factoryMeter = new CVuMeter (CRect (origin, size), on, off, 5, kHorizontal);
		// The controller drops its own references right after handing the bitmaps to the meter.
		on->forget ();
		off->forget ();
		return factoryMeter;
	}
	IController* createSubController (const char*, const IUIDescription*) override
	{
		++subControllerRequests;
		return nullptr;
	}
	// Counts each verification and returns the view unchanged.
	CView* verifyView (CView* view, const UIAttributes&, const IUIDescription*) override
	{
		++verified;
		return view;
	}
};

// The test description built into an open offscreen frame.
class EditorFixture : public ::testing::Test
{
protected:
	TestEditor editor;
	TestController controller;
	UIDescription* description {nullptr};
	CFrame* frame {nullptr};
	CViewContainer* root {nullptr};
	int32 viewsBefore {0};
	int32 bitmapsBefore {0};

	void SetUp () override
	{
		viewsBefore = CView::getNumInstances ();
		bitmapsBefore = CBitmap::getNumInstances ();
		description = new UIDescription (CResourceDescription ("testeditor.UIDESC"));
		// A failed ASSERT ends SetUp only; TearDown still runs, which is why it checks for null.
		ASSERT_TRUE (description->parse ());
		frame = new CFrame (CRect (0, 0, 0, 0), &editor);
		frame->open (nullptr);
		CView* view = description->createView ("Editor", &controller);
		ASSERT_NE (view, nullptr);
		root = dynamic_cast<CViewContainer*> (view);
		ASSERT_NE (root, nullptr);
		// The frame starts at zero size and takes the size of the built view.
		frame->setSize (view->getWidth (), view->getHeight ());
		frame->addView (view);
	}

	void TearDown () override
	{
		if (frame)
			frame->forget ();
		if (description)
			description->forget ();
	}

	OffscreenPlatformFrame* offscreen () const { return OffscreenPlatformFrame::of (frame); }

	template <class T>
	T* view (uint32 index, CViewContainer* parent = nullptr) const
	{
		// The index is counted within the root unless a parent is given.
		return dynamic_cast<T*> ((parent ? parent : root)->getView (index));
	}
	// The nested container is the root's sixth child, at index 5.
	CViewContainer* inner () const { return view<CViewContainer> (5); }

	CMouseEventResult down (CCoord x, CCoord y, int32 buttons)
	{
		CPoint p (x, y);
		return frame->platformOnMouseDown (p, CButtonState (buttons));
	}
	CMouseEventResult move (CCoord x, CCoord y, int32 buttons)
	{
		CPoint p (x, y);
		return frame->platformOnMouseMoved (p, CButtonState (buttons));
	}
	CMouseEventResult up (CCoord x, CCoord y, int32 buttons)
	{
		CPoint p (x, y);
		return frame->platformOnMouseUp (p, CButtonState (buttons));
	}
	bool key (int32 character, unsigned char virt = 0, unsigned char modifier = 0)
	{
		VstKeyCode code;
		code.character = character;
		code.virt = virt;
		code.modifier = modifier;
		return frame->platformOnKeyDown (code);
	}
};

} // DescTest
