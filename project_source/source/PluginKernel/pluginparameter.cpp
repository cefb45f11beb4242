/*
 * Implements each parameter's set-up, its value conversions and its display text. Each constructor
 * seeds value and targetValue through storeValue, the store rule, which sends smoothable kinds
 * with smoothing on to targetValue and all others straight into value. The conversions map a
 * normalized position to an actual value and back through one of four tapers. setupSmoother copies
 * the range and time into the smoother fields and derives coefficients; until it runs, smootherA0
 * and smootherB1 stay zero for the header's smootherStep.
 */
#include "pluginparameter.h"

#include "kernelmath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace {

constexpr double twoPi = 6.283185307179586;

std::string textOrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

PluginParameter::PluginParameter(int32_t id, const char* name, const char* unitsText, ValueKind kind,
                                 double minimum, double maximum, double defaultVal, Taper taperCode,
                                 int32_t displayPrecision)
    : controlID(id), controlName(textOrEmpty(name)), units(textOrEmpty(unitsText)), valueKind(kind),
      minValue(minimum), maxValue(maximum), defaultValue(defaultVal), taper(taperCode),
      precision(displayPrecision)
{
    // smoothingOn is still false here, so the default goes straight into value and initValue then
    // copies it into the target.
    initValue(defaultValue);
}

PluginParameter::PluginParameter(int32_t id, const char* name, double attackMs, double releaseMs,
                                 MeterMode mode, bool inDb)
    : controlID(id), controlName(textOrEmpty(name)), meterAttackMs(attackMs), meterReleaseMs(releaseMs),
      meterMode(mode), meterInDb(inDb)
{
    // valueKind is still the default Double during this store; it becomes Meter only afterwards,
    // and Meter is never smoothable.
    initValue(0.0);
    valueKind = ValueKind::Meter;
    polledByEditor = true;
}

PluginParameter::PluginParameter(int32_t id, const char* name, const char* commaSeparatedList,
                                 const std::string& defaultEntry)
    : controlID(id), controlName(textOrEmpty(name))
{
    parseStringList(commaSeparatedList);
    valueKind = ValueKind::StringList;
    // Entries are indexed from the default minimum of 0: "Off,On" gives two entries and a maxValue
    // of 1.
    maxValue = static_cast<double>(stringList.size()) - 1.0;
    const int32_t index = indexOfString(defaultEntry);
    // An unknown default entry leaves defaultValue and value at 0, the first entry.
    if (index >= 0) {
        defaultValue = index;
        storeValue(index);
    }
}

PluginParameter::PluginParameter(int32_t id, const char* name, const std::vector<std::string>& entries,
                                 const std::string& defaultEntry)
    : controlID(id), controlName(textOrEmpty(name)), stringList(entries)
{
    rebuildJoinedList();
    valueKind = ValueKind::StringList;
    // An empty vector gives a maxValue of -1.
    maxValue = static_cast<double>(stringList.size()) - 1.0;
    const int32_t index = indexOfString(defaultEntry);
    if (index >= 0) {
        defaultValue = index;
        storeValue(index);
    }
}

PluginParameter::PluginParameter(int32_t id, const char* name, ValueKind kind)
    : controlID(id), controlName(textOrEmpty(name)), valueKind(kind)
{
    initValue(defaultValue);
}

PluginParameter::PluginParameter()
{
    initValue(defaultValue);
}

// showUnits, aggregateMeter, smootherKind, bindingType and useUpdateQueue are not copied either
// and take their defaults.
PluginParameter::PluginParameter(const PluginParameter& other)
    : controlID(other.controlID), controlName(other.controlName), units(other.units),
      valueKind(other.valueKind), minValue(other.minValue), maxValue(other.maxValue),
      defaultValue(other.defaultValue), taper(other.taper), precision(other.precision),
      stringList(other.stringList), joinedList(other.joinedList), polledByEditor(other.polledByEditor),
      presetFlag(other.presetFlag), meterAttackMs(other.meterAttackMs), meterReleaseMs(other.meterReleaseMs),
      meterMode(other.meterMode), meterInDb(other.meterInDb), meterOption(other.meterOption),
      smoothingOn(other.smoothingOn), spareMode(other.spareMode), smoothingTimeMs(other.smoothingTimeMs)
{
    // The target, smoother state, bindings, update queue and extra attributes are
    // not copied: copies are display copies and are never smoothed.
    value.store(other.value.load());
}

PluginParameter::~PluginParameter()
{
    // Copies start with an empty map, so each attribute is deleted by exactly one parameter.
    for (auto& entry : extraAttributes)
        delete entry.second;
}

void PluginParameter::initValue(double initial)
{
    storeValue(initial);
    // The target is read back from value rather than taken from initial, so both hold the same
    // float.
    targetValue.store(getValue());
}

