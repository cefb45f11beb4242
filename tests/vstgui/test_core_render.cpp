// Offscreen rendering: dirty region, one draw per view per pass, scaling,
// bitmaps from the embedded registry, PNG output, text in any font family.

#include "core_support.h"

#include "vstgui/cbitmap.h"
#include "vstgui/resources.h"
#include "vstgui/platform/iplatformgraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace TestSupport;

namespace {

// Frame k of the 10 x 40 filmstrip fixture is a solid colour.
const CColor kFrameColors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

// Joins the output directory defined at build time with the file name.
std::string outputPath (const char* name)
{
	return std::string (TARVIK_TEST_OUTPUT_DIR) + "/" + name;
}

// Each test starts from a 100 x 60 offscreen frame with no editor, a white root, red a at
// (10,10)-(30,30) and blue b at (60,10)-(80,30).
struct RenderFixture : ::testing::Test
{
	CFrame* frame {nullptr};
	OffscreenPlatformFrame* platform {nullptr};
	CViewContainer* root {nullptr};
	ProbeView* a {nullptr};
	ProbeView* b {nullptr};

	void SetUp () override
	{
		frame = new CFrame (CRect (0, 0, 0, 0), nullptr);
		frame->open (nullptr);
		frame->setSize (100, 60);
		platform = offscreen (frame);
		ASSERT_NE (platform, nullptr);
		root = new CViewContainer (CRect (0, 0, 100, 60));
		root->setBackgroundColor (kWhiteCColor);
		a = new ProbeView (CRect (10, 10, 30, 30), kRedCColor);
		b = new ProbeView (CRect (60, 10, 80, 30), kBlueCColor);
		root->addView (a);
		root->addView (b);
		frame->addView (root);
		// One render flushes the setup's dirty region, and the counters are zeroed after it, so
		// tests count only their own draws.
		platform->render ();
		a->draws = b->draws = 0;
	}
	void TearDown () override { frame->forget (); }
};

} // namespace

TEST_F (RenderFixture, EachDirtyViewIsDrawnOncePerPass)
{
	EXPECT_FALSE (platform->render ()); // clean
	a->invalid ();
	a->invalid ();
	// Two invalidations of a and one of the whole frame merge into one pass that draws each view
	// once.
	frame->invalid (); // whole frame on top
	EXPECT_TRUE (platform->render ());
	EXPECT_EQ (a->draws, 1);
	EXPECT_EQ (b->draws, 1);
	// The pass emptied the dirty region, so another render draws nothing and returns false.
	EXPECT_FALSE (platform->render ());
	EXPECT_EQ (a->draws, 1);

	// only the part that changed is repainted
	a->invalid ();
	platform->render ();
	EXPECT_EQ (a->draws, 2);
	EXPECT_EQ (b->draws, 1);

	CColor c;
	ASSERT_TRUE (platform->getPixel (15, 15, c));
	EXPECT_EQ (c, kRedCColor);
	ASSERT_TRUE (platform->getPixel (70, 20, c));
	EXPECT_EQ (c, kBlueCColor);
	ASSERT_TRUE (platform->getPixel (45, 45, c));
	EXPECT_EQ (c, kWhiteCColor);
}

TEST_F (RenderFixture, IdleInvalidatesOnlyDirtyViews)
{
	// idle turns a view's dirty flag into an invalid rect of that view's bounds; with no flag set,
	// nothing becomes dirty.
	frame->idle ();
	EXPECT_FALSE (platform->isDirty ());
	b->setDirty (true);
	frame->idle ();
	EXPECT_EQ (platform->getDirtyRect (), CRect (60, 10, 80, 30));
	platform->render ();
	EXPECT_EQ (b->draws, 1);
	EXPECT_EQ (a->draws, 0);
	// Rendering clears b's dirty flag, and a, which was never flagged, is not drawn.
	EXPECT_FALSE (b->isDirty ());
}

