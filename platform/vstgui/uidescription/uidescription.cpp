/*
 * Reads an XML UI description from a linked-in resource or from caller memory into a tree of
 * UINode, using a streaming parse. It then indexes the top-level sections into name maps for
 * templates, custom groups, bitmaps, fonts, tags and colours. The lookup methods read those maps;
 * fonts and bitmaps are created on their first request and cached until the document is cleared.
 * createView walks a template's subtree while keeping a stack of controllers, so each element asks
 * the innermost sub-controller for views, tags and listeners. save writes the same tree back as
 * XML text. parse must succeed before any lookup finds document entries, and each call to it first
 * drops the previous tree and its caches.
 */
#include "vstgui/uidescription/uidescription.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cfont.h"
#include "vstgui/parse_util.h"
#include "vstgui/uidescription/uiviewfactory.h"
#include "vstgui/uidescription/xmlparser.h"

#include "vstgui/cviewcontainer.h"
#include "vstgui/platform/platformsupport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace VSTGUI {

namespace {

// One XML element. It owns its children, and its attributes keep document order, so that save
// writes them back the way they were read.
struct UINode
{
	std::string name;
	UIAttributes attributes;
	std::vector<std::unique_ptr<UINode>> children;
	// Character data, kept only for bitmap data elements. Text that stands
	// unchanged in a linked-in document is not copied: span points at it.
	std::string data;
	// When span is non-null the text lives in the document bytes and data stays empty;
	// characterData never lets both hold text at once.
	const char* span {nullptr};
	std::size_t spanSize {0};

	std::string_view text () const { return span ? std::string_view (span, spanSize) : std::string_view (data); }
};

} // namespace

struct UIDescription::Impl
{
	// document source
	std::string resourceName;
	// Not owned and only read inside parse, so the caller's bytes may go away after that.
	const void* memoryData {nullptr};
	std::size_t memorySize {0};
	IViewFactory* viewFactory {nullptr};

	// parsed document
	std::unique_ptr<UINode> root;
	// These maps point into the tree owned by root and are valid only until clearDocument resets
	// it. std::less<> lets lookups use a string_view without building a string.
	std::map<std::string, UINode*, std::less<>> templates;
	std::map<std::string, UINode*, std::less<>> customGroups;
	std::map<std::string, UINode*, std::less<>> bitmapNodes;
	std::map<std::string, int32_t, std::less<>> tags;
	std::map<std::string, CColor, std::less<>> colors;
	std::map<std::string, UINode*, std::less<>> fontNodes;

	// made on first use, owned (one reference each)
	mutable std::map<std::string, CBitmap*, std::less<>> bitmaps;
	// Mutable, like bitmaps above, so that the const getters can fill the caches. Each entry holds
	// the one reference made by new.
	mutable std::map<std::string, CFontDesc*, std::less<>> fonts;

	// controllers in charge while a template is built
	mutable std::vector<IController*> controllers;

	const IViewFactory* factory () const
	{
		// A null factory given to the constructor falls back to the process-wide default factory.
		return viewFactory ? viewFactory : &UIViewFactory::getDefault ();
	}
	CView* createViewFromNode (const UINode& node, const IUIDescription* description);

	// Names the document in the process-wide image table; empty when the
	// document came from memory that may go away.
	std::string documentKey;


	~Impl ();
	void clearDocument ();
	void index ();
};

UIDescription::Impl::~Impl ()
{
	clearDocument ();
}

void UIDescription::Impl::clearDocument ()
{
	// Releases the reference each cache holds. The node maps hold raw pointers into the tree, so
	// they are cleared before root is reset. documentKey is cleared so that a later parse from
	// memory does not reuse the shared image key.
	for (auto& entry : bitmaps)
	{
		if (entry.second)
			entry.second->forget ();
	}
	bitmaps.clear ();
	for (auto& entry : fonts)
	{
		if (entry.second)
			entry.second->forget ();
	}
	fonts.clear ();
	templates.clear ();
	customGroups.clear ();
	bitmapNodes.clear ();
	tags.clear ();
	colors.clear ();
	fontNodes.clear ();
	root.reset ();
	documentKey.clear ();
}

