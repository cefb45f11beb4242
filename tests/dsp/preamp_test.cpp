#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "classatubepre.h"
#include "kernelmath.h"

namespace {

using Kind = WaveshaperKind;

std::vector<double> noise(size_t n, unsigned seed = 1, double amplitude = 1.0) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(gen);
    return v;
}

TubePreSettings defaults() {
    TubePreSettings s;
    s.inputLevel_dB = 0.0;
    s.saturation = 1.0;
    s.lowShelf_fc = 500.0;
    s.highShelf_fc = 2000.0;
    return s;
}

ClassATubePre makePreamp(double sampleRate, const TubePreSettings& s) {
    ClassATubePre p;
    p.resetState(sampleRate);
    p.setSettings(s);
    return p;
}

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Same bits, signed zeros included; any NaN equals any NaN (which NaN operand an
// operation passes on is up to the compiler's operand order, even for one expression).
bool sameResult(double a, double b) { return (std::isnan(a) && std::isnan(b)) || sameBits(a, b); }

} // namespace

TEST(Waveshaper, ReferenceValues) {
    const double e1 = 0.6321205588285577;
    EXPECT_EQ(TriodeClassA::shape(Kind::Exponential, 1.0, 1.0, 0.0), e1);
    EXPECT_EQ(TriodeClassA::shape(Kind::Exponential, -1.0, 1.0, 0.0), -e1);
    for (double x : {5.0, 50.0, 1e6, std::numeric_limits<double>::infinity()}) {
        EXPECT_LE(TriodeClassA::shape(Kind::Exponential, x, 1.0, 0.0), 1.0);
        EXPECT_GE(TriodeClassA::shape(Kind::Exponential, -x, 1.0, 0.0), -1.0);
    }
    EXPECT_EQ(TriodeClassA::shape(Kind::Exponential, 50.0, 1.0, 0.0), 1.0);
    EXPECT_EQ(TriodeClassA::shape(Kind::ArcTangent, 1.0, 2.0, 0.0), 1.0);
    EXPECT_EQ(TriodeClassA::shape(Kind::ArcTangent, 0.5, 2.0, 0.0), std::atan(1.0) / std::atan(2.0));
}

TEST(Waveshaper, ZeroInAndUnknownKindGiveZero) {
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(TriodeClassA::shape(static_cast<Kind>(kind), 0.0, 1.5, 0.3), 0.0) << kind;
    EXPECT_EQ(TriodeClassA::shape(static_cast<Kind>(3), 0.7, 1.0, 0.0), 0.0);
    EXPECT_EQ(TriodeClassA::shape(static_cast<Kind>(-1), -0.7, 1.0, 0.0), 0.0);
}

TEST(Waveshaper, ZeroDriveSilencesExponential) {
    for (double x : noise(64))
        EXPECT_EQ(TriodeClassA::shape(Kind::Exponential, x, 0.0, 0.0), 0.0);
}

TEST(Waveshaper, AsymmetricSidesAndEndpoints) {
    auto expo = [](double x, double k) {
        return (1.0 - KernelMath::exp(-std::fabs(k * x))) / (1.0 - KernelMath::exp(-k));
    };
    // skew 0.5: positive side driven with k' = 3, negative side with k' = 1; -0.5 swaps them.
    EXPECT_EQ(TriodeClassA::shape(Kind::AsymmetricExponential, 0.4, 1.0, 0.5), expo(0.4, 3.0));
    EXPECT_EQ(TriodeClassA::shape(Kind::AsymmetricExponential, -0.4, 1.0, 0.5), -expo(-0.4, 1.0));
    EXPECT_EQ(TriodeClassA::shape(Kind::AsymmetricExponential, 0.4, 1.0, -0.5), expo(0.4, 1.0));
    EXPECT_EQ(TriodeClassA::shape(Kind::AsymmetricExponential, -0.4, 1.0, -0.5), -expo(-0.4, 3.0));
    for (double skew : {0.5, -0.5, 0.0}) {
        EXPECT_EQ(TriodeClassA::shape(Kind::AsymmetricExponential, 1.0, 1.0, skew), 1.0) << skew;
        EXPECT_EQ(TriodeClassA::shape(Kind::AsymmetricExponential, -1.0, 1.0, skew), -1.0) << skew;
    }
}