TEST_F (RenderFixture, HiddenOrTransparentViewsAreNotDrawn)
{
	a->setVisible (false);
	// Alpha 0 keeps a view from being drawn, just as setVisible(false) does.
	b->setAlphaValue (0.f);
	frame->invalid ();
	platform->render ();
	EXPECT_EQ (a->draws, 0);
	EXPECT_EQ (b->draws, 0);
	CColor c;
	platform->getPixel (15, 15, c);
	EXPECT_EQ (c, kWhiteCColor);
}

TEST_F (RenderFixture, ScaleAppliesToDrawingAndToInvalidRects)
{
	CGraphicsTransform t;
	frame->setTransform (t.scale (1.5, 1.5));
	// setSize returns true only when the size changes.
	EXPECT_TRUE (frame->setSize (150, 90));
	EXPECT_FALSE (frame->setSize (150, 90)); // unchanged
	platform->render ();

	a->invalid ();
	// a's (10,10)-(30,30) times 1.5 gives the device rect (15,15)-(45,45).
	EXPECT_EQ (platform->getDirtyRect (), CRect (15, 15, 45, 45));

	DrawRecorder recorder;
	platform->setDrawRecorder (&recorder);
	platform->render ();
	platform->setDrawRecorder (nullptr);
	const auto rects = recorder.ofKind (DrawRecord::Kind::Rect);
	ASSERT_EQ (rects.size (), 3u); // the frame's and the root's backgrounds, then a
	EXPECT_EQ (rects[0].deviceRect, CRect (0, 0, 150, 90));
	EXPECT_EQ (rects[1].deviceRect, CRect (0, 0, 150, 90));
	// rect keeps view coordinates, while deviceRect holds the scaled pixels.
	EXPECT_EQ (rects[2].rect, CRect (10, 10, 30, 30));
	EXPECT_EQ (rects[2].deviceRect, CRect (15, 15, 45, 45));

	CColor c;
	// Right and bottom edges are exclusive: pixel 44 lies inside a's device rect, and 46 lies past
	// its end at 45.
	platform->getPixel (44, 44, c);
	EXPECT_EQ (c, kRedCColor);
	platform->getPixel (46, 46, c);
	EXPECT_EQ (c, kWhiteCColor);
}

