#include "vstgui/cfont.h"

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

} // VSTGUI
