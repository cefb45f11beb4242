// The XML readers under the UI description: the layer's own reader
// (parseDocument) against expat where the build has it, event by event, on
// the shipped description, on documents that probe the corners of XML, and
// on many randomly damaged ones. With TARVIK_XML_PARSER=own in the
// environment every description test of this program reads through the
// layer's own reader (CTest runs the program that way too).

#include "vstgui/resources.h"
#include "vstgui/uidescription/xmlparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

const bool ownReaderForDescriptions = [] {
	const char* choice = std::getenv ("TARVIK_XML_PARSER");
	if (choice && std::strcmp (choice, "own") == 0)
		Xml::setDescriptionParser (Xml::parseDocument);
	return true;
}();

// The events as text; adjacent pieces of text are joined (readers split
// text where they like).
class EventLog : public Xml::IContentHandler
{
public:
	std::string log;
	std::size_t slices {0};  // pieces handed out as slices of the document
	std::size_t decoded {0}; // pieces handed out as copies
	const char* document {nullptr};
	std::size_t size {0};
	bool sliceOutsideDocument {false};

	bool startElement (std::string_view name, const Xml::Attribute* atts, std::size_t count) override
	{
		endText ();
		log += "<";
		log += name;
		for (std::size_t i = 0; i < count; ++i)
		{
			log += " ";
			log += escaped (atts[i].name);
			log += "=[";
			log += escaped (atts[i].value);
			log += "]";
		}
		log += ">\n";
		return true;
	}
	void endElement (std::string_view name) override
	{
		endText ();
		log += "</";
		log += name;
		log += ">\n";
	}
	void characterData (std::string_view text, bool inDocument) override
	{
		if (inDocument)
		{
			++slices;
			if (text.data () < document || text.data () + text.size () > document + size)
				sliceOutsideDocument = true;
		}
		else
			++decoded;
		pending += text;
	}
	void finish () { endText (); }

private:
	static std::string escaped (std::string_view text)
	{
		std::string out;
		for (char c : text)
		{
			if (static_cast<unsigned char> (c) < 0x20)
			{
				char hex[8];
				std::snprintf (hex, sizeof (hex), "\\x%02x", static_cast<unsigned char> (c));
				out += hex;
			}
			else
				out += c;
		}
		return out;
	}
	void endText ()
	{
		if (pending.empty ())
			return;
		log += "text[" + escaped (pending) + "]\n";
		pending.clear ();
	}
	std::string pending;
};

struct Outcome
{
	bool ok;
	std::string log;
};

Outcome read (Xml::Parser parser, const std::string& document)
{
	EventLog events;
	events.document = document.data ();
	events.size = document.size ();
	Outcome result {parser (document.data (), document.size (), events), {}};
	events.finish ();
	EXPECT_FALSE (events.sliceOutsideDocument);
	// What a failed parse delivered before it failed is not compared.
	if (result.ok)
		result.log = events.log;
	return result;
}

#if !defined(_WIN32)
constexpr bool kHaveExpat = true;
#else
constexpr bool kHaveExpat = false;
#endif

} // namespace

TEST (XmlReaders, AgreeOnDocumentsThatProbeTheCornersOfXml)
{
	const struct
	{
		const char* document;
		bool wellFormed;
	} cases[] = {
	    {"<a/>", true},
	    {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n<a x='1' y = \"2\"></a >", true},
	    {"<?xml version=\"1.0\"?><a/>", true},
	    {"<!-- before --><?pi some data?>\n<a><!-- in - side --><?target?></a><!-- after -->\n", true},
	    {"<a>one &lt;&gt;&amp;&apos;&quot; &#65;&#x42;&#x20AC;&#128512; two</a>", true},
	    {"<a v='&lt;x&gt; &#10;&#9;&#13; &quot;'>line\r\nend\rcr\nlf</a>", true},
	    {"<a v='tab\there\r\nnew\nline'/>", true},
	    {"<a><![CDATA[<not markup> & ]] ]]>after</a>", true},
	    {"<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 <b\xC3\xA9 \xC3\xA9=\"\xC3\xA9\"/></a>", true},
	    {"<a:b c:d='1' _e.f-g='2'><x/><y></y>text</a:b>", true},
	    {"<a>]</a>", true},
	    {"<a>]]</a>", true},
	    // not well-formed
	    {"", false},
	    {"   ", false},
	    {"text", false},
	    {"<a>", false},
	    {"<a></b>", false},
	    {"</a>", false},
	    {"<a/><b/>", false},
	    {"<a/>junk", false},
	    {"<a x='1' x='2'/>", false},
	    {"<a x='1'y='2'/>", false},
	    {"<a x=1/>", false},
	    {"<a x='<'/>", false},
	    {"<a x='&unknown;'/>", false},
	    {"<a>&unknown;</a>", false},
	    {"<a>&amp</a>", false},
	    {"<a>&#0;</a>", false},
	    {"<a>&#x110000;</a>", false},
	    {"<a>&#xD800;</a>", false},
	    {"<a>&#;</a>", false},
	    {"<a>]]></a>", false},
	    {"<a><!-- a -- b --></a>", false},
	    {"<a><!-- a ---></a>", false},
	    {"<a><?xml nope?></a>", false},
	    {" <?xml version=\"1.0\"?><a/>", false},
	    {"<?xml encoding=\"UTF-8\"?><a/>", false},
	    {"<?xml version=\"1.0'?><a/>", false},
	    {"<?xml version=\"1 0\"?><a/>", false},
	    {"<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", false},
	    {"< a/>", false},
	    {"<a/ >", false},
	    {"<1a/>", false},
	    {"<a>\x01</a>", false},
	    {"<a>\x80</a>", false},
	    {"<a>\xC3(</a>", false},
	    {"<a>\xC0\xAF</a>", false},          // overlong
	    {"<a>\xED\xA0\x80</a>", false},      // surrogate
	    {"<a>\xEF\xBF\xBF</a>", false},      // U+FFFF
	    {"<a>\xF4\x90\x80\x80</a>", false},  // beyond U+10FFFF
	    {"<a><![CDATA[ open </a>", false},
	};
	for (const auto& c : cases)
	{
		const std::string document = c.document;
		const Outcome own = read (Xml::parseDocument, document);
		EXPECT_EQ (own.ok, c.wellFormed) << document;
		if (kHaveExpat)
		{
			const Outcome expat = read (Xml::parseWithExpat, document);
			EXPECT_EQ (expat.ok, c.wellFormed) << document;
			EXPECT_EQ (own.log, expat.log) << document;
		}
	}
	// A NUL anywhere.
	const std::string nul ("<a>\0</a>", 8);
	EXPECT_FALSE (read (Xml::parseDocument, nul).ok);
	if (kHaveExpat)
	{
		EXPECT_FALSE (read (Xml::parseWithExpat, nul).ok);
	}

	// The one difference: the own reader reads no document type (so no
	// entity of one is ever expanded); expat does.
	const std::string doctype = "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>";
	EXPECT_FALSE (read (Xml::parseDocument, doctype).ok);

	// The decoded texts, for one document, as they must read.
	const Outcome decoded = read (Xml::parseDocument, "<a v='&lt;x&gt; &#10;&#9;&#13; &quot; \t\r\n.'>a\r\nb\rc&amp;</a>");
	EXPECT_EQ (decoded.log, "<a v=[<x> \\x0a\\x09\\x0d \"   .]>\ntext[a\\x0ab\\x0ac&]\n</a>\n");
}

