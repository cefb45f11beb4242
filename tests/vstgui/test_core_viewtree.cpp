// View tree: attach/detach callbacks, ownership and reference counts.

#include "core_support.h"

#include "vstgui/cbitmap.h"
#include "vstgui/debug.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace TestSupport;

namespace {

struct Listener : IControlListener
{
	bool* deleted;
	explicit Listener (bool* d) : deleted (d) {}
	~Listener () override { *deleted = true; }
	void valueChanged (CControl*) override {}
};

} // namespace

TEST (GuiViewTree, CallbacksFireForNestedViewsOnlyWhileTheFrameIsOpen)
{
	const int32 viewsAtStart = CView::getNumInstances ();
	EditorProbe editor;
	auto* frame = new CFrame (CRect (0, 0, 0, 0), &editor);
	frame->setViewAddedRemovedObserver (&editor);

	// a tree built before open: nothing reported yet
	auto* early = new CViewContainer (CRect (0, 0, 100, 100));
	auto* earlyChild = new ProbeView (CRect (10, 10, 20, 20));
	early->addView (earlyChild);
	frame->addView (early);
	EXPECT_TRUE (editor.added.empty ());

	// opening with no parent counts as attached: the existing tree is reported
	EXPECT_TRUE (frame->open (nullptr));
	EXPECT_EQ (editor.added, (std::vector<CView*> {early, earlyChild}));
	EXPECT_EQ (earlyChild->getFrame (), frame);

	// a container filled while detached, then added: parent before children
	editor.added.clear ();
	auto* root = new CViewContainer (CRect (0, 0, 200, 100));
	auto* inner = new CViewContainer (CRect (10, 10, 90, 90));
	auto* leaf = new ProbeView (CRect (5, 5, 15, 15));
	inner->addView (leaf);
	root->addView (inner);
	EXPECT_TRUE (editor.added.empty ());
	frame->addView (root);
	EXPECT_EQ (editor.added, (std::vector<CView*> {root, inner, leaf}));

	// adding into an attached container reports at once
	auto* late = new ProbeView (CRect (0, 0, 5, 5));
	inner->addView (late);
	EXPECT_EQ (editor.added.back (), late);

	// removeAll reports every nested view, each while still attached
	editor.removed.clear ();
	frame->removeAll (true);
	EXPECT_EQ (editor.removed.size (), 6u);
	for (bool b : editor.removedWhileAttached)
		EXPECT_TRUE (b);
	EXPECT_EQ (CView::getNumInstances (), viewsAtStart + 1); // the frame

	frame->forget ();
	EXPECT_EQ (CView::getNumInstances (), viewsAtStart);
}

TEST (GuiViewTree, ReleasingTheFrameReportsEveryViewAndFreesEverything)
{
	const int32 viewsAtStart = CView::getNumInstances ();
	const int32 bitmapsAtStart = CBitmap::getNumInstances ();
	EditorProbe editor;
	auto* frame = new CFrame (CRect (0, 0, 0, 0), &editor);
	editor.setFrame (frame);
	frame->open (nullptr, kDefaultNative);
	frame->setViewAddedRemovedObserver (&editor); // never unregistered, as the editor does
	auto* root = new CViewContainer (CRect (0, 0, 100, 100));
	auto* bmp = new CBitmap (4, 4);
	root->setBackground (bmp);
	bmp->forget (); // the view holds the only reference now
	auto* control = new CControl (CRect (0, 0, 10, 10));
	root->addView (control);
	root->addView (new ProbeView (CRect (20, 20, 30, 30)));
	frame->addView (root);

	// a binding elsewhere keeps the control alive past the frame
	control->remember ();
	EXPECT_EQ (frame->getNbReference (), 1);
	frame->forget ();
	EXPECT_EQ (editor.removed.size (), 3u);
	for (bool b : editor.removedWhileAttached)
		EXPECT_TRUE (b);
	EXPECT_EQ (control->getNbReference (), 1);
	EXPECT_FALSE (control->isAttached ());
	EXPECT_EQ (control->getParentView (), nullptr);
	control->forget ();

	EXPECT_EQ (CView::getNumInstances (), viewsAtStart);
	EXPECT_EQ (CBitmap::getNumInstances (), bitmapsAtStart);
}

TEST (GuiViewTree, RemoveViewWithoutForgetHandsTheReferenceBack)
{
	CFrame* frame = new CFrame (CRect (0, 0, 50, 50), nullptr);
	frame->open (nullptr);
	auto* view = new ProbeView (CRect (0, 0, 10, 10));
	frame->addView (view);
	EXPECT_TRUE (frame->removeView (view, false));
	EXPECT_FALSE (frame->removeView (view, false)); // no longer a child
	EXPECT_EQ (view->getNbReference (), 1);
	EXPECT_FALSE (view->isAttached ());
	// it can be added again
	EXPECT_TRUE (frame->addView (view));
	frame->forget ();
}

TEST (GuiViewTree, AddingAViewTwiceIsRefusedWithAnAssertion)
{
	std::vector<std::string> asserts;
	setAssertionHandler ([&] (const char*, const char*, const char* d) { asserts.push_back (d); });
	auto* a = new CViewContainer (CRect (0, 0, 10, 10));
	auto* b = new CViewContainer (CRect (0, 0, 10, 10));
	auto* view = new ProbeView (CRect (0, 0, 1, 1));
	EXPECT_TRUE (a->addView (view));
	EXPECT_FALSE (b->addView (view));
	EXPECT_FALSE (a->addView (a));
	EXPECT_FALSE (a->addView (nullptr));
	EXPECT_EQ (asserts.size (), 3u);
	EXPECT_EQ (view->getParentView (), a);
	a->forget ();
	b->forget ();
	setAssertionHandler (nullptr);
}

TEST (GuiViewTree, SubControllerDiesWithItsView)
{
	bool deleted = false;
	auto* view = new CViewContainer (CRect (0, 0, 10, 10));
	view->setSubController (new Listener (&deleted));
	EXPECT_FALSE (deleted);
	view->forget ();
	EXPECT_TRUE (deleted);
}

TEST (GuiViewTree, FrameToLocalSubtractsContainerOrigins)
{
	auto* frame = new CFrame (CRect (0, 0, 300, 300), nullptr);
	frame->open (nullptr);
	CGraphicsTransform scale;
	frame->setTransform (scale.scale (2, 2)); // not part of frameToLocal
	auto* outer = new CViewContainer (CRect (10, 20, 200, 200));
	auto* inner = new CViewContainer (CRect (5, 5, 100, 100));
	auto* leaf = new ProbeView (CRect (1, 1, 2, 2));
	inner->addView (leaf);
	outer->addView (inner);
	frame->addView (outer);

	CPoint p (50, 50);
	leaf->frameToLocal (p);
	EXPECT_EQ (p, CPoint (35, 25));
	leaf->localToFrame (p);
	EXPECT_EQ (p, CPoint (50, 50));
	// the global transform includes the frame's scale
	EXPECT_EQ (leaf->getGlobalTransform ().transformed (CPoint (1, 1)), CPoint (32, 52));
	frame->forget ();
}
