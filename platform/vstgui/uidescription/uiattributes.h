#pragma once

// Ordered attribute map of one UI description element, with typed getters.
// Texts are kept exactly as written; the getters trim blanks around numbers
// and read them without regard to the process locale.

#include "vstgui/base.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VSTGUI {

class UIAttributes
{
public:
	using Entry = std::pair<std::string, std::string>;
	using const_iterator = std::vector<Entry>::const_iterator;

	UIAttributes() = default;

	bool hasAttribute (std::string_view name) const;
	// Null when the element lacks the attribute.
	const std::string* getAttributeValue (std::string_view name) const;
	// Replaces an existing value in place (its position is kept) or appends.
	void setAttribute (std::string_view name, std::string_view value);
	void removeAttribute (std::string_view name);

	// Each getter answers false (and leaves the out value alone) when the
	// attribute is absent or its text does not read as the asked type.
	bool getBooleanAttribute (std::string_view name, bool& value) const;     // "true" / "false"
	bool getIntegerAttribute (std::string_view name, int32_t& value) const;  // decimal
	bool getDoubleAttribute (std::string_view name, double& value) const;
	bool getPointAttribute (std::string_view name, CPoint& value) const;     // "x, y"
	bool getRectAttribute (std::string_view name, CRect& value) const;       // "l, t, r, b"

	void setBooleanAttribute (std::string_view name, bool value);
	void setIntegerAttribute (std::string_view name, int32_t value);
	void setDoubleAttribute (std::string_view name, double value);
	void setPointAttribute (std::string_view name, const CPoint& value);
	void setRectAttribute (std::string_view name, const CRect& value);

	std::size_t size () const { return entries.size (); }
	bool empty () const { return entries.empty (); }
	const_iterator begin () const { return entries.begin (); }
	const_iterator end () const { return entries.end (); }

private:
	std::vector<Entry> entries;
};

} // VSTGUI
