// Building the test description: view tree, attribute order, lookups,
// released references and a PNG render.

#include "test_desc_support.h"

#include "vstgui/platform/iplatformgraphics.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

using namespace VSTGUI;
using namespace DescTest;

using DescriptionBuild = EditorFixture;

TEST_F (DescriptionBuild, CreatesTheDeclaredClassesInDocumentOrder)
{
	EXPECT_EQ (root->getViewSize (), CRect (0, 0, 320, 280));
	EXPECT_EQ (root->getBackgroundColor (), kGreyCColor);
	EXPECT_EQ (root->getBackgroundColorDrawStyle (), kDrawFilledAndStroked);
	EXPECT_EQ (root->getBackground (), description->getBitmap ("background"));
	ASSERT_EQ (root->getNbViews (), 6u);

	auto* knob = view<CAnimKnob> (0);
	ASSERT_NE (knob, nullptr);
	// The origin "10 ,10" plus the size "40 ,40" gives the right and bottom edges of 50.
	EXPECT_EQ (knob->getViewSize (), CRect (10, 10, 50, 50)); // "10 ,10" and "40 ,40"
	EXPECT_EQ (knob->getTag (), 3);
	EXPECT_EQ (knob->getListener (), &controller);
	EXPECT_EQ (knob->getZoomFactor (), 10.f);
	// Angles are given in degrees and stored in radians; 135 degrees is 135 / 180 times pi, about
	// 2.356.
	EXPECT_FLOAT_EQ (knob->getStartAngle (), static_cast<float> (135. / 180. * 3.14159265358979323846));
	EXPECT_FLOAT_EQ (knob->getRangeAngle (), static_cast<float> (270. / 180. * 3.14159265358979323846));
	EXPECT_EQ (knob->getHeightOfOneImage (), 40.);
	// The image count is derived from the bitmap, not given: a strip 440 high with images 40 high
	// gives 11.
	EXPECT_EQ (knob->getNumSubPixmaps (), 11); // from the image: 440 / 40
	EXPECT_EQ (knob->getDefaultValue (), 0.5f);
	EXPECT_EQ (knob->getWheelInc (), 0.1f);

	auto* edit = view<CTextEdit> (1);
	ASSERT_NE (edit, nullptr);
	EXPECT_EQ (edit->getTag (), 3);
	EXPECT_TRUE (edit->getTransparency ());
	EXPECT_TRUE (edit->getStyle () & kNoFrame);
	EXPECT_EQ (edit->getFont (), kNormalFontSmaller);
	EXPECT_EQ (edit->getFontColor (), CColor (0xE0, 0xE0, 0xE0, 0xFF));
	EXPECT_EQ (edit->getHoriAlign (), kCenterText);

	auto* menu = view<COptionMenu> (2);
	ASSERT_NE (menu, nullptr);
	EXPECT_EQ (menu->getTag (), 11);
	EXPECT_EQ (menu->getNbEntries (), 0);
	EXPECT_EQ (menu->getMax (), 0.f); // "max-value" is empty and ignored anyway

	// The controller's meter got the declared class's attributes: tag and
	// listener, and the description's bitmaps in place of its own.
	auto* meter = view<CVuMeter> (3);
	ASSERT_NE (meter, nullptr);
	// The controller created this meter itself; the description then set its tag, listener and
	// bitmaps instead of building its own.
	EXPECT_EQ (meter, controller.factoryMeter);
	EXPECT_EQ (meter->getTag (), 7);
	EXPECT_EQ (meter->getListener (), &controller);
	EXPECT_EQ (meter->getOnBitmap (), description->getBitmap ("meter_on"));
	EXPECT_EQ (meter->getOffBitmap (), description->getBitmap ("meter_off"));
	EXPECT_EQ (meter->getNbLed (), 11);
	EXPECT_EQ (meter->getStyle (), kVertical);
	EXPECT_FALSE (meter->getMouseEnabled ());
	EXPECT_EQ (meter->getViewSize (), CRect (260, 10, 280, 110));

	auto* slider = view<CSlider> (4);
	ASSERT_NE (slider, nullptr);
	EXPECT_TRUE (slider->isVertical ());
	EXPECT_EQ (slider->getHandle (), description->getBitmap ("slider_handle"));
	// The handle range is the slider's travel height minus the handle bitmap height: 120 - 20 =
	// 100.
	EXPECT_EQ (slider->getHandleRange (), 100.); // 120 - handle 20

	ASSERT_NE (inner (), nullptr);
	EXPECT_EQ (inner ()->getBackgroundColor (), CColor (0x20, 0x30, 0x40, 0x80));
	EXPECT_NE (view<CKickButton> (0, inner ()), nullptr);
	auto* button = view<CTextButton> (1, inner ());
	ASSERT_NE (button, nullptr);
	EXPECT_EQ (button->getStyle (), CTextButton::kOnOffStyle);
	EXPECT_EQ (button->getTitle (), "Link");
	EXPECT_EQ (button->getFont (), description->getFont ("Small Font  "));
	auto* pad = view<CXYPad> (2, inner ());
	ASSERT_NE (pad, nullptr);
	EXPECT_EQ (pad->getMax (), 2.f);
	// 131073 is the value the description gives to the named tag "tagPad", as the lookup test also
	// checks.
	EXPECT_EQ (pad->getTag (), 131073);
	auto* plain = inner ()->getView (3);
	ASSERT_NE (plain, nullptr);
	EXPECT_EQ (plain->getAlphaValue (), 0.5f); // from an <attribute> child

	// Every element went through the controller; an empty sub-controller
	// attribute still asks for one.
	EXPECT_EQ (controller.verified, 11);
	// A sub-controller attribute left empty still produces one request, even though no controller
	// is returned for it.
	EXPECT_EQ (controller.subControllerRequests, 1);
}

