// One parameter of the plug-in kernel: identity, range, taper, display text,
// string list, smoothing state, bound variable and extra attributes.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

class IParameterUpdateQueue;

enum class ValueKind : int32_t {
    Float = 0,
    Double = 1,
    Int = 2,
    StringList = 3,     // the value is an index into the string list
    Meter = 4,          // an output written by the plug-in
    NonAutomatable = 5,
};

// Any other code converts every normalized value to 0.0 and every value to 0.0.
enum class Taper : int32_t {
    Linear = 0,
    Log = 1,
    AntiLog = 2,
    VoltOctave = 3,
};

enum class BindingType : int32_t {
    Float = 0,
    Double = 1,
    Int = 2,
};

// Any value other than OnePole means LinearRamp.
enum class SmootherKind : int32_t {
    LinearRamp = 0,
    OnePole = 1,
};

enum class MeterMode : int32_t {
    Peak = 0,
    MeanSquare = 1,
    Rms = 2,
};

// Taper constants shared by every unit that converts tapered values.
constexpr double taperSlope = 5.0 / 12.0;
constexpr double taperFloor = 0.003981071705534973; // 10^-2.4
inline const double floorCompensation = 1.0 / (1.0 - taperFloor);
inline const double antiLogOffset = taperSlope * std::log10(1.0 + taperFloor);
inline const double antiLogScale = 1.0 / (antiLogOffset - taperSlope * std::log10(taperFloor));
inline const double logScale = 1.0 / (1.0 + taperSlope * std::log10(1.0 + taperFloor));

// Saturating float-to-integer conversions (truncation toward zero). NaN gives 0;
// values beyond the target type's range give its nearest limit. Plain casts are
// undefined for such values, and saved states or hosts can carry them.
template <typename Int>
inline Int saturatingCast(double x)
{
    if (std::isnan(x))
        return 0;
    // The limits as doubles: the lower one is exact, the upper one is 2^bits
    // (one above the maximum), so ">=" catches everything that does not fit.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double aboveMax = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (x >= aboveMax)
        return std::numeric_limits<Int>::max();
    if (x <= lowest)
        return std::numeric_limits<Int>::lowest();
    return static_cast<Int>(x);
}

// Value texts round to the nearest number with the given decimals, and a value
// exactly half-way between two of them away from zero. printf and to_chars
// round to nearest but take such a value to the even neighbour; handed the
// result of this function instead, they round it away from zero: a value
// exactly half-way (the product with 10^decimals is exact and ends in .5)
// becomes the next double away from zero, any other value stays as it is.
// Exact for decimals 0 to 22; others are returned unchanged.
double tieAwayFromZero(double value, int32_t decimals);

// Opaque 64-bit value kept per parameter under its id.
struct ExtraAttribute {
    uint64_t value = 0;
    uint32_t id = 0;
};

class PluginParameter {
public:
    // numeric
    PluginParameter(int32_t controlID, const char* controlName, const char* units, ValueKind valueKind,
                    double minValue, double maxValue, double defaultValue, Taper taper = Taper::Linear,
                    int32_t precision = 2);
    // meter
    PluginParameter(int32_t controlID, const char* controlName, double meterAttackMs, double meterReleaseMs,
                    MeterMode meterMode, bool meterInDb);
    // string list from comma-separated text
    PluginParameter(int32_t controlID, const char* controlName, const char* commaSeparatedList,
                    const std::string& defaultEntry);
    // string list from entries
    PluginParameter(int32_t controlID, const char* controlName, const std::vector<std::string>& entries,
                    const std::string& defaultEntry);
    // kind only
    PluginParameter(int32_t controlID, const char* controlName, ValueKind valueKind);
    PluginParameter();
    PluginParameter(const PluginParameter& other);
    PluginParameter& operator=(const PluginParameter&) = delete;
    virtual ~PluginParameter();

    // Actual value from a normalized one (linear when useTaper is false), stored
    // by the store rule; ignoreSmoothing forces a direct store into value.
    double setFromNormalized(double normalized, bool useTaper = true, bool ignoreSmoothing = false);
    double actualFromNormalized(double normalized, bool useTaper = true) const;
    // Normalized form of the current value, or of any actual value, by the taper.
    double normalizedValue() const;
    double normalizedFromActual(double actual) const;
    // Display text of the current value: a list's entry, or the number rounded
    // to `precision` decimals (half away from zero; digits past the sixth
    // show as zeros; Int shows none) with a blank and the units.
    std::string valueText() const;

    std::string stringAt(uint32_t index) const;
    int32_t indexOfString(const std::string& text) const;
    void rebuildJoinedList();

    void bindVariable(void* variable, BindingType type);
    // Writes value into the first bound slot (uint32, int32, float, double); false
    // when none is bound. Runs per frame for every moving control: kept inline.
    inline bool writeBoundVariable() { return writeBoundVariable(getValue()); }
    // The same with the value this thread has just stored into value.
    inline bool writeBoundVariable(float v);
    bool hasBoundVariable() const { return boundUint32 || boundInt32 || boundFloat || boundDouble; }