TEST(TriodeClassA, StageInvertsFiltersAndScales) {
    TriodeClassA t;
    EXPECT_EQ(t.settings.shaperKind, Kind::ArcTangent);
    EXPECT_TRUE(t.settings.invert);
    TriodeSettings s = t.settings;
    s.shaperKind = Kind::Exponential;
    s.highPassOn = false;
    s.postGain = 0.5;
    t.setSettings(s);
    EXPECT_EQ(t.processSample(1.0), -0.5 * 0.6321205588285577);

    // With the high-pass on, the stage output is the filter's response to the shaped sample.
    s.highPassOn = true;
    s.invert = false;
    t.setSettings(s);
    AudioFilter hp;
    hp.setSettings(AudioFilterSettings{FilterType::FirstOrderHighPass, 1.0, 0.707, 0.0});
    t.highPassFilter.biquad.resetState(0.0);
    for (double x : noise(32))
        EXPECT_EQ(t.processSample(x), hp.processSample(TriodeClassA::shape(Kind::Exponential, x, 1.0, 0.0)) * 0.5);

    // An unknown shaper feeds zeros to the filters.
    s.shaperKind = static_cast<Kind>(3);
    t.setSettings(s);
    t.resetState(44100.0);
    EXPECT_EQ(t.processSample(0.9), 0.0);
}

TEST(ClassATubePre, ResetPutsStagesIntoRunningConfiguration) {
    ClassATubePre p;
    for (const TriodeClassA& t : p.triodes) {
        EXPECT_EQ(t.settings.shaperKind, Kind::ArcTangent);
        EXPECT_TRUE(t.settings.invert);
    }
    p.settings.inputLevel_dB = 3.0;
    p.inputGain = 0.25;
    EXPECT_TRUE(p.resetState(48000.0));
    AudioFilter shelf88;
    shelf88.resetState(48000.0);
    shelf88.setSettings(AudioFilterSettings{FilterType::FirstOrderLowShelf, 88.0, 0.707, -12.0});
    for (const TriodeClassA& t : p.triodes) {
        EXPECT_EQ(t.settings.shaperKind, Kind::Exponential);
        EXPECT_FALSE(t.settings.invert);
        EXPECT_TRUE(t.settings.highPassOn);
        EXPECT_FALSE(t.settings.lowShelfOn);
        EXPECT_EQ(t.settings.highPassHz, 1.0);
        EXPECT_EQ(t.settings.saturation, 1.0);
        EXPECT_EQ(t.settings.postGain, 1.0);
        // The low shelf is designed (88 Hz, -12 dB) though switched off.
        for (int i = 0; i < Biquad::numCoefficients; ++i)
            EXPECT_EQ(t.lowShelfFilter.coefficients[i], shelf88.coefficients[i]);
    }
    EXPECT_EQ(p.settings.inputLevel_dB, 3.0);
    EXPECT_EQ(p.inputGain, 0.25);
}

TEST(ClassATubePre, LevelGainsComputedOnChangeOnly) {
    ClassATubePre p;
    p.resetState(44100.0);
    TubePreSettings s = defaults();
    s.inputLevel_dB = 6.0;
    s.outputLevel_dB = -6.0;
    p.setSettings(s);
    EXPECT_EQ(p.inputGain, 1.9952623149688797);
    EXPECT_EQ(p.outputGain, KernelMath::exp10(0.05 * -6.0));
    p.inputGain = 7.0; // a recomputation would overwrite this
    p.setSettings(s);
    EXPECT_EQ(p.inputGain, 7.0);
    s.inputLevel_dB = std::numeric_limits<double>::quiet_NaN();
    p.setSettings(s);
    EXPECT_EQ(p.inputGain, 7.0);
    s.inputLevel_dB = 0.0;
    p.setSettings(s); // NaN stored: still counts as equal
    EXPECT_EQ(p.inputGain, 7.0);
    s.inputLevel_dB = 1.0;
    p.setSettings(s);
    EXPECT_EQ(p.inputGain, KernelMath::exp10(0.05 * 1.0));
}

