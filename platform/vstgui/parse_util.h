#pragma once

// Locale-independent parsing of the texts found in UI descriptions and text
// fields: numbers, colours, points, rectangles, and base64 data.

#include "vstgui/base.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VSTGUI {

// Text without leading and trailing blanks (space, tab, CR, LF).
std::string_view trim (std::string_view text);
bool equalsIgnoreCase (std::string_view a, std::string_view b);

// The whole text (blanks around it allowed) must be one finite number;
// otherwise false and value unchanged. A leading '+' is accepted.
bool parseDouble (std::string_view text, double& value);
bool parseFloat (std::string_view text, float& value);
// Decimal integer (blanks around allowed); false on any other text or overflow.
bool parseInteger (std::string_view text, int64_t& value);
bool parseInteger (std::string_view text, int32_t& value);

// count numbers separated by commas, each trimmed: "0, 0, 1024, 768".
bool parseNumberList (std::string_view text, double* values, std::size_t count);
// "x, y"
bool parsePoint (std::string_view text, CPoint& point);
// "left, top, right, bottom"
bool parseRect (std::string_view text, CRect& rect);
// "#RRGGBB" or "#RRGGBBAA" (hex digits of either case). Built-in "~ " names
// are not handled here (see getBuiltInColor).
bool parseColor (std::string_view text, CColor& color);
// Colour as "#RRGGBBAA", lower case.
std::string colorToString (const CColor& color);

// Appends the UTF-8 bytes of a code point; false (and nothing appended) for
// a surrogate or a value beyond U+10FFFF.
bool appendUTF8 (std::string& out, uint32_t codePoint);

// Standard base64 (with or without '=' padding); blanks and line breaks are
// skipped. False on any other character or a truncated group.
bool base64Decode (std::string_view text, std::vector<uint8_t>& out);

} // VSTGUI