// Builds the lookup tables from the top-level sections.
void UIDescription::Impl::index ()
{
	// Requires a non-null root; parse calls this only after a successful read.
	for (auto& section : root->children)
	{
		const std::string& kind = section->name;
		// A template is indexed by its own name attribute; in other sections, the children are
		// indexed by theirs. Children without a name are skipped. emplace keeps the first entry of
		// a duplicated name and ignores later ones.
		if (kind == "template")
		{
			if (const auto* name = section->attributes.getAttributeValue ("name"))
				templates.emplace (*name, section.get ());
			continue;
		}
		for (auto& child : section->children)
		{
			const auto* name = child->attributes.getAttributeValue ("name");
			if (!name)
				continue;
			if (kind == "custom" && child->name == "attributes")
				customGroups.emplace (*name, child.get ());
			else if (kind == "bitmaps" && child->name == "bitmap")
				bitmapNodes.emplace (*name, child.get ());
			else if (kind == "fonts" && child->name == "font")
				fontNodes.emplace (*name, child.get ());
			else if (kind == "control-tags" && child->name == "control-tag")
			{
				const auto* tag = child->attributes.getAttributeValue ("tag");
				// A control-tag without a tag attribute maps to -1; tag="'abcd'" maps to the
				// four-character code that parseTagValue builds.
				tags.emplace (*name, tag ? parseTagValue (*tag) : -1);
			}
			else if (kind == "colors" && child->name == "color")
			{
				CColor color;
				const auto* rgba = child->attributes.getAttributeValue ("rgba");
				// A colour whose rgba text does not parse is left out, and getColor then tries the
				// name itself as a literal.
				if (rgba && parseColor (*rgba, color))
					colors.emplace (*name, color);
			}
		}
	}
}

namespace {

// Builds the node tree of a document from the reader's events.
class DescriptionReader : public Xml::IContentHandler
{
public:
	// stable: the document lives as long as the process (linked-in bytes),
	// so bitmap data that stands in it unchanged need not be copied.
	DescriptionReader (std::unique_ptr<UINode>& r, bool stable) : root (r), stableDocument (stable) {}

	// The first element must be vstgui-ui-description, and only one root is accepted. Any other
	// first element, or a second root, returns false to the parser.
	bool startElement (std::string_view name, const Xml::Attribute* atts, std::size_t count) override
	{
		if (stack.empty ())
		{
			if (root || name != "vstgui-ui-description")
				return false; // not a UI description
			root = std::make_unique<UINode> ();
			root->name = name;
			for (std::size_t i = 0; i < count; ++i)
				root->attributes.setAttribute (atts[i].name, atts[i].value);
			stack.push_back (root.get ());
			return true;
		}
		// parent is the element that is still open; the stack holds one pointer per open element,
		// root first.
		UINode* parent = stack.back ();
		// An <attribute id=".." value=".."/> child of a view adds to the
		// view's own attributes.
		if (name == "attribute" && stack.size () > 1 && (parent->name == "view" || parent->name == "template"))
		{
			const std::string_view* id = nullptr;
			const std::string_view* value = nullptr;
			for (std::size_t i = 0; i < count; ++i)
			{
				if (atts[i].name == "id")
					id = &atts[i].value;
				else if (atts[i].name == "value")
					value = &atts[i].value;
			}
			if (id && value)
				parent->attributes.setAttribute (*id, *value);
		}
		// The attribute element is still added as a child. writeNode relies on this to write it
		// back as a child instead of as an inline attribute.
		auto node = std::make_unique<UINode> ();
		node->name = name;
		for (std::size_t i = 0; i < count; ++i)
			node->attributes.setAttribute (atts[i].name, atts[i].value);
		UINode* raw = node.get ();
		parent->children.push_back (std::move (node));
		stack.push_back (raw);
		return true;
	}

	void endElement (std::string_view) override
	{
		// The guard keeps an unmatched end event from popping an empty stack.
		if (!stack.empty ())
			stack.pop_back ();
	}

