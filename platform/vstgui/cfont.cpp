/*
 * Defines font descriptions, the eight built-in fonts, lookup of those fonts by their description
 * names, and the ordered list of families to try when drawing a family. The built-ins sit in one
 * heap object that is never destroyed, and each is remembered once at construction, so its
 * reference count stays above zero. The exported constants and getBuiltInFont hand out pointers
 * into that single object.
 */
#include "vstgui/cfont.h"

#include "vstgui/parse_util.h"
#include "vstgui/platform/iplatformgraphics.h"

namespace VSTGUI {

CFontDesc::CFontDesc (const UTF8String& n, CCoord s, int32 st) : name (n), size (s), style (st) {}

CFontDesc::~CFontDesc () = default;

namespace {

// Built-in fonts: objects with a static lifetime whose count never drops to 0.
struct BuiltInFonts
{
	CFontDesc system {"Arial", 12};
	CFontDesc veryBig {"Arial", 18};
	CFontDesc big {"Arial", 14};
	CFontDesc normal {"Arial", 12};
	CFontDesc small {"Arial", 11};
	CFontDesc smaller {"Arial", 10};
	CFontDesc verySmall {"Arial", 9};
	CFontDesc symbol {"Symbol", 12};

	BuiltInFonts ()
	{
		for (auto* f : {&system, &veryBig, &big, &normal, &small, &smaller, &verySmall, &symbol})
			f->remember ();
	}
};

BuiltInFonts& builtIns ()
{
	// Created on first call, so the constants below and getBuiltInFont share one instance; never
	// deleting it keeps their pointers valid through program exit.
	static BuiltInFonts* fonts = new BuiltInFonts; // intentionally never destroyed
	return *fonts;
}

} // namespace

const CFontRef kSystemFont = &builtIns ().system;
const CFontRef kNormalFontVeryBig = &builtIns ().veryBig;
const CFontRef kNormalFontBig = &builtIns ().big;
const CFontRef kNormalFont = &builtIns ().normal;
const CFontRef kNormalFontSmall = &builtIns ().small;
const CFontRef kNormalFontSmaller = &builtIns ().smaller;
const CFontRef kNormalFontVerySmall = &builtIns ().verySmall;
const CFontRef kSymbolFont = &builtIns ().symbol;

CFontRef getBuiltInFont (const std::string& name)
{
	auto& f = builtIns ();
	static const struct
	{
		const char* name;
		// A pointer to member, so the static table can name fields of the one instance fetched
		// above.
		CFontDesc BuiltInFonts::*font;
	} table[] = {
	    {"~ SystemFont", &BuiltInFonts::system},           {"~ NormalFontVeryBig", &BuiltInFonts::veryBig},
	    {"~ NormalFontBig", &BuiltInFonts::big},           {"~ NormalFont", &BuiltInFonts::normal},
	    {"~ NormalFontSmall", &BuiltInFonts::small},       {"~ NormalFontSmaller", &BuiltInFonts::smaller},
	    {"~ NormalFontVerySmall", &BuiltInFonts::verySmall}, {"~ SymbolFont", &BuiltInFonts::symbol},
	};
	for (const auto& entry : table)
		if (name == entry.name)
			return &(f.*(entry.font));
	return nullptr;
}

std::vector<std::string> getFontFamilyFallbacks (const std::string& family)
{
	// Families and their free clones with the same glyph widths, so that
	// text laid out for the one fits in the other.
	static const struct
	{
		const char* family;
		std::vector<const char*> sameMetrics;
	} clones[] = {
	    {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans"}},
	    {"Helvetica", {"Liberation Sans", "Arimo", "Nimbus Sans"}},
	    {"Arial Narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
	    {"Times New Roman", {"Liberation Serif", "Tinos", "Nimbus Roman"}},
	    {"Times", {"Liberation Serif", "Tinos", "Nimbus Roman"}},
	    {"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
	    {"Courier", {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
	    {"Calibri", {"Carlito"}},
	    {"Cambria", {"Caladea"}},
	    {"SimSun-ExtB", {"SimSun", "NSimSun"}},
	};
	std::vector<std::string> families;
	// Skips empty names and names already listed in any letter case; e.g. "arial" gives arial,
	// Liberation Sans, Arimo, Nimbus Sans, then the default UI family unless it matches one of
	// these.
	auto add = [&] (const std::string& name) {
		if (name.empty ())
			return;
		for (const auto& known : families)
			if (equalsIgnoreCase (known, name))
				return;
		families.push_back (name);
	};
	add (family);
	for (const auto& entry : clones)
	{
		if (!equalsIgnoreCase (family, entry.family))
			continue;
		for (const char* clone : entry.sameMetrics)
			add (clone);
	}
	add (PlatformGraphics::getDefaultUIFontFamily ());
	return families;
}

} // VSTGUI