TEST_F (DescriptionBuild, AppliesDerivedAttributesBeforeTheTag)
{
	// The title is set before the tag, and the tag change runs the listener's
	// hooks, so what the listener writes into a label on registration stays.
	std::vector<std::string> expected = {
		"will:-1",     "did:3",
		"will:-1",     "did:3:1234.56",
		"will:-1",     "did:11",
		"will:0",      "did:7", // the controller's meter starts with tag 0
		"will:-1",     "did:4",
		"will:-1",     "did:20",
		"will:-1",     "did:21",
		"will:-1",     "did:131073",
	};
	// Each pair is the tag before and after the change; controls built from the description start
	// at -1, and "did:3:1234.56" shows the text already present when the hook runs.
	EXPECT_EQ (controller.log, expected);
	// The text the listener wrote during registration survives, because the title was applied
	// before the tag change ran the hook.
	EXPECT_EQ (view<CTextEdit> (1)->getText (), "refreshed");
}

TEST (DescriptionLookups, SectionsTagsColoursFontsAndCustomGroups)
{
	auto* d = new UIDescription (CResourceDescription ("TestEditor.uidesc"));
	ASSERT_TRUE (d->parse ());

	int32_t knobAction = 0;
	// The second argument creates the group when it is missing; the "Missing" lookups below show
	// that it is null without it and that the same object comes back on a second call.
	ASSERT_NE (d->getCustomAttributes ("Settings", true), nullptr);
	EXPECT_TRUE (d->getCustomAttributes ("Settings", true)->getIntegerAttribute ("KnobAction", knobAction));
	EXPECT_EQ (knobAction, 2);
	CRect editorSize;
	EXPECT_TRUE (d->getCustomAttributes ("UIEditController", true)->getRectAttribute ("EditorSize", editorSize));
	EXPECT_EQ (editorSize, CRect (0, 0, 800, 600));
	EXPECT_EQ (d->getCustomAttributes ("Missing"), nullptr);
	UIAttributes* created = d->getCustomAttributes ("Missing", true);
	ASSERT_NE (created, nullptr);
	EXPECT_EQ (d->getCustomAttributes ("Missing", true), created);

	const UIAttributes* editor = d->getViewAttributes ("Editor");
	ASSERT_NE (editor, nullptr);
	CPoint size;
	EXPECT_TRUE (editor->getPointAttribute ("size", size));
	EXPECT_EQ (size, CPoint (320, 280));
	// A template nested inside the custom section is not found by getViewAttributes.
	EXPECT_EQ (d->getViewAttributes ("DesignerOnly"), nullptr); // inside custom: not a template

	EXPECT_EQ (d->getTagForName ("tagPad"), 131073);
	// A quoted tag of four characters is packed with the first character in the top byte, so
	// 'T','r','v','k' is T << 24 | r << 16 | v << 8 | k.
	EXPECT_EQ (d->getTagForName ("tagCode"), ('T' << 24) | ('r' << 16) | ('v' << 8) | 'k');
	EXPECT_EQ (d->getTagForName ("tagBroken"), -1);
	EXPECT_EQ (d->getTagForName ("nothing"), -1);

	CColor c;
	// A name starting with "~ " refers to a built-in colour, and six hex digits after "#" get a
	// full alpha of 0xFF.
	EXPECT_TRUE (d->getColor ("~ RedCColor", c));
	EXPECT_EQ (c, kRedCColor);
	EXPECT_TRUE (d->getColor ("panel", c));
	EXPECT_EQ (c, CColor (0x20, 0x30, 0x40, 0x80));
	EXPECT_TRUE (d->getColor ("#102030", c));
	EXPECT_EQ (c, CColor (0x10, 0x20, 0x30, 0xFF));
	EXPECT_FALSE (d->getColor ("nope", c));

	EXPECT_EQ (d->getFont ("~ NormalFontVerySmall"), kNormalFontVerySmall);
	CFontDesc* font = d->getFont ("Small Font  "); // trailing blanks are part of the name
	ASSERT_NE (font, nullptr);
	EXPECT_EQ (font->getSize (), 8.);
	EXPECT_EQ (d->getFont ("Small Font"), nullptr);

	CBitmap* knob = d->getBitmap ("knob_strip");
	ASSERT_NE (knob, nullptr);
	EXPECT_EQ (knob->getWidth (), 40.);
	EXPECT_EQ (knob->getHeight (), 440.);
	// A second lookup returns the same pointer, so the bitmap is decoded only once.
	EXPECT_EQ (d->getBitmap ("knob_strip"), knob); // decoded once
	EXPECT_EQ (d->getBitmap ("no_such_bitmap"), nullptr);
	EXPECT_EQ (d->createView ("NoSuchTemplate", nullptr), nullptr);
	d->forget ();
}

