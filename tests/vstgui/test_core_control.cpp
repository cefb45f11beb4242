// Control base: value range, tag hooks, edit counting, default reset, dirty state.

#include "core_support.h"

#include "vstgui/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace TestSupport;

namespace {

// Logs every listener call as a string, so one vector equality checks the whole call sequence.
struct ListenerLog : IControlListener
{
	std::vector<std::string> calls;
	// std::to_string prints six decimals, so a value of 0.25 logs as "changed 0.250000".
	void valueChanged (CControl* c) override { calls.push_back ("changed " + std::to_string (c->getValue ())); }
	void controlBeginEdit (CControl* c) override
	{
		// Logging isEditing here shows that the edit count is already raised when the listener
		// hears of the edit.
		calls.push_back ("begin " + std::to_string (c->isEditing ()));
	}
	void controlEndEdit (CControl*) override { calls.push_back ("end"); }
	void controlTagWillChange (CControl* c) override { calls.push_back ("will " + std::to_string (c->getTag ())); }
	void controlTagDidChange (CControl* c) override { calls.push_back ("did " + std::to_string (c->getTag ())); }
};

} // namespace

TEST (GuiControl, DefaultsAndValueRange)
{
	auto c = owned (new CControl (CRect (0, 0, 10, 10)));
	EXPECT_EQ (c->getValue (), 0.f);
	EXPECT_EQ (c->getMin (), 0.f);
	EXPECT_EQ (c->getMax (), 1.f);
	EXPECT_EQ (c->getDefaultValue (), 0.5f);
	EXPECT_EQ (c->getOldValue (), 1.f);
	EXPECT_EQ (c->getWheelInc (), 0.1f);
	EXPECT_FALSE (c->isEditing ());
	EXPECT_TRUE (c->getMouseEnabled ());

	c->setMin (-2.f);
	c->setMax (2.f);
	// With the range -2..2, normalized is (value - min) / (max - min), so 1 gives 3 / 4 = 0.75; -5
	// and 9 clamp to -2 and 2, which read back as 0 and 1.
	struct Case
	{
		float in;
		float value;
		float normalized;
	} cases[] = {{-5.f, -2.f, 0.f}, {1.f, 1.f, 0.75f}, {9.f, 2.f, 1.f}};
	for (const auto& k : cases)
	{
		c->setValue (k.in);
		EXPECT_EQ (c->getValue (), k.value) << k.in;
		EXPECT_EQ (c->getValueNormalized (), k.normalized) << k.in;
	}
	c->setValue (std::nanf (""));
	EXPECT_EQ (c->getValue (), 2.f); // NaN ignored
	// Normalized input clamps to 0..1 first: 1.5 gives 2, -1 gives -2, and 0.25 gives -2 + 0.25 *
	// 4 = -1.
	c->setValueNormalized (1.5f);
	EXPECT_EQ (c->getValue (), 2.f);
	c->setValueNormalized (-1.f);
	EXPECT_EQ (c->getValue (), -2.f);
	c->setValueNormalized (0.25f);
	EXPECT_EQ (c->getValue (), -1.f);

	// With min equal to max there is no span to divide by, and 0 is expected.
	c->setMax (-2.f); // empty range
	EXPECT_EQ (c->getValueNormalized (), 0.f);
}

TEST (GuiControl, SetTagRunsTheHooksAroundTheStoreOnlyWithAListener)
{
	ListenerLog log;
	auto c = owned (new CControl (CRect (0, 0, 10, 10), nullptr, 3));
	// The change to 4 happens before any listener is set and logs nothing; the change to 7 logs
	// the old tag 4 before the store and the new 7 after it.
	c->setTag (4);
	EXPECT_TRUE (log.calls.empty ());
	c->setListener (&log);
	c->setTag (7);
	EXPECT_EQ (log.calls, (std::vector<std::string> {"will 4", "did 7"}));
}

