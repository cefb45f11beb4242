/*
 * Tests the numeric and string-list parameter type on its own: its display text, how each taper
 * maps between normalized and actual values, and how list text and its default are parsed. Further
 * tests cover when a store lands in the target rather than the value, what a copy keeps, extra
 * attributes, integer bound variables and the saturating cast behind them. Each test builds
 * parameters through the constructors and compares with EXPECT_EQ wherever it can, so a change of
 * one unit in the last place of a rounding or a constant fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pluginparameter.h"
#include "pluginstructures.h"

namespace {

// Double NaN and infinity for the helpers that take doubles: tieAwayFromZero, saturatingCast and
// the normalized-to-actual conversions.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a numeric parameter with id 1, name "P" and default 0, so each test states only kind,
// precision, units, range and taper. Left at their defaults, these give a linear -100..100 range;
// the constructor takes id, name, units, kind, min, max, default, taper and precision in that
// order.
PluginParameter makeNumeric(ValueKind kind, int32_t precision, const char* units = "dB", double min = -100.0,
                            double max = 100.0, Taper taper = Taper::Linear)
{
    return PluginParameter(1, "P", units, kind, min, max, 0.0, taper, precision);
}

} // namespace

// EXPECT_EQ on doubles demands bit-exact equality, so a constant computed in another order or from
// another literal fails here even when it differs by one unit in the last place. logScale and
// antiLogScale must come out as the same double.
TEST(TaperConstants, MatchReferenceValuesExactly)
{
    EXPECT_EQ(taperSlope, 0.4166666666666667);
    EXPECT_EQ(taperFloor, 0.003981071705534973);
    EXPECT_EQ(floorCompensation, 1.0039969839853866);
    EXPECT_EQ(antiLogOffset, 0.0007189687619970018);
    EXPECT_EQ(antiLogScale, 0.9992815477827042);
    EXPECT_EQ(logScale, 0.9992815477827042);
}

// The number rounds to the display precision, a value exactly half-way away
// from zero, as the plug-in's strings for the host do; a value that rounds to
// zero shows no sign.
TEST(ParameterValueText, FormatsAndRounds)
{
    struct Case {
        ValueKind kind;
        int32_t precision;
        const char* units;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {ValueKind::Double, 2, "dB", 0.999f, "1.00 dB"},
        {ValueKind::Double, 2, "dB", 2.6789f, "2.68 dB"},
        {ValueKind::Double, 2, "dB", -2.6789f, "-2.68 dB"},
        {ValueKind::Double, 2, "Hz", 2242.18f, "2242.18 Hz"}, // the float is 2242.1799...
        {ValueKind::Double, 2, "dB", 2.309999f, "2.31 dB"},
        {ValueKind::Double, 2, "dB", 0.125f, "0.13 dB"},     // exactly half-way
        {ValueKind::Double, 2, "dB", -0.125f, "-0.13 dB"},
        {ValueKind::Double, 2, "dB", 0.375f, "0.38 dB"},
        {ValueKind::Double, 2, "dB", -56.625f, "-56.63 dB"},
        {ValueKind::Double, 2, "dB", 1.005f, "1.00 dB"},     // the float lies below 1.005
        {ValueKind::Int, 2, "dB", 3.9f, "4 dB"},
        {ValueKind::Int, 2, "dB", -3.5f, "-4 dB"},
        {ValueKind::Double, 2, "dB", 0.004f, "0.00 dB"},
        {ValueKind::Double, 2, "dB", 0.006f, "0.01 dB"},
        {ValueKind::Double, 2, "dB", 0.01f, "0.01 dB"},
        {ValueKind::Double, 2, "dB", -0.001f, "0.00 dB"},
        {ValueKind::Double, 2, "dB", -0.005f, "0.00 dB"},    // the float lies above -0.005
        {ValueKind::Double, 2, "dB", -0.006f, "-0.01 dB"},
        {ValueKind::Float, 0, "dB", 12.7f, "13. dB"},
        {ValueKind::Double, 0, "dB", 0.5f, "1. dB"},
        {ValueKind::Double, 0, "dB", -0.5f, "-1. dB"},
        {ValueKind::Double, 0, "dB", 0.4f, "0. dB"},
        {ValueKind::Double, 8, "dB", 1.5f, "1.50000000 dB"},
        {ValueKind::Double, 8, "dB", 0.1f, "0.10000000 dB"}, // digits past the sixth show as zeros
        {ValueKind::Double, 2, "", 1.0f, "1.00 "},
        {ValueKind::Double, 2, "dB", std::numeric_limits<float>::infinity(), "inf"},
        {ValueKind::Double, 2, "dB", -std::numeric_limits<float>::infinity(), "-inf"},
    };
    // A fresh parameter per case, so no earlier value, kind or precision carries into the next
    // one.
    for (const Case& c : cases) {
        PluginParameter p = makeNumeric(c.kind, c.precision, c.units);
        p.setValueDirect(c.value);
        EXPECT_EQ(p.valueText(), c.expected) << "value " << c.value << " precision " << c.precision;
    }
}

// tieAwayFromZero moves a value to the next double away from zero only when it lies exactly
// half-way at the given precision. For example, 0.125 at 2 places is 12.5 hundredths and moves up,
// so rounding it to two places then gives 0.13 rather than 0.12; -56.625 moves down, and 2.5 at 0
// places moves toward 3.
TEST(ParameterValueText, TieAwayFromZeroMovesOnlyExactHalves)
{
    const double up = std::nextafter(0.125, 1.0);
    const double down = std::nextafter(-56.625, -100.0);
    EXPECT_EQ(tieAwayFromZero(0.125, 2), up);
    EXPECT_EQ(tieAwayFromZero(-56.625, 2), down);
    EXPECT_EQ(tieAwayFromZero(2.5, 0), std::nextafter(2.5, 3.0));
    // At 3 places none of these is a tie, so each comes back unchanged, 0.0 and 1e300 included.
    for (const double v : {0.125, 1.005, 2242.18, -2.345, 0.0, 1e300}) {
        EXPECT_EQ(tieAwayFromZero(v, 3), v) << v;
    }
    EXPECT_EQ(tieAwayFromZero(1.005, 2), 1.005); // the double lies below the half
    // Precisions of -1 and 23 leave even an exact half untouched; NaN stays NaN and infinity stays
    // infinity.
    EXPECT_EQ(tieAwayFromZero(0.125, -1), 0.125);
    EXPECT_EQ(tieAwayFromZero(0.125, 23), 0.125);
    EXPECT_TRUE(std::isnan(tieAwayFromZero(kNaN, 2)));
    EXPECT_EQ(tieAwayFromZero(kInf, 2), kInf);
}

// Edge cases of each taper on a 0..100 range: Log goes to -infinity at normalized 0 and shows
// "-inf". A small normalized value lands below the minimum, and normalized 1 gives exactly the
// maximum.
TEST(ParameterTapers, LogAntiLogAndVoltOctaveEdges)
{
    PluginParameter log = makeNumeric(ValueKind::Double, 2, "dB", 0.0, 100.0, Taper::Log);
    EXPECT_EQ(log.setFromNormalized(0.0), -kInf);
    EXPECT_EQ(log.valueText(), "-inf");
    EXPECT_LT(log.actualFromNormalized(0.003), 0.0);
    EXPECT_EQ(log.actualFromNormalized(1.0), 100.0);

    // AntiLog already reaches the maximum 100 at each of the three listed points below and at 1,
    // and gives exactly the minimum at 0.
    PluginParameter anti = makeNumeric(ValueKind::Double, 2, "dB", 0.0, 100.0, Taper::AntiLog);
    for (double n : {0.996018928294465, 0.998, 1.0}) {
        anti.setFromNormalized(n);
        EXPECT_EQ(anti.getValue(), 100.0f) << n;
    }
    EXPECT_EQ(anti.actualFromNormalized(0.0), 0.0);

    PluginParameter volt = makeNumeric(ValueKind::Double, 2, "Hz", 0.0, 20000.0, Taper::VoltOctave);
    volt.setValueDirect(5.0f);
    EXPECT_EQ(volt.normalizedValue(), 5.0);

    // A taper value outside the enumeration maps to 0 in both directions, whatever the stored
    // value.
    PluginParameter unknown = makeNumeric(ValueKind::Double, 2, "dB", 0.0, 100.0, static_cast<Taper>(7));
    unknown.setValueDirect(40.0f);
    EXPECT_EQ(unknown.actualFromNormalized(0.5), 0.0);
    EXPECT_EQ(unknown.normalizedValue(), 0.0);

    // useTaper false converts linearly whatever the taper.
    EXPECT_EQ(log.actualFromNormalized(0.25, false), 25.0);
}

// setFromNormalized followed by normalizedValue must give back the normalized input within 1e-6
// for every taper, at four points across the range.
TEST(ParameterTapers, NormalizedIsTheInverseOfActual)
{
    struct Case {
        Taper taper;
        double min;
        double max;
    };
    const Case cases[] = {
        {Taper::Linear, -60.0, 12.0},
        {Taper::Log, 0.0, 100.0},
        {Taper::AntiLog, 0.0, 100.0},
        {Taper::VoltOctave, 20.0, 20000.0},
    };
    for (const Case& c : cases) {
        PluginParameter p = makeNumeric(ValueKind::Double, 2, "", c.min, c.max, c.taper);
        for (double n : {0.1, 0.35, 0.5, 0.8}) {
            p.setFromNormalized(n);
            EXPECT_NEAR(p.normalizedValue(), n, 1e-6) << static_cast<int>(c.taper) << " at " << n;
        }
    }
}

// The text splits at each comma with spaces kept, so "A,B," gives three entries, the last one
// empty, and an empty or null text gives one empty entry. The default index is the position of the
// exact default string, 0 when no entry matches: " B" with its space is found at 1, while "D"
// falls back to 0. maxValue is the entry count minus one.
TEST(ParameterStringList, ParsesEntriesAndDefault)
{
    struct Case {
        const char* text;
        const char* defaultEntry;
        std::vector<std::string> entries;
        double defaultIndex;
    };
    const Case cases[] = {
        {"", "", {""}, 0.0},
        {"A,B,", "B", {"A", "B", ""}, 1.0},
        {"A, B,C", " B", {"A", " B", "C"}, 1.0},
        {"A,B,C", "C", {"A", "B", "C"}, 2.0},
        {"A,B,C", "D", {"A", "B", "C"}, 0.0},
        {nullptr, "A", {""}, 0.0},
    };
    for (const Case& c : cases) {
        PluginParameter p(11, "List", c.text, c.defaultEntry);
        EXPECT_EQ(p.stringList, c.entries);
        EXPECT_EQ(p.valueKind, ValueKind::StringList);
        EXPECT_EQ(p.maxValue, static_cast<double>(c.entries.size()) - 1.0);
        EXPECT_EQ(p.defaultValue, c.defaultIndex);
        EXPECT_EQ(p.getValue(), static_cast<float>(c.defaultIndex));
        EXPECT_EQ(p.getTargetValue(), 0.0f); // the list constructors leave the target at 0
    }

    // joinedList keeps the text as given. stringAt past the end gives "", and indexOfString
    // compares case-sensitively, giving -1 when nothing matches.
    PluginParameter p(11, "List", "A,B,", "A");
    EXPECT_EQ(p.joinedList, "A,B,");
    EXPECT_EQ(p.stringAt(1), "B");
    EXPECT_EQ(p.stringAt(3), "");
    EXPECT_EQ(p.indexOfString("B"), 1);
    EXPECT_EQ(p.indexOfString("b"), -1);
}

// A list value is truncated toward zero before it indexes the entries: 2.9 gives index 2, "C", and
// -0.5 gives 0, "A". Indexes outside 0..2, huge values of either sign included, give "", NaN gives
// the first entry, and the units never appear in the text.
TEST(ParameterStringList, ValueTextIndexesSafely)
{
    PluginParameter p(11, "List", "A,B,C", "A");
    p.units = "Units";
    const std::pair<float, const char*> cases[] = {
        {2.9f, "C"},
        {-0.5f, "A"}, // truncates toward zero
        {-1.0f, ""},
        {3.0f, ""},
        {1e30f, ""},
        {-1e30f, ""},
        {std::numeric_limits<float>::quiet_NaN(), "A"},
    };
    for (const auto& [value, expected] : cases) {
        p.setValueDirect(value);
        EXPECT_EQ(p.valueText(), expected) << value;
    }
}

// storeValue writes the value while smoothing is off and the target while it is on.
// setFromNormalized follows the same rule unless its third argument asks to ignore smoothing; for
// example, 0.75 on -100..100 is -100 + 0.75 * 200 = 50.
TEST(ParameterStoreRule, SmoothingDecidesBetweenTargetAndValue)
{
    PluginParameter p = makeNumeric(ValueKind::Double, 2);
    p.storeValue(3.0);
    EXPECT_EQ(p.getValue(), 3.0f);
    EXPECT_EQ(p.getTargetValue(), 0.0f);

    p.smoothingOn = true;
    p.storeValue(7.0);
    EXPECT_EQ(p.getValue(), 3.0f);
    EXPECT_EQ(p.getTargetValue(), 7.0f);
    EXPECT_EQ(p.setFromNormalized(0.75, true, false), 50.0);
    EXPECT_EQ(p.getValue(), 3.0f);
    EXPECT_EQ(p.getTargetValue(), 50.0f);
    p.setFromNormalized(0.75, true, true); // ignoreSmoothing: straight into value
    EXPECT_EQ(p.getValue(), 50.0f);

    // Kinds that cannot be smoothed always store into the value.
    PluginParameter i = makeNumeric(ValueKind::Int, 0);
    // An Int parameter stores into the value even with smoothingOn set.
    i.smoothingOn = true;
    i.storeValue(4.0);
    EXPECT_EQ(i.getValue(), 4.0f);

    // The result is the double before its conversion to float.
    PluginParameter lin = makeNumeric(ValueKind::Double, 2, "", 0.0, 1.0);
    // The returned 0.1 is the exact double, while getValue holds the float nearest it.
    EXPECT_EQ(lin.setFromNormalized(0.1), 0.1);
    EXPECT_EQ(lin.getValue(), 0.1f);
}

// A copy keeps the id, units, precision, value, smoothingOn and presetFlag. It does not keep the
// binding, the update queue, the extra attributes or the target: the target reads 0 even though
// the source's target is 880. showUnits comes back true although the source set it false.
TEST(ParameterCopy, CopiesDisplayStateOnly)
{
    PluginParameter source = makeNumeric(ValueKind::Double, 3, "Hz", 20.0, 2000.0);
    source.setValueDirect(440.0f);
    source.smoothingOn = true;
    source.storeValue(880.0); // target only
    source.showUnits = false;
    source.presetFlag = true;
    double bound = 0.0;
    source.bindVariable(&bound, BindingType::Double);
    source.setExtraAttribute(6, {0x80000000u, 6});

    PluginParameter copy(source);
    EXPECT_EQ(copy.controlID, source.controlID);
    EXPECT_EQ(copy.units, "Hz");
    EXPECT_EQ(copy.precision, 3);
    EXPECT_EQ(copy.getValue(), 440.0f);
    EXPECT_TRUE(copy.smoothingOn);
    EXPECT_TRUE(copy.presetFlag);
    EXPECT_TRUE(copy.showUnits);
    EXPECT_FALSE(copy.hasBoundVariable());
    EXPECT_EQ(copy.updateQueue, nullptr);
    EXPECT_TRUE(copy.extraAttributes.empty());
    EXPECT_EQ(copy.getTargetValue(), 0.0f);
}

// setExtraAttribute returns the number of attributes held. A second attribute under an id already
// present is dropped, so the first value stays, and an id never set gives null.
TEST(ParameterExtraAttributes, FirstAttributeUnderAnIdStays)
{
    PluginParameter p;
    EXPECT_EQ(p.setExtraAttribute(6, {0x80000000u, 6}), 1u);
    EXPECT_EQ(p.setExtraAttribute(6, {0x08000000u, 6}), 1u);
    ASSERT_NE(p.extraAttribute(6), nullptr);
    EXPECT_EQ(p.extraAttribute(6)->value, 0x80000000u);
    EXPECT_EQ(p.setExtraAttribute(7, {1, 7}), 2u);
    EXPECT_EQ(p.extraAttribute(8), nullptr);
}

// Bound integer slots take the value truncated toward zero and clamped to the slot's type. NaN
// gives 0, negatives give 0 in the unsigned slot, and 1e10 or infinity give the type's maximum.
// bindVariable writes the slot at once, which is why i already holds the result.
TEST(ParameterBoundVariables, IntegerSlotsSaturate)
{
    struct Case {
        float value;
        int32_t asInt;
        uint32_t asUint;
    };
    const float big = 1e10f;
    const Case cases[] = {
        {3.9f, 3, 3u},
        {-3.9f, -3, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0u},
        {big, std::numeric_limits<int32_t>::max(), std::numeric_limits<uint32_t>::max()},
        {-big, std::numeric_limits<int32_t>::min(), 0u},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max(),
         std::numeric_limits<uint32_t>::max()},
    };
    for (const Case& c : cases) {
        PluginParameter p = makeNumeric(ValueKind::Double, 2);
        int32_t i = 12345;
        p.setValueDirect(c.value);
        p.bindVariable(&i, BindingType::Int);
        EXPECT_EQ(i, c.asInt) << c.value;

        uint32_t u = 12345;
        // Setting boundUint32 directly, with the int slot still bound, shows which slot
        // writeBoundVariable fills.
        p.boundUint32 = &u; // the uint32 slot takes precedence when set
        EXPECT_TRUE(p.writeBoundVariable());
        EXPECT_EQ(u, c.asUint) << c.value;
    }

    // With nothing bound, writeBoundVariable reports false. A binding type outside the enumeration
    // selects no slot, writes nothing and leaves the parameter unbound.
    PluginParameter unbound;
    EXPECT_FALSE(unbound.writeBoundVariable());
    int32_t untouched = 9;
    unbound.bindVariable(&untouched, static_cast<BindingType>(5)); // no slot selected
    EXPECT_EQ(untouched, 9);
    EXPECT_FALSE(unbound.hasBoundVariable());
}

// saturatingCast maps NaN to 0, truncates toward zero and clamps anything past the target's range
// to its limit. The double one past the int64 maximum gives that maximum rather than overflowing,
// and -0.9 into uint32 truncates to 0.
TEST(SaturatingCast, LimitsOfEachType)
{
    EXPECT_EQ(saturatingCast<int64_t>(kNaN), 0);
    EXPECT_EQ(saturatingCast<int64_t>(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(saturatingCast<int64_t>(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(saturatingCast<int64_t>(9223372036854775808.0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(saturatingCast<int64_t>(-9.9), -9);
    EXPECT_EQ(saturatingCast<int32_t>(2147483647.9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatingCast<int32_t>(2147483648.0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatingCast<uint32_t>(4294967295.5), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(saturatingCast<uint32_t>(-0.9), 0u);
}

// The meter constructor fixes the kind, editor polling, "Units" and a 0..1 range, keeping the
// release time and dB flag it is given. A default-constructed parameter has id -1 and a one-pole
// smoother, and the numeric constructor starts both value and target at the default with smoothing
// off.
TEST(ParameterConstructors, MeterAndKindOnlyDefaults)
{
    PluginParameter meter(7, "VU IN", 10.0, 200.0, MeterMode::Rms, true);
    EXPECT_EQ(meter.valueKind, ValueKind::Meter);
    EXPECT_TRUE(meter.polledByEditor);
    EXPECT_EQ(meter.units, "Units");
    EXPECT_EQ(meter.minValue, 0.0);
    EXPECT_EQ(meter.maxValue, 1.0);
    EXPECT_EQ(meter.meterReleaseMs, 200.0);
    EXPECT_TRUE(meter.meterInDb);

    PluginParameter fallback;
    EXPECT_EQ(fallback.controlID, -1);
    EXPECT_EQ(fallback.controlName, "ControlName");
    EXPECT_EQ(fallback.valueKind, ValueKind::Double);
    EXPECT_EQ(fallback.smootherKind, SmootherKind::OnePole);

    PluginParameter numeric(2, "Low", "Hz", ValueKind::Double, 20.0, 2000.0, 500.0, Taper::Linear, 2);
    EXPECT_EQ(numeric.getValue(), 500.0f);
    EXPECT_EQ(numeric.getTargetValue(), 500.0f);
    EXPECT_FALSE(numeric.smoothingOn);
}
