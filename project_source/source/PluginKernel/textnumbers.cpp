#include "textnumbers.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace VSTGUI {
namespace {

// The C locale as an object of its own, so that the process locale never
// matters. Made once; it lives as long as the process.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

long leadingLong(const char* text)
{
    if (!text)
        return 0;
    if (locale_t locale = cLocale())
        return strtol_l(text, nullptr, 10, locale);
    return std::strtol(text, nullptr, 10);
}

double leadingDouble(const char* text)
{
    if (!text)
        return 0.0;
    if (locale_t locale = cLocale())
        return strtod_l(text, nullptr, locale);
    return std::strtod(text, nullptr);
}

int32_t leadingInt(const char* text)
{
    const long value = leadingLong(text);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace VSTGUI
