#pragma once
// Numbers at the start of texts, read the way the C library's strtol, strtod,
// atoi and atof read them (leading blanks, the longest number prefix, 0 when
// there is none), but always with the C locale's rules: hosts change the
// process locale, and a description must read the same everywhere.

#include <cstdint>
#include <string>

namespace VSTGUI {

// strtol in base 10 (saturates at the limits of long, as strtol does).
long leadingLong(const char* text);
// strtod.
double leadingDouble(const char* text);
// atoi: the leading integer, saturated to the int32 range.
int32_t leadingInt(const char* text);

inline long leadingLong(const std::string& text) { return leadingLong(text.c_str()); }
inline double leadingDouble(const std::string& text) { return leadingDouble(text.c_str()); }
inline int32_t leadingInt(const std::string& text) { return leadingInt(text.c_str()); }

} // namespace VSTGUI
