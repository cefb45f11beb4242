/*
 * Text helpers for descriptions: trimming, ASCII case-insensitive comparison, numbers, comma lists
 * into points and rects, hex colors, base64 decoding and UTF-8 encoding. The number parsers share
 * parseWholeNumber, which requires the whole trimmed text to be one number; on failure the number,
 * point, rect, color and base64 results are left untouched.
 */
#include "vstgui/parse_util.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace VSTGUI {
namespace {

bool isBlank (char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexValue (char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

int base64Value (char c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+')
		return 62;
	if (c == '/')
		return 63;
	return -1;
}

} // namespace

// Returns a view into the same text; all-blank text gives an empty view.
std::string_view trim (std::string_view text)
{
	while (!text.empty () && isBlank (text.front ()))
		text.remove_prefix (1);
	while (!text.empty () && isBlank (text.back ()))
		text.remove_suffix (1);
	return text;
}

namespace {

// The whole text, blanks around it and one leading '+' allowed, read as one
// number (decimal for integers); value is left alone on failure.
template <class Number>
bool parseWholeNumber (std::string_view text, Number& value)
{
	text = trim (text);
	// from_chars takes no '+', so one is stripped here; '++1' still fails, and '-5' is read by
	// from_chars itself.
	if (!text.empty () && text.front () == '+')
		text.remove_prefix (1);
	if (text.empty ())
		return false;
	Number v {};
	auto [end, ec] = std::from_chars (text.data (), text.data () + text.size (), v);
	if (ec != std::errc () || end != text.data () + text.size ())
		return false;
	value = v;
	return true;
}

} // namespace

bool equalsIgnoreCase (std::string_view a, std::string_view b)
{
	if (a.size () != b.size ())
		return false;
	for (std::size_t i = 0; i < a.size (); ++i)
	{
		char x = a[i], y = b[i];
		// Only ASCII A to Z are folded; other bytes must match exactly.
		if (x >= 'A' && x <= 'Z')
			x = static_cast<char> (x - 'A' + 'a');
		if (y >= 'A' && y <= 'Z')
			y = static_cast<char> (y - 'A' + 'a');
		if (x != y)
			return false;
	}
	return true;
}

bool parseDouble (std::string_view text, double& value)
{
	double v = 0.;
	// isfinite rejects the infinity and NaN spellings that from_chars accepts.
	if (!parseWholeNumber (text, v) || !std::isfinite (v))
		return false;
	value = v;
	return true;
}

bool parseFloat (std::string_view text, float& value)
{
	double v = 0.;
	if (!parseDouble (text, v))
		return false;
	const float f = static_cast<float> (v);
	if (!std::isfinite (f))
		return false;
	value = f;
	return true;
}

bool parseInteger (std::string_view text, int64_t& value)
{
	return parseWholeNumber (text, value);
}

bool parseInteger (std::string_view text, int32_t& value)
{
	int64_t v = 0;
	// Example: '3000000000' reads as int64 but exceeds INT32_MAX, so it fails.
	if (!parseInteger (text, v) || v < INT32_MIN || v > INT32_MAX)
		return false;
	value = static_cast<int32_t> (v);
	return true;
}

bool parseNumberList (std::string_view text, double* values, std::size_t count)
{
	// With count 0 only blank text passes.
	if (count == 0)
		return trim (text).empty ();
	for (std::size_t i = 0; i < count; ++i)
	{
		const auto comma = text.find (',');
		const bool last = i + 1 == count;
		// Exactly count items: count 2 accepts '1, 2' but refuses '1,2,3' (a comma before the last
		// item) and '1' (no comma before it). Slots already filled stay written on failure.
		if (last != (comma == std::string_view::npos))
			return false;
		const auto item = last ? text : text.substr (0, comma);
		if (!parseDouble (item, values[i]))
			return false;
		if (!last)
			text.remove_prefix (comma + 1);
	}
	return true;
}

bool parsePoint (std::string_view text, CPoint& point)
{
	double v[2];
	if (!parseNumberList (text, v, 2))
		return false;
	point = CPoint (v[0], v[1]);
	return true;
}

bool parseRect (std::string_view text, CRect& rect)
{
	double v[4];
	if (!parseNumberList (text, v, 4))
		return false;
	rect = CRect (v[0], v[1], v[2], v[3]);
	return true;
}

bool parseColor (std::string_view text, CColor& color)
{
	text = trim (text);
	if (text.size () != 7 && text.size () != 9)
		return false;
	if (text.front () != '#')
		return false;
	uint8_t c[4] = {0, 0, 0, 255};
	// Pairs of hex digits after '#': 7 characters give three channels with alpha left at 255, 9
	// give four; '#ff8000' gives 255, 128, 0, 255.
	for (std::size_t i = 0; i * 2 + 1 < text.size (); ++i)
	{
		const int hi = hexValue (text[1 + i * 2]);
		const int lo = hexValue (text[2 + i * 2]);
		if (hi < 0 || lo < 0)
			return false;
		c[i] = static_cast<uint8_t> (hi * 16 + lo);
	}
	color = CColor (c[0], c[1], c[2], c[3]);
	return true;
}

std::string colorToString (const CColor& color)
{
	char buffer[10];
	// Always eight lowercase digits including alpha, which parseColor reads back; the buffer fits
	// '#', eight digits and the terminator.
	std::snprintf (buffer, sizeof (buffer), "#%02x%02x%02x%02x", color.red, color.green, color.blue,
	               color.alpha);
	return buffer;
}

namespace {

// Character classes for base64Decode: 0..63 a digit's value, then these.
constexpr int8_t kBase64Blank = -1;
constexpr int8_t kBase64Pad = -2;
constexpr int8_t kBase64Bad = -3;

struct Base64Table
{
	int8_t value[256];
	Base64Table ()
	{
		// Built once: each byte maps to a digit value or to one of the three classes.
		for (int c = 0; c < 256; ++c)
		{
			const char ch = static_cast<char> (c);
			value[c] = isBlank (ch) ? kBase64Blank
			         : ch == '='    ? kBase64Pad
			         : base64Value (ch) >= 0 ? static_cast<int8_t> (base64Value (ch))
			                                 : kBase64Bad;
		}
	}
};

} // namespace

// Images in descriptions are megabytes of base64: one table lookup per
// character, bytes written straight into place.
bool base64Decode (std::string_view text, std::vector<uint8_t>& out)
{
	static const Base64Table table;
	// At most three bytes per four characters, plus slack for a partial group; blanks only make
	// this bound larger.
	std::vector<uint8_t> result (text.size () / 4 * 3 + 3);
	uint8_t* write = result.data ();
	uint32_t accumulator = 0;
	int bits = 0;
	std::size_t dataChars = 0;
	std::size_t padChars = 0;
	for (const char c : text)
	{
		const int8_t v = table.value[static_cast<unsigned char> (c)];
		if (v >= 0)
		{
			if (padChars > 0)
				return false; // data after padding
			++dataChars;
			// Keeps the low 24 bits and writes the top byte whenever eight bits are pending.
			// Example: four digits give 24 bits, three bytes; three digits give 18 bits, two
			// bytes, the last two bits dropped.
			accumulator = ((accumulator << 6) | static_cast<uint32_t> (v)) & 0xFFFFFF;
			bits += 6;
			if (bits >= 8)
			{
				bits -= 8;
				*write++ = static_cast<uint8_t> ((accumulator >> bits) & 0xFF);
			}
			continue;
		}
		if (v == kBase64Blank)
			continue;
		if (v == kBase64Pad)
		{
			++padChars;
			continue;
		}
		return false;
	}
	// one character left over cannot hold a byte; padding completes a group
	if (dataChars % 4 == 1 || padChars > 2)
		return false;
	// With padding, data plus pad must fill whole groups: two digits and two '=' pass, two and one
	// fail. Without padding a last group of two or three digits is accepted; empty text gives an
	// empty result.
	if (padChars > 0 && (dataChars + padChars) % 4 != 0)
		return false;
	result.resize (static_cast<std::size_t> (write - result.data ()));
	out = std::move (result);
	return true;
}

bool appendUTF8 (std::string& out, uint32_t cp)
{
	// Values above 0x10FFFF and surrogates append nothing and answer false.
	if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		return false;
	if (cp < 0x80)
		out += static_cast<char> (cp);
	else if (cp < 0x800)
	{
		// Example: 0xE9 gives 0xC3, 0xA9.
		out += static_cast<char> (0xC0 | (cp >> 6));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else if (cp < 0x10000)
	{
		out += static_cast<char> (0xE0 | (cp >> 12));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (cp >> 18));
		out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	return true;
}

} // VSTGUI