TEST (DescriptionLookups, RejectsBrokenDocuments)
{
	const std::string documents[] = {
		"",
		"<vstgui-ui-description version=\"1\"><template name=\"x\">",  // not closed
		"<other-root/>",
		"<vstgui-ui-description><a></b></vstgui-ui-description>",
		"not xml at all",
	};
	for (const auto& text : documents)
	{
		// Each text must fail to parse and must leave no template behind, even when part of it was
		// well formed.
		auto* d = new UIDescription (text.data (), text.size ());
		EXPECT_FALSE (d->parse ()) << text;
		EXPECT_EQ (d->getViewAttributes ("x"), nullptr);
		d->forget ();
	}
	auto* missing = new UIDescription (CResourceDescription ("NoSuch.uidesc"));
	EXPECT_FALSE (missing->parse ());
	missing->forget ();

	// Unknown classes become containers; unknown sections and attributes are skipped.
	const std::string minimal =
		"<vstgui-ui-description version=\"1\"><whatever><x/></whatever>"
		"<template name=\"T\" class=\"NoSuchClass\" size=\"5, 6\" funny=\"1\">"
		"<view class=\"CView\" size=\"1, 1\"/></template></vstgui-ui-description>";
	auto* d = new UIDescription (minimal.data (), minimal.size ());
	ASSERT_TRUE (d->parse ());
	CView* v = d->createView ("T", nullptr);
	auto* container = dynamic_cast<CViewContainer*> (v);
	ASSERT_NE (container, nullptr);
	// A template size of "5, 6" gives a rectangle at the origin, and the unknown class still
	// becomes a container holding the child.
	EXPECT_EQ (container->getViewSize (), CRect (0, 0, 5, 6));
	EXPECT_EQ (container->getNbViews (), 1u);
	v->forget ();
	d->forget ();
}

