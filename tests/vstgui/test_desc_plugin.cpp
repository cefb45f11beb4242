// The plug-in's own UI description, parsed and built by the layer.

#include "test_desc_support.h"

#if TARVIK_HAVE_PLUGIN_UIDESC

using namespace VSTGUI;
using namespace DescTest;

TEST (PluginDescription, BuildsTheEditorTemplateWithItsSixteenViews)
{
	// The counts are taken before the block so the checks at the end show that forgetting the
	// frame and the description released every view and bitmap the build made.
	const int32 views = CView::getNumInstances ();
	const int32 bitmaps = CBitmap::getNumInstances ();
	{
		auto* d = new UIDescription (CResourceDescription ("PluginGUI.uidesc"));
		ASSERT_TRUE (d->parse ());

		int32_t knobAction = 0;
		EXPECT_TRUE (d->getCustomAttributes ("Settings", true)->getIntegerAttribute ("KnobAction", knobAction));
		EXPECT_EQ (knobAction, 2);
		CPoint size;
		ASSERT_NE (d->getViewAttributes ("Editor"), nullptr);
		EXPECT_TRUE (d->getViewAttributes ("Editor")->getPointAttribute ("size", size));
		EXPECT_EQ (size, CPoint (749, 617));

		TestEditor editor;
		TestController controller;
		// The frame starts with an empty rectangle and gets the template's 749 by 617 size only
		// after the view is built.
		auto* frame = new CFrame (CRect (0, 0, 0, 0), &editor);
		frame->open (nullptr);
		CView* v = d->createView ("Editor", &controller);
		ASSERT_NE (v, nullptr);
		auto* root = dynamic_cast<CViewContainer*> (v);
		ASSERT_NE (root, nullptr);
		frame->setSize (749, 617);
		frame->addView (v);
		ASSERT_EQ (root->getNbViews (), 16u);

		// These are the expected tags in child order. Tags repeat, so each control is checked by
		// its position rather than looked up by tag.
		const int32 tags[] = {3, 2, 4, 5, 0, 1, 6, 2, 3, 4, 5, 7, 8, 11, 0, 6};
		for (uint32 i = 0; i < 16; ++i)
		{
			auto* control = dynamic_cast<CControl*> (root->getView (i));
			ASSERT_NE (control, nullptr) << i;
			EXPECT_EQ (control->getTag (), tags[i]) << i;
			// The first seven children must be film-strip knobs with 101 frames and zoom factor
			// 10.
			if (i < 7)
			{
				auto* knob = dynamic_cast<CAnimKnob*> (control);
				ASSERT_NE (knob, nullptr) << i;
				EXPECT_EQ (knob->getNumSubPixmaps (), 101) << i;
				EXPECT_EQ (knob->getZoomFactor (), 10.f) << i;
			}
		}
		auto* meter = dynamic_cast<CVuMeter*> (root->getView (11));
		ASSERT_NE (meter, nullptr);
		EXPECT_EQ (meter->getOnBitmap (), d->getBitmap ("Analog_VU_266x101"));
		EXPECT_EQ (meter->getOffBitmap (), d->getBitmap ("vuledoff"));
		ASSERT_NE (meter->getOnBitmap (), nullptr);
		// The on bitmap is a vertical strip of 101 frames, each 266 pixels high.
		EXPECT_EQ (meter->getOnBitmap ()->getHeight (), 266. * 101.);
		EXPECT_NE (dynamic_cast<COptionMenu*> (root->getView (13)), nullptr);
		// Registration overwrote every "1234.56".
		for (uint32 i : {7u, 8u, 9u, 10u, 14u, 15u})
			EXPECT_EQ (dynamic_cast<CTextEdit*> (root->getView (i))->getText (), "refreshed") << i;

		auto* offscreen = OffscreenPlatformFrame::of (frame);
		ASSERT_TRUE (offscreen->renderAll ());
		EXPECT_TRUE (offscreen->writePNG (std::string (TARVIK_TEST_OUTPUT_DIR) + "/plugin_editor_render.png"));

		frame->forget ();
		// Once the frame is gone, only this test's own reference to the description remains.
		EXPECT_EQ (d->getNbReference (), 1);
		d->forget ();
	}
	// The editor and controller were block locals, so they are destroyed before the counts are
	// compared.
	EXPECT_EQ (CView::getNumInstances (), views);
	EXPECT_EQ (CBitmap::getNumInstances (), bitmaps);
}

#endif