// Text that needs no decoding comes as slices of the document (a linked-in
// description keeps its bitmap data in place); text with references or
// carriage returns comes decoded.
TEST (XmlReaders, PlainTextComesAsSlicesOfTheDocument)
{
	const std::string document = "<a><data>QUJD\nREVG</data><b>x&amp;y</b><c>1\r\n2</c></a>";
	EventLog events;
	events.document = document.data ();
	events.size = document.size ();
	ASSERT_TRUE (Xml::parseDocument (document.data (), document.size (), events));
	EXPECT_FALSE (events.sliceOutsideDocument);
	EXPECT_EQ (events.slices, 3u);  // "QUJD\nREVG", "x", "y"
	EXPECT_EQ (events.decoded, 2u); // "&", "1\n2"
}

#if !defined(_WIN32)

// Random damage to a small description: both readers reach the same verdict
// and, for what stays well-formed, the same events.
TEST (XmlReaders, AgreeOnRandomlyDamagedDocuments)
{
	const std::string original =
	    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	    "<vstgui-ui-description version=\"1\">\n"
	    "  <!-- fonts -->\n"
	    "  <fonts><font name=\"Arial 7  \" font-name=\"Arial\" size=\"7\"/></fonts>\n"
	    "  <template name=\"Editor\" size=\"749, 617\" title='a &amp; b &#x41;'>\n"
	    "    <view class=\"CTextEdit\" origin=\"10 ,66\"><attribute id=\"title\" value=\"1234.56\"/></view>\n"
	    "  </template>\n"
	    "  <bitmaps><bitmap name=\"k\"><data encoding=\"base64\">iVBORw0K\r\nGgo=</data></bitmap></bitmaps>\n"
	    "  <?editor keep?><![CDATA[x]]>\n"
	    "</vstgui-ui-description>\n";
	const char alphabet[] = "<>/!?-=&#;x\"' \t\r\n[]AZaz09:._\xC3\xA9\x80\x01";
	std::mt19937 random (20240611);
	int wellFormed = 0;
	for (int round = 0; round < 3000; ++round)
	{
		std::string document = original;
		const int edits = 1 + static_cast<int> (random () % 3);
		for (int e = 0; e < edits; ++e)
		{
			const std::size_t at = random () % (document.size () + 1);
			const char c = alphabet[random () % (sizeof (alphabet) - 1)];
			switch (random () % 3)
			{
				case 0: document.insert (at, 1, c); break;
				case 1:
					if (at < document.size ())
						document.erase (at, 1);
					break;
				default:
					if (at < document.size ())
						document[at] = c;
					break;
			}
		}
		const Outcome own = read (Xml::parseDocument, document);
		const Outcome expat = read (Xml::parseWithExpat, document);
		wellFormed += expat.ok;
		ASSERT_EQ (own.ok, expat.ok) << "round " << round << ":\n" << document;
		ASSERT_EQ (own.log, expat.log) << "round " << round << ":\n" << document;
	}
	// Both kinds of outcome were tried.
	EXPECT_GT (wellFormed, 300);
	EXPECT_LT (wellFormed, 2700);
}

#endif

#if TARVIK_HAVE_PLUGIN_UIDESC

TEST (XmlReaders, ReadTheShippedDescriptionAlike)
{
	const void* data = nullptr;
	std::size_t size = 0;
	ASSERT_TRUE (findEmbeddedResource ("PluginGUI.uidesc", data, size));
	const std::string document (static_cast<const char*> (data), size);
	ASSERT_GT (document.size (), 1000000u);
	EventLog events;
	events.document = document.data ();
	events.size = document.size ();
	ASSERT_TRUE (Xml::parseDocument (document.data (), document.size (), events));
	events.finish ();
	EXPECT_FALSE (events.sliceOutsideDocument);
	if (kHaveExpat)
	{
		const Outcome expat = read (Xml::parseWithExpat, document);
		ASSERT_TRUE (expat.ok);
		EXPECT_TRUE (events.log == expat.log);
	}
}

#endif
