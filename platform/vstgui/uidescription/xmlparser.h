#pragma once

// Stream reading of XML documents held in memory, for the UI description.
// Two readers give the same events for the same document:
// - parseDocument, the layer's own (every build; the one on Windows);
// - parseWithExpat, over expat (builds that have expat: Linux).
// Both take UTF-8 (an encoding declaration is not looked at), check that the
// document is well-formed, resolve the five predefined entities and
// character references, and normalise line ends and attribute whitespace as
// XML 1.0 asks. Where they differ: parseDocument reads no DTD, so a document
// type declaration is an error there (UI descriptions have none) and no
// entity is ever defined or expanded beyond the predefined ones; and it
// takes the name characters of XML 1.0's fifth edition, expat those of the
// fourth (the two differ only for some characters beyond ASCII).

#include <cstddef>
#include <string_view>

namespace VSTGUI {
namespace Xml {

struct Attribute
{
	std::string_view name;
	std::string_view value;
};

// The events of one parse. The views are valid during the call only.
class IContentHandler
{
public:
	virtual ~IContentHandler () = default;
	// False stops the parse, which then fails.
	virtual bool startElement (std::string_view name, const Attribute* attributes, std::size_t count) = 0;
	virtual void endElement (std::string_view name) = 0;
	// Text of an element, in one or more pieces. inDocument: text is a
	// slice of the document given to the parse (its bytes as they stand
	// there); otherwise it is a decoded copy (an entity, a reference or a
	// line end was replaced).
	virtual void characterData (std::string_view text, bool inDocument) = 0;
};

using Parser = bool (*) (const char* document, std::size_t size, IContentHandler& handler);

// True when the whole document was read and is well-formed.
bool parseDocument (const char* document, std::size_t size, IContentHandler& handler);
bool parseWithExpat (const char* document, std::size_t size, IContentHandler& handler);

// The reader UI descriptions are parsed with: expat where the build has it,
// otherwise parseDocument. Tests run the descriptions through the other
// reader with setDescriptionParser (null brings the default back), which
// answers the one it replaced.
Parser getDescriptionParser ();
Parser setDescriptionParser (Parser parser);

} // Xml
} // VSTGUI