    uint32_t setExtraAttribute(uint32_t id, const ExtraAttribute& attribute);
    const ExtraAttribute* extraAttribute(uint32_t id) const; // null when absent

    // The store rule: smoothed kinds with smoothing on receive a new target
    // (sequentially consistent store); everything else stores into value.
    void storeValue(double actual, bool ignoreSmoothing = false);
    // value as one whole 32-bit access (relaxed: the last store wins).
    float getValue() const { return value.load(std::memory_order_relaxed); }
    void setValueDirect(float v) { value.store(v, std::memory_order_relaxed); }
    float getTargetValue() const { return targetValue.load(); }

    bool isSmoothable() const { return valueKind == ValueKind::Float || valueKind == ValueKind::Double; }

    // Smoother set-up at registration (state from value, settings copied) and
    // coefficient update for a new sample rate (state kept).
    void setupSmoother(double sampleRate);
    void updateSmootherCoefficients(double sampleRate);
    // One smoother step toward targetValue. False when the smoother is converged
    // (nothing stored); true when value was updated. Runs per frame: kept inline.
    inline bool smootherStep()
    {
        float stored = 0.0f;
        return smootherStep(stored);
    }
    // The same, giving the value stored when there is one.
    inline bool smootherStep(float& stored);
    // Whether a smoother step toward this target would change nothing: no new
    // value, and the state stays as it is, bit for bit. A smoother at rest stays at
    // rest, step after step, for as long as its target and coefficients stay.
    inline bool smootherAtRest(float target) const;
    // The one-pole step's next state: the one expression both the step and the
    // test for rest use.
    double onePoleNext(double target, double z) const { return target * smootherA0 + z * smootherB1; }
    // Value of the first bound slot (uint32, int32, float, double); false when none.
    bool readBoundVariable(double& out) const;

    int32_t controlID = -1;
    std::string controlName = "ControlName";
    std::string units = "Units";
    ValueKind valueKind = ValueKind::Double;
    double minValue = 0.0;
    double maxValue = 1.0;
    double defaultValue = 0.0;
    std::atomic<float> value{0.0f};
    std::atomic<float> targetValue{0.0f};
    Taper taper = Taper::Linear;
    int32_t precision = 2;
    std::vector<std::string> stringList;
    std::string joinedList;
    bool showUnits = true;
    bool polledByEditor = false;
    bool presetFlag = false;
    double meterAttackMs = 10.0;
    double meterReleaseMs = 500.0;
    MeterMode meterMode = MeterMode::Rms;
    bool meterInDb = false;
    bool meterOption = false;
    bool aggregateMeter = false;
    bool smoothingOn = false;
    int32_t spareMode = 1;
    double smoothingTimeMs = 100.0;
    double smootherB1 = 0.0;
    double smootherA0 = 0.0;
    double smootherState = 0.0;
    double smootherLast = 0.0;
    double rampStep = 0.0;
    double smootherMin = 0.0;
    double smootherMax = 1.0;
    double smootherRate = 44100.0;
    double smootherTimeMs = 100.0;
    SmootherKind smootherKind = SmootherKind::OnePole;
    BindingType bindingType = BindingType::Float;
    IParameterUpdateQueue* updateQueue = nullptr; // borrowed, attached per block
    bool useUpdateQueue = true;
    uint32_t* boundUint32 = nullptr; // no BindingType selects it: stays null
    int32_t* boundInt32 = nullptr;
    float* boundFloat = nullptr;
    double* boundDouble = nullptr;
    std::map<uint32_t, ExtraAttribute*> extraAttributes; // owned

private:
    void initValue(double initial);
    void parseStringList(const char* text);
};

inline bool PluginParameter::writeBoundVariable(float v)
{
    if (boundUint32) [[unlikely]] {
        *boundUint32 = saturatingCast<uint32_t>(v);
        return true;
    }
    if (boundInt32) [[unlikely]] {
        *boundInt32 = saturatingCast<int32_t>(v);
        return true;
    }
    if (boundFloat) {
        *boundFloat = v;
        return true;
    }
    if (boundDouble) {
        *boundDouble = v;
        return true;
    }
    return false;
}

inline bool PluginParameter::smootherStep(float& stored)
{
    const double target = getTargetValue();
    double z = smootherState;
    if (smootherKind == SmootherKind::OnePole) [[likely]] {
        z = onePoleNext(target, z);
        smootherState = z;
        // Converged: the step reproduced the value handed out last.
        if (z == smootherLast)
            return false;
        smootherLast = z;
    } else {
        if (z == target)
            return false;
        if (z < target)
            z = std::min(z + rampStep, target);
        else
            z = std::max(z - rampStep, target);
        smootherState = z;
    }
    stored = static_cast<float>(z);
    setValueDirect(stored);
    return true;
}

inline bool PluginParameter::smootherAtRest(float target) const
{
    const double t = target;
    const double z = smootherState;
    if (smootherKind == SmootherKind::OnePole) [[likely]] {
        const double next = onePoleNext(t, z);
        return std::bit_cast<uint64_t>(next) == std::bit_cast<uint64_t>(z) && next == smootherLast;
    }
    return z == t;
}