TEST (GuiControl, EditsCountAndNeverGoBelowZero)
{
	std::vector<std::string> asserts;
	// Assertions are collected instead of stopping the run; the two unbalanced endEdit calls are
	// expected to raise one each.
	setAssertionHandler ([&] (const char*, const char*, const char* d) { asserts.push_back (d); });
	ListenerLog log;
	EditorProbe editor;
	auto* frame = new CFrame (CRect (0, 0, 10, 10), &editor);
	frame->open (nullptr);
	auto* c = new CControl (CRect (0, 0, 10, 10), &log, 12);
	frame->addView (c);

	c->endEdit (); // unbalanced: ignored
	EXPECT_EQ (c->getEditing (), 0);
	// Edits nest: the listener and the editor hear only the step from zero to one and the step
	// back, one pair for two begins.
	c->beginEdit ();
	c->beginEdit ();
	c->endEdit ();
	EXPECT_TRUE (c->isEditing ());
	c->endEdit ();
	c->endEdit ();
	EXPECT_FALSE (c->isEditing ());
	EXPECT_EQ (c->getEditing (), 0);
	EXPECT_EQ (log.calls, (std::vector<std::string> {"begin 1", "end"}));
	EXPECT_EQ (editor.edits, (std::vector<std::string> {"begin 12", "end 12"}));
	EXPECT_EQ (asserts.size (), 2u);

	// The handler is cleared before the vector its lambda captures by reference goes out of scope.
	frame->forget ();
	setAssertionHandler (nullptr);
}

TEST (GuiControl, DefaultValueNeedsLeftButtonAloneAndExactlyTheResetModifier)
{
	// A reset needs the left button alone with exactly the control modifier; a double-click flag
	// may come along, but shift or a right button may not.
	struct Case
	{
		int32 buttons;
		bool answer;
	} cases[] = {
	    {kLButton | kControl, true},
	    {kLButton | kControl | kDoubleClick, true},
	    {kLButton | kControl | kShift, false},
	    {kLButton | kRButton | kControl, false},
	    {kRButton | kControl, false},
	    {kLButton, false},
	};
	for (const auto& k : cases)
	{
		ListenerLog log;
		auto c = owned (new CControl (CRect (0, 0, 10, 10), &log, 1));
		c->setDefaultValue (0.25f);
		c->setValue (0.9f);
		// Clearing the dirty state first lets isDirty afterwards prove that the reset marked the
		// control.
		c->setDirty (false);
		EXPECT_EQ (c->checkDefaultValue (k.buttons), k.answer) << k.buttons;
		if (k.answer)
		{
			EXPECT_EQ (c->getValue (), 0.25f);
			EXPECT_TRUE (c->isDirty ());
			EXPECT_EQ (log.calls, (std::vector<std::string> {"begin 1", "changed 0.250000", "end"}));
		}
		else
		{
			EXPECT_EQ (c->getValue (), 0.9f);
			EXPECT_TRUE (log.calls.empty ());
		}
	}
	// already at the default: handled without an edit
	ListenerLog log;
	// 0.5 is the constructor's default, so the click is accepted without any edit.
	auto c = owned (new CControl (CRect (0, 0, 10, 10), &log, 1));
	c->setValue (0.5f);
	EXPECT_TRUE (c->checkDefaultValue (kLButton | kControl));
	EXPECT_TRUE (log.calls.empty ());
}

TEST (GuiControl, DirtyMeansOldValueDiffers)
{
	auto c = owned (new CControl (CRect (0, 0, 10, 10)));
	EXPECT_TRUE (c->isDirty ()); // old 1, value 0
	// setDirty(false) copies the value, 0, into the old value.
	c->setDirty (false);
	EXPECT_EQ (c->getOldValue (), 0.f);
	EXPECT_FALSE (c->isDirty ());
	c->setValue (0.3f);
	EXPECT_TRUE (c->isDirty ());
	c->setDirty (false);
	// setDirty(true) makes the control dirty again with the value unchanged.
	c->setDirty (true);
	EXPECT_TRUE (c->isDirty ());
	c->setValue (1.f);
	c->setDirty (false);
	c->setOldValue (1.f);
	EXPECT_FALSE (c->isDirty ());
}
