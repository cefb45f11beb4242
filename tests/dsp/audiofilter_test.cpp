/*
 * Checks AudioFilter's designs and what happens to a filter over its life. Each filter is built by
 * makeFilter, which calls resetState and then setSettings. A filter is judged by its designed set
 * in coefficients, read directly; by its response, computed in closed form from that set
 * (magnitudeAt); or by its gain on a sine run through processSample (measuredGainAt). The tests
 * cover when the Biquad member carries the same set, when setSettings skips a design, what a
 * failed design leaves behind, and how a rate change or a shared source design arrives at the
 * coefficients a fresh design would give.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "audiofilter.h"
#include "kernelmath.h"

namespace {

// Fills the settings in field order. q defaults to 0.707 and gain to 0 dB, so designs that use
// neither can be named by type and frequency alone.
AudioFilterSettings design(FilterType type, double frequencyHz, double q = 0.707, double gain_dB = 0.0) {
    return AudioFilterSettings{type, frequencyHz, q, gain_dB};
}

// resetState gives the filter its rate first, so the design made inside setSettings is for
// sampleRate.
AudioFilter makeFilter(const AudioFilterSettings& s, double sampleRate) {
    AudioFilter f;
    f.resetState(sampleRate);
    f.setSettings(s);
    return f;
}

// Magnitude of the filter's response (Biquad and mix) at frequency hz.
double magnitudeAt(const AudioFilter& f, double hz) {
    // z1 and z2 are z^-1 and z^-2 on the unit circle, e^(-j 2 pi hz / fs). The a terms form the
    // numerator and the b terms add to 1 in the denominator. The result is d0 + c0 H, the dry gain
    // plus the scaled filtered path. At hz 0, z1 is 1; at half the rate it is -1.
    const double* c = f.coefficients;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / f.sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = c[Biquad::a0] + c[Biquad::a1] * z1 + c[Biquad::a2] * z2;
    const std::complex<double> den = 1.0 + c[Biquad::b1] * z1 + c[Biquad::b2] * z2;
    return std::abs(c[Biquad::d0] + c[Biquad::c0] * num / den);
}

// The Mersenne twister has a fixed seed, so every run, and every filter within a test, sees the
// same samples.
std::vector<double> noise(size_t n, unsigned seed = 1) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(gen);
    return v;
}

// Steady-state gain of the filter for a sine at hz, measured by running it.
double measuredGainAt(AudioFilter f, double hz) {
    const double fs = f.sampleRate;
    // Taking f by value leaves the caller's filter and its state untouched. One second of samples
    // lets the transient die out, then half a second is measured; at 48 kHz that is 48000 settling
    // and 24000 measured samples. The result is the RMS ratio of output to input.
    const int settle = static_cast<int>(fs);
    const int length = static_cast<int>(fs / 2);
    double inPower = 0.0, outPower = 0.0;
    for (int n = 0; n < settle + length; ++n) {
        const double x = std::sin(2.0 * std::numbers::pi * hz * n / fs);
        const double y = f.processSample(x);
        if (n >= settle) {
            inPower += x * x;
            outPower += y * y;
        }
    }
    // Below a rate of 2, length is 0, both sums stay 0 and the ratio is NaN.
    return std::sqrt(outPower / inPower);
}

} // namespace

// Without settings, resetState alone leaves the design empty, so the output stays 0 for any input.
TEST(AudioFilter, NeverDesignedOutputsZero) {
    AudioFilter f;
    EXPECT_FALSE(f.isDesigned());
    EXPECT_EQ(f.processSample(0.5), 0.0);
    f.resetState(48000.0);
    EXPECT_EQ(f.processSample(-0.75), 0.0);
    for (double c : f.coefficients)
        EXPECT_EQ(c, 0.0);
}

// Pins exact bits of three designs at 1 kHz and 48 kHz, so any change in a formula or its rounding
// shows. The low- and high-pass share b1, and the high-pass's a terms are the low-pass's pair with
// the second negated.
TEST(AudioFilter, FirstOrderReferenceCoefficients) {
    const AudioFilter lp = makeFilter(design(FilterType::FirstOrderLowPass, 1000.0), 48000.0);
    EXPECT_EQ(lp.coefficients[Biquad::a0], 0.061511768503621556);
    EXPECT_EQ(lp.coefficients[Biquad::a1], 0.061511768503621556);
    EXPECT_EQ(lp.coefficients[Biquad::b1], -0.8769764629927569);

    const AudioFilter hp = makeFilter(design(FilterType::FirstOrderHighPass, 1000.0), 48000.0);
    EXPECT_EQ(hp.coefficients[Biquad::a0], 0.9384882314963785);
    EXPECT_EQ(hp.coefficients[Biquad::a1], -0.9384882314963785);
    EXPECT_EQ(hp.coefficients[Biquad::b1], -0.8769764629927569);

    const AudioFilter shelf = makeFilter(design(FilterType::FirstOrderLowShelf, 1000.0, 0.707, 6.0), 48000.0);
    // For the low shelf at +6 dB, c0 is the wet gain 10^(6/20) - 1 and d0 is 1. At DC the filtered
    // path is 1, so the mix reaches 10^(6/20), about 1.995.
    EXPECT_EQ(shelf.coefficients[Biquad::c0], KernelMath::exp10(0.05 * 6.0) - 1.0);
    EXPECT_EQ(shelf.coefficients[Biquad::c0], 0.9952623149688797);
    EXPECT_EQ(shelf.coefficients[Biquad::d0], 1.0);

    // The Biquad carries exactly the designed set.
    for (const AudioFilter* f : {&lp, &hp, &shelf})
        for (int i = 0; i < Biquad::numCoefficients; ++i)
            EXPECT_EQ(f->biquad.coefficients[i], f->coefficients[i]);
    // A designed filter runs in the transposed canonical form, not in the Biquad's default Direct
    // form.
    EXPECT_EQ(lp.biquad.form, BiquadForm::TransposedCanonical);
}

// Every design checked against the response it is meant to have, at 48 kHz with
// a 1 kHz corner: catches a wrong sign or term in any of the formulas.
TEST(AudioFilter, DesignsHaveTheirIntendedResponse) {
    // Each row says that the mixed magnitude at atHz must lie within tolerance of magnitude. exact
    // holds the value where the design meets it by construction. loose allows 0.02 and is used for
    // the peaks and resonances at the corner.
    struct Case {
        FilterType type;
        double q;
        double gain_dB;
        double atHz;
        double magnitude;
        double tolerance;
    };
    // mu is 6 dB as a linear gain, about 1.995. half, 1/sqrt 2, is the level expected at a
    // first-order or Butterworth corner. nyq is half of the 48 kHz rate used below.
    const double fc = 1000.0, nyq = 24000.0, mu = KernelMath::exp10(0.05 * 6.0), half = std::sqrt(0.5);
    const double exact = 1e-9, loose = 2e-2;
    using T = FilterType;
    // Worked number for the q 4 resonant row: q^2 / sqrt(q^2 - 1/4) = 16 / 3.9686 = 4.032, so P is
    // about 12.11 dB. Taking half of it off gives a DC gain of 10^(-P/40), about 0.498.
    // Linkwitz-Riley designs sit at 0.5 at the corner, band-stops at 0, and all-passes at 1
    // everywhere.
    const Case cases[] = {
        {T::OnePoleLowPass, 0.707, 0, 0, 1, exact},
        {T::FirstOrderLowPass, 0.707, 0, 0, 1, exact},
        {T::FirstOrderLowPass, 0.707, 0, fc, half, exact},
        {T::FirstOrderLowPass, 0.707, 0, nyq, 0, exact},
        {T::FirstOrderHighPass, 0.707, 0, 0, 0, exact},
        {T::FirstOrderHighPass, 0.707, 0, fc, half, exact},
        {T::FirstOrderHighPass, 0.707, 0, nyq, 1, exact},
        {T::SecondOrderLowPass, 0.707, 0, 0, 1, exact},
        {T::SecondOrderLowPass, 2.0, 0, fc, 2.0, loose},
        {T::SecondOrderHighPass, 0.707, 0, nyq, 1, exact},
        {T::SecondOrderHighPass, 0.707, 0, 0, 0, exact},
        {T::SecondOrderBandPass, 2.0, 0, fc, 1, exact},
        {T::SecondOrderBandPass, 2.0, 0, 0, 0, exact},
        {T::SecondOrderBandStop, 2.0, 0, fc, 0, exact},
        {T::SecondOrderBandStop, 2.0, 0, 0, 1, exact},
        {T::ButterworthLowPass, 0.707, 0, 0, 1, exact},
        {T::ButterworthLowPass, 0.707, 0, fc, half, exact},
        {T::ButterworthHighPass, 0.707, 0, fc, half, exact},
        {T::ButterworthHighPass, 0.707, 0, nyq, 1, exact},
        {T::ButterworthBandPass, 2.0, 0, fc, 1, exact},
        {T::ButterworthBandPass, 2.0, 0, 0, 0, exact},
        {T::ButterworthBandStop, 2.0, 0, fc, 0, exact},
        {T::ButterworthBandStop, 2.0, 0, 0, 1, exact},
        {T::ResonantLowPass, 0.707, 0, 0, 1, exact},
        // q 4 peaks by P = 20 log10(q^2 / sqrt(q^2 - 1/4)) dB; half of it is taken off everywhere.
        {T::ResonantLowPass, 4.0, 0, 0, KernelMath::exp10(-0.025 * 20.0 * std::log10(16.0 / std::sqrt(15.75))), exact},
        {T::ResonantLowPassUncompensated, 4.0, 0, 0, 1, exact},
        {T::FirstOrderLowShelf, 0.707, 6, 0, mu, exact},
        {T::FirstOrderLowShelf, 0.707, 6, nyq, 1, exact},
        {T::FirstOrderHighShelf, 0.707, -6, 0, 1, exact},
        {T::FirstOrderHighShelf, 0.707, -6, nyq, 1 / mu, exact},
        {T::ParametricEq, 2.0, 6, fc, mu, exact},
        {T::ParametricEq, 2.0, 6, 0, 1, exact},
        {T::ConstantQParametricEq, 2.0, 6, fc, mu, exact},
        {T::ConstantQParametricEq, 2.0, -6, fc, 1 / mu, exact},
        {T::ConstantQParametricEq, 2.0, -6, 0, 1, exact},
        {T::LinkwitzRileyLowPass, 0.707, 0, 0, 1, exact},
        {T::LinkwitzRileyLowPass, 0.707, 0, fc, 0.5, exact},
        {T::LinkwitzRileyHighPass, 0.707, 0, fc, 0.5, exact},
        {T::LinkwitzRileyHighPass, 0.707, 0, nyq, 1, exact},
        {T::FirstOrderAllPass, 0.707, 0, fc, 1, exact},
        {T::FirstOrderAllPass, 0.707, 0, 7000, 1, exact},
        {T::SecondOrderAllPass, 2.0, 0, fc, 1, exact},
        {T::SecondOrderAllPass, 2.0, 0, 7000, 1, exact},
        {T::Resonator, 20.0, 0, fc, 1, loose},
        {T::ResonatorWithZeros, 20.0, 0, 0, 0, exact},
        {T::ResonatorWithZeros, 20.0, 0, nyq, 0, exact},
        {T::MagnitudeMatchedLowPass1, 2.0, 0, 0, 1, exact},
        {T::MagnitudeMatchedLowPass1, 2.0, 0, fc, 2.0, loose},
        {T::MagnitudeMatchedLowPass2, 2.0, 0, 0, 1, exact},
        {T::MagnitudeMatchedLowPass2, 2.0, 0, fc, 2.0, loose},
        {T::MagnitudeMatchedBandPass1, 2.0, 0, 0, 0, exact},
        {T::MagnitudeMatchedBandPass1, 2.0, 0, fc, 1, loose},
        {T::MagnitudeMatchedBandPass2, 2.0, 0, 0, 0, exact},
        {T::MagnitudeMatchedBandPass2, 2.0, 0, fc, 1, loose},
        {T::ImpulseInvariantFirstOrderLowPass, 0.707, 0, 0, 1, exact},
    };
    // The type is printed as an integer so that a failing row can be found.
    for (const Case& c : cases) {
        const AudioFilter f = makeFilter(design(c.type, fc, c.q, c.gain_dB), 48000.0);
        EXPECT_NEAR(magnitudeAt(f, c.atHz), c.magnitude, c.tolerance)
            << "type " << int(c.type) << " at " << c.atHz << " Hz";
    }
}

// q down to 0.05 drives the impulse-invariant second-order design far into overdamping. Every
// coefficient must stay finite, and b2, the product of the two poles of 1 + b1 z^-1 + b2 z^-2,
// must stay below 1.
TEST(AudioFilter, SecondOrderImpulseInvariantStaysFiniteForEveryQ) {
    for (double q : {0.707, 0.5, 0.3, 0.05}) {
        const AudioFilter f = makeFilter(design(FilterType::ImpulseInvariantSecondOrderLowPass, 1000.0, q), 48000.0);
        for (double c : f.coefficients)
            EXPECT_TRUE(std::isfinite(c)) << q;
        EXPECT_LT(f.coefficients[Biquad::b2], 1.0) << q;
    }
}

// At q 0.707 and 0.5 the compensated and uncompensated resonant low-passes must give identical
// bits. theta is the 1 kHz corner as an angle at 48 kHz, about 0.1309. With it, B = 0.99144 /
// 1.13053, about 0.877, and b2 must be B squared, about 0.769.
TEST(AudioFilter, ResonantDesignsAgreeWithoutPeak) {
    for (double q : {0.707, 0.5}) {
        const AudioFilter comp = makeFilter(design(FilterType::ResonantLowPass, 1000.0, q), 48000.0);
        const AudioFilter plain = makeFilter(design(FilterType::ResonantLowPassUncompensated, 1000.0, q), 48000.0);
        const double theta = 2.0 * std::numbers::pi * 1000.0 / 48000.0;
        const double B = std::cos(theta) / (std::sin(theta) + 1.0);
        EXPECT_EQ(comp.coefficients[Biquad::b2], B * B);
        for (int i = 0; i < Biquad::numCoefficients; ++i)
            EXPECT_EQ(comp.coefficients[i], plain.coefficients[i]) << i;
    }
}

// Codes 29 and -1 are written straight into the type field, bypassing setSettings, so
// computeCoefficients meets a type that no design handles. It must return false and set
// coefficients to the fixed pass-through set, with 1 at indices 0 and 5. The Biquad keeps the
// low-pass it had.
TEST(AudioFilter, UnknownTypeLeavesBiquadAndReportsFailure) {
    AudioFilter f = makeFilter(design(FilterType::FirstOrderLowPass, 1000.0), 48000.0);
    double before[Biquad::numCoefficients];
    std::copy(std::begin(f.biquad.coefficients), std::end(f.biquad.coefficients), before);
    for (int32_t code : {29, -1}) {
        f.settings.type = static_cast<FilterType>(code);
        EXPECT_FALSE(f.computeCoefficients());
        const double passThrough[] = {1, 0, 0, 0, 0, 1, 0};
        for (int i = 0; i < Biquad::numCoefficients; ++i) {
            EXPECT_EQ(f.coefficients[i], passThrough[i]);
            EXPECT_EQ(f.biquad.coefficients[i], before[i]);
        }
    }
    // Output is the Biquad output with the old low-pass coefficients (c0 1, d0 0).
    const double y = f.processSample(1.0);
    // This is lp's a0 pinned in FirstOrderReferenceCoefficients: on the first sample after rest,
    // only a0 reaches the output.
    EXPECT_EQ(y, 0.061511768503621556);
}

// Writing sampleRate directly, with no redesign, makes any later design show up as a 96 kHz a0.
// Settings equal to the stored ones must keep the 44.1 kHz a0.
TEST(AudioFilter, SetSettingsDesignsOnlyOnChange) {
    AudioFilter f = makeFilter(design(FilterType::FirstOrderLowPass, 1000.0), 44100.0);
    const double a0At44 = f.coefficients[Biquad::a0];
    // Change the rate behind the filter's back: a design would now come out different.
    f.sampleRate = 96000.0;
    f.setSettings(design(FilterType::FirstOrderLowPass, 1000.0));
    EXPECT_EQ(f.coefficients[Biquad::a0], a0At44);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.setSettings(design(FilterType::FirstOrderLowPass, nan, nan, nan)); // NaN counts as equal
    EXPECT_EQ(f.coefficients[Biquad::a0], a0At44);
    // The stored settings are not replaced by the NaN ones either.
    EXPECT_EQ(f.settings.frequencyHz, 1000.0);
    f.setSettings(design(FilterType::FirstOrderLowPass, 1000.0, 0.707, -0.0)); // -0.0 == 0.0
    EXPECT_EQ(f.coefficients[Biquad::a0], a0At44);

    // A real change designs for the rate now held, 96 kHz, and matches a fresh 96 kHz filter.
    f.setSettings(design(FilterType::FirstOrderLowPass, 1200.0));
    EXPECT_EQ(f.coefficients[Biquad::a0],
              makeFilter(design(FilterType::FirstOrderLowPass, 1200.0), 96000.0).coefficients[Biquad::a0]);

    // q of 0 and -3 are stored and designed as 0.707. The frequency is shifted by q, to 500 and
    // then 497, so each pass is a change and does design.
    for (double q : {0.0, -3.0}) {
        f.setSettings(design(FilterType::SecondOrderLowPass, 500.0 + q, q));
        EXPECT_EQ(f.settings.q, 0.707);
        EXPECT_EQ(f.coefficients[Biquad::b2],
                  makeFilter(design(FilterType::SecondOrderLowPass, 500.0 + q, 0.707), 96000.0).coefficients[Biquad::b2]);
    }
}

// At 0 dB every sample must come out bit for bit, not just within rounding. For the shelves, c0 =
// 10^0 - 1 = 0 and d0 = 1. ASSERT_EQ ends the test at the first differing sample.
TEST(AudioFilter, ZeroDecibelShelvesPassInputExactly) {
    const std::vector<double> in = noise(4096);
    for (FilterType type : {FilterType::FirstOrderLowShelf, FilterType::FirstOrderHighShelf, FilterType::ParametricEq}) {
        AudioFilter f = makeFilter(design(type, 800.0, 0.707, 0.0), 44100.0);
        for (double x : in)
            ASSERT_EQ(f.processSample(x), x) << int(type);
    }
}

// The value expected is the 48 kHz high-pass a0 pinned in FirstOrderReferenceCoefficients, reached
// from a 44.1 kHz build.
TEST(AudioFilter, ChangeSampleRateRedesigns) {
    AudioFilter f = makeFilter(design(FilterType::FirstOrderHighPass, 1000.0), 44100.0);
    f.changeSampleRate(48000.0);
    EXPECT_EQ(f.sampleRate, 48000.0);
    EXPECT_EQ(f.coefficients[Biquad::a0], 0.9384882314963785);
}

// A live filter whose rate changes must sound like a filter built at that rate.
TEST(AudioFilter, ResetToNewRateRedesignsForStoredSettings) {
    // Running noise through first leaves the state non-zero. Each resetState must then zero it,
    // redesign the stored shelf for the new rate, and match a fresh filter both in coefficients
    // and in measured gain. The last step returns to 44.1 kHz, the first rate.
    const AudioFilterSettings lowShelf = design(FilterType::FirstOrderLowShelf, 500.0, 0.707, 12.0);
    AudioFilter live = makeFilter(lowShelf, 44100.0);
    for (double x : noise(1000))
        live.processSample(x);
    for (double rate : {48000.0, 96000.0, 44100.0}) {
        live.resetState(rate);
        EXPECT_EQ(live.sampleRate, rate);
        for (double s : live.biquad.state)
            EXPECT_EQ(s, 0.0);
        const AudioFilter fresh = makeFilter(lowShelf, rate);
        for (int i = 0; i < Biquad::numCoefficients; ++i)
            EXPECT_EQ(live.coefficients[i], fresh.coefficients[i]) << rate;
        // measuredGainAt works on copies, so live enters the next rate with its reset state.
        EXPECT_EQ(measuredGainAt(live, 500.0), measuredGainAt(fresh, 500.0)) << rate;
    }
    // The gain at the corner really depends on the rate the design was made for.
    AudioFilter stale = makeFilter(lowShelf, 44100.0);
    // stale keeps its 44.1 kHz design while measuredGainAt drives it at 96 kHz. The 500 Hz sine
    // then sits at another point of the curve, and its gain must differ from a true 96 kHz design
    // by more than 0.1.
    stale.sampleRate = 96000.0;
    EXPECT_GT(std::fabs(measuredGainAt(stale, 500.0) - measuredGainAt(makeFilter(lowShelf, 96000.0), 500.0)), 0.1);
}

// First-order shelves keep their pole inside the unit circle whatever corner they
// are given, also when it lies at or above half the sample rate.
TEST(AudioFilter, ShelvesStayStableForAnyCorner) {
    // Corners above half the 8 kHz rate, huge, negative, zero and NaN are each tried with a cut, 0
    // dB and a boost. |b1| must stay below 1; a NaN b1 fails too, since the comparison is then
    // false. The peak over 10 s of noise must stay finite and below 100.
    const std::vector<double> in = noise(80000, 7); // 10 s at 8 kHz
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        FilterType type;
        double fc;
    };
    const Case cases[] = {
        {FilterType::FirstOrderHighShelf, 5000.0}, {FilterType::FirstOrderLowShelf, 5000.0},
        {FilterType::FirstOrderHighShelf, 4000.0}, {FilterType::FirstOrderLowShelf, 1e9},
        {FilterType::FirstOrderLowShelf, -300.0},  {FilterType::FirstOrderHighShelf, 0.0},
        {FilterType::FirstOrderHighShelf, nan},
    };
    for (const Case& c : cases) {
        for (double gain : {-20.0, 0.0, 20.0}) {
            // The filter is first designed at a valid 100 Hz, then the corner is written past
            // setSettings and designed directly by computeCoefficients.
            AudioFilter f = makeFilter(design(c.type, 100.0, 0.707, gain), 8000.0);
            f.settings.frequencyHz = c.fc;
            f.computeCoefficients();
            EXPECT_LT(std::fabs(f.coefficients[Biquad::b1]), 1.0) << c.fc;
            double peak = 0.0;
            for (double x : in)
                peak = std::max(peak, std::fabs(f.processSample(x)));
            EXPECT_TRUE(std::isfinite(peak)) << int(c.type) << " fc " << c.fc << " gain " << gain;
            EXPECT_LT(peak, 100.0);
        }
    }
}

TEST(AudioFilter, SharedDesignIsBitIdentical) {
    // A filter that takes its coefficients from an identical one ends up exactly
    // where designing itself would have taken it, and designs itself when the
    // source does not match.
    AudioFilter source = makeFilter(design(FilterType::FirstOrderHighShelf, 2000.0, 0.707, 3.0), 48000.0);
    AudioFilter follower = makeFilter(design(FilterType::FirstOrderHighShelf, 2000.0, 0.707, 3.0), 48000.0);
    // alone is a copy of follower that always designs for itself; it is the reference for every
    // comparison.
    AudioFilter alone = follower;
    const AudioFilterSettings next[] = {design(FilterType::FirstOrderHighShelf, 2100.0, 0.707, 3.5),
                                        design(FilterType::FirstOrderHighShelf, 2200.0, 0.707, -1.0),
                                        design(FilterType::FirstOrderLowShelf, 300.0, 0.0, 2.0)};
    for (const AudioFilterSettings& s : next) {
        source.setSettings(s);
        // With a source given, setSettings may take the source's design instead of computing its
        // own. The result must match alone bit for bit, in the designed set and in the Biquad's.
        follower.setSettings(s, source);
        alone.setSettings(s);
        for (int i = 0; i < Biquad::numCoefficients; ++i) {
            EXPECT_EQ(follower.coefficients[i], alone.coefficients[i]);
            EXPECT_EQ(follower.biquad.coefficients[i], alone.biquad.coefficients[i]);
        }
    }
    // Nor one whose last design failed: its designed set is pass-through.
    AudioFilter failed = makeFilter(design(FilterType::FirstOrderHighShelf, 2500.0, 0.707, 3.0), 48000.0);
    // A forced failing design leaves failed's designed set as pass-through. Its type is then
    // restored, so its settings equal the request and only the failed set tells the two apart.
    failed.settings.type = static_cast<FilterType>(29);
    failed.computeCoefficients();
    failed.settings.type = FilterType::FirstOrderHighShelf;
    follower.setSettings(design(FilterType::FirstOrderHighShelf, 2500.0, 0.707, 3.0), failed);
    alone.setSettings(design(FilterType::FirstOrderHighShelf, 2500.0, 0.707, 3.0));
    for (int i = 0; i < Biquad::numCoefficients; ++i)
        EXPECT_EQ(follower.coefficients[i], alone.coefficients[i]);
    // A source at another rate is not copied.
    AudioFilter otherRate = makeFilter(design(FilterType::FirstOrderLowShelf, 400.0), 96000.0);
    // otherRate runs at 96 kHz while follower runs at 48 kHz, so its design must not be taken.
    follower.setSettings(design(FilterType::FirstOrderLowShelf, 400.0), otherRate);
    alone.setSettings(design(FilterType::FirstOrderLowShelf, 400.0));
    for (int i = 0; i < Biquad::numCoefficients; ++i)
        EXPECT_EQ(follower.coefficients[i], alone.coefficients[i]);
}