	void characterData (std::string_view text, bool inDocument) override
	{
		// Only bitmap data is kept; it is the bulk of the document.
		if (stack.size () < 3 || stack.back ()->name != "data" || stack[stack.size () - 2]->name != "bitmap" ||
		    text.empty ())
			return;
		// The span path lasts only while each chunk follows the previous one in the document
		// bytes. For example, chunks at offsets 100 (50 bytes) and 150 (30 bytes) give a span at
		// 100 of 80 bytes. A chunk that is not from the document, or that is not adjacent, moves
		// to the owned-copy path for the rest of the element.
		UINode& node = *stack.back ();
		// The text as it stands in the document, continuing the span so far?
		if (stableDocument && inDocument && node.data.empty () &&
		    (!node.span || node.span + node.spanSize == text.data ()))
		{
			if (!node.span)
				node.span = text.data ();
			node.spanSize += text.size ();
			return;
		}
		if (node.span)
		{
			// The span so far is copied into data once and then cleared, so text() switches to
			// data and later chunks append behind it.
			node.data.assign (node.span, node.spanSize);
			node.span = nullptr;
			node.spanSize = 0;
		}
		node.data.append (text);
	}

private:
	std::unique_ptr<UINode>& root;
	bool stableDocument;
	std::vector<UINode*> stack;
};

} // namespace

UIDescription::UIDescription (const CResourceDescription& resource, IViewFactory* viewFactory)
: impl (std::make_unique<Impl> ())
{
	// Only the source is recorded here; nothing is read until parse.
	impl->resourceName = resource.getName ();
	impl->viewFactory = viewFactory;
}

UIDescription::UIDescription (const void* data, std::size_t size, IViewFactory* viewFactory)
: impl (std::make_unique<Impl> ())
{
	impl->memoryData = data;
	impl->memorySize = size;
	impl->viewFactory = viewFactory;
}

UIDescription::~UIDescription () = default;

bool UIDescription::parse ()
{
	// Drops the previous tree, maps and cached fonts and bitmaps, so a second parse starts clean.
	impl->clearDocument ();
	const void* data = impl->memoryData;
	std::size_t size = impl->memorySize;
	// A resource name takes precedence over memory; if the resource cannot be found, parse returns
	// false.
	if (!impl->resourceName.empty ())
	{
		if (!findEmbeddedResource (impl->resourceName.c_str (), data, size))
			return false;
	}
	if (!data)
		return false;

	// Linked-in bytes outlive every description; memory handed to the
	// constructor need only last until here.
	DescriptionReader reader (impl->root, !impl->resourceName.empty ());
	// The reader is told the bytes are stable only for a resource, so memory documents always copy
	// their bitmap text.
	const bool ok = Xml::getDescriptionParser () (static_cast<const char*> (data), size, reader);
	// If the parser fails, or the input had no matching root, the partial tree is dropped and
	// index is not run, so every lookup stays empty.
	if (!ok || !impl->root)
	{
		impl->root.reset ();
		return false;
	}
	impl->index ();
	if (!impl->resourceName.empty ())
	{
		char key[64];
		// The key is built from the address and size of the linked-in bytes, as
		// "uidesc:<address>:<size>/". Every description of the same resource in the process gets
		// the same key, and getBitmap appends the bitmap name to it.
		std::snprintf (key, sizeof (key), "uidesc:%p:%zu/", data, size);
		impl->documentKey = key;
	}
	return true;
}

int32_t UIDescription::parseTagValue (const std::string& text)
{
	auto t = trim (text);
	// The trimmed text must be exactly six characters with quotes at both ends. The four inner
	// bytes are packed first-to-last, high byte first, so 'abcd' gives 0x61626364.
	if (t.size () == 6 && t.front () == '\'' && t.back () == '\'')
	{
		uint32_t code = 0;
		for (std::size_t i = 1; i < 5; ++i)
			code = (code << 8) | static_cast<uint8_t> (t[i]);
		return static_cast<int32_t> (code);
	}
	int32_t value = -1;
	// Invalid text and the text "-1" both give -1.
	if (!parseInteger (t, value))
		return -1;
	return value;
}

const UIAttributes* UIDescription::getViewAttributes (const char* templateName) const
{
	if (!templateName)
		return nullptr;
	// A null name or an unknown template gives null.
	auto it = impl->templates.find (std::string_view (templateName));
	return it == impl->templates.end () ? nullptr : &it->second->attributes;
}

