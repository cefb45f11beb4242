/*
 * Reads the leading number of a text under a C locale object made once per process, so a host's
 * change of the process locale never alters the result. If that locale cannot be made, the plain C
 * library functions run under the process locale instead. A null text gives 0.
 */
#include "textnumbers.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace VSTGUI {
namespace {

// The C locale as an object of its own, so that the process locale never
// matters. Made once; it lives as long as the process.
#ifdef _WIN32
using Locale = _locale_t;
Locale cLocale()
{
    static const Locale locale = _create_locale(LC_ALL, "C");
    return locale;
}
long strtolIn(const char* text, Locale locale)
{
    return _strtol_l(text, nullptr, 10, locale);
}
double strtodIn(const char* text, Locale locale)
{
    return _strtod_l(text, nullptr, locale);
}
#else
using Locale = locale_t;
Locale cLocale()
{
    static const Locale locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}
long strtolIn(const char* text, Locale locale)
{
    return strtol_l(text, nullptr, 10, locale);
}
double strtodIn(const char* text, Locale locale)
{
    return strtod_l(text, nullptr, locale);
}
#endif

} // namespace

long leadingLong(const char* text)
{
    if (!text)
        return 0;
    if (Locale locale = cLocale())
        return strtolIn(text, locale);
    return std::strtol(text, nullptr, 10);
}

double leadingDouble(const char* text)
{
    if (!text)
        return 0.0;
    if (Locale locale = cLocale())
        return strtodIn(text, locale);
    return std::strtod(text, nullptr);
}

// Clamps to the int32 range: where long is 64 bits, "3000000000" gives 2147483647; where long is
// 32 bits, neither test can hold.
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
