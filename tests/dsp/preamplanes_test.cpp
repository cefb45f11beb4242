// Two preamps in the lanes of SSE2 registers, frame by frame and pipelined: the
// results and the states given back are those of each preamp run on its own, bit
// for bit, through noise, signed zeros, states at the flush limit, the largest
// inputs, a drive of 0, flat shelves and a change of settings. A frame whose input
// is not finite is left to the preamps, and values the lanes cannot vouch for are
// refused.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "preamplanes.h"

#if TARVIK_KERNELMATH_SSE2

namespace {

constexpr double kRate = 48000.0;

TubePreSettings shaping() {
    TubePreSettings s;
    s.inputLevel_dB = 4.0;
    s.saturation = 2.2;
    s.outputLevel_dB = -3.0;
    s.lowShelf_fc = 300.0;
    s.lowShelfBoostCut_dB = 6.0;
    s.highShelf_fc = 3000.0;
    s.highShelfBoostCut_dB = -5.0;
    return s;
}

ClassATubePre preamp(const TubePreSettings& s) {
    ClassATubePre p;
    p.resetState(kRate);
    p.setSettings(s);
    return p;
}

// Every filter's state of a preamp, in a fixed order.
std::vector<uint64_t> stateBits(const ClassATubePre& p) {
    std::vector<uint64_t> bits;
    auto add = [&bits](const AudioFilter& f) {
        for (double v : f.biquad.state)
            bits.push_back(std::bit_cast<uint64_t>(v));
    };
    for (const TriodeClassA& t : p.triodes) {
        add(t.highPassFilter);
        add(t.lowShelfFilter);
    }
    add(p.shelvingFilter.lowShelfFilter);
    add(p.shelvingFilter.highShelfFilter);
    return bits;
}

// Sets the first state value of every filter on the signal path to a random value
// around the flush limit (some below it, some above, of both signs), so that the
// first samples of silence meet filters that flush.
void nearFlushLimit(ClassATubePre& p, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> factor(-3.0, 3.0);
    auto set = [&](AudioFilter& f) { f.biquad.state[Biquad::s0] = factor(random) * denormalLimit; };
    for (TriodeClassA& t : p.triodes)
        set(t.highPassFilter);
    set(p.shelvingFilter.lowShelfFilter);
    set(p.shelvingFilter.highShelfFilter);
}

// Negative zeros where a design or a state can hold a zero: every high-pass mixes in
// -0 times its input and holds -0, and the shelving bands hold small negative
// values, so that the last stage too meets -0 from its shaper. (No design makes
// these, but the running configuration allows them, and the scalar form keeps
// each sign.)
void negativeZeros(ClassATubePre& p) {
    auto set = [](AudioFilter& f, double s0) {
        f.biquad.state[Biquad::s0] = s0;
        f.biquad.state[Biquad::s1] = -0.0;
    };
    for (TriodeClassA& t : p.triodes) {
        t.highPassFilter.coefficients[Biquad::d0] = -0.0;
        set(t.highPassFilter, -0.0);
    }
    set(p.shelvingFilter.lowShelfFilter, -1e-30);
    set(p.shelvingFilter.highShelfFilter, -1e-30);
}

struct Scenario {
    std::string name;
    TubePreSettings settings;
    std::vector<double> left, right;
    void (*prepare)(ClassATubePre& p, unsigned seed) = nullptr;
};

std::vector<double> noise(size_t n, unsigned seed, double amplitude) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(random);
    return v;
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> list;
    list.push_back({"noise", shaping(), noise(3000, 1, 0.9), noise(3000, 2, 0.9)});
    // Tiny inputs of both signs and zeros of both signs: the shapers give signed
    // zeros, the filters meet zeros on their fast path's edge.
    std::vector<double> tiny = noise(1500, 3, 1e-30);
    for (size_t i = 0; i < tiny.size(); i += 7)
        tiny[i] = (i % 2) ? -0.0 : 0.0;
    list.push_back({"signed zeros and tiny values", shaping(), tiny, noise(1500, 4, 1e-30)});
    list.push_back({"negative zeros in designs and states", shaping(), std::vector<double>(40, -0.0),
                    std::vector<double>(40, -1e-30), [](ClassATubePre& p, unsigned) { negativeZeros(p); }});
    // Silence after states at the flush limit, one channel at a time.
    std::vector<double> silence(400, 0.0);
    Scenario flushing{"states at the flush limit", shaping(), silence, noise(400, 5, 0.5), nearFlushLimit};
    list.push_back(flushing);
    std::swap(flushing.left, flushing.right);
    flushing.name += ", other lane";
    list.push_back(flushing);
    // The largest inputs, and an ordinary signal beside them.
    std::vector<double> loud = noise(600, 6, 1.0);
    for (size_t i = 0; i < loud.size(); i += 3)
        loud[i] = (i % 2) ? FLT_MAX : -FLT_MAX;
    list.push_back({"largest inputs", shaping(), loud, noise(600, 7, 0.3)});
    TubePreSettings silent = shaping();
    silent.saturation = 0.0;
    list.push_back({"drive 0", silent, noise(500, 8, 0.9), noise(500, 9, 0.9)});
    TubePreSettings flat = shaping();
    flat.lowShelfBoostCut_dB = 0.0;
    flat.highShelfBoostCut_dB = 0.0;
    list.push_back({"flat shelves", flat, noise(500, 10, 0.9), noise(500, 11, 0.9)});
    return list;
}

