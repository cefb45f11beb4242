// One class-A triode stage: waveshaper, optional inversion, DC-blocking
// high-pass, optional low shelf and a linear output gain.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audiofilter.h"
#include "iaudiosignalprocessor.h"
#include "kernelmath.h"

// Curve of the stage's waveshaper; any other value makes the shaper output 0.0.
enum class WaveshaperKind : int32_t {
    Exponential = 0,
    ArcTangent = 1,
    AsymmetricExponential = 2,
};

struct TriodeSettings {
    WaveshaperKind shaperKind = WaveshaperKind::ArcTangent;
    double saturation = 1.0;   // shaper drive k
    double skew = 0.0;         // asymmetry of AsymmetricExponential
    double postGain = 1.0;     // linear gain at the end of the stage
    bool invert = true;
    bool highPassOn = true;
    bool lowShelfOn = false;
    double highPassHz = 1.0;
    double lowShelfHz = 60.0;
    double lowShelfGain_dB = 0.0;
};

class TriodeClassA final : public IAudioSignalProcessor {
public:
    TriodeClassA();

    TriodeSettings settings;
    AudioFilter highPassFilter;
    AudioFilter lowShelfFilter;

    // Resets both filters; the settings stay as they are.
    bool resetState(double sampleRate) override;
    // Whether the state of both filters is finite, the switched-off one's included.
    bool stateIsFinite() const {
        return (int{highPassFilter.stateIsFinite()} & int{lowShelfFilter.stateIsFinite()}) != 0;  // no branch
    }
    TARVIK_ALWAYS_INLINE double processSample(double x) override;
    bool supportsFrameProcessing() override { return false; }

    // Stores the settings and hands both filters their design (each designs again
    // only when its values changed), whether or not the filter is switched on.
    void setSettings(const TriodeSettings& newSettings) {
        settings = newSettings;
        highPassFilter.setSettings(AudioFilterSettings{FilterType::FirstOrderHighPass, newSettings.highPassHz, 0.707, 0.0});
        lowShelfFilter.setSettings(AudioFilterSettings{FilterType::FirstOrderLowShelf, newSettings.lowShelfHz, 0.707,
                                                       newSettings.lowShelfGain_dB});
    }

    // Whether the stage is in the running configuration (exponential shaper, no
    // inversion, high-pass on, low shelf off, unity post gain) with a high-pass that
    // runsPlainTransposed(). processRunningSample then gives processSample's result
    // without looking at the settings.
    bool inRunningConfiguration() const {
        return settings.shaperKind == WaveshaperKind::Exponential && !settings.invert && settings.highPassOn &&
               !settings.lowShelfOn &&
               std::bit_cast<uint64_t>(settings.postGain) == std::bit_cast<uint64_t>(1.0) &&
               highPassFilter.runsPlainTransposed();
    }
    TARVIK_ALWAYS_INLINE double processRunningSample(double x) {
        bool finite = false;
        const double y = exponentialShape(x, settings.saturation, finite);
        return finishRunning(y, finite);
    }

    // One sample through each of two distinct stages, x through `a` and y through
    // `b`, both replaced by the results: bit for bit a.processSample(x) and
    // b.processSample(y) (with `running`, for stages that are both
    // inRunningConfiguration(), processRunningSample). When both stages shape
    // exponentially, the two curves are computed together, in the two lanes of one
    // SSE2 register.
    template <bool running = false>
    TARVIK_ALWAYS_INLINE static void processPair(TriodeClassA& a, double& x, TriodeClassA& b, double& y);

    // The waveshaper alone, for input x with drive k.
    TARVIK_ALWAYS_INLINE static double shape(WaveshaperKind kind, double x, double k, double skew);

    // The Exponential curve: sign(x) * (1 - exp(-|k * x|)).
    TARVIK_ALWAYS_INLINE static double exponentialShape(double x, double k) {
        bool finite = false;
        return exponentialShape(x, k, finite);
    }
    // The same, telling whether the result is finite: it lies in [-1, 1] unless it
    // is NaN.
    TARVIK_ALWAYS_INLINE static double exponentialShape(double x, double k, bool& finite);
#if TARVIK_KERNELMATH_SSE2
    // exponentialShape of each lane of x with the drive of the same lane of k: bit
    // for bit where the result is finite, a NaN (whose sign and payload may differ)
    // where it is not.
    TARVIK_ALWAYS_INLINE static __m128d exponentialShapePair(__m128d x, __m128d k);
#endif

    // +1.0 for x > 0, -1.0 for x < 0, and +0.0 for zero of either sign and for NaN.
    // Built from compare masks: a compare-and-branch on the sign of an audio
    // signal is mispredicted half of the time.
    static double signOf(double x) {
#if defined(__SSE2__)
        const __m128d v = _mm_set_sd(x);
        const __m128d zero = _mm_setzero_pd();
        const __m128d one = _mm_set_sd(1.0);
        const __m128d positive = _mm_and_pd(_mm_cmpgt_sd(v, zero), one);
        const __m128d negative = _mm_and_pd(_mm_cmplt_sd(v, zero), one);
        return _mm_cvtsd_f64(_mm_sub_sd(positive, negative));
#else
        return static_cast<double>(x > 0.0) - static_cast<double>(x < 0.0);
#endif
    }

private:
    // What processSample and processRunningSample do after the shaper, given its
    // output y and whether that is finite.
    TARVIK_ALWAYS_INLINE double finish(double y, bool finite);
    TARVIK_ALWAYS_INLINE double finishRunning(double y, bool finite) {
        return finite ? highPassFilter.processPlainFiniteSample(y) : highPassFilter.processSample(y);
    }
};