void PluginParameter::parseStringList(const char* text)
{
    std::istringstream stream(textOrEmpty(text));
    std::string entry;
    while (stream.good()) {
        std::getline(stream, entry, ',');
        stringList.push_back(entry);
    }
    rebuildJoinedList();
}

void PluginParameter::storeValue(double actual, bool ignoreSmoothing)
{
    // Narrowed to float before either store; value is stored relaxed and the target sequentially
    // consistent.
    const float v = static_cast<float>(actual);
    if (isSmoothable() && smoothingOn && !ignoreSmoothing)
        targetValue.store(v);
    else
        value.store(v, std::memory_order_relaxed);
}

double PluginParameter::actualFromNormalized(double n, bool useTaper) const
{
    const double span = maxValue - minValue;
    const Taper t = useTaper ? taper : Taper::Linear;
    switch (t) {
    case Taper::Linear:
        return minValue + span * n;
    case Taper::Log:
        // 1 + (5/12)·log10(n): n = 1 gives the maximum, and n = 0.1 gives 7/12 of the span above
        // the minimum.
        return minValue + span * (1.0 + taperSlope * std::log10(n));
    case Taper::AntiLog: {
        // n = 0.9 gives (5/12)·1 ≈ 0.417 of the span; the min clamps d to 1 once n reaches about
        // 0.996, where log10(1 - n) falls to -2.4.
        const double d = (n == 1.0) ? 1.0 : std::min(1.0, -taperSlope * std::log10(1.0 - n));
        return minValue + span * d;
    }
    case Taper::VoltOctave:
        if (n == 0.0)
            return minValue;
        // Equal steps of n are equal frequency ratios: with a minimum of 20 and a maximum of 20480
        // the ratio is 1024, so n = 0.5 gives 20·2^5 = 640.
        return minValue * std::pow(2.0, n * std::log2(maxValue / minValue));
    }
    return 0.0;
}

double PluginParameter::setFromNormalized(double normalized, bool useTaper, bool ignoreSmoothing)
{
    const double actual = actualFromNormalized(normalized, useTaper);
    storeValue(actual, ignoreSmoothing);
    return actual;
}

double PluginParameter::normalizedValue() const
{
    return normalizedFromActual(getValue());
}

// Inverts actualFromNormalized, since 2.4 is 1/taperSlope. Under Log a value at the minimum gives
// 10^-2.4 rather than 0, and that position maps back to the minimum exactly.
double PluginParameter::normalizedFromActual(double v) const
{
    const double t = (v - minValue) / (maxValue - minValue);
    switch (taper) {
    case Taper::Linear:
        return t;
    case Taper::Log:
        return std::pow(10.0, (t - 1.0) * 2.4);
    case Taper::AntiLog:
        return 1.0 - std::pow(10.0, -2.4 * t);
    case Taper::VoltOctave:
        // With a zero minimum the actual value is returned unchanged.
        if (minValue == 0.0)
            return v;
        return std::log2(v / minValue) / std::log2(maxValue / minValue);
    }
    return 0.0;
}

double tieAwayFromZero(double value, int32_t decimals)
{
    if (decimals < 0 || decimals > 22 || !std::isfinite(value))
        return value;
    double scale = 1.0;
    for (int32_t i = 0; i < decimals; ++i)
        scale *= 10.0; // exact up to 10^22
    const double scaled = value * scale;
    // The fma gives the rounding error of the product; zero means scaled is exact, so a fraction
    // of .5 is a true tie and not a rounding artefact.
    const bool exact = std::fma(value, scale, -scaled) == 0.0;
    if (!exact || scaled - std::floor(scaled) != 0.5)
        return value;
    // Example: 0.125 with two decimals scales to exactly 12.5 and moves one double up, so to_chars
    // prints 0.13 instead of 0.12; -2.5 with no decimals moves down and prints -3.
    return std::nextafter(value, value < 0.0 ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity());
}

