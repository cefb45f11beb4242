// The expat reader (see xmlparser.h); built where expat is available.

#include "vstgui/uidescription/xmlparser.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace VSTGUI {
namespace Xml {
namespace {

// State shared with the expat callbacks through the user data. attributes is refilled on each
// start tag, so the array passed to the handler is valid only during that call.
struct ExpatReader
{
	XML_Parser parser;
	const char* document;
	std::size_t size;
	IContentHandler& handler;
	std::vector<Attribute> attributes;
};

void XMLCALL onStartElement (void* userData, const XML_Char* name, const XML_Char** atts)
{
	auto& reader = *static_cast<ExpatReader*> (userData);
	reader.attributes.clear ();
	// expat passes attributes as alternating name and value pointers, ending in a null.
	for (auto a = atts; a && *a; a += 2)
		reader.attributes.push_back ({a[0], a[1]});
	if (!reader.handler.startElement (name, reader.attributes.data (), reader.attributes.size ()))
		XML_StopParser (reader.parser, XML_FALSE);
}

void XMLCALL onEndElement (void* userData, const XML_Char* name)
{
	static_cast<ExpatReader*> (userData)->handler.endElement (name);
}

void XMLCALL onCharacterData (void* userData, const XML_Char* s, int len)
{
	auto& reader = *static_cast<ExpatReader*> (userData);
	if (len <= 0)
		return;
	const auto length = static_cast<std::size_t> (len);
	// The text as it stands in the document?
	const XML_Index at = XML_GetCurrentByteIndex (reader.parser);
	if (at >= 0 && static_cast<std::size_t> (at) <= reader.size &&
	    length <= reader.size - static_cast<std::size_t> (at))
	{
		const char* source = reader.document + at;
		if (std::memcmp (source, s, length) == 0)
		{
			reader.handler.characterData (std::string_view (source, length), true);
			return;
		}
	}
	reader.handler.characterData (std::string_view (s, length), false);
}

} // namespace

bool parseWithExpat (const char* document, std::size_t size, IContentHandler& handler)
{
	if (!document && size)
		return false;
	XML_Parser parser = XML_ParserCreate ("UTF-8");
	if (!parser)
		return false;
	ExpatReader reader {parser, document, size, handler, {}};
	XML_SetUserData (parser, &reader);
	XML_SetElementHandler (parser, onStartElement, onEndElement);
	XML_SetCharacterDataHandler (parser, onCharacterData);

	bool ok = true;
	// The document is fed in 64 KiB pieces so each length fits an int, and the final piece is
	// flagged as last. An empty document still makes one call, with n = 0 and last set.
	constexpr std::size_t chunk = 1 << 16;
	std::size_t offset = 0;
	do
	{
		const std::size_t n = std::min (chunk, size - offset);
		const bool last = offset + n == size;
		if (XML_Parse (parser, document + offset, static_cast<int> (n), last ? 1 : 0) != XML_STATUS_OK)
		{
			ok = false;
			break;
		}
		offset += n;
	} while (offset < size);
	XML_ParserFree (parser);
	return ok;
}

} // Xml
} // VSTGUI
