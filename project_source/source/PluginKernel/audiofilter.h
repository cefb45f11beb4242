// Filter designer on top of a Biquad: 29 designs from frequency, q and gain, and
// a mix of the filtered and the unfiltered signal.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "biquad.h"
#include "iaudiosignalprocessor.h"

enum class FilterType : int32_t {
    OnePoleLowPass = 0,
    FirstOrderLowPass = 1,
    FirstOrderHighPass = 2,
    SecondOrderLowPass = 3,
    SecondOrderHighPass = 4,
    SecondOrderBandPass = 5,
    SecondOrderBandStop = 6,
    ButterworthLowPass = 7,
    ButterworthHighPass = 8,
    ButterworthBandPass = 9,
    ButterworthBandStop = 10,
    ResonantLowPass = 11,
    ResonantLowPassUncompensated = 12,
    FirstOrderLowShelf = 13,
    FirstOrderHighShelf = 14,
    ParametricEq = 15,
    ConstantQParametricEq = 16,
    LinkwitzRileyLowPass = 17,
    LinkwitzRileyHighPass = 18,
    FirstOrderAllPass = 19,
    SecondOrderAllPass = 20,
    Resonator = 21,
    ResonatorWithZeros = 22,
    MagnitudeMatchedLowPass1 = 23,
    MagnitudeMatchedLowPass2 = 24,
    MagnitudeMatchedBandPass1 = 25,
    MagnitudeMatchedBandPass2 = 26,
    ImpulseInvariantFirstOrderLowPass = 27,
    ImpulseInvariantSecondOrderLowPass = 28,
};

// Number of designs; codes 0 .. numFilterTypes - 1 are valid.
inline constexpr int32_t numFilterTypes = 29;

struct AudioFilterSettings {
    FilterType type = FilterType::FirstOrderLowPass;
    double frequencyHz = 100.0;
    double q = 0.707;
    double gain_dB = 0.0;
};

class AudioFilter final : public IAudioSignalProcessor {
public:
    Biquad biquad;
    // The designed set a0, a1, a2, b1, b2, c0, d0; c0 scales the Biquad output and
    // d0 the unfiltered input.
    double coefficients[Biquad::numCoefficients] = {};
    AudioFilterSettings settings;
    double sampleRate = 44100.0;

    // Stores the rate, switches the Biquad to the transposed canonical form and
    // clears its state. A filter that has been designed before is designed again
    // for its settings at the new rate; one that never was keeps outputting 0.0.
    bool resetState(double sampleRate) override;
    TARVIK_ALWAYS_INLINE double processSample(double x) override { return process<false>(x); }
    // processSample for an input the caller knows to be finite: the same result,
    // without the test for it.
    TARVIK_ALWAYS_INLINE double processFiniteSample(double x) { return process<true>(x); }
    bool supportsFrameProcessing() override { return false; }
    // Whether the Biquad runs in the transposed canonical form and the mix is plain
    // (c0 = 1, d0 a zero): every design but the shelves and the parametric EQ.
    bool runsPlainTransposed() const {
        const uint64_t c0Bits = std::bit_cast<uint64_t>(coefficients[Biquad::c0]);
        const uint64_t d0Bits = std::bit_cast<uint64_t>(coefficients[Biquad::d0]);
        return biquad.form == BiquadForm::TransposedCanonical &&
               ((c0Bits ^ std::bit_cast<uint64_t>(1.0)) | (d0Bits << 1)) == 0;
    }
    // Whether the filter is a first-order shelf (whose every design mixes in the
    // whole input: d0 = 1) that holds such a design and runs in the transposed
    // canonical form.
    bool runsTransposedShelf() const {
        return biquad.form == BiquadForm::TransposedCanonical &&
               isFirstOrderShelf(settings.type) &&
               std::bit_cast<uint64_t>(coefficients[Biquad::d0]) == std::bit_cast<uint64_t>(1.0);
    }
    // processSample for a filter that runsTransposedShelf(): the same result, without
    // looking at the form and the mix.
    TARVIK_ALWAYS_INLINE double processShelfSample(double x) {
        const double fast = biquad.coefficients[Biquad::a0] * x + biquad.state[Biquad::s0];
        double y;
        if (!(std::fabs(fast) < denormalLimit)) [[likely]] {
            biquad.advanceTransposedCanonical(x, fast);
            y = fast;
        } else {
            y = biquad.processSampleCold(x);
        }
        return x + coefficients[Biquad::c0] * y;
    }
    // processFiniteSample for a filter that runsPlainTransposed(): the same result,
    // without looking at the form and the mix.
    TARVIK_ALWAYS_INLINE double processPlainFiniteSample(double x) {
        const double fast = biquad.coefficients[Biquad::a0] * x + biquad.state[Biquad::s0];
        if (!(std::fabs(fast) < denormalLimit)) [[likely]] {
            biquad.advanceTransposedCanonical(x, fast);
            return fast;
        }
        return process<true>(x);
    }
    // Stores the rate and designs the coefficients for it.
    void changeSampleRate(double sampleRate) override;