TEST(ClassATubePre, SettingsReachEveryStage) {
    ClassATubePre p = makePreamp(48000.0, defaults());
    TubePreSettings s = defaults();
    s.saturation = 2.5;
    s.skew = 0.25;
    s.lowShelf_fc = 300.0;
    s.lowShelfBoostCut_dB = 4.0;
    s.highShelf_fc = 3000.0;
    s.highShelfBoostCut_dB = -5.0;
    p.setSettings(s);
    for (const TriodeClassA& t : p.triodes) {
        EXPECT_EQ(t.settings.saturation, 2.5);
        EXPECT_EQ(t.settings.skew, 0.25);
        EXPECT_EQ(t.settings.shaperKind, Kind::Exponential);
    }
    const AudioFilter& low = p.shelvingFilter.lowShelfFilter;
    const AudioFilter& high = p.shelvingFilter.highShelfFilter;
    EXPECT_EQ(low.settings.type, FilterType::FirstOrderLowShelf);
    EXPECT_EQ(low.settings.frequencyHz, 300.0);
    EXPECT_EQ(low.settings.gain_dB, 4.0);
    EXPECT_EQ(high.settings.type, FilterType::FirstOrderHighShelf);
    EXPECT_EQ(high.settings.frequencyHz, 3000.0);
    EXPECT_EQ(high.settings.gain_dB, -5.0);
    EXPECT_EQ(high.settings.q, 0.707);
}

TEST(ClassATubePre, ZeroDriveIsSilent) {
    TubePreSettings s = defaults();
    s.saturation = 0.0;
    s.inputLevel_dB = 12.0;
    ClassATubePre p = makePreamp(44100.0, s);
    for (double x : noise(2048))
        ASSERT_EQ(p.processSample(x), 0.0);
}

// After the host changes the rate of a live preamp, it must behave exactly like a
// preamp made at the new rate: shelves and the DC-blocking high-passes included.
TEST(ClassATubePre, LiveRateChangeMatchesFreshPreamp) {
    TubePreSettings s = defaults();
    s.saturation = 1.7;
    s.lowShelfBoostCut_dB = 9.0;
    s.highShelfBoostCut_dB = -7.0;
    ClassATubePre live = makePreamp(44100.0, s);
    const std::vector<double> in = noise(20000, 3, 0.8);
    for (double x : in)
        live.processSample(x);
    for (double rate : {96000.0, 48000.0, 44100.0, 96000.0}) {
        live.resetState(rate);
        live.setSettings(s);
        ClassATubePre fresh = makePreamp(rate, s);

        // The low shelf's gain at its corner, measured with a sine, is the same.
        TwoBandShelvingFilter liveShelf = live.shelvingFilter, freshShelf = fresh.shelvingFilter;
        double livePower = 0.0, freshPower = 0.0;
        for (int n = 0; n < static_cast<int>(rate); ++n) {
            const double x = std::sin(2.0 * std::numbers::pi * 500.0 * n / rate);
            const double a = liveShelf.processSample(x), b = freshShelf.processSample(x);
            livePower += a * a;
            freshPower += b * b;
        }
        EXPECT_EQ(livePower, freshPower) << rate;

        for (double x : in)
            ASSERT_TRUE(sameBits(live.processSample(x), fresh.processSample(x))) << rate;
    }
}

