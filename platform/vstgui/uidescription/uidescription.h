#pragma once

// A parsed UI description document: fonts, colours, bitmaps (decoded when
// first asked for), control tags, custom attribute groups and view templates,
// and the building of a template into a view tree.
//
// Bitmaps of a document read from a linked-in resource are decoded once per
// process: every description of that document shares the decoded images,
// while each keeps bitmap objects of its own.

#include "vstgui/base.h"
#include "vstgui/resources.h"
#include "vstgui/uidescription/icontroller.h"
#include "vstgui/uidescription/iuidescription.h"
#include "vstgui/uidescription/uiattributes.h"

#include <cstddef>
#include <memory>
#include <string>

namespace VSTGUI {

class CView;

class UIDescription : public CBaseObject, public IUIDescription
{
public:
	// Reads the document from the embedded resource of that name (found
	// case-insensitively). A null factory means the built-in view factory.
	explicit UIDescription (const CResourceDescription& resource, IViewFactory* viewFactory = nullptr);
	// Reads the document from memory; the bytes must stay valid until parse().
	UIDescription (const void* data, std::size_t size, IViewFactory* viewFactory = nullptr);
	~UIDescription () override;

	// Stream-parses the document; false when it is missing, not well-formed,
	// or not a UI description.
	bool parse ();

	// Writes the parsed document as XML: every section, template, view and
	// attribute group, bitmaps with their data as read. The file is written
	// beside the target and renamed over it, so a failure leaves an existing
	// file whole; a target that exists but is not a regular file (a device,
	// FIFO, folder or link) is refused. False on any failure, also when an
	// attribute holds a control character that XML cannot carry.
	bool save (const std::string& path) const;

	// A new view (one reference, owned by the caller) built from the template,
	// or null when there is no such template.
	CView* createView (const char* templateName, IController* controller);

	// Attributes of the template element, or null.
	const UIAttributes* getViewAttributes (const char* templateName) const;
	// Attribute group of the custom section; created (empty but for its name)
	// when missing and `create` is set.
	UIAttributes* getCustomAttributes (const char* name, bool create = false);
	const UIAttributes* getCustomAttributes (const char* name) const;

	CBitmap* getBitmap (const char* name) const override;
	CFontDesc* getFont (const char* name) const override;
	bool getColor (const char* name, CColor& color) const override;
	int32_t getTagForName (const char* name) const override;
	IControlListener* getControlListener (const char* name) const override;
	IController* getController () const override;
	const IViewFactory* getViewFactory () const override;

	// Parses a control-tag value: decimal, or a four-character code in single
	// quotes ('abcd'); -1 for anything else.
	static int32_t parseTagValue (const std::string& text);

	struct Impl;

private:
	std::unique_ptr<Impl> impl;
};

} // VSTGUI