TEST (GuiDirtyRegion, MergesOnlyRectanglesThatOverlapOrTouch)
{
	struct Case
	{
		const char* what;
		std::vector<CRect> added;
		std::vector<CRect> region; // in any order
	};
	// These are nine 5-wide rects spaced 10 apart, none touching; the test expects eight of them
	// to stay separate and a ninth to collapse the region into one bounding box.
	const CRect far[9] = {{0, 0, 5, 5},     {10, 0, 15, 5},   {20, 0, 25, 5},   {30, 0, 35, 5},  {40, 0, 45, 5},
	                      {50, 0, 55, 5},   {60, 0, 65, 5},   {70, 0, 75, 5},   {80, 90, 85, 95}};
	// Merging yields the bounding box: sharing an edge gives (0,0,20,10); in the chain, (8,0,14,5)
	// joins (0,0,10,30) into (0,0,14,30), which then overlaps (12,25,20,30) to give (0,0,20,30).
	// Edges round outward and clip to 100 x 100, so (0.5,0.5,9.2,9.7) becomes (0,0,10,10) and
	// (95.5,-3,120,4.1) becomes (95,0,100,5).
	const Case cases[] = {
	    {"apart", {{0, 0, 10, 10}, {90, 0, 100, 10}}, {{0, 0, 10, 10}, {90, 0, 100, 10}}},
	    {"overlapping", {{0, 0, 10, 10}, {5, 5, 20, 12}}, {{0, 0, 20, 12}}},
	    {"inside", {{0, 0, 50, 50}, {10, 10, 20, 20}}, {{0, 0, 50, 50}}},
	    {"sharing an edge", {{0, 0, 10, 10}, {10, 2, 20, 8}}, {{0, 0, 20, 10}}},
	    {"sharing a corner only", {{0, 0, 10, 10}, {10, 10, 20, 20}}, {{0, 0, 10, 10}, {10, 10, 20, 20}}},
	    {"a bridge between two", {{0, 0, 10, 10}, {30, 0, 40, 10}, {5, 0, 35, 4}}, {{0, 0, 40, 10}}},
	    // the merged rectangle reaches one that the new one alone does not
	    {"a chain", {{12, 25, 20, 30}, {0, 0, 10, 30}, {8, 0, 14, 5}}, {{0, 0, 20, 30}}},
	    {"rounded out and bound to the frame",
	     {{0.5, 0.5, 9.2, 9.7}, {95.5, -3, 120, 4.1}},
	     {{0, 0, 10, 10}, {95, 0, 100, 5}}},
	    {"past the count: the bounding box", std::vector<CRect> (far, far + 9), {{0, 0, 85, 95}}},
	    {"at the count: separate", std::vector<CRect> (far, far + 8), std::vector<CRect> (far, far + 8)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		BackBuffer::DirtyRegion region;
		// The area is summed rectangle by rectangle over the expected rects and compared with the
		// region's own area.
		uint64 area = 0;
		for (const CRect& r : c.added)
			EXPECT_TRUE (region.add (r, 100, 100));
		std::vector<CRect> got (region.begin (), region.end ());
		// The region's order is not fixed, so both lists are sorted by top-left corner before they
		// are compared.
		auto order = [] (const CRect& x, const CRect& y) {
			return std::make_pair (x.left, x.top) < std::make_pair (y.left, y.top);
		};
		std::vector<CRect> want = c.region;
		std::sort (got.begin (), got.end (), order);
		std::sort (want.begin (), want.end (), order);
		EXPECT_EQ (got, want);
		CRect box;
		for (const CRect& r : want)
		{
			box.unite (r);
			area += static_cast<uint64> (r.getWidth () * r.getHeight ());
		}
		EXPECT_EQ (region.bounds (), box);
		EXPECT_EQ (region.area (), area);
	}

	BackBuffer::DirtyRegion region;
	const double nan = std::nan ("");
	// A rect with left 100 starts at the edge of a 100-wide region and is outside; zero width and
	// a NaN coordinate are also rejected, which leaves the region empty.
	EXPECT_FALSE (region.add (CRect (100, 0, 120, 10), 100, 100)); // outside
	EXPECT_FALSE (region.add (CRect (5, 5, 5, 20), 100, 100));     // empty
	EXPECT_FALSE (region.add (CRect (nan, 0, 10, 10), 100, 100));
	EXPECT_TRUE (region.isEmpty ());
	EXPECT_TRUE (region.bounds ().isEmpty ());
	// setAll makes the region one rect covering the whole 100 x 100.
	region.setAll (100, 100);
	EXPECT_EQ (region.size (), 1u);
	EXPECT_EQ (region.bounds (), CRect (0, 0, 100, 100));
}

TEST_F (RenderFixture, ViewsApartRepaintOnlyThemselves)
{
	// middle (35..55) sits between a and b, inside the bounding box of their dirty rects.
	auto* middle = new ProbeView (CRect (35, 10, 55, 30), kGreenCColor);
	root->addView (middle);
	platform->render ();
	middle->draws = 0;

	a->invalid ();
	b->invalid ();
	const uint64 before = platform->getPixelsDrawn ();
	EXPECT_EQ (platform->getDirtyRegion ().size (), 2u);
	EXPECT_EQ (platform->getDirtyRect (), CRect (10, 10, 80, 30));
	ASSERT_TRUE (platform->render ());
	EXPECT_EQ (a->draws, 1);
	EXPECT_EQ (b->draws, 1);
	EXPECT_EQ (middle->draws, 0);
	// Only a and b are painted, 2 x 20 x 20 = 800 pixels, where the bounding box (10,10)-(80,30)
	// would be 1400.
	EXPECT_EQ (platform->getPixelsDrawn () - before, 800u);
}

// Views change colour and invalidate themselves (and now and then stray
// rectangles), in random order; after every pass the image equals a full
// redraw, with the frame scaled by a whole and by a fractional factor.
TEST_F (RenderFixture, WhatIsRenderedInPartsEqualsAFullRedraw)
{
	// Each scale gets twelve extra views on a grid with fractional edges (steps of 15.5 and
	// 11.25), so scaled rects fall between pixels.
	for (double scale : {1.0, 1.5})
	{
		SCOPED_TRACE (scale);
		CGraphicsTransform t;
		frame->setTransform (t.scale (scale, scale));
		frame->setSize (100 * scale, 60 * scale);
		std::vector<ProbeView*> views {a, b};
		for (int i = 0; i < 12; ++i)
		{
			auto* v = new ProbeView (CRect (3 + (i % 6) * 15.5, 35 + (i / 6) * 11.25, 14 + (i % 6) * 15.5,
			                                44.5 + (i / 6) * 11.25));
			root->addView (v);
			views.push_back (v);
		}
		platform->renderAll ();

		// A fixed seed makes the 60 passes reproducible, so a failing pass can be replayed; each
		// pass makes between 1 and 11 changes.
		std::mt19937 random (7);
		const int32 w = platform->getWidth ();
		const int32 h = platform->getHeight ();
		for (int pass = 0; pass < 60; ++pass)
		{
			const int changes = 1 + static_cast<int> (random () % 11);
			for (int k = 0; k < changes; ++k)
			{
				ProbeView* v = views[random () % views.size ()];
				v->color = CColor (static_cast<uint8> (random ()), static_cast<uint8> (random ()),
				                   static_cast<uint8> (random ()));
				v->invalid ();
			}
			// About one pass in four also invalidates a stray rect; normalize orders its corners,
			// which the random values may give reversed.
			if (random () % 4 == 0)
				frame->invalidRect (CRect (random () % 100, random () % 60, random () % 100, random () % 60).normalize ());
			platform->render ();
			// The partial render's pixels are saved first, and a full repaint must then reproduce
			// them exactly.
			const std::vector<uint32> parts = platform->getBitmap ()->readPixels ();
			platform->renderAll ();
			ASSERT_TRUE (parts == platform->getBitmap ()->readPixels ())
			    << "pass " << pass << " of a " << w << " x " << h << " frame";
		}
		// The grid views are removed and the transform is reset, so the next scale starts from the
		// fixture's a and b alone.
		for (size_t i = 2; i < views.size (); ++i)
			root->removeView (views[i]);
		frame->setTransform (CGraphicsTransform ());
	}
}

TEST_F (RenderFixture, NonIntegerFrameSizesTruncateAndEditorCanRefuse)
{
	// The view size keeps 112.5 x 92.5, while the surface truncates to 112 x 92.
	EXPECT_TRUE (frame->setSize (112.5, 92.5));
	EXPECT_EQ (frame->getViewSize (), CRect (0, 0, 112.5, 92.5));
	EXPECT_EQ (platform->getWidth (), 112);
	EXPECT_EQ (platform->getHeight (), 92);

	EditorProbe editor;
	// An editor that refuses resizing makes setSize return false and leaves both the view and the
	// surface at 10 x 10.
	editor.allowResize = false;
	CFrame* other = new CFrame (CRect (0, 0, 10, 10), &editor);
	other->open (nullptr);
	EXPECT_FALSE (other->setSize (20, 20));
	EXPECT_EQ (other->getViewSize (), CRect (0, 0, 10, 10));
	EXPECT_EQ (offscreen (other)->getWidth (), 10);
	other->forget ();

	// an empty frame still has a 1 x 1 surface
	CFrame* empty = new CFrame (CRect (0, 0, 0, 0), nullptr);
	empty->open (nullptr);
	EXPECT_EQ (offscreen (empty)->getWidth (), 1);
	EXPECT_EQ (offscreen (empty)->getHeight (), 1);
	empty->forget ();
}

TEST (GuiResources, RegistryIsCaseInsensitiveAndFeedsBitmaps)
{
	const void* data = nullptr;
	std::size_t size = 0;
	// Lookup ignores case but needs the full name with its extension; a null name finds nothing.
	ASSERT_TRUE (findEmbeddedResource ("FILMSTRIP4X10.png", data, size)); // registered at start-up
	EXPECT_GT (size, 8u);
	EXPECT_FALSE (findEmbeddedResource ("Filmstrip4x10", data, size));
	EXPECT_FALSE (findEmbeddedResource (nullptr, data, size));

	static const char blob[] = "abc";
	registerEmbeddedResource ("Test.Blob", blob, 3);
	ASSERT_TRUE (findEmbeddedResource ("test.blob", data, size));
	// The registry hands back the registered pointer itself, not a copy.
	EXPECT_EQ (data, blob);
	EXPECT_EQ (size, 3u);
	// not a PNG: an empty bitmap
	auto bad = makeOwned<CBitmap> (CResourceDescription ("TEST.BLOB"));
	EXPECT_EQ (bad->getWidth (), 0);
	EXPECT_FALSE (bad->isLoaded ());
	// Unregistering ignores case as well.
	EXPECT_TRUE (unregisterEmbeddedResource ("TEST.blob"));
	EXPECT_FALSE (findEmbeddedResource ("Test.Blob", data, size));

	auto strip = makeOwned<CBitmap> (CResourceDescription ("filmstrip4x10.PNG"));
	EXPECT_EQ (strip->getWidth (), 10);
	EXPECT_EQ (strip->getHeight (), 40);
	auto missing = makeOwned<CBitmap> (CResourceDescription ("nothing.png"));
	EXPECT_EQ (missing->getWidth (), 0);
	EXPECT_EQ (missing->getHeight (), 0);
}

TEST (GuiBitmap, DrawCopiesTheRegionAtTheOffsetIntoTheDestination)
{
	auto strip = makeOwned<CBitmap> (CResourceDescription ("Filmstrip4x10.png"));
	auto missing = makeOwned<CBitmap> (CResourceDescription ("nothing.png"));
	COffscreenContext context (40, 10);
	DrawRecorder recorder;
	context.setDrawRecorder (&recorder);
	for (int k = 0; k < 4; ++k)
		strip->draw (&context, CRect (k * 10, 0, k * 10 + 10, 10), CPoint (0, (3 - k) * 10));
	missing->draw (&context, CRect (0, 0, 10, 10)); // does nothing
	for (int k = 0; k < 4; ++k)
	{
		CColor c;
		ASSERT_TRUE (context.getPixel (k * 10 + 5, 5, c));
		EXPECT_EQ (c, kFrameColors[3 - k]) << "slot " << k;
	}
	const auto draws = recorder.ofKind (DrawRecord::Kind::Bitmap);
	// The missing bitmap records no draw, which leaves the four from the strip; the second of
	// them, k = 1, used offset (0, 20).
	ASSERT_EQ (draws.size (), 4u);
	EXPECT_EQ (draws[1].offset, CPoint (0, 20));
	EXPECT_EQ (draws[1].bitmap, strip.get ());
}

TEST (GuiBitmap, LoadPngRejectsGarbageAndTruncatedData)
{
	const void* data = nullptr;
	std::size_t size = 0;
	ASSERT_TRUE (findEmbeddedResource ("Filmstrip4x10.png", data, size));
	auto bmp = makeOwned<CBitmap> ();
	// Plain text, the first half of a valid PNG and a null pointer all fail and leave the bitmap
	// empty; the full data then loads.
	EXPECT_FALSE (bmp->loadPNG ("not a png", 9));
	EXPECT_FALSE (bmp->loadPNG (data, size / 2));
	EXPECT_FALSE (bmp->loadPNG (nullptr, 0));
	EXPECT_EQ (bmp->getWidth (), 0);
	EXPECT_TRUE (bmp->loadPNG (data, size));
	EXPECT_EQ (bmp->getHeight (), 40);
}

TEST_F (RenderFixture, FrameRendersToAPngFile)
{
	auto strip = makeOwned<CBitmap> (CResourceDescription ("Filmstrip4x10.png"));
	auto* knobLike = new CView (CRect (40, 40, 50, 50));
	knobLike->setBackground (strip);
	root->addView (knobLike);
	frame->invalid ();
	platform->render ();

	const std::string path = outputPath ("core_render.png");
	// Any earlier output is deleted first, so an old file cannot pass the read-back.
	std::remove (path.c_str ());
	ASSERT_TRUE (platform->writePNG (path));
	auto written = makeOwned<CBitmap> ();
	std::ifstream in (path, std::ios::binary);
	const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	// The file is read back and decoded with the same loader, and its size and two pixels are
	// checked.
	ASSERT_TRUE (written->loadPNG (bytes.data (), bytes.size ()));
	EXPECT_EQ (written->getWidth (), 100);
	EXPECT_EQ (written->getHeight (), 60);
	CColor c;
	ASSERT_TRUE (written->getPixel (45, 45, c));
	EXPECT_EQ (c, kFrameColors[0]); // a plain view draws its background from offset 0
	ASSERT_TRUE (written->getPixel (15, 15, c));
	EXPECT_EQ (c, kRedCColor);
}

TEST (GuiDrawContext, IconAndTextPlacementAndGradientPaths)
{
	// A 10 x 8 icon goes into a 200 x 40 area with margin 4.
	auto icon = makeOwned<CBitmap> (10, 8);
	COffscreenContext context (200, 40);
	DrawRecorder recorder;
	context.setDrawRecorder (&recorder);
	const CRect area (0, 0, 200, 40);

	struct Case
	{
		CDrawMethods::IconPosition position;
		CHoriTxtAlign align;
	} cases[] = {{CDrawMethods::kIconLeft, kLeftText},
	             {CDrawMethods::kIconRight, kRightText},
	             {CDrawMethods::kIconCenterAbove, kCenterText}};
	for (const auto& c : cases)
	{
		recorder.clear ();
		CDrawMethods::drawIconAndText (&context, icon, c.position, c.align, 4, area, "Link", kNormalFont,
		                               kBlackCColor);
		const auto bitmaps = recorder.ofKind (DrawRecord::Kind::Bitmap);
		const auto strings = recorder.ofKind (DrawRecord::Kind::String);
		ASSERT_EQ (bitmaps.size (), 1u);
		ASSERT_EQ (strings.size (), 1u);
		const CRect iconRect = bitmaps[0].rect;
		const CRect textRect = strings[0].rect;
		EXPECT_EQ (iconRect.getWidth (), 10);
		EXPECT_EQ (iconRect.getHeight (), 8);
		EXPECT_EQ (strings[0].text, "Link");
		// Left: the icon sits at 0, the text starts at 10 + 4 = 14, and the icon top is (40 - 8) /
		// 2 = 16. Right: the icon ends at 200 and the text at 200 - 10 - 4 = 186. Above: the icon
		// left is (200 - 10) / 2 = 95, and the icon ends at or before the text's top within 0.001.
		switch (c.position)
		{
			case CDrawMethods::kIconLeft:
				EXPECT_EQ (iconRect.left, 0);
				EXPECT_EQ (textRect.left, 14); // icon + margin
				EXPECT_EQ (iconRect.top, 16);  // centred vertically
				break;
			case CDrawMethods::kIconRight:
				EXPECT_EQ (iconRect.right, 200);
				EXPECT_EQ (textRect.right, 186);
				break;
			default:
				EXPECT_EQ (iconRect.left, 95);
				EXPECT_LT (iconRect.bottom, textRect.top + 0.001);
				break;
		}
	}

	// without an icon only the text is drawn, aligned in the whole rect
	recorder.clear ();
	CDrawMethods::drawIconAndText (&context, nullptr, CDrawMethods::kIconLeft, kCenterText, 4, area, "T",
	                               kNormalFont, kBlackCColor);
	EXPECT_EQ (recorder.count (DrawRecord::Kind::Bitmap), 0u);
	ASSERT_EQ (recorder.count (DrawRecord::Kind::String), 1u);
	// With no bitmap recorded, the first record is the string, and its rect is the whole area.
	EXPECT_EQ (recorder.records[0].rect, area);

	// a round-rect path filled with a two-stop gradient paints both ends
	recorder.clear ();
	// The area is cleared first, so the corner check is not affected by the text drawn earlier.
	context.clearRect (area);
	auto path = owned (context.createRoundRectGraphicsPath (CRect (0, 0, 200, 40), 6));
	auto gradient = owned (CGradient::create (0., 1., kRedCColor, kBlueCColor));
	context.fillLinearGradient (path, *gradient, CPoint (0, 0), CPoint (0, 40));
	EXPECT_EQ (recorder.count (DrawRecord::Kind::GradientPath), 1u);
	CColor top, bottom, corner;
	context.getPixel (100, 0, top);
	context.getPixel (100, 39, bottom);
	context.getPixel (0, 0, corner);
	// The gradient runs vertically from red at y 0 to blue at y 40, so the top row is nearly pure
	// red and the bottom row nearly pure blue.
	EXPECT_GT (top.red, 240);
	EXPECT_GT (bottom.blue, 240);
	EXPECT_EQ (corner.alpha, 0); // outside the rounded corner
}

TEST (GuiFont, FallbackFamiliesGoFromTheFamilyThroughItsClonesToTheSystemFamily)
{
	const std::string system = PlatformGraphics::getDefaultUIFontFamily ();
	ASSERT_FALSE (system.empty ());
	// The requested family comes first, in the case given, then its clone families, then the
	// system family; a family without clones gets only the system one, and the system family or an
	// empty name yields the system family alone, with no duplicate.
	const struct
	{
		std::string family;
		std::vector<std::string> expected;
	} cases[] = {
	    {"Arial", {"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", system}},
	    {"ARIAL", {"ARIAL", "Liberation Sans", "Arimo", "Nimbus Sans", system}},
	    {"SimSun-ExtB", {"SimSun-ExtB", "SimSun", "NSimSun", system}},
	    {"Lucida Console", {"Lucida Console", system}},
	    {system, {system}},
	    {"", {system}},
	};
	for (const auto& c : cases)
		EXPECT_EQ (getFontFamilyFallbacks (c.family), c.expected) << c.family;
}

// Whatever family is asked for, the text is drawn: the description's own
// families (which a machine may lack) and one that exists nowhere.
TEST (GuiFont, TextInAnyFamilyLeavesInk)
{
	// A fresh context for each family and style keeps ink from earlier strings out of the count;
	// the family that exists nowhere must still fall back to something that draws.
	for (const char* family : {"Arial", "Lucida Console", "SimSun-ExtB", "No Such Family 4711"})
	{
		for (int32 style : {static_cast<int32> (kNormalFace), static_cast<int32> (kBoldFace)})
		{
			COffscreenContext context (120, 30);
			CFontDesc font (family, 12, style);
			context.setFont (&font);
			context.setFontColor (kBlackCColor);
			EXPECT_GT (context.getStringWidth ("Input 1234.56"), 40.) << family;
			context.drawString ("Input 1234.56", CRect (0, 0, 120, 30), kLeftText);
			int inked = 0;
			for (uint32 pixel : context.getBitmap ()->readPixels ())
				inked += (pixel >> 24) > 0x80;
			EXPECT_GT (inked, 40) << family << " style " << style;
		}
	}
}