TEST(ClassATubePre, HighShelfAboveHalfTheRateStaysFinite) {
    TubePreSettings s = defaults();
    s.highShelf_fc = 5000.0;
    s.saturation = 3.0;
    s.inputLevel_dB = 12.0;
    for (double gain : {-20.0, 0.0, 20.0}) {
        s.highShelfBoostCut_dB = gain;
        s.lowShelfBoostCut_dB = gain;
        ClassATubePre p = makePreamp(8000.0, s);
        double peak = 0.0;
        for (double x : noise(80000, 11))
            peak = std::max(peak, std::fabs(p.processSample(x)));
        EXPECT_TRUE(std::isfinite(peak)) << gain;
        EXPECT_LT(peak, 100.0) << gain;
    }
}

// The second preamp of a pair may take its designs from the first, a preamp kept in
// step may take only what changed, and a pair may run in step; over seconds of
// noise with every control moving (and a few resets and odd values) each must give
// bit for bit what designing everything itself, one sample at a time, gives.
TEST(ClassATubePre, SharedDesignsMatchStraightforwardBitForBit) {
    ClassATubePre left, right, reference;
    ClassATubePre stepL, stepR; // changeSettings after the first setSettings, processPair
    bool inStep = false;
    const double rates[] = {44100.0, 96000.0, 48000.0};
    const std::vector<double> inL = noise(3 * 48000, 21), inR = noise(3 * 48000, 22);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    size_t n = 0;
    for (double rate : rates) {
        left.resetState(rate);
        right.resetState(rate);
        reference.resetState(rate);
        stepL.resetState(rate);
        stepR.resetState(rate);
        inStep = false;
        for (size_t i = 0; i < inL.size() / 3; ++i, ++n) {
            const double t = static_cast<double>(n) / 48000.0;
            TubePreSettings s;
            s.inputLevel_dB = 12.0 * std::sin(2.1 * t) - 6.0;
            s.saturation = 1.5 + 1.5 * std::sin(0.7 * t);
            s.outputLevel_dB = 6.0 * std::sin(1.3 * t);
            s.lowShelf_fc = 1010.0 + 990.0 * std::sin(0.9 * t);
            s.lowShelfBoostCut_dB = 20.0 * std::sin(1.7 * t);
            s.highShelf_fc = 3000.0 + 2000.0 * std::sin(0.5 * t);
            s.highShelfBoostCut_dB = 20.0 * std::cos(1.1 * t);
            if (n % 5000 < 3) // hold still for a few frames now and then
                s = left.settings;
            if (n % 20011 == 7)
                s.lowShelf_fc = nan;
            if (n % 30011 == 9)
                s.inputLevel_dB = nan;
            if (n % 40009 == 11)
                s.highShelfBoostCut_dB = -0.0;
            left.setSettings(s);
            right.setSettings(s, left);
            reference.setSettings(s);
            const double yl = left.processSample(inL[n]);
            const double yr = right.processSample(inR[n]);
            const double yref = reference.processSample(inR[n]);
            ASSERT_TRUE(sameBits(yr, yref)) << "frame " << n;
            ASSERT_TRUE(std::isfinite(yl));

            if (inStep) {
                stepL.changeSettings(s);
                stepR.changeSettings(s, stepL);
            } else {
                stepL.setSettings(s);
                stepR.setSettings(s, stepL);
                inStep = true;
            }
            double ysl = 0.0, ysr = 0.0;
            ClassATubePre::processPair(stepL, inL[n], stepR, inR[n], ysl, ysr);
            ASSERT_TRUE(sameBits(ysl, yl)) << "frame " << n;
            ASSERT_TRUE(sameBits(ysr, yref)) << "frame " << n;
        }
    }
    EXPECT_TRUE(sameBits(right.inputGain, reference.inputGain));
    EXPECT_TRUE(sameBits(right.outputGain, reference.outputGain));

    // What is shared is what the first preamp computed, not a gain written into it.
    TubePreSettings s = left.settings;
    s.inputLevel_dB = 2.5;
    left.setSettings(s);
    left.inputGain = 100.0;
    right.setSettings(s, left);
    reference.setSettings(s);
    EXPECT_EQ(right.inputGain, reference.inputGain);
    EXPECT_EQ(right.inputGain, KernelMath::exp10(0.05 * 2.5));
}

