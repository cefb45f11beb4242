/*
 * Test doubles for the VSTGUI core tests. ProbeView paints its rect in one colour and records
 * every mouse, wheel, key and focus call it gets into public vectors. EditorProbe acts as a
 * frame's editor, view-added/removed observer and mouse observer at once: it logs each callback
 * and answers with public fields that a test sets beforehand. A test configures the answer fields,
 * sends events through a frame, then inspects the logs. offscreen reaches the offscreen platform
 * frame behind a CFrame.
 */
#pragma once

// Small views and observers shared by the core GUI tests.

#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/controls/ccontrol.h"
#include "vstgui/platform/offscreen/offscreenframe.h"

#include <string>
#include <vector>

namespace TestSupport {

using namespace VSTGUI;

// Fills its rect with a colour and counts draw calls; records mouse events.
class ProbeView : public CView
{
public:
	// The log is optional and may be shared. Each recorded event is also appended there as
	// "name:what", so several probes can write one ordered log.
	ProbeView (const CRect& r, CColor c = kRedCColor, std::vector<std::string>* l = nullptr)
	: CView (r), color (c), log (l)
	{
	}

	// Every call increments draws. The view marks itself clean afterwards, so it stays clean until
	// something invalidates it again.
	void draw (CDrawContext* context) override
	{
		++draws;
		context->setFillColor (color);
		context->drawRect (getViewSize (), kDrawFilled);
		setDirty (false);
	}
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState&) override
	{
		record ("down", where);
		return downResult;
	}
	// With no button held, the move is logged as "hover" and always reported as not handled. With
	// a button held, it is logged as "moved" and answered with movedResult.
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override
	{
		if (buttons.getButtonState () == 0)
		{
			record ("hover", where);
			return kMouseEventNotHandled;
		}
		record ("moved", where);
		return movedResult;
	}
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState&) override
	{
		record ("up", where);
		return kMouseEventHandled;
	}
	bool onWheel (const CPoint& where, const float& distance, const CButtonState&) override
	{
		CPoint p (where);
		// std::to_string prints the float with six decimals, so a distance of 1.5 is logged as
		// "wheel 1.500000".
		record ("wheel " + std::to_string (distance), p);
		return true;
	}
	// Only the key's character is recorded, and every key is reported as handled.
	int32 onKeyDown (VstKeyCode& key) override
	{
		keys.push_back (key.character);
		return 1;
	}
	void takeFocus () override { focusLog.push_back ("take"); }
	void looseFocus () override { focusLog.push_back ("loose"); }

	// events and points grow together, so index i in one matches index i in the other.
	void record (const std::string& what, const CPoint& where)
	{
		events.push_back (what);
		points.push_back (where);
		if (log)
			log->push_back (name + ":" + what);
	}

	CColor color;
	std::vector<std::string>* log;
	// Empty by default; log entries then start with ":".
	std::string name;
	int draws = 0;
	CMouseEventResult downResult = kMouseEventHandled;
	CMouseEventResult movedResult = kMouseEventHandled;
	std::vector<std::string> events;
	std::vector<CPoint> points;
	std::vector<int32> keys;
	std::vector<std::string> focusLog;
};

// Editor side of a frame: view observer, mouse observer and editor interface.
class EditorProbe : public VSTGUIEditorInterface, public IViewAddedRemovedObserver, public IMouseObserver
{
public:
	void onViewAdded (CFrame*, CView* view) override { added.push_back (view); }
	// For each removed view, this records whether it was still attached to this frame at callback
	// time; the entries line up with removed.
	void onViewRemoved (CFrame* f, CView* view) override
	{
		removed.push_back (view);
		removedWhileAttached.push_back (view->isAttached () && view->getFrame () == f);
	}
	void onMouseEntered (CView*, CFrame*) override {}
	void onMouseExited (CView*, CFrame*) override {}
	CMouseEventResult onMouseDown (CFrame*, const CPoint& where, const CButtonState&) override
	{
		downs.push_back (where);
		return downAnswer;
	}
	CMouseEventResult onMouseMoved (CFrame*, const CPoint& where, const CButtonState&) override
	{
		moves.push_back (where);
		return moveAnswer;
	}
	int32 getKnobMode () const override { return knobMode; }
	void beginEdit (int32 index) override { edits.push_back ("begin " + std::to_string (index)); }
	void endEdit (int32 index) override { edits.push_back ("end " + std::to_string (index)); }
	bool beforeSizeChange (const CRect&, const CRect&) override { return allowResize; }

	void setFrame (CFrame* f) { frame = f; }

	std::vector<CView*> added;
	std::vector<CView*> removed;
	std::vector<bool> removedWhileAttached;
	std::vector<CPoint> downs;
	std::vector<CPoint> moves;
	std::vector<std::string> edits;
	// Both answers default to not handled.
	CMouseEventResult downAnswer = kMouseEventNotHandled;
	CMouseEventResult moveAnswer = kMouseEventNotHandled;
	// Returned unchanged by getKnobMode.
	int32 knobMode = -1;
	// Returned for every size change, so setting it to false refuses all resizes.
	bool allowResize = true;
};

inline OffscreenPlatformFrame* offscreen (CFrame* frame)
{
	return OffscreenPlatformFrame::of (frame);
}

} // namespace TestSupport
