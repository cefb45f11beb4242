#pragma once

// Font description: name, size in pixels and style flags. The drawing back
// end draws a family the machine lacks in a substitute (see
// getFontFamilyFallbacks), so text never goes blank.

#include "vstgui/base.h"

#include <string>
#include <vector>

namespace VSTGUI {

enum CTxtFace : int32
{
	kNormalFace = 0,
	kBoldFace = 1 << 1,
	kItalicFace = 1 << 2,
	kUnderlineFace = 1 << 3,
	kStrikethroughFace = 1 << 4
};

class CFontDesc : public CBaseObject
{
public:
	CFontDesc (const UTF8String& name = "", CCoord size = 0, int32 style = kNormalFace);
	CFontDesc (const CFontDesc& other) = default;
	~CFontDesc () override;

	const UTF8String& getName () const { return name; }
	CCoord getSize () const { return size; }
	int32 getStyle () const { return style; }
	virtual void setName (const UTF8String& newName) { name = newName; }
	virtual void setSize (CCoord newSize) { size = newSize; }
	virtual void setStyle (int32 newStyle) { style = newStyle; }

	bool operator== (const CFontDesc& o) const
	{
		return name == o.name && size == o.size && style == o.style;
	}
	bool operator!= (const CFontDesc& o) const { return !(*this == o); }

private:
	UTF8String name;
	CCoord size;
	int32 style;
};

using CFontRef = CFontDesc*;

// Built-in fonts (never released).
extern const CFontRef kSystemFont;       // "~ SystemFont", Arial 12
extern const CFontRef kNormalFontVeryBig; // "~ NormalFontVeryBig", Arial 18
extern const CFontRef kNormalFontBig;     // "~ NormalFontBig", Arial 14
extern const CFontRef kNormalFont;        // "~ NormalFont", Arial 12
extern const CFontRef kNormalFontSmall;   // "~ NormalFontSmall", Arial 11
extern const CFontRef kNormalFontSmaller; // "~ NormalFontSmaller", Arial 10
extern const CFontRef kNormalFontVerySmall; // "~ NormalFontVerySmall", Arial 9
extern const CFontRef kSymbolFont;        // "~ SymbolFont", Symbol 12

// Built-in font by its description name ("~ SystemFont", ...), or null.
CFontRef getBuiltInFont (const std::string& name);

// The families to draw a font's family in, best first: the family itself,
// the free families with the same metrics (Arial: Liberation Sans, Arimo,
// Nimbus Sans), then the system's default user-interface family. A drawing
// back end that picks its face itself takes the first family the system
// has, and any family it has when it has none of these.
std::vector<std::string> getFontFamilyFallbacks (const std::string& family);

} // VSTGUI