// The signal path avoids some multiplies where they cannot change a bit; these
// compare it with the plain expressions over ordinary and awkward values.
namespace {

double plainSign(double x) {
    if (x > 0.0)
        return 1.0;
    if (x < 0.0)
        return -1.0;
    return 0.0;
}

double plainExponential(double x, double k) { return plainSign(x) * (1.0 - KernelMath::exp(-std::fabs(k * x))); }

const double kAwkward[] = {0.0,
                           -0.0,
                           1e-300,
                           -1e-300,
                           1e-17,
                           -1e-17,
                           0.3,
                           -0.7,
                           1.0,
                           -1.0,
                           40.0,
                           -40.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};

} // namespace

TEST(SignalPath, ExponentialShaperMatchesPlainExpression) {
    for (double k : {0.0, 1.0, 2.5, -1.0, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        for (double x : kAwkward)
            EXPECT_TRUE(sameResult(TriodeClassA::shape(Kind::Exponential, x, k, 0.0), plainExponential(x, k)))
                << "x " << x << " k " << k;
}

TEST(SignalPath, FilterMixMatchesPlainExpression) {
    const double mixes[][2] = {{1.0, 0.0}, {1.0, -0.0}, {0.9952623149688797, 1.0}, {-0.5, 1.0}, {0.5, 0.25}};
    for (const auto& mix : mixes) {
        for (double s0 : kAwkward) {
            for (double x : kAwkward) {
                AudioFilter f;
                f.resetState(48000.0);
                f.coefficients[Biquad::c0] = mix[0];
                f.coefficients[Biquad::d0] = mix[1];
                f.biquad.coefficients[Biquad::a0] = 0.5;
                f.biquad.state[Biquad::s0] = s0;
                Biquad plain = f.biquad;
                const double expected = mix[1] * x + mix[0] * plain.processSample(x);
                EXPECT_TRUE(sameResult(f.processSample(x), expected)) << "c0 " << mix[0] << " d0 " << mix[1]
                                                                    << " s0 " << s0 << " x " << x;
            }
        }
    }
}

TEST(SignalPath, TriodeStageMatchesPlainExpression) {
    ClassATubePre p = makePreamp(48000.0, defaults());
    TriodeClassA stage = p.triodes[0];
    AudioFilter hp = stage.highPassFilter;
    std::vector<double> in = noise(4000, 5, 2.0);
    in.insert(in.end(), 200, 0.0);
    in.insert(in.end(), std::begin(kAwkward), std::end(kAwkward)); // NaN last: it stays in the state
    for (double postGain : {1.0, 0.5}) {
        TriodeSettings s = stage.settings;
        s.postGain = postGain;
        stage.setSettings(s);
        for (double x : in) {
            const double shaped = plainExponential(x, s.saturation);
            const double filtered = hp.coefficients[Biquad::d0] * shaped +
                                    hp.coefficients[Biquad::c0] * hp.biquad.processSample(shaped);
            ASSERT_TRUE(sameResult(stage.processSample(x), filtered * postGain)) << x;
        }
    }
}

// Two stages run as a pair shape both samples in one SSE2 register: every pairing
// of ordinary and awkward samples (NaN and infinities included, which leave the
// register for the scalar form) gives each stage what it gives alone, and so does
// the pair of stages in their running configuration; also where the states are
// -0, which shows the sign of a zero the shaper makes.
TEST(SignalPath, PairedStagesAreThoseOfEachStageAlone) {
    std::vector<double> samples = noise(64, 6, 3.0);
    samples.insert(samples.end(), std::begin(kAwkward), std::end(kAwkward) - 2); // NaN apart
    for (double drive : {1.5, 0.0}) {
        TubePreSettings s = defaults();
        s.saturation = drive;
        const ClassATubePre p = makePreamp(48000.0, s);
        for (int variant = 0; variant < 4; ++variant) {
            const bool running = variant & 1;
            const bool negativeZeroStates = variant & 2;
            TriodeClassA a = p.triodes[1], b = p.triodes[1], aloneA = a, aloneB = b;
            ASSERT_TRUE(a.inRunningConfiguration());
            for (double x : samples) {
                for (double y : samples) {
                    if (negativeZeroStates) {
                        for (TriodeClassA* t : {&a, &b, &aloneA, &aloneB}) {
                            t->highPassFilter.biquad.state[Biquad::s0] = -0.0;
                            t->highPassFilter.biquad.state[Biquad::s1] = -0.0;
                        }
                    }
                    double u = x, v = y;
                    if (running)
                        TriodeClassA::processPair<true>(a, u, b, v);
                    else
                        TriodeClassA::processPair(a, u, b, v);
                    ASSERT_TRUE(sameResult(u, aloneA.processSample(x))) << x << " beside " << y;
                    ASSERT_TRUE(sameResult(v, aloneB.processSample(y))) << y << " beside " << x;
                }
            }
            // A NaN spoils the state of its own stage only.
            double u = std::numeric_limits<double>::quiet_NaN(), v = 0.25;
            TriodeClassA::processPair(a, u, b, v);
            EXPECT_TRUE(std::isnan(u));
            EXPECT_TRUE(sameBits(v, aloneB.processSample(0.25)));
        }
    }
}

// A preamp's frames pipelined: stretches of every length from 1 frame on, in the
// running configuration and out of it (a fresh preamp's stages invert and shape
// by the arc tangent), through noise with a NaN and infinities in it, give what
// processSample gives frame by frame, and leave the same state behind.
TEST(PreampPipeline, FramesAreThoseOfProcessSample) {
    std::vector<double> in = noise(2000, 31, 2.0);
    in[700] = std::numeric_limits<double>::infinity();
    in[900] = -std::numeric_limits<double>::infinity();
    in[1500] = std::numeric_limits<double>::quiet_NaN(); // stays in the state
    for (bool running : {false, true}) {
        ClassATubePre p;
        if (running) {
            p = makePreamp(48000.0, defaults());
            ASSERT_TRUE(p.inRunningConfiguration());
        }
        ClassATubePre reference = p;
        std::vector<double> out;
        auto emit = [&out](double y) { out.push_back(y); };
        size_t i = 0;
        for (size_t length = 1; i < in.size(); ++length) {
            const size_t start = i;
            if (running) {
                PreampPipeline<true> pipeline(p);
                for (size_t end = std::min(i + length, in.size()); i < end; ++i)
                    pipeline.push(in[i], emit);
                ASSERT_EQ(out.size(), i - start > 3 ? i - 3 : start);
                pipeline.drain(emit);
            } else {
                PreampPipeline<false> pipeline(p);
                for (size_t end = std::min(i + length, in.size()); i < end; ++i)
                    pipeline.push(in[i], emit);
                ASSERT_EQ(out.size(), i - start > 3 ? i - 3 : start);
                pipeline.drain(emit);
            }
            ASSERT_EQ(out.size(), i);
            if (length == 5)
                length = 60;
        }
        for (size_t f = 0; f < in.size(); ++f)
            ASSERT_TRUE(sameResult(out[f], reference.processSample(in[f]))) << "frame " << f << " running " << running;
        EXPECT_EQ(p.stateIsFinite(), reference.stateIsFinite());
        for (int k = 0; k < ClassATubePre::numTriodes; ++k)
            for (int v = 0; v < Biquad::numStates; ++v)
                EXPECT_TRUE(sameResult(p.triodes[k].highPassFilter.biquad.state[v],
                                       reference.triodes[k].highPassFilter.biquad.state[v]));
    }
}