std::string PluginParameter::valueText() const
{
    const float v = getValue();
    if (valueKind == ValueKind::StringList) {
        // Truncates toward zero, so 1.9 shows entry 1; an out-of-range or NaN-derived index shows
        // empty text with no units.
        const int64_t index = saturatingCast<int64_t>(v);
        if (index < 0 || static_cast<uint64_t>(index) >= stringList.size())
            return std::string();
        return stringList[static_cast<size_t>(index)];
    }

    std::string text;
    if (std::isfinite(v)) {
        // Rounded to the display precision, as the hosts' value strings are. Digits
        // past the sixth decimal show as zeros; Int shows no point.
        const bool isInt = valueKind == ValueKind::Int;
        // Example: a precision of 8 prints six decimals here, and two zeros are appended below.
        const int32_t decimals = isInt ? 0 : std::clamp<int32_t>(precision, 0, 6);
        char digits[64];
        const auto written = std::to_chars(digits, digits + sizeof(digits),
                                           tieAwayFromZero(static_cast<double>(v), decimals),
                                           std::chars_format::fixed, decimals);
        text.assign(digits, written.ptr);
        // A value that rounds to zero shows no sign.
        if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
            text.erase(0, 1);
        if (!isInt) {
            // A Float with a precision of 0 still shows a trailing point, as in "3.".
            if (decimals == 0)
                text += '.';
            if (precision > decimals)
                text.append(static_cast<size_t>(std::min<int32_t>(precision, 38) - decimals), '0');
        }
    } else {
        std::ostringstream stream;
        stream << std::fixed << v;
        text = stream.str();
        // Infinities return before the units are appended.
        if (text == "inf" || text == "-inf")
            return text;
        // NaN: its text, a point and the precision's zeros.
        text += ".00000000";
        text.append(32, '0');
        const size_t point = text.find('.');
        const int64_t keep = valueKind == ValueKind::Int ? static_cast<int64_t>(point)
                                                         : static_cast<int64_t>(point) + precision + 1;
        // Example: NaN's text with a precision of 2 keeps two zeros after the point; Int keeps
        // only the text before the point.
        text.resize(static_cast<size_t>(std::clamp<int64_t>(keep, 0, static_cast<int64_t>(text.size()))));
    }
    if (showUnits) {
        // The blank is added even when units is empty.
        text += ' ';
        text += units;
    }
    return text;
}

std::string PluginParameter::stringAt(uint32_t index) const
{
    if (index >= stringList.size())
        return std::string();
    return stringList[index];
}

// The first match wins among duplicate entries.
int32_t PluginParameter::indexOfString(const std::string& text) const
{
    for (size_t i = 0; i < stringList.size(); ++i) {
        if (stringList[i] == text)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void PluginParameter::rebuildJoinedList()
{
    joinedList.clear();
    for (size_t i = 0; i < stringList.size(); ++i) {
        if (i > 0)
            joinedList += ',';
        // Empty entries give adjacent commas, so the comma-separated constructor reads them back
        // as the same entries.
        joinedList += stringList[i];
    }
}

void PluginParameter::bindVariable(void* variable, BindingType type)
{
    bindingType = type;
    // Only the slot of the given type is set; the other slots keep whatever they held. A type code
    // outside the three cases sets no slot.
    switch (type) {
    case BindingType::Double:
        boundDouble = static_cast<double*>(variable);
        break;
    case BindingType::Float:
        boundFloat = static_cast<float*>(variable);
        break;
    case BindingType::Int:
        boundInt32 = static_cast<int32_t*>(variable);
        break;
    }
    // Writes the current value at once so that the variable starts in step with the parameter.
    writeBoundVariable();
}

bool PluginParameter::readBoundVariable(double& out) const
{
    // Checks the same order as writeBoundVariable, so both use the same slot.
    if (boundUint32)
        out = *boundUint32;
    else if (boundInt32)
        out = *boundInt32;
    else if (boundFloat)
        out = *boundFloat;
    else if (boundDouble)
        out = *boundDouble;
    else
        return false;
    return true;
}

uint32_t PluginParameter::setExtraAttribute(uint32_t id, const ExtraAttribute& attribute)
{
    // An id that is already present keeps its old attribute; the new one is not stored, and the
    // count comes back unchanged.
    if (extraAttributes.find(id) == extraAttributes.end()) {
        // Freed when the map cannot take it (out of memory).
        auto owned = std::make_unique<ExtraAttribute>(attribute);
        extraAttributes.emplace(id, owned.get());
        owned.release();
    }
    return static_cast<uint32_t>(extraAttributes.size());
}

const ExtraAttribute* PluginParameter::extraAttribute(uint32_t id) const
{
    const auto found = extraAttributes.find(id);
    // The pointer stays owned by the map until the parameter is destroyed.
    return found == extraAttributes.end() ? nullptr : found->second;
}

void PluginParameter::setupSmoother(double sampleRate)
{
    // Starts the smoother from the current value, so the first step moves from where the parameter
    // already is.
    smootherState = smootherLast = getValue();
    // Later edits to smoothingTimeMs, minValue or maxValue reach the smoother only through another
    // setupSmoother call.
    smootherTimeMs = smoothingTimeMs;
    smootherMin = minValue;
    smootherMax = maxValue;
    updateSmootherCoefficients(sampleRate);
}

void PluginParameter::updateSmootherCoefficients(double sampleRate)
{
    smootherRate = sampleRate;
    // Example: 100 ms at 44100 Hz gives 4410 frames, so B1 = exp(-2π/4410) ≈ 0.99858, A0 ≈
    // 0.00142, and the ramp crosses the full range in 4410 steps.
    const double frames = smootherTimeMs * 0.001 * smootherRate;
    // A time or rate of 0 makes frames 0, so B1 becomes exp(-inf) = 0 and the one-pole reaches its
    // target in a single step.
    smootherB1 = KernelMath::exp(-twoPi / frames);
    smootherA0 = 1.0 - smootherB1;
    rampStep = (smootherMax - smootherMin) / frames;
}

