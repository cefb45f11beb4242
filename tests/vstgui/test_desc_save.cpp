// Writing a description back (UIDescription::save), and the images that
// descriptions and resource bitmaps share within the process.

#include "test_desc_support.h"

#include "vstgui/uidescription/xmlparser.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

using namespace VSTGUI;
using namespace DescTest;

namespace {

std::string outputPath (const std::string& name)
{
	return std::string (TARVIK_TEST_OUTPUT_DIR) + "/" + name;
}

std::string readFile (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
}

// (used by the Linux-only test below)
[[maybe_unused]] void writeFile (const std::string& path, const std::string& content)
{
	std::ofstream out (path, std::ios::binary | std::ios::trunc);
	out << content;
}

std::string embedded (const char* name)
{
	const void* data = nullptr;
	std::size_t size = 0;
	if (!findEmbeddedResource (name, data, size))
		return {};
	return std::string (static_cast<const char*> (data), size);
}

//------------------------------------------------------------------------
// An element tree read apart from the description, to compare documents
// without trusting its reading: names, attributes in order, children, and
// the text of "data" elements (other text is layout). Read with expat where
// the build has it, so that it stays apart when the descriptions are read
// with the layer's own reader.
struct Element
{
	std::string name;
	std::vector<std::pair<std::string, std::string>> attributes;
	std::vector<std::unique_ptr<Element>> children;
	std::string text;
};

std::unique_ptr<Element> readTree (const std::string& xml)
{
	struct TreeBuilder : Xml::IContentHandler
	{
		std::unique_ptr<Element> root;
		std::vector<Element*> stack;

		bool startElement (std::string_view name, const Xml::Attribute* atts, std::size_t count) override
		{
			auto e = std::make_unique<Element> ();
			e->name = name;
			for (std::size_t i = 0; i < count; ++i)
				e->attributes.emplace_back (atts[i].name, atts[i].value);
			Element* raw = e.get ();
			if (stack.empty ())
				root = std::move (e);
			else
				stack.back ()->children.push_back (std::move (e));
			stack.push_back (raw);
			return true;
		}
		void endElement (std::string_view) override { stack.pop_back (); }
		void characterData (std::string_view text, bool) override
		{
			if (!stack.empty () && stack.back ()->name == "data")
				stack.back ()->text.append (text);
		}
	} builder;
#if defined(_WIN32)
	const Xml::Parser parser = Xml::parseDocument;
#else
	const Xml::Parser parser = Xml::parseWithExpat;
#endif
	return parser (xml.data (), xml.size (), builder) ? std::move (builder.root) : nullptr;
}

// Empty when equal, else the path of the first difference.
std::string firstDifference (const Element& a, const Element& b, const std::string& path = "")
{
	const std::string here = path + "/" + a.name;
	if (a.name != b.name)
		return here + " vs " + b.name;
	if (a.attributes != b.attributes)
		return here + " (attributes)";
	if (a.text != b.text)
		return here + " (text)";
	if (a.children.size () != b.children.size ())
		return here + " (number of children)";
	for (std::size_t i = 0; i < a.children.size (); ++i)
	{
		auto d = firstDifference (*a.children[i], *b.children[i], here + "[" + std::to_string (i) + "]");
		if (!d.empty ())
			return d;
	}
	return {};
}

std::vector<std::string> namesIn (const Element& root, const char* section, const char* item)
{
	std::vector<std::string> names;
	for (const auto& s : root.children)
		if (s->name == section)
			for (const auto& c : s->children)
				if (c->name == item)
					for (const auto& [key, value] : c->attributes)
						if (key == "name")
							names.push_back (value);
	return names;
}

bool samePixels (const IPlatformBitmap* a, const IPlatformBitmap* b)
{
	if (!a || !b)
		return a == b;
	return a->getWidth () == b->getWidth () && a->getHeight () == b->getHeight () &&
	       a->readPixels () == b->readPixels ();
}

// A template built into an open offscreen frame and rendered.
struct Built
{
	TestEditor editor;
	TestController controller;
	CFrame* frame {nullptr};
	CViewContainer* root {nullptr};