UIAttributes* UIDescription::getCustomAttributes (const char* name, bool create)
{
	if (!name)
		return nullptr;
	auto it = impl->customGroups.find (std::string_view (name));
	if (it != impl->customGroups.end ())
		return &it->second->attributes;
	// With create set, null is still returned before a successful parse, because there is no root
	// to add to.
	if (!create || !impl->root)
		return nullptr;
	UINode* custom = nullptr;
	// The first custom section is used; if there is none, one is appended as the last child of
	// root.
	for (auto& section : impl->root->children)
	{
		if (section->name == "custom")
		{
			custom = section.get ();
			break;
		}
	}
	if (!custom)
	{
		auto node = std::make_unique<UINode> ();
		node->name = "custom";
		custom = node.get ();
		impl->root->children.push_back (std::move (node));
	}
	auto node = std::make_unique<UINode> ();
	node->name = "attributes";
	node->attributes.setAttribute ("name", name);
	UINode* raw = node.get ();
	custom->children.push_back (std::move (node));
	// The new group is indexed at once, so the next lookup of that name finds it instead of
	// creating another.
	impl->customGroups.emplace (name, raw);
	return &raw->attributes;
}

const UIAttributes* UIDescription::getCustomAttributes (const char* name) const
{
	if (!name)
		return nullptr;
	auto it = impl->customGroups.find (std::string_view (name));
	return it == impl->customGroups.end () ? nullptr : &it->second->attributes;
}

bool UIDescription::getColor (const char* name, CColor& color) const
{
	if (!name)
		return false;
	std::string_view n (name);
	// Built-in names are checked first, so a document colour with the same name never replaces a
	// built-in one. Document colours come next, then literal text.
	if (getBuiltInColor (std::string (n), color))
		return true;
	auto it = impl->colors.find (n);
	if (it != impl->colors.end ())
	{
		color = it->second;
		return true;
	}
	return parseColor (n, color);
}

int32_t UIDescription::getTagForName (const char* name) const
{
	if (!name)
		return -1;
	auto it = impl->tags.find (std::string_view (name));
	// The document's tag is only a default. The innermost controller may replace it, and outside
	// createView the stack is empty, so the document value is returned.
	int32_t tag = it == impl->tags.end () ? -1 : it->second;
	if (!impl->controllers.empty () && impl->controllers.back ())
		tag = impl->controllers.back ()->getTagForName (name, tag);
	return tag;
}

IControlListener* UIDescription::getControlListener (const char* name) const
{
	if (impl->controllers.empty () || !impl->controllers.back ())
		return nullptr;
	// A null name is passed to the controller as an empty string.
	return impl->controllers.back ()->getControlListener (name ? name : "");
}

IController* UIDescription::getController () const
{
	return impl->controllers.empty () ? nullptr : impl->controllers.back ();
}

const IViewFactory* UIDescription::getViewFactory () const
{
	return impl->factory ();
}

CFontDesc* UIDescription::getFont (const char* name) const
{
	if (!name)
		return nullptr;
	// Built-in fonts are checked first and are not cached here.
	if (auto font = getBuiltInFont (name))
		return font;
	auto cached = impl->fonts.find (std::string_view (name));
	if (cached != impl->fonts.end ())
		return cached->second;
	auto it = impl->fontNodes.find (std::string_view (name));
	if (it == impl->fontNodes.end ())
		return nullptr;
	const UIAttributes& a = it->second->attributes;
	const std::string* face = a.getAttributeValue ("font-name");
	// If the font element has no size, or its size does not parse, the size stays 12; if it has no
	// font-name, the face is Arial.
	double size = 12.;
	a.getDoubleAttribute ("size", size);
	int32_t style = kNormalFace;
	bool flag = false;
	// Each style bit is added only when its attribute reads as true; for example, bold="true" with
	// italic="false" gives kNormalFace | kBoldFace.
	if (a.getBooleanAttribute ("bold", flag) && flag)
		style |= kBoldFace;
	if (a.getBooleanAttribute ("italic", flag) && flag)
		style |= kItalicFace;
	if (a.getBooleanAttribute ("underline", flag) && flag)
		style |= kUnderlineFace;
	if (a.getBooleanAttribute ("strike-through", flag) && flag)
		style |= kStrikethroughFace;
	auto* font = new CFontDesc (face ? *face : std::string ("Arial"), size, style);
	// The cache keeps the reference from new until clearDocument releases it.
	impl->fonts.emplace (name, font);
	return font;
}