TEST (DescriptionLifetime, ReferencesReturnToTheirStartAfterClose)
{
	const int32 views = CView::getNumInstances ();
	const int32 bitmaps = CBitmap::getNumInstances ();
	{
		TestEditor editor;
		TestController controller;
		auto* d = new UIDescription (CResourceDescription ("TestEditor.uidesc"));
		ASSERT_TRUE (d->parse ());
		auto* frame = new CFrame (CRect (0, 0, 0, 0), &editor);
		frame->open (nullptr);
		CView* v = d->createView ("Editor", &controller);
		ASSERT_NE (v, nullptr);
		EXPECT_EQ (v->getNbReference (), 1);
		frame->addView (v);
		// The tree is drawn once before closing, so the references taken while drawing are counted
		// as well.
		OffscreenPlatformFrame::of (frame)->renderAll ();
		EXPECT_GT (CView::getNumInstances (), views);
		EXPECT_EQ (frame->getNbReference (), 1);
		frame->forget ();
		EXPECT_EQ (CView::getNumInstances (), views);
		// Closing the frame releases every view, leaving only the test's own reference to the
		// description; the bitmap count is checked after that reference goes too.
		EXPECT_EQ (d->getNbReference (), 1);
		d->forget ();
	}
	EXPECT_EQ (CBitmap::getNumInstances (), bitmaps);
}

TEST_F (DescriptionBuild, RendersToAPNGThatShowsTheViews)
{
	// Values are set before drawing, so the pixel checks below show the state of each control.
	view<CAnimKnob> (0)->setValue (0.5f);
	auto* menu = view<COptionMenu> (2);
	menu->addEntry ("DEFAULT");
	menu->addEntry ("BASS AMP");
	menu->setValue (1.f);
	view<CTextEdit> (1)->setText ("-12.5 dB");
	view<CVuMeter> (3)->setValue (0.7f);
	view<CXYPad> (2, inner ())->setValue (CXYPad::calculateValue (0.25f, 0.75f));
	view<CTextButton> (1, inner ())->setValue (1.f);
	ASSERT_TRUE (offscreen ()->renderAll ());

	const std::string path = std::string (TARVIK_TEST_OUTPUT_DIR) + "/test_editor_render.png";
	ASSERT_TRUE (offscreen ()->writePNG (path));
	std::ifstream file (path, std::ios::binary);
	const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
	// The written file is read back and decoded to confirm that it is a PNG the size of the root
	// view, 320 by 280.
	auto png = PlatformGraphics::decodePNG (bytes.data (), bytes.size ());
	ASSERT_NE (png, nullptr);
	EXPECT_EQ (png->getWidth (), 320);
	EXPECT_EQ (png->getHeight (), 280);

	// The knob shows frame 5 of its strip (red 20 * k, green 40, blue 255 - 20 * k).
	CColor c;
	ASSERT_TRUE (offscreen ()->getPixel (30, 30, c));
	// Value 0.5 over 11 images picks image 0.5 * (11 - 1) = 5, so red is 20 * 5 = 100 and blue is
	// 255 - 100 = 155.
	EXPECT_EQ (c, CColor (100, 40, 155, 255));
	// The pressed kick-button image is not shown (value 0): upper half colour.
	ASSERT_TRUE (offscreen ()->getPixel (75, 145, c));
	EXPECT_EQ (c, CColor (0, 120, 0, 255));
	// The meter's lit part is the on bitmap, its unlit top the off bitmap.
	ASSERT_TRUE (offscreen ()->getPixel (270, 105, c));
	// At 0.7 the lit part reaches from the bottom past y 105, while y 12 near the top stays unlit.
	EXPECT_EQ (c, CColor (40, 220, 60, 255));
	ASSERT_TRUE (offscreen ()->getPixel (270, 12, c));
	EXPECT_EQ (c, CColor (30, 30, 30, 255));
}

TEST (DescriptionLookups, ControlTagTexts)
{
	struct Case
	{
		const char* text;
		int32_t tag;
	} cases[] = {
		{"0", 0},       {"131077", 131077}, {" 12 ", 12}, {"'Trvk'", ('T' << 24) | ('r' << 16) | ('v' << 8) | 'k'},
		{"'abc'", -1},  {"twelve", -1},     {"12x", -1},  {"", -1},
	};
	// Blanks around a number are ignored; a quoted code must have exactly four characters;
	// trailing text, words and an empty string all give -1.
	for (const auto& c : cases)
		EXPECT_EQ (UIDescription::parseTagValue (c.text), c.tag) << c.text;
}

namespace {

// The two lists record the order of verifications and destructions across every controller that
// shares them.
struct SubControllerLog
{
	std::vector<std::string> verified;
	std::vector<std::string> destroyed;
};

// Serves the sub-tree it was made for: its own listener, tags shifted by 100,
// and a refusal of every view when it is the "Dropped" controller.
class SubController : public IController
{
public:
	SubController (std::string name, SubControllerLog& log) : name (std::move (name)), log (log) {}
	~SubController () override { log.destroyed.push_back (name); }