	Built (UIDescription& d, const char* templateName)
	{
		frame = new CFrame (CRect (0, 0, 0, 0), &editor);
		frame->open (nullptr);
		CView* view = d.createView (templateName, &controller);
		if (!view)
			return;
		root = dynamic_cast<CViewContainer*> (view);
		frame->setSize (view->getWidth (), view->getHeight ());
		frame->addView (view);
		OffscreenPlatformFrame::of (frame)->renderAll ();
	}
	~Built () { frame->forget (); }
	IPlatformBitmap* pixels () const { return OffscreenPlatformFrame::of (frame)->getBitmap (); }
};

// Class, rectangle, tag, value and bitmaps of every view, depth first.
std::string describeTree (CView* view)
{
	std::ostringstream out;
	out << typeid (*view).name () << " " << view->getViewSize ().left << "," << view->getViewSize ().top << ","
	    << view->getViewSize ().right << "," << view->getViewSize ().bottom;
	if (auto* c = dynamic_cast<CControl*> (view))
		out << " tag " << c->getTag () << " value " << c->getValue ();
	if (auto* b = view->getDrawBackground ())
		out << " bitmap " << b->getWidth () << "x" << b->getHeight ();
	out << "\n";
	if (auto* container = dynamic_cast<CViewContainer*> (view))
		for (uint32 i = 0; i < container->getNbViews (); ++i)
			out << describeTree (container->getView (i));
	return out.str ();
}

const char* kEscapes = R"(<?xml version="1.0" encoding="UTF-8"?>
<vstgui-ui-description version="1">
  <control-tags>
    <control-tag name="a&amp;b" tag="7"/>
  </control-tags>
  <colors>
    <color name="c&lt;1&gt;" rgba="#10203040"/>
  </colors>
  <custom>
    <attributes name="Settings" Path="/tmp/&quot;odd&quot; &amp; &lt;name&gt;" Lines="one&#10;two&#9;three&#13;"/>
  </custom>
  <template name="T" class="CViewContainer" origin="0, 0" size="40, 30" background-color="c&lt;1&gt;">
    <view class="CTextLabel" origin="1, 2" size="30, 10" title="plain">
      <attribute id="title" value="from child &amp; &quot;quoted&quot;"/>
    </view>
  </template>
</vstgui-ui-description>
)";

} // namespace

//------------------------------------------------------------------------
TEST (DescriptionSave, EscapesAttributesAndKeepsAttributeChildren)
{
	UIDescription d (kEscapes, std::strlen (kEscapes));
	ASSERT_TRUE (d.parse ());
	// an attribute group made after reading is saved too
	d.getCustomAttributes ("Added", true)->setAttribute ("EditorSize", "0, 0, 10, 20");
	const std::string path = outputPath ("escapes_saved.uidesc");
	ASSERT_TRUE (d.save (path));
	const std::string saved = readFile (path);

	UIDescription again (saved.data (), saved.size ());
	ASSERT_TRUE (again.parse ()) << saved;
	EXPECT_EQ (again.getTagForName ("a&b"), 7);
	CColor colour;
	ASSERT_TRUE (again.getColor ("c<1>", colour));
	EXPECT_EQ (colour, CColor (0x10, 0x20, 0x30, 0x40));
	const UIAttributes* settings = again.getCustomAttributes ("Settings");
	ASSERT_NE (settings, nullptr);
	EXPECT_EQ (*settings->getAttributeValue ("Path"), "/tmp/\"odd\" & <name>");
	EXPECT_EQ (*settings->getAttributeValue ("Lines"), "one\ntwo\tthree\r");
	ASSERT_NE (again.getCustomAttributes ("Added"), nullptr);
	EXPECT_EQ (*again.getCustomAttributes ("Added")->getAttributeValue ("EditorSize"), "0, 0, 10, 20");

	// The child <attribute> stays a child and wins over the element's own.
	EXPECT_NE (saved.find (R"(<attribute id="title" value="from child &amp; &quot;quoted&quot;"/>)"),
	           std::string::npos)
	    << saved;
	Built built (again, "T");
	ASSERT_NE (built.root, nullptr);
	auto* label = dynamic_cast<CTextLabel*> (built.root->getView (0));
	ASSERT_NE (label, nullptr);
	EXPECT_EQ (label->getText (), "from child & \"quoted\"");

	// What is saved reads back to the same document.
	ASSERT_TRUE (again.save (path + ".2"));
	EXPECT_EQ (readFile (path + ".2"), saved);
}

