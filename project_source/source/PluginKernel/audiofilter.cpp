/*
 * Designs the coefficient set of AudioFilter for its type, frequency, q, gain and sample rate, and
 * writes it both to the filter's own coefficient array and to its Biquad. resetState and
 * changeSampleRate store the rate and design again; computeCoefficients sends the first-order
 * shelves to designFirstOrderShelf and handles every other type in one switch. The shelves' gain
 * factor and half-angle tangent are kept in per-filter caches keyed on the exact bits of their
 * argument. After each valid design, the settings and rate it came from are recorded; the header's
 * copy path compares these before reusing another filter's design.
 */
#include "audiofilter.h"

#include "kernelmath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = std::numbers::sqrt2;
// 0.95 * pi / 2: the largest angle handed to tan() by the band designs.
constexpr double maxTanArgument = 1.4922565104551517;
// A first-order shelf is designed with its corner in (0, 0.49 * fs]: at or above
// half the rate its pole leaves the unit circle, at or below zero the same.
constexpr double maxShelfCornerRatio = 0.49;
// Corner used when the requested one is zero, negative or NaN: the test below is written as !(fc >
// 0.0) so that NaN takes this branch too.
constexpr double minShelfCornerHz = 1.0e-3;

// Caps only from above, so tan stays finite. For example, fc 20000 Hz, q 0.5 at 44100 Hz gives pi
// * 40000 / 44100, about 2.85, which becomes 1.49; negative angles pass unchanged.
double clampAngle(double v) { return std::min(v, maxTanArgument); }

// f(argument), computed only when the argument differs (in its bits) from the one
// the cached result came from.
template <typename F>
double cached(auto& cache, double argument, F f) {
    // Comparing bits rather than values lets a repeated NaN argument hit the cache, and it keeps
    // 0.0 and -0.0 apart.
    const uint64_t bits = std::bit_cast<uint64_t>(argument);
    // The valid flag keeps a fresh cache from returning its default result for an argument that
    // happens to match the zero-initialised field.
    if (!cache.valid || cache.argument != bits) {
        cache.result = f(argument);
        cache.argument = bits;
        cache.valid = true;
    }
    return cache.result;
}

// dB * 0.05 is dB / 20, the amplitude ratio: +6 dB gives about 1.995.
double gainFromDB(double dB) { return KernelMath::exp10(dB * 0.05); }
double halfTan(double theta) { return KernelMath::tan(theta / 2.0); }

// Catches enum values cast from integers outside 0..28; it is the same test as
// AudioFilter::validType.
bool isValidType(FilterType type) {
    const auto code = static_cast<int32_t>(type);
    return code >= 0 && code < numFilterTypes;
}

} // namespace

// The form is set and the delays are cleared before any design. Only a filter that was designed
// before is designed again, so a fresh one keeps its zero coefficients.
bool AudioFilter::resetState(double newSampleRate) {
    biquad.form = BiquadForm::TransposedCanonical;
    sampleRate = newSampleRate;
    biquad.resetState(newSampleRate);
    if (designed)
        computeCoefficients();
    return true;
}

// Unlike resetState, this designs even a never-designed filter and leaves the Biquad's delay
// values as they are.
void AudioFilter::changeSampleRate(double newSampleRate) {
    sampleRate = newSampleRate;
    computeCoefficients();
}

// The two first-order shelves, the designs that run while a band's knobs move:
// without the other designs' common terms.
void AudioFilter::designFirstOrderShelf() {
    const double fs = sampleRate;
    // At 48000 Hz the corner is capped at 23520 Hz. std::min returns its first argument for NaN,
    // which the next test then replaces.
    double fc = std::min(settings.frequencyHz, maxShelfCornerRatio * fs);
    if (!(fc > 0.0))
        fc = minShelfCornerHz;
    const double theta = 2.0 * pi * fc / fs;
    // While only the frequency knob moves, the gain_dB bits stay the same and exp10 is skipped; in
    // the same way, theta stays put while only the gain moves.
    const double mu = cached(gainFactor, settings.gain_dB, gainFromDB);
    const double t = cached(halfAngleTan, theta, halfTan);
    double a0, a1, g;
    if (settings.type == FilterType::FirstOrderLowShelf) {
        const double d = (4.0 / (1.0 + mu)) * t;
        g = (1.0 - d) / (1.0 + d);
        a0 = (1.0 - g) / 2.0;
        a1 = a0;
    } else {
        const double d = ((1.0 + mu) / 4.0) * t;
        g = (1.0 - d) / (1.0 + d);
        a0 = (1.0 + g) / 2.0;
        a1 = -(1.0 + g) / 2.0;
    }
    const double b1 = -g;
    // c0 = mu - 1 makes the output x + (mu - 1) * y, so 0 dB (mu 1, c0 0) passes the input
    // unchanged. At +6 dB, c0 is about 0.995.
    const double c0 = mu - 1.0;
    // a2 and b2 are zero, so the Biquad runs first order. d0 = 1 is the pattern that
    // runsTransposedShelf and process's fast mix test for.
    for (double* to : {coefficients, biquad.coefficients}) {
        to[Biquad::a0] = a0;
        to[Biquad::a1] = a1;
        to[Biquad::a2] = 0.0;
        to[Biquad::b1] = b1;
        to[Biquad::b2] = 0.0;
        to[Biquad::c0] = c0;
        to[Biquad::d0] = 1.0;
    }
    // Records the unclamped settings, so designMatches compares against what callers passed in.
    designed = true;
    designValid = true;
    designedSettings = settings;
    designedRate = fs;
}