	void valueChanged (CControl*) override {}
	// Tag "a" is registered as 1, so controls served by a sub-controller get 101.
	int32_t getTagForName (const char*, int32_t registeredTag) const override { return registeredTag + 100; }
	CView* verifyView (CView* view, const UIAttributes& a, const IUIDescription*) override
	{
		const auto* cls = a.getAttributeValue ("class");
		log.verified.push_back (name + ":" + (cls ? *cls : std::string ()));
		// Returning null drops the view, and the sub-controller made for it is destroyed at once.
		return name == "Dropped" ? nullptr : view;
	}

	std::string name;
	SubControllerLog& log;
};

class OuterController : public IController
{
public:
	explicit OuterController (SubControllerLog& log) : log (log) {}
	void valueChanged (CControl*) override {}
	IController* createSubController (const char* name, const IUIDescription*) override
	{
		// An empty name gives no sub-controller, so that view keeps the outer controller, its
		// listener and its unshifted tag.
		return std::string (name).empty () ? nullptr : new SubController (name, log);
	}
	CView* verifyView (CView* view, const UIAttributes& a, const IUIDescription*) override
	{
		const auto* cls = a.getAttributeValue ("class");
		log.verified.push_back (std::string ("outer:") + (cls ? *cls : std::string ()));
		return view;
	}
	SubControllerLog& log;
};

} // namespace

TEST (DescriptionSubControllers, ServeTheirSubTreeAndLiveAsLongAsItsView)
{
	const std::string doc =
		"<vstgui-ui-description version=\"1\">"
		"<control-tags><control-tag name=\"a\" tag=\"1\"/></control-tags>"
		"<template name=\"T\" class=\"CViewContainer\" size=\"100, 100\">"
		"  <view class=\"CViewContainer\" sub-controller=\"Group\" size=\"50, 50\">"
		"    <view class=\"CKickButton\" control-tag=\"a\" size=\"10, 10\"/>"
		"  </view>"
		"  <view class=\"CView\" sub-controller=\"Dropped\" size=\"5, 5\"/>"
		"  <view class=\"CKickButton\" control-tag=\"a\" sub-controller=\"\" size=\"10, 10\"/>"
		"</template></vstgui-ui-description>";
	const int32 views = CView::getNumInstances ();
	SubControllerLog log;
	OuterController outer (log);
	auto* d = new UIDescription (doc.data (), doc.size ());
	ASSERT_TRUE (d->parse ());
	auto* root = dynamic_cast<CViewContainer*> (d->createView ("T", &outer));
	ASSERT_NE (root, nullptr);

	// Of the three declared children, the one refused by the "Dropped" controller is not added.
	ASSERT_EQ (root->getNbViews (), 2u); // the refused view is gone
	auto* group = dynamic_cast<CViewContainer*> (root->getView (0));
	ASSERT_NE (group, nullptr);
	auto* inside = dynamic_cast<CControl*> (group->getView (0));
	ASSERT_NE (inside, nullptr);
	auto* groupController = dynamic_cast<SubController*> (group->getSubController ());
	ASSERT_NE (groupController, nullptr);
	EXPECT_EQ (inside->getListener (), groupController);
	EXPECT_EQ (inside->getTag (), 101);
	auto* outside = dynamic_cast<CControl*> (root->getView (1));
	EXPECT_EQ (outside->getListener (), &outer);
	EXPECT_EQ (outside->getTag (), 1);

	// Children are verified before their parent, and a view that declares a sub-controller is
	// verified by that sub-controller and not by the outer one.
	EXPECT_EQ (log.verified, (std::vector<std::string> {"Group:CKickButton", "Group:CViewContainer",
	                                                    "Dropped:CView", "outer:CKickButton",
	                                                    "outer:CViewContainer"}));
	// Only the controller whose view was refused is gone so far; "Group" lives until its container
	// is released with the root.
	EXPECT_EQ (log.destroyed, (std::vector<std::string> {"Dropped"}));
	root->forget ();
	EXPECT_EQ (log.destroyed, (std::vector<std::string> {"Dropped", "Group"}));
	EXPECT_EQ (CView::getNumInstances (), views);
	d->forget ();
}