TARVIK_ALWAYS_INLINE double TriodeClassA::exponentialShape(double x, double k, bool& finite) {
    const double v = KernelMath::oneMinusExp(-std::fabs(k * x));
    finite = v == v;
#if defined(__SSE2__)
    // sign(x) * v with v in [+0, 1]: that is v with its sign bit flipped exactly
    // when x < 0 (sign 0 for a zero x meets v = +0). One xor on the signal path
    // instead of a multiply; a NaN v takes the multiply, which leaves it as it is.
    if (finite) [[likely]] {
        const __m128d negative = _mm_cmplt_sd(_mm_set_sd(x), _mm_setzero_pd());
        const __m128d flip = _mm_and_pd(negative, _mm_set_sd(-0.0));
        return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(v), flip));
    }
#endif
    return signOf(x) * v;
}

#if TARVIK_KERNELMATH_SSE2
TARVIK_ALWAYS_INLINE __m128d TriodeClassA::exponentialShapePair(__m128d x, __m128d k) {
    // -|k * x| is k * x with its sign bit set, as the scalar form makes it; the
    // result takes the sign bit of x + 0, which is x's own except for -0 (a zero:
    // no sign), as the scalar form's test x < 0 has it.
    const __m128d sign = KernelMath::detail::signLanes();
    const __m128d v = KernelMath::oneMinusExp(_mm_or_pd(_mm_mul_pd(k, x), sign));
    return _mm_xor_pd(v, _mm_and_pd(_mm_add_pd(x, KernelMath::detail::zeroLanes()), sign));
}
#endif

template <bool running>
TARVIK_ALWAYS_INLINE void TriodeClassA::processPair(TriodeClassA& a, double& x, TriodeClassA& b, double& y) {
#if TARVIK_KERNELMATH_SSE2
    if (running || (a.settings.shaperKind == WaveshaperKind::Exponential &&
                    b.settings.shaperKind == WaveshaperKind::Exponential)) [[likely]] {
        const __m128d shaped =
            exponentialShapePair(_mm_set_pd(y, x), _mm_set_pd(b.settings.saturation, a.settings.saturation));
        // A NaN lane goes the scalar form's multiply (see exponentialShape).
        if (_mm_movemask_pd(_mm_cmpunord_pd(shaped, shaped)) == 0) [[likely]] {
            const double sa = _mm_cvtsd_f64(shaped);
            const double sb = _mm_cvtsd_f64(_mm_unpackhi_pd(shaped, shaped));
            if constexpr (running) {
                x = a.finishRunning(sa, true);
                y = b.finishRunning(sb, true);
            } else {
                x = a.finish(sa, true);
                y = b.finish(sb, true);
            }
            return;
        }
    }
#endif
    if constexpr (running) {
        x = a.processRunningSample(x);
        y = b.processRunningSample(y);
    } else {
        x = a.processSample(x);
        y = b.processSample(y);
    }
}

TARVIK_ALWAYS_INLINE double TriodeClassA::shape(WaveshaperKind kind, double x, double k, double skew) {
    // The running configuration's shaper, tested first.
    if (kind == WaveshaperKind::Exponential) [[likely]]
        return exponentialShape(x, k);
    const double sign = signOf(x);
    switch (kind) {
    case WaveshaperKind::Exponential:
        break;
    case WaveshaperKind::ArcTangent:
        return std::atan(k * x) / std::atan(k);
    case WaveshaperKind::AsymmetricExponential: {
        double kk = k;
        if ((x >= 0.0 && skew > 0.0) || (x < 0.0 && skew < 0.0))
            kk = k * (1.0 + 4.0 * std::fabs(skew));
        return sign * (1.0 - KernelMath::exp(-std::fabs(kk * x))) / (1.0 - KernelMath::exp(-kk));
    }
    }
    return 0.0;
}

TARVIK_ALWAYS_INLINE double TriodeClassA::processSample(double x) {
    // The running configuration's curve gives a finite value (or NaN), which spares
    // the high-pass a test of its input.
    bool finite = false;
    double y;
    if (settings.shaperKind == WaveshaperKind::Exponential) [[likely]]
        y = exponentialShape(x, settings.saturation, finite);
    else
        y = shape(settings.shaperKind, x, settings.saturation, settings.skew);
    return finish(y, finite);
}

TARVIK_ALWAYS_INLINE double TriodeClassA::finish(double y, bool finite) {
    if (settings.invert) [[unlikely]]
        y = -y;
    if (settings.highPassOn) [[likely]]
        y = finite ? highPassFilter.processFiniteSample(y) : highPassFilter.processSample(y);
    if (settings.lowShelfOn) [[unlikely]]
        y = lowShelfFilter.processSample(y);
    // y * 1.0 is y itself, NaN included; the chain's stages all run at unity.
    if (std::bit_cast<uint64_t>(settings.postGain) != std::bit_cast<uint64_t>(1.0)) [[unlikely]]
        y *= settings.postGain;
    return y;
}