bool AudioFilter::computeCoefficients() {
    // Shelves return true here without the validity test; their types are valid by definition.
    if (isFirstOrderShelf(settings.type)) {
        designFirstOrderShelf();
        return true;
    }
    // Starts from pass-through, so each case leaves the coefficients it doesn't set at these
    // values; the first-order designs, for example, keep a2 and b2 at zero.
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0, c0 = 1.0, d0 = 0.0;

    const double fc = settings.frequencyHz;
    const double fs = sampleRate;
    const double q = settings.q;

    // Normalised angular frequency: fc 1000 Hz at 48000 Hz gives theta of about 0.1309. q 0.707
    // gives zeta of about 0.707.
    const double theta = 2.0 * pi * fc / fs;
    const double zeta = 0.5 / q;
    // Only the designs that use them pay for the gain factor and the tangent.
    const auto type = settings.type;
    const bool usesMu = type == FilterType::ParametricEq || type == FilterType::ConstantQParametricEq;
    // These ranges rely on the numeric order of FilterType, covering codes 5..8 and 16..19.
    // Inserting a type inside them changes which designs receive K.
    const bool usesK = (type >= FilterType::SecondOrderBandPass && type <= FilterType::ButterworthHighPass) ||
                       (type >= FilterType::ConstantQParametricEq && type <= FilterType::FirstOrderAllPass);
    const double mu = usesMu ? cached(gainFactor, settings.gain_dB, gainFromDB) : 0.0;
    // K is tan(theta / 2), not clamped, and grows without bound as fc approaches fs / 2.
    const double K = usesK ? KernelMath::tan(pi * fc / fs) : 0.0;

    // Poles shared by the magnitude-matched designs.
    auto matchedPoles = [&] {
        // Places the analog pole pair exactly, through exp(sT): the radius is exp(-zeta * theta)
        // and the angle is sqrt(1 - zeta^2) * theta. For zeta above 1 the poles are real, hence
        // cosh. b2 is the radius squared.
        const double decay = KernelMath::exp(-zeta * theta);
        if (zeta <= 1.0)
            b1 = -2.0 * decay * std::cos(std::sqrt(1.0 - zeta * zeta) * theta);
        else
            b1 = -2.0 * decay * std::cosh(std::sqrt(zeta * zeta - 1.0) * theta);
        b2 = KernelMath::exp(-2.0 * zeta * theta);
    };

    switch (settings.type) {
    case FilterType::OnePoleLowPass: {
        // b1 lies in [-1, 0) and a0 = 1 + b1 gives unity gain at DC. At theta pi / 2, g is 2, b1
        // is about -0.268 and a0 is about 0.732.
        const double g = 2.0 - std::cos(theta);
        b1 = std::sqrt(g * g - 1.0) - g;
        a0 = 1.0 + b1;
        break;
    }
    case FilterType::FirstOrderLowPass: {
        const double beta = std::cos(theta) / (1.0 + std::sin(theta));
        // a0 + a1 = 1 - beta matches the denominator sum 1 + b1, which is unity DC gain.
        a0 = (1.0 - beta) / 2.0;
        a1 = a0;
        b1 = -beta;
        break;
    }
    case FilterType::FirstOrderHighPass: {
        const double beta = std::cos(theta) / (1.0 + std::sin(theta));
        a0 = (1.0 + beta) / 2.0;
        a1 = -(1.0 + beta) / 2.0;
        b1 = -beta;
        break;
    }
    case FilterType::SecondOrderLowPass: {
        const double d = zeta * std::sin(theta);
        const double beta = 0.5 * (1.0 - d) / (1.0 + d);
        const double g = (0.5 + beta) * std::cos(theta);
        // The numerator sum 1 + 2beta - 2g equals the denominator sum 1 + b1 + b2, so the DC gain
        // is 1.
        a0 = (0.5 + beta - g) / 2.0;
        a1 = 0.5 + beta - g;
        a2 = a0;
        b1 = -2.0 * g;
        b2 = 2.0 * beta;
        break;
    }
    case FilterType::SecondOrderHighPass: {
        const double d = zeta * std::sin(theta);
        const double beta = 0.5 * (1.0 - d) / (1.0 + d);
        const double g = (0.5 + beta) * std::cos(theta);
        a0 = (0.5 + beta + g) / 2.0;
        a1 = -(0.5 + beta + g);
        a2 = a0;
        b1 = -2.0 * g;
        b2 = 2.0 * beta;
        break;
    }
    case FilterType::SecondOrderBandPass: {
        const double delta = K * K * q + K + q;
        a0 = K / delta;
        a1 = 0.0;
        a2 = -K / delta;
        b1 = 2.0 * q * (K * K - 1.0) / delta;
        b2 = (K * K * q - K + q) / delta;
        break;
    }
    case FilterType::SecondOrderBandStop: {
        const double delta = K * K * q + K + q;
        a0 = q * (K * K + 1.0) / delta;
        a1 = 2.0 * q * (K * K - 1.0) / delta;
        a2 = a0;
        b1 = a1;
        b2 = (K * K * q - K + q) / delta;
        break;
    }
    case FilterType::ButterworthLowPass: {
        const double C = 1.0 / K;
        a0 = 1.0 / (1.0 + sqrt2 * C + C * C);
        a1 = 2.0 * a0;
        a2 = a0;
        b1 = 2.0 * a0 * (1.0 - C * C);
        b2 = a0 * (1.0 - sqrt2 * C + C * C);
        break;
    }
    case FilterType::ButterworthHighPass: {
        a0 = 1.0 / (1.0 + sqrt2 * K + K * K);
        a1 = -2.0 * a0;
        a2 = a0;
        b1 = 2.0 * a0 * (K * K - 1.0);
        b2 = a0 * (1.0 - sqrt2 * K + K * K);
        break;
    }
    case FilterType::ButterworthBandPass: {
        // The bandwidth is fc / q: fc 1000 Hz with q 2 uses a 500 Hz band. The angle is clamped
        // because it can reach pi / 2.
        const double Kb = KernelMath::tan(clampAngle(pi * (fc / q) / fs));
        const double C = 1.0 / Kb;
        a0 = 1.0 / (1.0 + C);
        a1 = 0.0;
        a2 = -a0;
        b1 = -2.0 * C * std::cos(theta) * a0;
        b2 = (C - 1.0) * a0;
        break;
    }
    case FilterType::ButterworthBandStop: {
        const double Kb = KernelMath::tan(clampAngle(pi * (fc / q) / fs));
        a0 = 1.0 / (1.0 + Kb);
        a1 = -2.0 * std::cos(theta) * a0;
        a2 = a0;
        b1 = a1;
        b2 = (1.0 - Kb) * a0;
        break;
    }
    case FilterType::ResonantLowPass:
    case FilterType::ResonantLowPassUncompensated: {
        double peak = 0.0;
        // Below q 0.707 the peak stays 0 dB. At q 2: 4 / sqrt(3.75) is about 2.066, which is about
        // 6.3 dB.
        if (q > 0.707)
            peak = 20.0 * std::log10(q * q / std::sqrt(q * q - 0.25));
        const double B = (std::sqrt(KernelMath::exp10(peak * 0.1) - 1.0) * std::sin(theta) + std::cos(theta)) /
                         (KernelMath::exp10(peak * 0.05) * std::sin(theta) + 1.0);
        b1 = -2.0 * B * std::cos(theta);
        b2 = B * B;
        // The compensated variant scales by 10^(-peak / 40), half the peak in dB, which is about
        // -3.15 dB at q 2. The other variant keeps unity DC gain.
        if (settings.type == FilterType::ResonantLowPass)
            a0 = KernelMath::exp10(-0.025 * peak) * (1.0 + b1 + b2);
        else
            a0 = 1.0 + b1 + b2;
        break;
    }
    case FilterType::ParametricEq: {
        const double d = (4.0 / (1.0 + mu)) * KernelMath::tan(clampAngle(zeta * theta));
        const double beta = 0.5 * (1.0 - d) / (1.0 + d);
        const double g = (0.5 + beta) * std::cos(theta);
        a0 = 0.5 - beta;
        a1 = 0.0;
        a2 = -(0.5 - beta);
        b1 = -2.0 * g;
        b2 = 2.0 * beta;
        // Output is x + (mu - 1) * y, as with the shelves, so 0 dB gives the plain input.
        c0 = mu - 1.0;
        d0 = 1.0;
        break;
    }
    case FilterType::ConstantQParametricEq: {
        // Cut mirrors boost by moving mu into the denominator terms. A NaN gain fails this test
        // and takes the cut branch.
        if (settings.gain_dB >= 0.0) {
            const double e = 1.0 + K / q + K * K;
            a0 = (1.0 + mu * K / q + K * K) / e;
            a1 = 2.0 * (K * K - 1.0) / e;
            a2 = (1.0 - mu * K / q + K * K) / e;
            b1 = a1;
            b2 = (1.0 - K / q + K * K) / e;
        } else {
            const double e = 1.0 + K / (mu * q) + K * K;
            a0 = (1.0 + K / q + K * K) / e;
            a1 = 2.0 * (K * K - 1.0) / e;
            a2 = (1.0 - K / q + K * K) / e;
            b1 = a1;
            b2 = (1.0 - K / (mu * q) + K * K) / e;
        }
        break;
    }
    case FilterType::LinkwitzRileyLowPass:
    case FilterType::LinkwitzRileyHighPass: {
        const double w = pi * fc;
        // k is the prewarped bilinear scale, pi * fc / tan(pi * fc / fs), so the crossover lands
        // exactly on fc.
        const double k = w / K;
        const double delta = k * k + w * w + 2.0 * k * w;
        if (settings.type == FilterType::LinkwitzRileyLowPass) {
            a0 = w * w / delta;
            a1 = 2.0 * w * w / delta;
        } else {
            a0 = k * k / delta;
            a1 = -2.0 * k * k / delta;
        }
        a2 = a0;
        b1 = (2.0 * w * w - 2.0 * k * k) / delta;
        b2 = (k * k - 2.0 * k * w + w * w) / delta;
        break;
    }
    case FilterType::FirstOrderAllPass: {
        // At fc = fs / 4, K is 1 and alpha is 0, leaving a1 = 1 alone: a one-sample delay.
        const double alpha = (K - 1.0) / (K + 1.0);
        a0 = alpha;
        a1 = 1.0;
        b1 = alpha;
        break;
    }
    case FilterType::SecondOrderAllPass: {
        const double Kb = KernelMath::tan(clampAngle(pi * (fc / q) / fs));
        const double alpha = (Kb - 1.0) / (Kb + 1.0);
        a0 = -alpha;
        a1 = -std::cos(theta) * (1.0 - alpha);
        a2 = 1.0;
        b1 = a1;
        b2 = a0;
        break;
    }
    case FilterType::Resonator:
    case FilterType::ResonatorWithZeros: {
        // b2 is the pole radius squared for bandwidth fc / q, and b1 puts the pole angle near
        // theta.
        b2 = KernelMath::exp(-2.0 * pi * (fc / q) / fs);
        b1 = -(4.0 * b2 / (1.0 + b2)) * std::cos(theta);
        if (settings.type == FilterType::Resonator) {
            a0 = (1.0 - b2) * std::sqrt(1.0 - b1 * b1 / (4.0 * b2));
        } else {
            // The numerator a0 - a0 z^-2 places zeros at DC and at Nyquist.
            a0 = 1.0 - std::sqrt(b2);
            a1 = 0.0;
            a2 = -a0;
        }
        break;
    }
    case FilterType::MagnitudeMatchedLowPass1: {
        matchedPoles();
        // phi0 and phi1 are the squared denominator magnitudes at DC and at Nyquist. r0 equals |1
        // + b1 + b2|, which gives unity DC gain, and the max calls keep sqrt away from negative
        // rounding results.
        const double phi0 = (1.0 + b1 + b2) * (1.0 + b1 + b2);
        const double phi1 = (1.0 - b1 + b2) * (1.0 - b1 + b2);
        const double s = std::sin(theta / 2.0) * std::sin(theta / 2.0);
        const double r0 = std::sqrt(std::max(phi0, 0.0));
        const double p =
            ((phi1 * s + phi0 * (1.0 - s) - 16.0 * s * (1.0 - s) * b2) * (q * q) - phi0 * (1.0 - s)) / s;
        a0 = (std::sqrt(std::max(p, 0.0)) + r0) / 2.0;
        a1 = r0 - a0;
        break;
    }
    case FilterType::MagnitudeMatchedLowPass2: {
        matchedPoles();
        // f is fc relative to fs / 2. r1 sets the gain at Nyquist to the analog response at that
        // frequency.
        const double f = theta / pi;
        const double r0 = 1.0 + b1 + b2;
        const double r1 = (1.0 - b1 + b2) * (f * f) /
                          std::sqrt((1.0 - f * f) * (1.0 - f * f) + (f * f) / (q * q));
        a0 = (r0 + r1) / 2.0;
        a1 = r0 - a0;
        break;
    }
    case FilterType::MagnitudeMatchedBandPass1: {
        matchedPoles();
        const double phi0 = (1.0 + b1 + b2) * (1.0 + b1 + b2);
        const double phi1 = (1.0 - b1 + b2) * (1.0 - b1 + b2);
        const double s = std::sin(theta / 2.0) * std::sin(theta / 2.0);
        const double A = phi1 - phi0 - 16.0 * b2 * (1.0 - 2.0 * s);
        const double B1 = (phi1 * s + phi0 * (1.0 - s) - 16.0 * s * (1.0 - s) * b2 - A * s) / (4.0 * (s * s));
        const double B2 = 4.0 * (2.0 * s - 1.0) * B1 + A;
        a1 = -std::sqrt(B2) / 2.0;
        a0 = (std::sqrt(B2 / 4.0 + B1) - a1) / 2.0;
        // a2 = -a0 - a1 makes the numerator sum zero, which puts a zero at DC.
        a2 = -a0 - a1;
        break;
    }
    case FilterType::MagnitudeMatchedBandPass2: {
        matchedPoles();
        const double f = theta / pi;
        const double r0 = (1.0 + b1 + b2) / (theta * q);
        const double r1 = -0.5 * (1.0 - b1 + b2) * (f / q) /
                          std::sqrt((1.0 - f * f) * (1.0 - f * f) + (f * f) / (q * q));
        a0 = (r0 - r1) / 2.0;
        a1 = r1;
        a2 = -a0 - a1;
        break;
    }
    case FilterType::ImpulseInvariantFirstOrderLowPass: {
        // The pole is exp(-theta) and a0 = 1 - pole gives unity DC gain. At theta 0.1309 the pole
        // is about 0.877 and a0 about 0.123.
        a0 = 1.0 - KernelMath::exp(-theta);
        b1 = -KernelMath::exp(-theta);
        break;
    }
    case FilterType::ImpulseInvariantSecondOrderLowPass: {
        const double decay = KernelMath::exp(-zeta * theta);
        // With a0 zero the response starts one sample late, as the sampled impulse response does.
        // The branch is chosen by q: above 0.5, below 0.5, or exactly 0.5.
        a0 = 0.0;
        if (zeta < 1.0) {
            const double wd = std::sqrt(1.0 - zeta * zeta);
            a1 = -(theta / wd) * std::sin(wd * theta) * decay;
            b1 = -2.0 * std::cos(wd * theta) * decay;
        } else if (zeta > 1.0) {
            // Overdamped (q below 0.5): the same design with the hyperbolic
            // functions, which is what the damped-sine form tends to.
            const double wd = std::sqrt(zeta * zeta - 1.0);
            a1 = -(theta / wd) * std::sinh(wd * theta) * decay;
            b1 = -2.0 * std::cosh(wd * theta) * decay;
        } else {
            // Critically damped (q 0.5): the limit of both forms.
            a1 = -theta * theta * decay;
            b1 = -2.0 * decay;
        }
        b2 = KernelMath::exp(-2.0 * zeta * theta);
        break;
    }
    // Only types outside 0..28 get here. They keep the pass-through values, and the test below
    // catches them.
    default:
        break;
    }

    // Only the filter's own array is reset; the Biquad keeps its previous a0..b2. designValid
    // false stops designMatches from copying from this filter.
    if (!isValidType(settings.type)) {
        coefficients[Biquad::a0] = 1.0;
        coefficients[Biquad::a1] = 0.0;
        coefficients[Biquad::a2] = 0.0;
        coefficients[Biquad::b1] = 0.0;
        coefficients[Biquad::b2] = 0.0;
        coefficients[Biquad::c0] = 1.0;
        coefficients[Biquad::d0] = 0.0;
        designValid = false; // the designed set is pass-through now, not a design
        return false;
    }
    // takeSettings copies designs from the source's coefficients array, so that array must hold
    // the full set, not only c0 and d0.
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
    designedSettings = settings;
    designedRate = sampleRate;
    return true;
}