CBitmap* UIDescription::getBitmap (const char* name) const
{
	// Null and empty names give null without a lookup.
	if (!name || !*name)
		return nullptr;
	auto cached = impl->bitmaps.find (std::string_view (name));
	if (cached != impl->bitmaps.end ())
		return cached->second;
	auto it = impl->bitmapNodes.find (std::string_view (name));
	if (it == impl->bitmapNodes.end ())
		return nullptr;
	UINode& node = *it->second;
	CBitmap* bitmap = nullptr;
	// Uses the first data child whose encoding is base64 or not given; data children with any
	// other encoding are skipped.
	for (auto& child : node.children)
	{
		if (child->name != "data")
			continue;
		const auto* encoding = child->attributes.getAttributeValue ("encoding");
		if (encoding && *encoding != "base64")
			continue;
		// The text stays: save() writes it back.
		const std::string_view text = child->text ();
		// The decoder captures a view of the node's text, which stays valid as long as the tree
		// does.
		auto readPNG = [text] (std::vector<uint8_t>& png) { return base64Decode (text, png); };
		bitmap = new CBitmap ();
		// With a document key, the image is requested under the key plus the bitmap name (for
		// example, key + "knob"), and loadSharedPNG is given the decoder. Without a key, the bytes
		// are decoded here and loaded directly.
		if (!impl->documentKey.empty ())
			bitmap->loadSharedPNG (impl->documentKey + name, readPNG);
		else
		{
			std::vector<uint8_t> bytes;
			if (readPNG (bytes))
				bitmap->loadPNG (bytes.data (), bytes.size ());
		}
		// The loop stops after the first usable data child, even if decoding failed. bitmap is
		// then non-null, so the resource fallback below is skipped.
		break;
	}
	if (!bitmap)
	{
		// No inline data: a linked-in resource of that name (the "path"
		// attribute names a file of the design machine and is never opened).
		const void* data = nullptr;
		std::size_t size = 0;
		std::string resource (name);
		// The name is tried as a resource first; if that fails, the name with ".png" appended is
		// used.
		if (!findEmbeddedResource (resource.c_str (), data, size))
			resource += ".png";
		bitmap = new CBitmap (CResourceDescription (resource));
	}
	// A bitmap object is cached for any indexed name, even one that loaded nothing, so getBitmap
	// returns non-null for every name in the bitmaps section.
	impl->bitmaps.emplace (name, bitmap);
	return bitmap;
}

CView* UIDescription::Impl::createViewFromNode (const UINode& node, const IUIDescription* description)
{
	const UIAttributes& attributes = node.attributes;
	// May be null when createView was given no controller; in that case, only the factory builds
	// views.
	IController* controller = controllers.empty () ? nullptr : controllers.back ();

	// 1. a sub-controller for this element's sub-tree
	IController* subController = nullptr;
	// The sub-controller is pushed so that this element and all its descendants ask it for views,
	// tags and listeners; getTagForName and getControlListener read the top of the stack.
	if (const auto* name = attributes.getAttributeValue ("sub-controller"))
	{
		if (controller)
			subController = controller->createSubController (name->c_str (), description);
		if (subController)
		{
			controllers.push_back (subController);
			controller = subController;
		}
	}

	// 2.-4. the controller's view, or the declared class; then the declared
	// class's attributes
	CView* view = controller ? controller->createView (attributes, description) : nullptr;
	// When the controller supplies the view, the factory only applies the attributes. Otherwise
	// the factory creates the declared class and applies them itself.
	if (view)
		factory ()->applyAttributeValues (view, attributes, description);
	else
		view = factory ()->createView (attributes, description);

	// 5. children in document order
	if (auto* container = dynamic_cast<CViewContainer*> (view))
	{
		for (const auto& child : node.children)
		{
			// Only view children become views; attribute children and other elements are skipped.
			if (child->name != "view")
				continue;
			if (CView* childView = createViewFromNode (*child, description))
			{
				// A child the container refuses is released, so it does not leak.
				if (!container->addView (childView))
					childView->forget ();
			}
		}
	}

	// 6. verification, after the children
	if (view && controller)
	{
		// verifyView may return another view or null. The original is released only if nothing
		// else holds or parents it, so a view still in use is not destroyed.
		CView* verified = controller->verifyView (view, attributes, description);
		if (!verified && view->getNbReference () == 1 && !view->getParentView ())
			view->forget ();
		view = verified;
	}

	// 7. the sub-controller lives as long as the view
	if (subController)
	{
		// The pop comes before the attach so that sibling elements see the outer controller again.
		// The sub-controller is then either handed to the view or deleted here when there is no
		// view.
		controllers.pop_back ();
		if (view)
			view->setSubController (subController);
		else
			delete subController;
	}
	return view;
}