#if !defined(_WIN32)
// (Windows: PlatformFiles.ReplaceFileReplacesOnlyRegularFilesAndLeavesNothingBehind)
TEST (DescriptionSave, ReplacesOnlyRegularFilesAndLeavesNothingBehindOnFailure)
{
	UIDescription d (kEscapes, std::strlen (kEscapes));
	UIDescription unparsed (kEscapes, std::strlen (kEscapes));
	ASSERT_TRUE (d.parse ());
	const std::string folder = outputPath ("save_targets");
	std::filesystem::remove_all (folder);
	ASSERT_EQ (mkdir (folder.c_str (), 0755), 0);
	auto entries = [&] {
		std::set<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator (folder))
			names.insert (entry.path ().filename ().string ());
		std::string list;
		for (const auto& n : names)
			list += n + "\n";
		return list;
	};

	// An existing file is replaced, keeping its permissions.
	const std::string file = folder + "/existing.uidesc";
	writeFile (file, "old");
	ASSERT_EQ (chmod (file.c_str (), 0640), 0);
	EXPECT_TRUE (d.save (file));
	EXPECT_NE (readFile (file).find ("vstgui-ui-description"), std::string::npos);
	struct stat info {};
	ASSERT_EQ (stat (file.c_str (), &info), 0);
	EXPECT_EQ (info.st_mode & 0777, 0640u);

	// Refused: a FIFO (never opened), a folder, a link, a missing folder,
	// and a description that was never read. Nothing is left behind.
	const std::string fifo = folder + "/pipe";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0644), 0);
	EXPECT_FALSE (d.save (fifo));
	ASSERT_EQ (lstat (fifo.c_str (), &info), 0);
	EXPECT_TRUE (S_ISFIFO (info.st_mode));
	const std::string sub = folder + "/sub";
	ASSERT_EQ (mkdir (sub.c_str (), 0755), 0);
	EXPECT_FALSE (d.save (sub));
	const std::string link = folder + "/link";
	ASSERT_EQ (symlink (file.c_str (), link.c_str ()), 0);
	const std::string before = readFile (file);
	EXPECT_FALSE (d.save (link));
	EXPECT_EQ (readFile (file), before);
	EXPECT_FALSE (d.save (folder + "/missing/x.uidesc"));
	EXPECT_FALSE (d.save (""));
	EXPECT_FALSE (unparsed.save (folder + "/unparsed.uidesc"));
	{
		// a text XML cannot carry
		UIDescription bad (kEscapes, std::strlen (kEscapes));
		ASSERT_TRUE (bad.parse ());
		bad.getCustomAttributes ("Settings", true)->setAttribute ("Path", std::string ("a\x01b"));
		EXPECT_FALSE (bad.save (folder + "/bad.uidesc"));
		EXPECT_FALSE (bad.save (file));
		EXPECT_EQ (readFile (file), before);
	}
	EXPECT_EQ (entries (), "existing.uidesc\nlink\npipe\nsub\n");

	// A folder that cannot be written: the old file stays whole.
	if (geteuid () != 0) // root writes anyway
	{
		ASSERT_EQ (chmod (folder.c_str (), 0555), 0);
		EXPECT_FALSE (d.save (file));
		EXPECT_EQ (readFile (file), before);
		chmod (folder.c_str (), 0755);
	}
}
#endif

#if TARVIK_HAVE_PLUGIN_UIDESC

