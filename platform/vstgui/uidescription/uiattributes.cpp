/*
 * Keeps one element's attributes as name/value text pairs in the order they were first set, and
 * converts typed values to and from that text. Every lookup is a linear scan by exact name. The
 * typed getters fetch the text through getAttributeValue and hand it to the shared parse helpers.
 * The typed setters format the value and go through setAttribute, so a name that already exists
 * keeps its position.
 */
#include "vstgui/uidescription/uiattributes.h"

#include "vstgui/parse_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace VSTGUI {

namespace {

// Shortest text that reads back to the same double.
std::string fromDouble (double value)
{
	char buffer[64];
	// Without a format argument, to_chars writes the shortest form that reads back exactly, for
	// example 0.1 gives "0.1" rather than "0.100000". An error code other than success makes this
	// function return "0".
	auto [ptr, ec] = std::to_chars (buffer, buffer + sizeof (buffer), value);
	if (ec != std::errc ())
		return "0";
	return std::string (buffer, ptr);
}

} // namespace

bool UIAttributes::hasAttribute (std::string_view name) const
{
	return getAttributeValue (name) != nullptr;
}

const std::string* UIAttributes::getAttributeValue (std::string_view name) const
{
	// The first entry with that name wins. The returned pointer refers into the vector, so a later
	// setAttribute that appends may invalidate it.
	for (const auto& entry : entries)
	{
		if (entry.first == name)
			return &entry.second;
	}
	return nullptr;
}

void UIAttributes::setAttribute (std::string_view name, std::string_view value)
{
	// Because an existing name is overwritten where it stands, this method never creates a second
	// entry with the same name.
	for (auto& entry : entries)
	{
		if (entry.first == name)
		{
			entry.second = value;
			return;
		}
	}
	entries.emplace_back (std::string (name), std::string (value));
}

void UIAttributes::removeAttribute (std::string_view name)
{
	// Erases every entry with that name; an absent name leaves the list unchanged.
	entries.erase (std::remove_if (entries.begin (), entries.end (),
	                               [&] (const Entry& e) { return e.first == name; }),
	               entries.end ());
}

bool UIAttributes::getBooleanAttribute (std::string_view name, bool& value) const
{
	const auto* text = getAttributeValue (name);
	if (!text)
		return false;
	auto t = trim (*text);
	// Only the exact lowercase words are accepted once blanks are trimmed, so "True" or "1"
	// returns false and leaves value as it was.
	if (t == "true")
	{
		value = true;
		return true;
	}
	if (t == "false")
	{
		value = false;
		return true;
	}
	return false;
}

bool UIAttributes::getIntegerAttribute (std::string_view name, int32_t& value) const
{
	const auto* text = getAttributeValue (name);
	// The short-circuit skips the parser when the attribute is absent, so the out value is only
	// written by a successful parse.
	return text && parseInteger (*text, value);
}

bool UIAttributes::getDoubleAttribute (std::string_view name, double& value) const
{
	const auto* text = getAttributeValue (name);
	return text && parseDouble (*text, value);
}

bool UIAttributes::getPointAttribute (std::string_view name, CPoint& value) const
{
	const auto* text = getAttributeValue (name);
	return text && parsePoint (*text, value);
}

bool UIAttributes::getRectAttribute (std::string_view name, CRect& value) const
{
	const auto* text = getAttributeValue (name);
	return text && parseRect (*text, value);
}

void UIAttributes::setBooleanAttribute (std::string_view name, bool value)
{
	setAttribute (name, value ? "true" : "false");
}

void UIAttributes::setIntegerAttribute (std::string_view name, int32_t value)
{
	setAttribute (name, std::to_string (value));
}

void UIAttributes::setDoubleAttribute (std::string_view name, double value)
{
	// fromDouble, not std::to_string, so that 0.5 is stored as "0.5" and every value reads back
	// unchanged.
	setAttribute (name, fromDouble (value));
}

void UIAttributes::setPointAttribute (std::string_view name, const CPoint& value)
{
	// For example, CPoint (10, 20.5) becomes "10, 20.5", which is the form getPointAttribute
	// reads.
	setAttribute (name, fromDouble (value.x) + ", " +
	                        fromDouble (value.y));
}

void UIAttributes::setRectAttribute (std::string_view name, const CRect& value)
{
	setAttribute (name, fromDouble (value.left) + ", " +
	                        fromDouble (value.top) + ", " +
	                        fromDouble (value.right) + ", " +
	                        fromDouble (value.bottom));
}

} // VSTGUI