CView* UIDescription::createView (const char* templateName, IController* controller)
{
	if (!templateName)
		return nullptr;
	auto it = impl->templates.find (std::string_view (templateName));
	if (it == impl->templates.end ())
		return nullptr;
	// The given controller, which may be null, is in charge only while this template is built; the
	// push and pop keep the stack balanced for nested builds.
	impl->controllers.push_back (controller);
	CView* view = impl->createViewFromNode (*it->second, this);
	impl->controllers.pop_back ();
	return view;
}

namespace {

// False for text that XML cannot hold (control characters other than tab,
// line feed and carriage return): the file would not read back.
bool appendEscaped (std::string& out, std::string_view text, bool attribute)
{
	// plain marks the start of the run not yet copied, so plain text is appended in whole runs.
	// For example, "a&b" appends "a", then "&amp;", then "b".
	std::size_t plain = 0;
	for (std::size_t i = 0; i < text.size (); ++i)
	{
		const char* entity = nullptr;
		const auto code = static_cast<unsigned char> (text[i]);
		if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
			return false;
		switch (text[i])
		{
			case '&': entity = "&amp;"; break;
			case '<': entity = "&lt;"; break;
			case '>': entity = "&gt;"; break;
			// A carriage return is escaped in all text, not only attributes, so that it is not
			// turned into a line feed on reading.
			case '\r': entity = "&#13;"; break;
			// a parser turns these into blanks inside attribute values
			case '"': entity = attribute ? "&quot;" : nullptr; break;
			case '\n': entity = attribute ? "&#10;" : nullptr; break;
			case '\t': entity = attribute ? "&#9;" : nullptr; break;
			default: break;
		}
		if (!entity)
			continue;
		out.append (text.substr (plain, i - plain));
		out.append (entity);
		plain = i + 1;
	}
	out.append (text.substr (plain));
	return true;
}

bool writeNode (std::string& out, const UINode& node, int depth)
{
	// Each depth level indents by one tab; children are written at depth + 1.
	out.append (static_cast<std::size_t> (depth), '\t');
	out += '<';
	out += node.name;
	// A view's <attribute id value/> children were merged into its own
	// attributes when read; they are written back as children only.
	std::vector<std::string_view> fromChildren;
	// The ids collected are those of attribute children that have both id and value, the same test
	// the reader used when merging them. Those names are then skipped among the element's own
	// attributes so they are not written twice.
	if (node.name == "view" || node.name == "template")
	{
		for (const auto& child : node.children)
		{
			if (child->name != "attribute")
				continue;
			const auto* id = child->attributes.getAttributeValue ("id");
			if (id && child->attributes.getAttributeValue ("value"))
				fromChildren.push_back (*id);
		}
	}
	for (const auto& [name, value] : node.attributes)
	{
		if (std::find (fromChildren.begin (), fromChildren.end (), name) != fromChildren.end ())
			continue;
		out += ' ';
		out += name;
		out += "=\"";
		if (!appendEscaped (out, value, true))
			return false;
		out += '"';
	}
	const std::string_view text = node.text ();
	// An element with neither children nor text is written self-closing.
	if (node.children.empty () && text.empty ())
	{
		out += "/>\n";
		return true;
	}
	out += '>';
	// Text is written right after the opening tag and before any children, so bitmap data is
	// written back as it was read.
	if (!text.empty () && !appendEscaped (out, text, false))
		return false;
	if (!node.children.empty ())
	{
		out += '\n';
		for (const auto& child : node.children)
			if (!writeNode (out, *child, depth + 1))
				return false;
		out.append (static_cast<std::size_t> (depth), '\t');
	}
	out += "</";
	out += node.name;
	out += ">\n";
	return true;
}

} // namespace

bool UIDescription::save (const std::string& path) const
{
	if (!impl->root)
		return false;
	std::string out;
	std::size_t estimate = 0;
	// Reserves the size of the bitmap text plus 64 KiB for the rest, so the buffer does not have
	// to grow repeatedly for large images.
	for (const auto& entry : impl->bitmapNodes)
		for (const auto& child : entry.second->children)
			estimate += child->text ().size ();
	out.reserve (estimate + (64 << 10));
	out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
	// If an attribute cannot be escaped, false is returned before anything reaches the file.
	if (!writeNode (out, *impl->root, 0))
		return false;
	return PlatformSupport::replaceFile (path, out);
}

} // VSTGUI