// The two preamps a scenario starts from, and their references, run on their own.
struct Pair {
    ClassATubePre a, b, refA, refB;
    explicit Pair(const Scenario& s) : a(preamp(s.settings)), b(preamp(s.settings)) {
        if (s.prepare) {
            s.prepare(a, 21);
            s.prepare(b, 22);
        }
        refA = a;
        refB = b;
    }
    void expectSameStates() const {
        EXPECT_EQ(stateBits(a), stateBits(refA));
        EXPECT_EQ(stateBits(b), stateBits(refB));
    }
};

uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }

} // namespace

TEST(PreampLanes, FramesAreThoseOfEachPreampAlone) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        Pair p(s);
        PreampLanes lanes;
        ASSERT_TRUE(p.a.inRunningConfiguration() && p.b.inRunningConfiguration());
        ASSERT_TRUE(lanes.take(p.a, p.b));
        int betweens = 0;
        for (size_t i = 0; i < s.left.size(); ++i) {
            double ya = 0.0, yb = 0.0;
            int expected = 0;
            ASSERT_TRUE(lanes.processFrame(s.left[i], s.right[i], ya, yb, [&](int k) {
                EXPECT_EQ(k, expected++);
                ++betweens;
            }));
            ASSERT_EQ(bitsOf(ya), bitsOf(p.refA.processSample(s.left[i]))) << "frame " << i;
            ASSERT_EQ(bitsOf(yb), bitsOf(p.refB.processSample(s.right[i]))) << "frame " << i;
        }
        EXPECT_EQ(betweens, 3 * static_cast<int>(s.left.size()));
        lanes.giveBack();
        EXPECT_FALSE(lanes.holds());
        p.expectSameStates();
    }
}

// Stretches of every length from 1 frame on: the pipeline fills, runs full and
// drains, and the results come out in order.
TEST(PreampLanes, PipelinedFramesAreThoseOfEachPreampAlone) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        Pair p(s);
        std::vector<double> outA, outB;
        auto emit = [&](double ya, double yb) {
            outA.push_back(ya);
            outB.push_back(yb);
        };
        size_t i = 0;
        for (size_t length = 1; i < s.left.size(); ++length) {
            PreampLanes lanes;
            ASSERT_TRUE(lanes.take(p.a, p.b));
            const size_t start = i;
            for (size_t end = std::min(i + length, s.left.size()); i < end; ++i)
                ASSERT_TRUE(lanes.push(s.left[i], s.right[i], emit));
            // Three frames stay in the pipeline until it drains.
            ASSERT_EQ(outA.size(), i - start > 3 ? i - 3 : start);
            lanes.drain(emit);
            ASSERT_EQ(outA.size(), i);
            lanes.giveBack();
            if (length == 5)
                length = 40; // then longer stretches
        }
        for (size_t f = 0; f < s.left.size(); ++f) {
            ASSERT_EQ(bitsOf(outA[f]), bitsOf(p.refA.processSample(s.left[f]))) << "frame " << f;
            ASSERT_EQ(bitsOf(outB[f]), bitsOf(p.refB.processSample(s.right[f]))) << "frame " << f;
        }
        p.expectSameStates();
    }
}