// The shipped document, built, saved, read back and built again.
TEST (DescriptionSave, ShippedDocumentRoundTripsWithEveryBitmapAndBuildsTheSame)
{
	const int32 views = CView::getNumInstances ();
	const int32 bitmaps = CBitmap::getNumInstances ();
	const std::string path = outputPath ("PluginGUI_saved.uidesc");
	std::remove (path.c_str ());
	{
		UIDescription original (CResourceDescription ("PluginGUI.uidesc"));
		ASSERT_TRUE (original.parse ());
		// Built first: every bitmap the editor shows is decoded before saving.
		Built first (original, "Editor");
		ASSERT_NE (first.root, nullptr);
		ASSERT_EQ (first.root->getNbViews (), 16u);
		ASSERT_TRUE (original.save (path));

		// The saved document is the shipped one, element for element.
		const std::string saved = readFile (path);
		auto shippedTree = readTree (embedded ("PluginGUI.uidesc"));
		auto savedTree = readTree (saved);
		ASSERT_NE (shippedTree, nullptr);
		ASSERT_NE (savedTree, nullptr);
		EXPECT_EQ (firstDifference (*shippedTree, *savedTree), "");

		// Read back through the layer from memory (decoded on its own, not
		// shared with the original).
		UIDescription copy (saved.data (), saved.size ());
		ASSERT_TRUE (copy.parse ());
		for (const auto& name : namesIn (*shippedTree, "control-tags", "control-tag"))
			EXPECT_EQ (copy.getTagForName (name.c_str ()), original.getTagForName (name.c_str ())) << name;
		const auto colourNames = namesIn (*shippedTree, "colors", "color");
		EXPECT_FALSE (colourNames.empty ());
		for (const auto& name : colourNames)
		{
			CColor a, b;
			EXPECT_TRUE (original.getColor (name.c_str (), a));
			EXPECT_TRUE (copy.getColor (name.c_str (), b));
			EXPECT_EQ (a, b) << name;
		}
		for (const auto& name : namesIn (*shippedTree, "fonts", "font"))
		{
			CFontDesc* a = original.getFont (name.c_str ());
			CFontDesc* b = copy.getFont (name.c_str ());
			ASSERT_TRUE (a && b) << name;
			EXPECT_EQ (a->getName (), b->getName ());
			EXPECT_EQ (a->getSize (), b->getSize ());
			EXPECT_EQ (a->getStyle (), b->getStyle ());
		}
		const auto bitmapNames = namesIn (*shippedTree, "bitmaps", "bitmap");
		EXPECT_GE (bitmapNames.size (), 30u);
		for (const auto& name : bitmapNames)
		{
			CBitmap* a = original.getBitmap (name.c_str ());
			CBitmap* b = copy.getBitmap (name.c_str ());
			ASSERT_TRUE (a && b) << name;
			EXPECT_TRUE (a->isLoaded ()) << name;
			EXPECT_NE (a->getPlatformBitmap (), b->getPlatformBitmap ()) << name;
			EXPECT_TRUE (samePixels (a->getPlatformBitmap (), b->getPlatformBitmap ())) << name;
		}
		for (const auto& t : shippedTree->children)
		{
			if (t->name != "template")
				continue;
			const std::string* name = nullptr;
			for (const auto& [key, value] : t->attributes)
				if (key == "name")
					name = &value;
			ASSERT_NE (name, nullptr);
			const UIAttributes* a = original.getViewAttributes (name->c_str ());
			const UIAttributes* b = copy.getViewAttributes (name->c_str ());
			ASSERT_TRUE (a && b) << *name;
			EXPECT_TRUE (std::equal (a->begin (), a->end (), b->begin (), b->end ())) << *name;
		}

		// Built again: the same views, and the same picture.
		Built second (copy, "Editor");
		ASSERT_NE (second.root, nullptr);
		EXPECT_EQ (describeTree (second.root), describeTree (first.root));
		EXPECT_TRUE (samePixels (first.pixels (), second.pixels ()));
		EXPECT_EQ (second.controller.log, first.controller.log);
		OffscreenPlatformFrame::of (second.frame)->writePNG (outputPath ("plugin_editor_from_saved.png"));

		// Saving what was read back gives the same file.
		ASSERT_TRUE (copy.save (path + ".2"));
		EXPECT_TRUE (readFile (path + ".2") == saved);
	}
	EXPECT_EQ (CView::getNumInstances (), views);
	EXPECT_EQ (CBitmap::getNumInstances (), bitmaps);
}

