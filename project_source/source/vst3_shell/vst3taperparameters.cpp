/*
 * Implements the curved parameter tapers (log, anti-log, volt-per-octave), the linear parameter's
 * value text, the read-only level parameter and the String128 helpers they use.
 * CurvedTaperParameter holds the plain range and does the text in both directions; each subclass
 * supplies only its curve as toNormalized and toPlain. The log and anti-log curves take the range
 * fraction from rangeFraction, pass it through withExactEnds so the range ends map exactly, and
 * turn the curve's result back into a plain value with plainAt. Text from and to the host is
 * limited to 127 units plus a terminator throughout.
 */
#include "vst3taperparameters.h"

#include "pluginparameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Steinberg {
namespace Vst {
namespace Zelvo {

void copyString128 (String128 dst, const TChar* src)
{
    int32 i = 0;
    // Longer text is cut at 127 units, so a 200-unit title keeps units 0 to 126, with the
    // terminator at index 127; a null source gives an empty string.
    for (; src && i < 127 && src[i] != 0; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void widenToString128 (String128 dst, const char* src)
{
    int32 i = 0;
    // Each byte is taken as one unit through unsigned char, so this suits ASCII text only; a
    // multi-byte UTF-8 sequence would come out as several units.
    for (; src && i < 127 && src[i] != 0; ++i)
        dst[i] = static_cast<TChar> (static_cast<unsigned char> (src[i]));
    dst[i] = 0;
}

namespace {

// UTF-8 text into a String128, decoding as far as the 127 units allow.
void utf8ToString128 (String128 dst, const char* src)
{
    int32 out = 0;
    const auto* s = reinterpret_cast<const unsigned char*> (src);
    while (*s && out < 127)
    {
        char32_t c = *s;
        int extra = 0;
        // The lead byte gives the count of continuation bytes; a byte below 0xC0, including a
        // stray continuation byte, passes through as its own value.
        if (c >= 0xF0) { c &= 0x07; extra = 3; }
        else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
        else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
        ++s;
        // A sequence cut short stops at the first byte that is not a continuation, and the bits
        // gathered so far are written as the unit.
        for (int k = 0; k < extra && (*s & 0xC0) == 0x80; ++k, ++s)
            c = (c << 6) | (*s & 0x3F);
        // A String128 unit holds 16 bits with no surrogate pairs here, so a code point above
        // 0xFFFF is written as '?'.
        if (c > 0xFFFF)
            c = u'?';
        dst[out++] = static_cast<TChar> (c);
    }
    dst[out] = 0;
}

// A number at the start of the text (blanks and a '+' allowed before it).
// Locale-independent; false when nothing numeric is there or it is not finite.
bool parseNumber (const TChar* text, double& out)
{
    if (!text)
        return false;
    char buffer[128];
    int32 n = 0;
    for (; n < 127 && text[n] != 0; ++n)
        buffer[n] = text[n] < 0x80 ? static_cast<char> (text[n]) : '\x7f';
    buffer[n] = 0;
    const char* p = buffer;
    // from_chars accepts neither leading blanks nor a '+', so both are skipped first: "  +2.5dB"
    // parses as 2.5.
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    double value = 0.0;
    auto [end, ec] = std::from_chars (p, buffer + n, value);
    // from_chars also reads "inf" and "nan"; the isfinite test turns those down.
    if (ec != std::errc () || end == p || !std::isfinite (value))
        return false;
    out = value;
    return true;
}

// The log and anti-log curves land exactly on the ends: at or below 0 gives 0, at or
// above 1 gives 1, and only the inside goes through the curve.
template <typename Curve>
double withExactEnds (float x, Curve curve)
{
    // Written as !(x > 0) so that a NaN fraction also maps to 0.
    if (!(x > 0.0f))
        return 0.0;
    if (x >= 1.0f)
        return 1.0;
    return curve (x);
}

} // namespace

//--- CurvedTaperParameter

CurvedTaperParameter::CurvedTaperParameter (const TChar* title, ParamID tag, const TChar* units,
                                            ParamValue minPlain_, ParamValue maxPlain_, int32 stepCount,
                                            int32 flags, UnitID unitID)
: plainMin (minPlain_)
, plainMax (maxPlain_)
{
    copyString128 (info.title, title);
    if (units)
        copyString128 (info.units, units);
    info.stepCount = stepCount;
    info.flags = flags;
    info.id = tag;
    info.unitId = unitID;
}

void CurvedTaperParameter::setDefaultPlain (ParamValue defaultValuePlain)
{
    info.defaultNormalizedValue = toNormalized (defaultValuePlain);
    valueNormalized = info.defaultNormalizedValue;
}

float CurvedTaperParameter::rangeFraction (ParamValue plain) const
{
    const double lo = minPlain ();
    return static_cast<float> ((plain - lo) / (maxPlain () - lo));
}

ParamValue CurvedTaperParameter::plainAt (double t) const
{
    const double lo = minPlain ();
    return lo + (maxPlain () - lo) * t;
}

void CurvedTaperParameter::toString (ParamValue normalized, String128 string) const
{
    char text[128];
    // The display precision is clamped to 0..32 decimals before it reaches the format string.
    const int decimals = static_cast<int> (std::clamp (precision, 0, 32));
    std::snprintf (text, sizeof (text), "%.*f", decimals, tieAwayFromZero (toPlain (normalized), decimals));
    widenToString128 (string, text);
}

bool CurvedTaperParameter::fromString (const TChar* string, ParamValue& normalized) const
{
    double parsed = 0.0;
    if (!parseNumber (string, parsed))
        return false;
    const double lo = minPlain ();
    const double hi = maxPlain ();
    // The clamp bounds are ordered with min and max, because std::clamp requires low <= high and a
    // range may run from a higher to a lower plain value.
    normalized = toNormalized (std::clamp (parsed, std::min (lo, hi), std::max (lo, hi)));
    return true;
}

//--- LogParameter

LogParameter::LogParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain_,
                            ParamValue maxPlain_, ParamValue defaultValuePlain, int32 stepCount,
                            int32 flags, UnitID unitID)
: CurvedTaperParameter (title, tag, units, minPlain_, maxPlain_, stepCount, flags, unitID)
{
    setDefaultPlain (defaultValuePlain);
}

ParamValue LogParameter::toNormalized (ParamValue plain) const
{
    return withExactEnds (rangeFraction (plain), [] (float t) {
        const float tMinusOne = t - 1.0f;
        const double n = (std::pow (10.0, static_cast<double> (tMinusOne) * 2.4) - taperFloor) * floorCompensation;
        // The result is rounded through float before it is widened, so the normalized value keeps
        // float precision.
        return static_cast<double> (static_cast<float> (n));
    });
}

ParamValue LogParameter::toPlain (ParamValue normalized) const
{
    return plainAt (withExactEnds (static_cast<float> (normalized), [] (float n) {
        const double t = (1.0 + taperSlope * std::log10 (static_cast<double> (n) + taperFloor)) * logScale;
        return static_cast<double> (static_cast<float> (t));
    }));
}

//--- AntiLogParameter

AntiLogParameter::AntiLogParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain_,
                                    ParamValue maxPlain_, ParamValue defaultValuePlain, int32 stepCount,
                                    int32 flags, UnitID unitID)
: CurvedTaperParameter (title, tag, units, minPlain_, maxPlain_, stepCount, flags, unitID)
{
    setDefaultPlain (defaultValuePlain);
}

ParamValue AntiLogParameter::toNormalized (ParamValue plain) const
{
    return withExactEnds (rangeFraction (plain), [] (float t) {
        const double n = (1.0 - std::pow (10.0, -2.4 * static_cast<double> (t))) * floorCompensation;
        return static_cast<double> (static_cast<float> (n));
    });
}

ParamValue AntiLogParameter::toPlain (ParamValue normalized) const
{
    return plainAt (withExactEnds (static_cast<float> (normalized), [] (float n) {
        const float oneMinusN = 1.0f - n;
        const double t = antiLogOffset - (antiLogScale * taperSlope) *
                                             std::log10 (static_cast<double> (oneMinusN) + taperFloor);
        // The upper limit of 1 keeps plainAt from going past the maximum of the range.
        return std::min (static_cast<double> (static_cast<float> (t)), 1.0);
    }));
}

//--- VoltOctaveParameter

VoltOctaveParameter::VoltOctaveParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain_,
                                          ParamValue maxPlain_, ParamValue defaultValuePlain, int32 stepCount,
                                          int32 flags, UnitID unitID)
: CurvedTaperParameter (title, tag, units, minPlain_, maxPlain_, stepCount, flags, unitID)
{
    setDefaultPlain (defaultValuePlain);
}

ParamValue VoltOctaveParameter::toNormalized (ParamValue plain) const
{
    const double lo = minPlain ();
    // The octave count is log2(max/min), so min must be nonzero; for 20 to 20480 it is 10.
    const double octaves = std::log2 (maxPlain () / lo);
    // For a plain value of 640 in that range, log2(640/20) = 5 and 5 / 10 = 0.5.
    float r = static_cast<float> (std::log2 (static_cast<double> (static_cast<float> (plain)) / lo) / octaves);
    // A negative ratio makes log2 NaN, which gives 0; other values are clamped to 0..1 below.
    if (std::isnan (r))
        return 0.0;
    r = static_cast<float> (std::max (static_cast<double> (r), 0.0));
    r = static_cast<float> (std::min (static_cast<double> (r), 1.0));
    return r;
}

ParamValue VoltOctaveParameter::toPlain (ParamValue normalized) const
{
    const double lo = minPlain ();
    const double hi = maxPlain ();
    const double octaves = std::log2 (hi / lo);
    // For normalized 0.5 this is 2^(0.5 * 10) * 20 = 640.
    const float v = static_cast<float> (std::pow (2.0, static_cast<double> (static_cast<float> (normalized)) * octaves) * lo);
    // The plain value is turned back into a fraction of the span so that plainAt gives it again:
    // (640 - 20) / 20460, then 20 + 20460 * t, about 640 at float precision.
    const float t = static_cast<float> ((v - lo) / static_cast<double> (static_cast<float> (hi - lo)));
    return plainAt (t);
}

//--- LinearParameter

void LinearParameter::toString (ParamValue normalized, String128 string) const
{
    // A stepped parameter keeps the SDK's own value text.
    if (info.stepCount > 1)
    {
        RangeParameter::toString (normalized, string);
        return;
    }
    // The plain value, rounded half away from zero, is passed to the base formatting, which prints
    // the value it is given with the parameter's precision.
    Parameter::toString (tieAwayFromZero (toPlain (normalized), precision), string);
}

//--- PeakParameter

PeakParameter::PeakParameter (int32 flags, ParamID tag, const TChar* title)
{
    copyString128 (info.title, title);
    info.flags = flags;
    info.id = tag;
    info.stepCount = 0;
    // The default is 0.5 while the current value starts at 1.0.
    info.defaultNormalizedValue = 0.5;
    info.unitId = kRootUnitId;
    setNormalized (1.0);
}

void PeakParameter::toString (ParamValue valueNormalized_, String128 string) const
{
    char text[128];
    // Levels at or below 0.0001 are shown as minus infinity and not as a number.
    if (valueNormalized_ > 0.0001)
        std::snprintf (text, sizeof (text), "%.3f", static_cast<double> (static_cast<float> (valueNormalized_)));
    else
        std::snprintf (text, sizeof (text), "-\xE2\x88\x9E"); // minus infinity sign
    utf8ToString128 (string, text);
}

bool PeakParameter::fromString (const TChar* /*string*/, ParamValue& /*valueNormalized*/) const
{
    // Always false, so text entry for a meter is refused.
    return false;
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
