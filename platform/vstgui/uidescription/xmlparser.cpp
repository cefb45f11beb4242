// The layer's own XML reader (see xmlparser.h): one pass over the document
// in memory, no recursion, no DTD. Text runs that need no decoding are
// handed out as slices of the document.

#include "vstgui/uidescription/xmlparser.h"

#include "vstgui/parse_util.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace VSTGUI {
namespace Xml {
namespace {

bool isSpace (char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Name characters as XML 1.0 (fifth edition) has them.
bool isNameStart (uint32_t c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
	       (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
	       (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
	       (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
	       (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar (uint32_t c)
{
	return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
	       (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A character XML 1.0 allows.
bool isXmlChar (uint32_t c)
{
	return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
	       (c >= 0x10000 && c <= 0x10FFFF);
}

// Holds one parse's state: the cursor p, which moves only forward through [p, end), and the
// handler. It also holds buffers that are reused from one tag to the next. The names in open and
// the attribute names are slices of the document, so they stay valid for the whole parse.
class Reader
{
public:
	Reader (const char* document, std::size_t size, IContentHandler& h)
	: p (document), end (document + size), handler (h)
	{
	}

	bool read ();

private:
	// Decodes the UTF-8 sequence at p (of a character XML allows) and moves
	// past it; false for anything else.
	bool nextChar (uint32_t& c);
	bool startsWith (const char* text) const
	{
		const std::size_t n = std::strlen (text);
		return static_cast<std::size_t> (end - p) >= n && std::memcmp (p, text, n) == 0;
	}
	void skipSpace ()
	{
		while (p < end && isSpace (*p))
			++p;
	}
	bool name (std::string_view& result);
	// Checks the characters up to the next terminator and moves past it;
	// at: where the terminator began. False at the end of the document or
	// at a character XML does not allow.
	bool skipPast (const char* terminator, const char*& at);
	bool xmlDeclaration ();
	bool comment ();
	bool processingInstruction ();
	bool cdata ();
	bool reference (std::string& out);
	bool startTag ();
	bool endTag ();
	bool text ();
	bool attributeValue (std::string& out);
	// Hands text of [from, to) to the handler, with its line ends made "\n".
	void deliver (const char* from, const char* to);

	const char* p;
	const char* end;
	IContentHandler& handler;
	// Names of the elements that are started but not yet ended, innermost last; endTag compares
	// against the back.
	std::vector<std::string_view> open;
	// Decoded attribute values, one slot per attribute position; slots are kept across tags so
	// their storage is reused, and attributes[i].value views into them.
	std::vector<std::string> values;
	std::vector<Attribute> attributes;
	// Decoded text for deliver and for references in content; a characterData call with inDocument
	// false gets a view into it that the next decode overwrites.
	std::string scratch;
};

// Needs p < end. Example: bytes C3 A9 give length 2 and c = 0x03, then (0x03 << 6) | 0x29 = 0xE9,
// which is at least 0x80, so it is accepted and p moves by 2. C0 80 decodes to 0, below min, so it
// is rejected as overlong. Lone continuation bytes 80–BF and bytes F8 and up fall to the else
// branch. A failed multi-byte sequence leaves p where it was.
bool Reader::nextChar (uint32_t& c)
{
	const auto b0 = static_cast<unsigned char> (*p);
	if (b0 < 0x80)
	{
		c = b0;
		++p;
		return isXmlChar (c);
	}
	int length;
	uint32_t min;
	if ((b0 & 0xE0) == 0xC0)
	{
		length = 2;
		c = b0 & 0x1F;
		min = 0x80;
	}
	else if ((b0 & 0xF0) == 0xE0)
	{
		length = 3;
		c = b0 & 0x0F;
		min = 0x800;
	}
	else if ((b0 & 0xF8) == 0xF0)
	{
		length = 4;
		c = b0 & 0x07;
		min = 0x10000;
	}
	else
		return false;
	// A sequence cut off by the end of the document fails here, before p[i] would read past end.
	if (end - p < length)
		return false;
	for (int i = 1; i < length; ++i)
	{
		const auto b = static_cast<unsigned char> (p[i]);
		if ((b & 0xC0) != 0x80)
			return false;
		c = (c << 6) | (b & 0x3F);
	}
	if (c < min) // overlong
		return false;
	p += length;
	return isXmlChar (c);
}

// ASCII bytes are taken as they are and the rest are decoded; p is left on the first character
// that cannot continue the name. False for an empty name or bad UTF-8. The result is a slice of
// the document.
bool Reader::name (std::string_view& result)
{
	const char* start = p;
	for (;;)
	{
		if (p == end)
			break;
		const char* at = p;
		uint32_t c = static_cast<unsigned char> (*p);
		if (c < 0x80)
			++p;
		else if (!nextChar (c))
			return false;
		// Example: "a1" gives the name "a1", but "1a" stops at once, so p == start and name fails.
		if (at == start ? !isNameStart (c) : !isNameChar (c))
		{
			p = at;
			break;
		}
	}
	if (p == start)
		return false;
	result = std::string_view (start, static_cast<std::size_t> (p - start));
	return true;
}

// <?xml version="..." encoding="..." standalone="yes|no"?> at the very start.
bool Reader::xmlDeclaration ()
{
	// read calls this only when "<?xml" is followed by a blank or '?'.
	p += 5; // "<?xml"
	const char* const names[] = {"version", "encoding", "standalone"};
	int next = 0;
	bool first = true;
	for (;;)
	{
		const char* before = p;
		skipSpace ();
		if (startsWith ("?>"))
		{
			p += 2;
			return !first;
		}
		if (p == before)
			return false; // a blank must separate the pseudo-attributes
		std::string_view key;
		if (!name (key))
			return false;
		int index = -1;
		// The search starts at next, so the pseudo-attributes must keep the order version,
		// encoding, standalone, and none may repeat: a second version, or version after encoding,
		// is not found and fails.
		for (int i = next; i < 3; ++i)
			if (key == names[i])
				index = i;
		// version is required first: `<?xml encoding="UTF-8"?>` fails, and "<?xml?>" fails through
		// !first.
		if (index < 0 || (first && index != 0))
			return false;
		next = index + 1;
		first = false;
		skipSpace ();
		if (p == end || *p != '=')
			return false;
		++p;
		skipSpace ();
		if (p == end || (*p != '"' && *p != '\''))
			return false;
		const char quote = *p++;
		const char* value = p;
		while (p < end && *p != quote)
			++p;
		if (p == end)
			return false;
		const std::string_view v (value, static_cast<std::size_t> (p - value));
		++p;
		auto all = [&] (std::string_view s, auto&& pred) { return std::all_of (s.begin (), s.end (), pred); };
		auto alnum = [] (char c) {
			return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
		};
		// encoding must start with a letter, and standalone must be exactly "yes" or "no".
		if (index == 0)
		{
			// as expat takes it: letters, digits and "_.-"
			if (!all (v, [&] (char c) { return alnum (c) || c == '_' || c == '.' || c == '-'; }))
				return false;
		}
		else if (index == 1)
		{
			if (v.empty () || !((v[0] >= 'a' && v[0] <= 'z') || (v[0] >= 'A' && v[0] <= 'Z')) ||
			    !all (v, [&] (char c) { return alnum (c) || c == '.' || c == '_' || c == '-'; }))
				return false;
		}
		else if (v != "yes" && v != "no")
			return false;
	}
}

// Every character before the terminator goes through nextChar, so a bad byte inside a comment,
// processing instruction or CDATA section fails the parse.
bool Reader::skipPast (const char* terminator, const char*& at)
{
	const std::size_t length = std::strlen (terminator);
	while (p < end)
	{
		if (startsWith (terminator))
		{
			at = p;
			p += length;
			return true;
		}
		uint32_t c;
		if (!nextChar (c))
			return false;
	}
	return false;
}

bool Reader::comment ()
{
	// The first "--" must be followed by '>': "<!-- a -- b -->" stops after "a " and fails on "
	// b".
	p += 4; // "<!--"
	const char* at;
	// "--" only where the comment ends
	if (!skipPast ("--", at) || p == end || *p != '>')
		return false;
	++p;
	return true;
}

bool Reader::processingInstruction ()
{
	p += 2; // "<?"
	std::string_view target;
	if (!name (target))
		return false;
	// OR-ing 0x20 lowercases ASCII letters, so "xml" in any case is refused as a target here.
	// "<?xml-stylesheet ...?>" is allowed because its target is longer.
	if (target.size () == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
		return false; // reserved
	// the target, then a blank before anything else
	if (!startsWith ("?>") && (p == end || !isSpace (*p)))
		return false;
	const char* at;
	return skipPast ("?>", at);
}

bool Reader::cdata ()
{
	// CDATA content gets no reference decoding, but deliver still turns its line ends into "\n".
	p += 9; // "<![CDATA["
	const char* start = p;
	const char* at;
	if (!skipPast ("]]>", at))
		return false;
	deliver (start, at);
	return true;
}

// &name; or &#n; or &#xh; at p, appended to out.
bool Reader::reference (std::string& out)
{
	// p is on '&'. Only a lowercase 'x' marks hex, so "&#X41;" fails on the 'X'. Example: "&#x41;"
	// gives 4*16+1 = 0x41, appended as "A".
	++p; // '&'
	if (p < end && *p == '#')
	{
		++p;
		const bool hex = p < end && *p == 'x';
		if (hex)
			++p;
		uint32_t c = 0;
		int digits = 0;
		for (; p < end && *p != ';'; ++p, ++digits)
		{
			int d;
			if (*p >= '0' && *p <= '9')
				d = *p - '0';
			else if (hex && (*p | 0x20) >= 'a' && (*p | 0x20) <= 'f')
				d = (*p | 0x20) - 'a' + 10;
			else
				return false;
			c = c * (hex ? 16 : 10) + static_cast<uint32_t> (d);
			// Stopping as soon as the value passes 0x10FFFF keeps c from wrapping, however many
			// digits follow.
			if (c > 0x10FFFF)
				return false;
		}
		// Rejects "&#;" (no digits), a missing ';', and values XML forbids, such as "&#0;" or a
		// surrogate.
		if (p == end || digits == 0 || !isXmlChar (c))
			return false;
		++p; // ';'
		appendUTF8 (out, c);
		return true;
	}
	std::string_view entity;
	// The ';' must follow the name directly, so "&lt ;" fails.
	if (!name (entity) || p == end || *p != ';')
		return false;
	++p;
	if (entity == "lt")
		out += '<';
	else if (entity == "gt")
		out += '>';
	else if (entity == "amp")
		out += '&';
	else if (entity == "apos")
		out += '\'';
	else if (entity == "quot")
		out += '"';
	else
		return false; // no DTD: nothing else is defined
	return true;
}

// A quoted attribute value, decoded and normalised (each blank, tab and
// line end a space; references as written).
bool Reader::attributeValue (std::string& out)
{
	// '<' may not appear in a value. "\r\n" becomes one space, so "a\r\nb" gives "a b". Characters
	// that come from references are kept as decoded, so "&#9;" stays a tab. Other characters are
	// checked and copied as their UTF-8 bytes.
	if (p == end || (*p != '"' && *p != '\''))
		return false;
	const char quote = *p++;
	out.clear ();
	while (p < end && *p != quote)
	{
		const char c = *p;
		if (c == '<')
			return false;
		if (c == '&')
		{
			if (!reference (out))
				return false;
			continue;
		}
		if (c == '\r')
		{
			out += ' ';
			++p;
			if (p < end && *p == '\n')
				++p;
			continue;
		}
		if (c == '\n' || c == '\t')
		{
			out += ' ';
			++p;
			continue;
		}
		const char* at = p;
		uint32_t ch;
		if (!nextChar (ch))
			return false;
		out.append (at, static_cast<std::size_t> (p - at));
	}
	if (p == end)
		return false;
	++p;
	return true;
}

// p is on '<'. Values are decoded into values first, and the views in attributes are bound only
// after the loop. Growing values can move its strings, which would leave views taken earlier
// pointing at old storage.
bool Reader::startTag ()
{
	++p; // '<'
	std::string_view element;
	if (!name (element))
		return false;
	std::size_t count = 0;
	for (;;)
	{
		const char* before = p;
		skipSpace ();
		if (p == end)
			return false;
		if (*p == '>' || startsWith ("/>"))
			break;
		// `<a x="1"y="2">` fails here, because no blank comes before y.
		if (p == before)
			return false; // attributes are separated by blanks
		std::string_view key;
		if (!name (key))
			return false;
		skipSpace ();
		if (p == end || *p != '=')
			return false;
		++p;
		skipSpace ();
		if (values.size () <= count)
			values.emplace_back ();
		if (!attributeValue (values[count]))
			return false;
		if (attributes.size () <= count)
			attributes.emplace_back ();
		attributes[count].name = key;
		++count;
	}
	for (std::size_t i = 0; i < count; ++i)
		attributes[i].value = values[i];
	// Each name once.
	if (count > 1)
	{
		// Sorting a copy of the names puts equal ones side by side, so a repeated name is found in
		// O(n log n).
		std::vector<std::string_view> names;
		names.reserve (count);
		for (std::size_t i = 0; i < count; ++i)
			names.push_back (attributes[i].name);
		std::sort (names.begin (), names.end ());
		if (std::adjacent_find (names.begin (), names.end ()) != names.end ())
			return false;
	}
	// The loop broke only on '>' or "/>", so p is on one of them.
	const bool empty = *p == '/';
	p += empty ? 2 : 1;
	// For an empty element, endElement follows at once and nothing is pushed onto open.
	if (!handler.startElement (element, attributes.data (), count))
		return false;
	if (empty)
		handler.endElement (element);
	else
		open.push_back (element);
	return true;
}

bool Reader::endTag ()
{
	p += 2; // "</"
	std::string_view element;
	if (!name (element))
		return false;
	skipSpace ();
	// The end tag must match the innermost open name byte for byte. Blanks may come before '>',
	// but not before the name.
	if (p == end || *p != '>' || open.empty () || open.back () != element)
		return false;
	++p;
	open.pop_back ();
	handler.endElement (element);
	return true;
}

// With no '\r' in the range, the text goes out as a document slice. Otherwise it is copied with
// "\r\n" and a lone "\r" each made "\n": "a\r\nb\rc" becomes "a\nb\nc".
void Reader::deliver (const char* from, const char* to)
{
	if (from == to)
		return;
	const char* cr = static_cast<const char*> (std::memchr (from, '\r', static_cast<std::size_t> (to - from)));
	if (!cr)
	{
		handler.characterData (std::string_view (from, static_cast<std::size_t> (to - from)), true);
		return;
	}
	scratch.assign (from, cr);
	for (const char* q = cr; q < to; ++q)
	{
		if (*q == '\r')
		{
			scratch += '\n';
			if (q + 1 < to && q[1] == '\n')
				++q;
		}
		else
			scratch += *q;
	}
	handler.characterData (scratch, false);
}

// Character data up to the next markup, checked and handed over as it
// stands (line ends aside).
bool Reader::text ()
{
	// Printable ASCII other than ']' takes the fast path. ']' is checked for "]]>", which text may
	// not contain. Tabs, line ends and non-ASCII characters are checked by nextChar. The text
	// stops at '<' or '&', so text around references arrives in several pieces.
	const char* start = p;
	while (p < end && *p != '<' && *p != '&')
	{
		const auto c = static_cast<unsigned char> (*p);
		if (c >= 0x20 && c < 0x80 && c != ']')
		{
			++p;
			continue;
		}
		if (c == ']' && startsWith ("]]>"))
			return false;
		uint32_t ch;
		if (!nextChar (ch))
			return false;
	}
	deliver (start, p);
	return true;
}

// A leading byte-order mark is skipped. The declaration is recognised only here, at the start.
bool Reader::read ()
{
	if (startsWith ("\xEF\xBB\xBF"))
		p += 3;
	if (startsWith ("<?xml") && end - p > 5 && (isSpace (p[5]) || p[5] == '?'))
	{
		if (!xmlDeclaration ())
			return false;
	}
	// Before the root: comments, processing instructions, blanks.
	bool rootDone = false;
	// After the root closes, open is empty again, so trailing blanks, comments and processing
	// instructions go through the first branch, where rootDone rejects a second element.
	while (p < end)
	{
		if (open.empty ())
		{
			if (isSpace (*p))
			{
				++p;
				continue;
			}
			if (*p != '<')
				return false; // text outside the root element
			if (startsWith ("<!--"))
			{
				if (!comment ())
					return false;
			}
			else if (startsWith ("<?"))
			{
				if (!processingInstruction ())
					return false;
			}
			else if (rootDone || startsWith ("<!") || startsWith ("</"))
				return false; // a second root, a DTD, or a stray end tag
			else
			{
				if (!startTag ())
					return false;
				rootDone = true;
			}
			continue;
		}
		// Inside the root element.
		if (*p == '<')
		{
			bool ok;
			if (startsWith ("</"))
				ok = endTag ();
			else if (startsWith ("<!--"))
				ok = comment ();
			else if (startsWith ("<![CDATA["))
				ok = cdata ();
			else if (startsWith ("<?"))
				ok = processingInstruction ();
			else if (startsWith ("<!"))
				ok = false;
			else
				ok = startTag ();
			if (!ok)
				return false;
		}
		else if (*p == '&')
		{
			// A reference in content is decoded into scratch and handed out as a copy.
			scratch.clear ();
			if (!reference (scratch))
				return false;
			handler.characterData (scratch, false);
		}
		else if (!text ())
			return false;
	}
	// An empty document, or one that ends with elements still open (such as "<a>"), fails.
	return rootDone && open.empty ();
}

Parser defaultDescriptionParser ()
{
#if TARVIK_XML_EXPAT
	return parseWithExpat;
#else
	return parseDocument;
#endif
}

// The function-local static is initialised once, on first use. The atomic lets get and set run
// from different threads.
std::atomic<Parser>& descriptionParser ()
{
	static std::atomic<Parser> parser {defaultDescriptionParser ()};
	return parser;
}

} // namespace

bool parseDocument (const char* document, std::size_t size, IContentHandler& handler)
{
	// A null document with size 0 goes through as an empty range and fails only because it has no
	// root.
	if (!document && size)
		return false;
	Reader reader (document, size, handler);
	return reader.read ();
}

Parser getDescriptionParser ()
{
	return descriptionParser ().load ();
}

Parser setDescriptionParser (Parser parser)
{
	// A null parser restores the build's default, and the call returns the parser that was in use
	// before.
	return descriptionParser ().exchange (parser ? parser : defaultDescriptionParser ());
}

} // Xml
} // VSTGUI