// Every editor of the shipped document shows the same decoded images, each
// through bitmap objects of its own; the images go with their last user.
TEST (SharedImages, DescriptionsOfOneDocumentDecodeEachImageOnce)
{
	const int32 bitmaps = CBitmap::getNumInstances ();
	const std::size_t images = getNumSharedImages ();
	auto* a = new UIDescription (CResourceDescription ("PluginGUI.uidesc"));
	auto* b = new UIDescription (CResourceDescription ("pluginGUI.UIDESC"));
	ASSERT_TRUE (a->parse ());
	ASSERT_TRUE (b->parse ());

	CBitmap* knobA = a->getBitmap ("KNOB_Chicken_130x101");
	ASSERT_NE (knobA, nullptr);
	ASSERT_TRUE (knobA->isLoaded ());
	EXPECT_TRUE (knobA->isSharedImage ());
	EXPECT_EQ (getNumSharedImages (), images + 1);
	CBitmap* knobB = b->getBitmap ("KNOB_Chicken_130x101");
	EXPECT_NE (knobA, knobB);
	EXPECT_EQ (knobA->getPlatformBitmap (), knobB->getPlatformBitmap ());
	EXPECT_EQ (getNumSharedImages (), images + 1);
	// another name of the same document is another image
	EXPECT_NE (a->getBitmap ("IN_FADER_310x101")->getPlatformBitmap (), knobA->getPlatformBitmap ());
	EXPECT_EQ (getNumSharedImages (), images + 2);
	EXPECT_EQ (CBitmap::getNumInstances (), bitmaps + 3);

	// Drawing into one bitmap gives it a copy of its own.
	CColor before;
	ASSERT_TRUE (knobB->getPixel (0, 0, before));
	{
		COffscreenContext context (knobA);
		context.setFillColor (CColor (1, 2, 3));
		context.drawRect (CRect (0, 0, 4, 4), kDrawFilled);
	}
	EXPECT_FALSE (knobA->isSharedImage ());
	EXPECT_NE (knobA->getPlatformBitmap (), knobB->getPlatformBitmap ());
	CColor after;
	ASSERT_TRUE (knobB->getPixel (0, 0, after));
	EXPECT_EQ (after, before);
	ASSERT_TRUE (knobA->getPixel (0, 0, after));
	EXPECT_EQ (after, CColor (1, 2, 3));

	// One description goes: its bitmaps go, the other's images stay.
	a->forget ();
	EXPECT_EQ (CBitmap::getNumInstances (), bitmaps + 1);
	EXPECT_EQ (getNumSharedImages (), images + 1);
	EXPECT_TRUE (b->getBitmap ("KNOB_Chicken_130x101")->isLoaded ());
	b->forget ();
	EXPECT_EQ (CBitmap::getNumInstances (), bitmaps);
	EXPECT_EQ (getNumSharedImages (), images);

	// Bitmaps of a linked-in PNG share its image too.
	auto* x = new CBitmap (CResourceDescription ("vuledoff.png"));
	auto* y = new CBitmap (CResourceDescription ("VULEDOFF.PNG"));
	ASSERT_TRUE (x->isLoaded ());
	EXPECT_TRUE (x->isSharedImage ());
	EXPECT_EQ (x->getPlatformBitmap (), y->getPlatformBitmap ());
	EXPECT_EQ (getNumSharedImages (), images + 1);
	x->forget ();
	y->forget ();
	EXPECT_EQ (getNumSharedImages (), images);
}

#endif

TEST (SharedImages, ResourceBitmapsShareAndDocumentsFromMemoryDoNot)
{
	const std::size_t images = getNumSharedImages ();
	{
		auto* a = new CBitmap (CResourceDescription ("meter_missing.png"));
		EXPECT_FALSE (a->isLoaded ());
		EXPECT_EQ (getNumSharedImages (), images);
		a->forget ();
	}

	// The test description from the registry shares; the same bytes handed
	// over as memory (which may go away after parse) do not.
	const std::string bytes = embedded ("TestEditor.uidesc");
	ASSERT_FALSE (bytes.empty ());
	auto* fromRegistry = new UIDescription (CResourceDescription ("TestEditor.uidesc"));
	auto* again = new UIDescription (CResourceDescription ("TestEditor.uidesc"));
	auto* fromMemory = new UIDescription (bytes.data (), bytes.size ());
	ASSERT_TRUE (fromRegistry->parse ());
	ASSERT_TRUE (again->parse ());
	ASSERT_TRUE (fromMemory->parse ());
	CBitmap* shared = fromRegistry->getBitmap ("knob_strip");
	ASSERT_TRUE (shared && shared->isLoaded ());
	EXPECT_EQ (again->getBitmap ("knob_strip")->getPlatformBitmap (), shared->getPlatformBitmap ());
	CBitmap* own = fromMemory->getBitmap ("knob_strip");
	ASSERT_TRUE (own && own->isLoaded ());
	EXPECT_FALSE (own->isSharedImage ());
	EXPECT_NE (own->getPlatformBitmap (), shared->getPlatformBitmap ());
	EXPECT_TRUE (samePixels (own->getPlatformBitmap (), shared->getPlatformBitmap ()));
	EXPECT_EQ (getNumSharedImages (), images + 1);
	fromRegistry->forget ();
	again->forget ();
	fromMemory->forget ();
	EXPECT_EQ (getNumSharedImages (), images);
}