    // Whether the Biquad's delay values are all finite (see Biquad::stateIsFinite).
    bool stateIsFinite() const { return biquad.stateIsFinite(); }

    // Takes new settings and designs the coefficients when they differ from the
    // stored ones (exact comparison; a comparison involving NaN counts as equal).
    // A q of 0 or less becomes 0.707.
    inline void setSettings(const AudioFilterSettings& newSettings);

    // As setSettings, but when a design is due and `designed` was last designed for
    // exactly the same settings and rate, its coefficients are copied instead of
    // computed again. The result is bit for bit the same as setSettings.
    inline void setSettings(const AudioFilterSettings& newSettings, const AudioFilter& designed);

    // Takes the settings, rate and designed set of `from`, with what they were
    // designed for, as if its setSettings calls had been made here; the Biquad's
    // form and state stay as they are.
    inline void takeDesignState(const AudioFilter& from);

    // The coefficients processSample reads (the Biquad's a0..b2, c0 and d0), taken
    // from `from`; nothing else changes, so until takeDesignState follows this
    // filter's settings and designed set lag behind.
    TARVIK_ALWAYS_INLINE void takeSignalPathCoefficients(const AudioFilter& from) {
        for (int k = Biquad::a0; k <= Biquad::b2; ++k)
            biquad.coefficients[k] = from.biquad.coefficients[k];
        coefficients[Biquad::c0] = from.coefficients[Biquad::c0];
        coefficients[Biquad::d0] = from.coefficients[Biquad::d0];
    }

    // Designs the coefficients for settings and sampleRate and hands them to the
    // Biquad. False, with the designed set at pass-through and the Biquad's
    // coefficients untouched, for a type outside 0..28.
    bool computeCoefficients();

    // Whether computeCoefficients has designed a valid type at least once.
    bool isDesigned() const { return designed; }

    // Exact comparison in which a comparison involving NaN counts as equal.
    static bool sameValue(double a, double b) { return !(a < b) && !(a > b); }
    // Whether setSettings would take these settings (and design).
    bool differsFrom(const AudioFilterSettings& s) const {
        // Identical bits are the same value (NaN included): one branch-free test
        // settles the usual case, the comparison proper runs only after it.
        const uint64_t differentBits = bitDifference(s.frequencyHz, settings.frequencyHz) |
                                       bitDifference(s.q, settings.q) |
                                       bitDifference(s.gain_dB, settings.gain_dB) |
                                       static_cast<uint64_t>(s.type != settings.type);
        if (differentBits == 0) [[likely]]
            return false;
        return s.type != settings.type || !sameValue(s.frequencyHz, settings.frequencyHz) ||
               !sameValue(s.q, settings.q) || !sameValue(s.gain_dB, settings.gain_dB);
    }
    static bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
    static uint64_t bitDifference(double a, double b) { return std::bit_cast<uint64_t>(a) ^ std::bit_cast<uint64_t>(b); }

private:
    template <bool finiteInput>
    TARVIK_ALWAYS_INLINE double process(double x);

    // Stores differing settings (q of 0 or less made 0.707) and designs, or copies
    // the design of `designed` when that made exactly the same one.
    inline void takeSettings(const AudioFilterSettings& newSettings, const AudioFilter* designed);
    // Whether `other` last designed exactly what this filter would design now.
    inline bool designMatches(const AudioFilter& other) const;
    // computeCoefficients for the two first-order shelves.
    void designFirstOrderShelf();
    static bool isFirstOrderShelf(FilterType type) {
        return type == FilterType::FirstOrderLowShelf || type == FilterType::FirstOrderHighShelf;
    }
    static bool validType(FilterType type) {
        return static_cast<int32_t>(type) >= 0 && static_cast<int32_t>(type) < numFilterTypes;
    }

    bool designed = false;
    // Inputs of the design now in coefficients, while designValid holds.
    bool designValid = false;
    AudioFilterSettings designedSettings;
    double designedRate = 0.0;

    // Results of the two costly functions of the shelf designs with the arguments
    // they were computed from: while one knob of a band moves, the other's term is
    // taken from here instead of being computed again (the same result, bit for bit).
    struct CachedResult {
        uint64_t argument = 0;
        double result = 0.0;
        bool valid = false;
    };
    CachedResult gainFactor;   // 10^(0.05 gain_dB), by gain_dB
    CachedResult halfAngleTan; // tan(theta / 2), by theta
};