// A NaN or an infinity at any place of a stretch: the frames before it come out
// as ever, the preamps are given back holding their states, and that frame is the
// caller's.
TEST(PreampLanes, AnInputThatIsNotFiniteIsLeftToThePreamps) {
    const Scenario s = scenarios().front();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (size_t at : {0u, 1u, 2u, 3u, 4u, 11u}) {
            for (bool inLeft : {true, false}) {
                SCOPED_TRACE(std::to_string(bad) + " at " + std::to_string(at) + (inLeft ? " left" : " right"));
                Pair p(s);
                std::vector<double> outA, outB;
                auto emit = [&](double ya, double yb) {
                    outA.push_back(ya);
                    outB.push_back(yb);
                };
                PreampLanes pipelined;
                ASSERT_TRUE(pipelined.take(p.a, p.b));
                for (size_t i = 0; i < at; ++i)
                    ASSERT_TRUE(pipelined.push(s.left[i], s.right[i], emit));
                EXPECT_FALSE(pipelined.push(inLeft ? bad : s.left[at], inLeft ? s.right[at] : bad, emit));
                EXPECT_FALSE(pipelined.holds());
                ASSERT_EQ(outA.size(), at);
                for (size_t i = 0; i < at; ++i) {
                    ASSERT_EQ(bitsOf(outA[i]), bitsOf(p.refA.processSample(s.left[i])));
                    ASSERT_EQ(bitsOf(outB[i]), bitsOf(p.refB.processSample(s.right[i])));
                }
                p.expectSameStates();

                PreampLanes framewise;
                ASSERT_TRUE(framewise.take(p.a, p.b));
                double ya = 0.0, yb = 0.0;
                EXPECT_FALSE(framewise.processFrame(bad, bad, ya, yb, [](int) { FAIL(); }));
                EXPECT_FALSE(framewise.holds());
                p.expectSameStates();
            }
        }
    }
}

// Values the lanes cannot run without the risk of an overflow, or sections they do
// not know: refused, and the preamps left as they were.
TEST(PreampLanes, RefusesWhatItCannotVouchFor) {
    const Scenario s = scenarios().front();
    const struct {
        const char* name;
        void (*spoil)(ClassATubePre&);
    } cases[] = {
        {"NaN state", [](ClassATubePre& p) { p.triodes[2].highPassFilter.biquad.state[Biquad::s0] = std::nan(""); }},
        {"infinite state",
         [](ClassATubePre& p) { p.shelvingFilter.highShelfFilter.biquad.state[Biquad::s1] = HUGE_VAL; }},
        {"huge input gain", [](ClassATubePre& p) { p.inputGain = 0x1p70; }},
        {"huge drive", [](ClassATubePre& p) { p.triodes[1].settings.saturation = 1e30; }},
        {"unstable section", [](ClassATubePre& p) { p.triodes[0].highPassFilter.biquad.coefficients[Biquad::b1] = -1.0; }},
        {"second-order section", [](ClassATubePre& p) { p.triodes[3].highPassFilter.biquad.coefficients[Biquad::a2] = 1e-3; }},
        {"shelf of second order", [](ClassATubePre& p) { p.shelvingFilter.lowShelfFilter.biquad.coefficients[Biquad::b2] = -0.0; }},
    };
    for (const auto& c : cases) {
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (second ? " (second preamp)" : " (first preamp)"));
            Pair p(s);
            c.spoil(second ? p.b : p.a);
            const std::vector<uint64_t> before = stateBits(second ? p.b : p.a);
            PreampLanes lanes;
            EXPECT_FALSE(lanes.take(p.a, p.b));
            EXPECT_FALSE(lanes.holds());
            EXPECT_EQ(stateBits(second ? p.b : p.a), before);
        }
    }
}

// While the controls glide the preamps take new gains, drives and shelf designs
// between frames; the lanes take them again and go on in step.
TEST(PreampLanes, TakesChangedSettingsBetweenFrames) {
    const Scenario s = scenarios().front();
    Pair p(s);
    PreampLanes lanes;
    ASSERT_TRUE(lanes.take(p.a, p.b));
    TubePreSettings settings = s.settings;
    for (size_t i = 0; i < s.left.size(); ++i) {
        if (i % 3 == 0) {
            settings.inputLevel_dB += 0.01;
            settings.saturation += 0.001;
            settings.lowShelf_fc += 1.0;
            settings.highShelfBoostCut_dB -= 0.01;
            settings.outputLevel_dB += 0.005;
            for (ClassATubePre* q : {&p.a, &p.b, &p.refA, &p.refB})
                q->changeSettings(settings);
            ASSERT_TRUE(lanes.retakeSignalPathValues());
        }
        double ya = 0.0, yb = 0.0;
        ASSERT_TRUE(lanes.processFrame(s.left[i], s.right[i], ya, yb, [](int) {}));
        ASSERT_EQ(bitsOf(ya), bitsOf(p.refA.processSample(s.left[i]))) << "frame " << i;
        ASSERT_EQ(bitsOf(yb), bitsOf(p.refB.processSample(s.right[i]))) << "frame " << i;
    }
    settings.outputLevel_dB = 1000.0; // a gain beyond 2^64
    p.a.changeSettings(settings);
    p.b.changeSettings(settings);
    EXPECT_FALSE(lanes.retakeSignalPathValues());
    lanes.giveBack();
    EXPECT_EQ(stateBits(p.a), stateBits(p.refA));
}

#endif
