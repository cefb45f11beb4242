/*
 * Checks Biquad, the second-order section that AudioFilter runs, in its four forms. A default
 * section is Direct form with zero coefficients and zero state. processSample does one step in the
 * chosen form and flushes tiny results before they enter the state. resetState clears only the
 * state, and updateStateSum gives the part of the next output that comes from the state alone. b1
 * and b2 enter with a minus sign: y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "biquad.h"

namespace {

// Terms not given stay 0, so makeBiquad(form, 1.0) passes y = x.
Biquad makeBiquad(BiquadForm form, double a0, double a1 = 0.0, double a2 = 0.0, double b1 = 0.0, double b2 = 0.0) {
    Biquad bq;
    bq.form = form;
    bq.coefficients[Biquad::a0] = a0;
    bq.coefficients[Biquad::a1] = a1;
    bq.coefficients[Biquad::a2] = a2;
    bq.coefficients[Biquad::b1] = b1;
    bq.coefficients[Biquad::b2] = b2;
    return bq;
}

} // namespace

TEST(Biquad, StartsCleared) {
    Biquad bq;
    EXPECT_EQ(bq.form, BiquadForm::Direct);
    for (double c : bq.coefficients)
        EXPECT_EQ(c, 0.0);
    for (double s : bq.state)
        EXPECT_EQ(s, 0.0);
    EXPECT_EQ(bq.processSample(1.0), 0.0);
}

// All four forms realise the same transfer function; their impulse responses
// agree with one worked out by hand for a simple second-order section.
TEST(Biquad, FormsAgreeOnImpulseResponse) {
    // H(z) = (1 + 0.5 z^-1 + 0.25 z^-2) / (1 - 0.5 z^-1 + 0.125 z^-2)
    const double expected[] = {1.0, 1.0, 0.625, 0.1875, 0.015625};
    for (BiquadForm form : {BiquadForm::Direct, BiquadForm::Canonical, BiquadForm::TransposedDirect,
                            BiquadForm::TransposedCanonical}) {
        // Worked trace: y1 = 0.5 + 0.5 * 1 = 1, y2 = 0.25 + 0.5 - 0.125 = 0.625, and y3 = 0.3125 -
        // 0.125 = 0.1875. Every value is exact in binary, so EXPECT_EQ can compare.
        Biquad bq = makeBiquad(form, 1.0, 0.5, 0.25, -0.5, 0.125);
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(bq.processSample(n == 0 ? 1.0 : 0.0), expected[n]) << "form " << int(form) << " n " << n;
    }
}

TEST(Biquad, TinyResultsAreFlushedBeforeTheyEnterTheState) {
    struct Case {
        double in;
        double out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Magnitudes at or above 1.175494351e-38 pass. The next smaller double, and everything below
    // it, becomes 0.
    const Case cases[] = {
        {1e-39, 0.0},
        {-1e-39, 0.0},
        {1.175494351e-38, 1.175494351e-38},
        {-1.175494351e-38, -1.175494351e-38},
        {std::nextafter(1.175494351e-38, 0.0), 0.0},
        {1e-300, 0.0},
        {0.5, 0.5},
    };
    for (BiquadForm form : {BiquadForm::Direct, BiquadForm::Canonical, BiquadForm::TransposedDirect,
                            BiquadForm::TransposedCanonical}) {
        for (const Case& c : cases) {
            // y = x + 1*previous y: a surviving result shows up again in the next output.
            Biquad bq = makeBiquad(form, 1.0, 0.0, 0.0, -1.0);
            EXPECT_EQ(bq.processSample(c.in), c.out) << c.in;
            EXPECT_EQ(bq.processSample(0.0), c.out) << c.in;
        }
        Biquad bq = makeBiquad(form, 1.0);
        // NaN is not flushed; it comes out as NaN.
        EXPECT_TRUE(std::isnan(bq.processSample(nan)));
    }
}

TEST(Biquad, FlushKeepsZeroSignAndNaN) {
    // A flushed negative tiny becomes +0.0, while -0.0 itself keeps its sign bit.
    EXPECT_TRUE(std::signbit(Biquad::flushTiny(-0.0)));
    EXPECT_FALSE(std::signbit(Biquad::flushTiny(-1e-39)));
    EXPECT_TRUE(std::isnan(Biquad::flushTiny(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(Biquad::flushTiny(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
}

TEST(Biquad, UnknownFormPassesInputAndKeepsState) {
    Biquad bq = makeBiquad(BiquadForm::TransposedCanonical, 0.5, 0.5, 0.0, -0.5);
    bq.processSample(1.0);
    const double s0 = bq.state[Biquad::s0];
    ASSERT_NE(s0, 0.0);
    // A form value that no case handles returns the input as it is, unflushed, and leaves the
    // state from the earlier transposed canonical step untouched.
    bq.form = static_cast<BiquadForm>(7);
    EXPECT_EQ(bq.processSample(0.3), 0.3);
    EXPECT_EQ(bq.processSample(1e-39), 1e-39); // no flush either
    EXPECT_EQ(bq.state[Biquad::s0], s0);
}

TEST(Biquad, ResetClearsStateOnly) {
    Biquad bq = makeBiquad(BiquadForm::Direct, 1.0, 0.5);
    bq.processSample(1.0);
    // resetState returns true, and its rate argument changes neither coefficients nor form.
    EXPECT_TRUE(bq.resetState(96000.0));
    for (double s : bq.state)
        EXPECT_EQ(s, 0.0);
    EXPECT_EQ(bq.coefficients[Biquad::a1], 0.5);
    EXPECT_EQ(bq.form, BiquadForm::Direct);
}

TEST(Biquad, StateSumIsTheStateOnlyPartOfTheNextOutput) {
    for (BiquadForm form : {BiquadForm::Direct, BiquadForm::TransposedCanonical}) {
        Biquad bq = makeBiquad(form, 0.3, 0.2, 0.1, -0.4, 0.05);
        bq.processSample(1.0);
        bq.processSample(-0.5);
        // After two inputs, a zero input yields just the state sum; EXPECT_DOUBLE_EQ allows for
        // the different order of additions.
        const double sum = bq.updateStateSum();
        EXPECT_EQ(bq.stateSum, sum);
        EXPECT_DOUBLE_EQ(bq.processSample(0.0), sum);
    }
    Biquad other = makeBiquad(BiquadForm::Canonical, 1.0);
    other.processSample(1.0);
    // For the Canonical form the sum is 0 even after a unit input.
    EXPECT_EQ(other.updateStateSum(), 0.0);
}

// The transposed canonical form (the one the chain runs in) updates its two state
// values together; it must leave exactly what the two plain equations leave,
// signed zeros included.
TEST(Biquad, TransposedCanonicalMatchesPlainEquations) {
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    const double inputs[] = {0.0, -0.0, 0.25, -0.25, 1e-300, -1e-300, 3.0, -0.0, 0.0, -7.5, 0.0, 0.0};
    const double sets[][5] = {{0.5, 0.5, 0.0, -0.25, 0.0},
                              {0.9384882314963785, -0.9384882314963785, 0.0, -0.8769764629927569, 0.0},
                              {0.3, -0.2, 0.1, 0.4, -0.05},
                              {0.0, 0.0, -0.0, 0.0, -0.0}};
    for (const auto& set : sets) {
        for (double start : {0.0, -0.0, 0.125}) {
            // Each start puts start in s0 and -start in s1. The last set is all zeros, some of
            // them negative, which tests signed-zero results.
            Biquad bq = makeBiquad(BiquadForm::TransposedCanonical, set[0], set[1], set[2], set[3], set[4]);
            bq.state[Biquad::s0] = start;
            bq.state[Biquad::s1] = -start;
            double s0 = start, s1 = -start;
            for (double x : inputs) {
                const double y = Biquad::flushTiny(set[0] * x + s0);
                const double next0 = set[1] * x - set[3] * y + s1;
                const double next1 = set[2] * x - set[4] * y;
                s0 = next0;
                s1 = next1;
                // Comparing bit patterns makes -0.0 against 0.0, and 1e-300 against a flushed 0,
                // count as failures.
                ASSERT_EQ(bits(bq.processSample(x)), bits(y));
                ASSERT_EQ(bits(bq.state[Biquad::s0]), bits(s0));
                ASSERT_EQ(bits(bq.state[Biquad::s1]), bits(s1));
            }
        }
    }
}