// Settings are applied every frame: the unchanged case stays inline and costs
// four comparisons.
inline void AudioFilter::setSettings(const AudioFilterSettings& s) {
    if (differsFrom(s)) [[unlikely]]
        takeSettings(s, nullptr);
}

inline void AudioFilter::setSettings(const AudioFilterSettings& s, const AudioFilter& designed) {
    if (differsFrom(s)) [[unlikely]]
        takeSettings(s, &designed);
}

// Inline, field by field: the settings usually come straight from values the
// caller has just assembled, and a copy in wider pieces than they were written in
// would wait for those stores to land.
inline bool AudioFilter::designMatches(const AudioFilter& other) const {
    const AudioFilterSettings& o = other.designedSettings;
    return other.designValid && validType(settings.type) && o.type == settings.type &&
           sameBits(o.frequencyHz, settings.frequencyHz) && sameBits(o.q, settings.q) &&
           sameBits(o.gain_dB, settings.gain_dB) && sameBits(other.designedRate, sampleRate);
}

inline void AudioFilter::takeSettings(const AudioFilterSettings& s, const AudioFilter* source) {
    settings.type = s.type;
    settings.frequencyHz = s.frequencyHz;
    settings.q = s.q <= 0.0 ? 0.707 : s.q; // NaN stays NaN
    settings.gain_dB = s.gain_dB;
    if (source == nullptr || !designMatches(*source)) {
        if (isFirstOrderShelf(settings.type))
            designFirstOrderShelf();
        else
            computeCoefficients();
        return;
    }
    // Seven values through registers (a loop here becomes two memmove calls).
    const double* from = source->coefficients;
    const double a0 = from[Biquad::a0], a1 = from[Biquad::a1], a2 = from[Biquad::a2], b1 = from[Biquad::b1],
                 b2 = from[Biquad::b2], c0 = from[Biquad::c0], d0 = from[Biquad::d0];
    for (double* to : {coefficients, biquad.coefficients}) {
        to[Biquad::a0] = a0;
        to[Biquad::a1] = a1;
        to[Biquad::a2] = a2;
        to[Biquad::b1] = b1;
        to[Biquad::b2] = b2;
        to[Biquad::c0] = c0;
        to[Biquad::d0] = d0;
    }
    designed = true;
    designValid = true;
    designedSettings.type = settings.type;
    designedSettings.frequencyHz = settings.frequencyHz;
    designedSettings.q = settings.q;
    designedSettings.gain_dB = settings.gain_dB;
    designedRate = sampleRate;
}

inline void AudioFilter::takeDesignState(const AudioFilter& from) {
    settings = from.settings;
    sampleRate = from.sampleRate;
    std::memcpy(coefficients, from.coefficients, sizeof coefficients);
    std::memcpy(biquad.coefficients, from.biquad.coefficients, sizeof biquad.coefficients);
    designed = from.designed;
    designValid = from.designValid;
    designedSettings = from.designedSettings;
    designedRate = from.designedRate;
}

template <bool finiteInput>
TARVIK_ALWAYS_INLINE double AudioFilter::process(double x) {
    // With c0 = 1 and d0 = 0 (every design but the shelves and the parametric
    // EQ), d0 * x + c0 * y is y itself as long as x is finite (d0 * x is then a
    // zero) and y is not a zero (a zero of the other sign could change its sign).
    // That spares the signal path a multiply and an add on nearly every sample.
    // The test on the bits is the same test: 1.0 is one pattern, 0.0 two.
    uint64_t c0Bits = 0;
    uint64_t d0Bits = 0;
    std::memcpy(&c0Bits, &coefficients[Biquad::c0], sizeof c0Bits);
    std::memcpy(&d0Bits, &coefficients[Biquad::d0], sizeof d0Bits);
    const bool plainMix = ((c0Bits ^ std::bit_cast<uint64_t>(1.0)) | (d0Bits << 1)) == 0;
    double y;
    // The running form, with a result that is neither flushed nor a zero (NaN
    // included): the usual sample, on the shortest path.
    const double* c = biquad.coefficients;
    const double fast = c[Biquad::a0] * x + biquad.state[Biquad::s0];
    if (biquad.form == BiquadForm::TransposedCanonical && !(std::fabs(fast) < denormalLimit)) [[likely]] {
        biquad.advanceTransposedCanonical(x, fast);
        y = fast;
        if (plainMix && (finiteInput || std::isfinite(x))) [[likely]]
            return y;
    } else {
        y = biquad.processSampleCold(x);
        if (plainMix && y != 0.0 && (finiteInput || std::isfinite(x)))
            return y;
    }
    const double c0 = coefficients[Biquad::c0];
    const double d0 = coefficients[Biquad::d0];
    // The shelves: 1.0 * x is x itself.
    if (d0 == 1.0) [[likely]]
        return x + c0 * y;
    return d0 * x + c0 * y;
}
