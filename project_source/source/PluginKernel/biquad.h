// Second-order filter section with four calculation forms.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "iaudiosignalprocessor.h"

// How Biquad::processSample evaluates the difference equation. Any other value
// makes the section pass its input through untouched.
enum class BiquadForm : int32_t {
    Direct = 0,
    Canonical = 1,
    TransposedDirect = 2,
    TransposedCanonical = 3,
};

// Results smaller than this in magnitude (the smallest normal float, compared in
// double precision) are flushed to zero before they enter the filter state.
inline constexpr double denormalLimit = 1.175494351e-38;

class Biquad final : public IAudioSignalProcessor {
public:
    // Indices into coefficients (and into AudioFilter::coefficients).
    enum Coefficient : int { a0 = 0, a1, a2, b1, b2, c0, d0, numCoefficients };
    // Indices into state.
    enum StateIndex : int { s0 = 0, s1, s2, s3, numStates };

    // a0, a1, a2, b1, b2, c0, d0; the section uses a0..b2 and keeps c0 and d0 for its owner.
    double coefficients[numCoefficients] = {};
    // Delay values; their meaning depends on the form.
    double state[numStates] = {};
    BiquadForm form = BiquadForm::Direct;
    // The part of the next output that depends on the state alone (see updateStateSum).
    double stateSum = 0.0;

    // Clears the delay values; the rate is not used.
    bool resetState(double sampleRate) override;
    TARVIK_ALWAYS_INLINE double processSample(double x) override;
    bool supportsFrameProcessing() override { return false; }

    // Computes and stores stateSum for the current form and state.
    double updateStateSum();

    // Whether every delay value is finite. Once one is not, the recursion carries
    // it into every later output until resetState clears it.
    bool stateIsFinite() const {
        // x * 0 is a zero for a finite x and NaN for an infinity or a NaN: the sum
        // of the four is a zero exactly when all four are finite. No branch per value.
        const double probe = (state[s0] * 0.0 + state[s1] * 0.0) + (state[s2] * 0.0 + state[s3] * 0.0);
        return probe == 0.0;
    }

    // processSample, called rather than inlined: for the rare samples that leave an
    // owner's inlined fast path.
    double processSampleCold(double x);

    // The transposed canonical state update for input x and (flushed) result y.
    TARVIK_ALWAYS_INLINE void advanceTransposedCanonical(double x, double y);

    // Zero for results strictly between -denormalLimit and +denormalLimit, other than
    // zero itself; everything else, NaN included, unchanged.
    static double flushTiny(double y) {
        // Tested on the magnitude first: that branch almost never goes the other
        // way, whereas one on the sign of an audio signal would be a coin toss.
        if (std::fabs(y) < denormalLimit && y != 0.0) [[unlikely]]
            return 0.0;
        return y;
    }
};

TARVIK_ALWAYS_INLINE double Biquad::processSample(double x) {
    const double* c = coefficients;
    double* s = state;
    // The form every filter of the chain runs in once it has been reset: tested first.
    if (form == BiquadForm::TransposedCanonical) [[likely]] {
        double y = c[a0] * x + s[s0];
        y = flushTiny(y);
        advanceTransposedCanonical(x, y);
        return y;
    }
    switch (form) {
    case BiquadForm::Direct: {
        double y = c[a0] * x + c[a1] * s[s0] + c[a2] * s[s1] - c[b1] * s[s2] - c[b2] * s[s3];
        y = flushTiny(y);
        s[s1] = s[s0];
        s[s0] = x;
        s[s3] = s[s2];
        s[s2] = y;
        return y;
    }
    case BiquadForm::Canonical: {
        const double w = x - c[b1] * s[s0] - c[b2] * s[s1];
        double y = c[a0] * w + c[a1] * s[s0] + c[a2] * s[s1];
        y = flushTiny(y);
        s[s1] = s[s0];
        s[s0] = w;
        return y;
    }
    case BiquadForm::TransposedDirect: {
        const double u = x + s[s2];
        double y = c[a0] * u + s[s0];
        y = flushTiny(y);
        s[s0] = c[a1] * u + s[s1];
        s[s1] = c[a2] * u;
        s[s2] = s[s3] - c[b1] * u;
        s[s3] = -c[b2] * u;
        return y;
    }
    case BiquadForm::TransposedCanonical: {
        double y = c[a0] * x + s[s0];
        y = flushTiny(y);
        s[s0] = c[a1] * x - c[b1] * y + s[s1];
        s[s1] = c[a2] * x - c[b2] * y;
        return y;
    }
    }
    return x;
}

TARVIK_ALWAYS_INLINE void Biquad::advanceTransposedCanonical(double x, double y) {
    const double* c = coefficients;
    double* s = state;
#if defined(__SSE2__)
    // Both state updates in one pair of lanes: {a1, a2}·x − {b1, b2}·y + {s1, −0}.
    // Adding −0 leaves every value as it is, a zero's sign included.
    const __m128d products = _mm_sub_pd(_mm_mul_pd(_mm_loadu_pd(c + a1), _mm_set1_pd(x)),
                                        _mm_mul_pd(_mm_loadu_pd(c + b1), _mm_set1_pd(y)));
    _mm_storeu_pd(s + s0, _mm_add_pd(products, _mm_set_pd(-0.0, s[s1])));
#else
    s[s0] = c[a1] * x - c[b1] * y + s[s1];
    s[s1] = c[a2] * x - c[b2] * y;
#endif
}
