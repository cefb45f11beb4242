// The kernel's own exponential, 10^x and tan x: within one ulp of the platform's
// over millions of arguments (within 0.52 ulp of the exact value where a long
// double reference is at hand), exact at the ends of their ranges and where the
// exact value is a double, the same bits in both lanes of the SSE2 exponential as
// in the scalar one, and the shaper's 1 - e^x equal to the plain expression.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "denormalguard.h"
#include "kernelmath.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Doubles in order as integers: the distance in ulps between two values of the
// same sign, zeros of both signs at 0.
int64_t orderKey(double x) {
    const int64_t i = std::bit_cast<int64_t>(x);
    return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
}
int64_t ulpDistance(double a, double b) {
    const int64_t d = orderKey(a) - orderKey(b);
    return d < 0 ? -d : d;
}

// Arguments drawn from a range, uniformly, or log-uniformly in magnitude.
struct Range {
    const char* name;
    double lo, hi;
    int count;
    bool logarithmic = false;
};

// What the triode stages hand the exponential (-|k x|, down to where e^x is no
// longer a subnormal and beyond), the part of it that audio reaches, the rest of
// the double range, tiny magnitudes, and every bit pattern (NaNs, infinities,
// subnormals).
const Range kRanges[] = {
    {"kernel arguments", -746.0, 0.0, 6'000'000},
    {"audio arguments", -40.0, 0.0, 4'000'000},
    {"around zero", -1.0, 1.0, 2'000'000},
    {"positive", 0.0, 710.0, 2'000'000},
    {"near the overflow threshold", 709.0, 709.8, 200'000},
    {"near the smallest normal result", -709.0, -707.0, 200'000},
    {"subnormal results", -745.2, -708.3, 400'000},
    {"tiny magnitudes", 0x1p-80, 0x1p-3, 1'000'000, true},
};

std::vector<double> draw(const Range& r, std::mt19937_64& random) {
    std::vector<double> xs(static_cast<size_t>(r.count));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& x : xs) {
        if (r.logarithmic) {
            const double magnitude = r.lo * std::pow(r.hi / r.lo, unit(random));
            x = (random() & 1) ? -magnitude : magnitude;
        } else {
            x = r.lo + (r.hi - r.lo) * unit(random);
        }
    }
    return xs;
}

std::vector<double> anyBits(int count, std::mt19937_64& random) {
    std::vector<double> xs(static_cast<size_t>(count));
    for (double& x : xs)
        x = std::bit_cast<double>(random());
    return xs;
}

// The ends of the range and the places where the computation changes its way.
const double kEdges[] = {0.0,
                         -0.0,
                         0x1p-1074,
                         -0x1p-1074,
                         0x1p-1022,
                         -0x1p-1022,
                         0x1p-54,
                         -0x1p-54,
                         1.0,
                         -1.0,
                         std::log(2.0) / 256.0,
                         -std::log(2.0) / 256.0,
                         704.0,
                         std::nextafter(704.0, 0.0),
                         -704.0,
                         std::nextafter(-704.0, 0.0),
                         700.0,
                         -700.0,
                         std::nextafter(-700.0, 0.0),
                         std::nextafter(-700.0, -inf),
                         709.782712893384,
                         std::nextafter(709.782712893384, inf),
                         709.79,
                         -708.3964185322641,
                         std::nextafter(-708.3964185322641, 0.0),
                         -745.1332191019411,
                         -745.1332191019412,
                         -745.14,
                         DBL_MAX,
                         -DBL_MAX,
                         inf,
                         -inf,
                         notANumber,
                         -notANumber};

} // namespace

TEST(KernelExp, WithinOneUlpOfThePlatformLibrary) {
    std::mt19937_64 random(301);
    std::vector<std::vector<double>> sets;
    for (const Range& r : kRanges)
        sets.push_back(draw(r, random));
    sets.push_back(anyBits(2'000'000, random));
    sets.push_back(std::vector<double>(std::begin(kEdges), std::end(kEdges)));
    for (const std::vector<double>& xs : sets) {
        for (double x : xs) {
            const double ours = KernelMath::exp(x);
            const double theirs = std::exp(x);
            if (std::isnan(theirs)) {
                ASSERT_TRUE(std::isnan(ours)) << std::hexfloat << x;
                continue;
            }
            ASSERT_LE(ulpDistance(ours, theirs), 1) << std::hexfloat << "x " << x << ": " << ours << ", " << theirs;
        }
    }
}

#if defined(__GLIBC__) && LDBL_MANT_DIG >= 64
// glibc's expl carries 64 bits: an error of the double result below 0.52 ulp (of
// the result, or of the smallest subnormal where the result is one) is the
// accuracy the method has, with room for the reference's own rounding.
TEST(KernelExp, WithinHalfAnUlpAndAHairOfTheExactValue) {
    std::mt19937_64 random(302);
    double worst = 0.0;
    double worstAt = 0.0;
    for (const Range& r : kRanges) {
        for (double x : draw(r, random)) {
            const double ours = KernelMath::exp(x);
            const long double exact = expl(static_cast<long double>(x));
            if (!(exact <= static_cast<long double>(DBL_MAX)))
                continue; // overflows: the ends are checked exactly elsewhere
            const int exponent = std::max(std::ilogb(static_cast<double>(exact)), -1022);
            const long double ulp = std::ldexp(1.0L, exponent - 52);
            const double error = static_cast<double>(std::fabs(static_cast<long double>(ours) - exact) / ulp);
            if (error > worst) {
                worst = error;
                worstAt = x;
            }
        }
    }
    EXPECT_LT(worst, 0.52) << std::hexfloat << "at " << worstAt;
}
#endif

TEST(KernelExp, ExactAtTheEndsOfItsRange) {
    const struct {
        double x;
        double expected;
    } cases[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {0x1p-1074, 1.0},
        {-0x1p-60, 1.0},
        {1.0, 0x1.5bf0a8b145769p+1},
        {-1.0, 0x1.78b56362cef38p-2},
        {709.782712893384, 0x1.fffffffffff2ap+1023}, // the largest finite result
        {std::nextafter(709.782712893384, inf), inf},
        {DBL_MAX, inf},
        {inf, inf},
        {-708.3964185322641, 0x1.000000000007cp-1022}, // just above the smallest normal
        {-740.0, 0x0.0000000000055p-1022},             // a subnormal
        {-745.1332191019411, 0x1p-1074},                // the smallest subnormal
        {-745.1332191019412, 0.0},
        {-DBL_MAX, 0.0},
        {-inf, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bits(KernelMath::exp(c.x)), bits(c.expected))
            << std::hexfloat << "x " << c.x << ": " << KernelMath::exp(c.x) << ", expected " << c.expected;
    EXPECT_TRUE(std::isnan(KernelMath::exp(notANumber)));
    EXPECT_TRUE(std::isnan(KernelMath::exp(-notANumber)));
}

// Under flush-to-zero and denormals-are-zero, as the shells render, only results
// below the smallest normal double change (to zero); subnormal arguments count as
// zeros.
TEST(KernelExp, FlushToZeroChangesOnlyResultsBelowTheSmallestNormal) {
    std::mt19937_64 random(303);
    const std::vector<double> xs = draw({"", -745.2, 709.7, 1'000'000}, random);
    std::vector<double> plain;
    for (double x : xs)
        plain.push_back(KernelMath::exp(x));
    DenormalGuard flush;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double expected = plain[i] < 0x1p-1022 ? 0.0 : plain[i];
        ASSERT_EQ(bits(KernelMath::exp(xs[i])), bits(expected)) << std::hexfloat << xs[i];
    }
    EXPECT_EQ(KernelMath::exp(-0x1p-1070), 1.0);
}

TEST(KernelExp, OneMinusExpIsThePlainExpression) {
    std::mt19937_64 random(304);
    std::vector<double> xs = draw({"", -760.0, 0.0, 1'000'000}, random);
    for (double x : draw({"", 0x1p-80, 0x1p-3, 200'000, true}, random))
        xs.push_back(-std::fabs(x));
    for (double x : kEdges)
        if (!(x > 0.0))
            xs.push_back(x);
    for (double x : xs) {
        const double ours = KernelMath::oneMinusExp(x);
        const double plain = 1.0 - KernelMath::exp(x);
        if (std::isnan(plain))
            ASSERT_TRUE(std::isnan(ours)) << x;
        else
            ASSERT_EQ(bits(ours), bits(plain)) << std::hexfloat << x;
    }
}

#if TARVIK_KERNELMATH_SSE2
// Every pairing of ordinary and awkward arguments: each lane of the two-lane forms
// gives the scalar form's bits (for oneMinusExp, whose arguments are not positive,
// any NaN for a NaN).
TEST(KernelExp, BothLanesGiveTheScalarBits) {
    std::mt19937_64 random(305);
    std::vector<double> xs = draw({"", -760.0, 720.0, 1'000'000}, random);
    const std::vector<double> patterns = anyBits(200'000, random);
    xs.insert(xs.end(), patterns.begin(), patterns.end());
    std::vector<double> edges(std::begin(kEdges), std::end(kEdges));
    // Neighbours in the lanes: ordinary with ordinary, ordinary with an edge, edge with edge.
    std::vector<std::pair<double, double>> pairs;
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
        pairs.emplace_back(xs[i], xs[i + 1]);
    for (double e : edges) {
        for (size_t i = 0; i < 64; ++i) {
            pairs.emplace_back(e, xs[i]);
            pairs.emplace_back(xs[i], e);
        }
        for (double f : edges)
            pairs.emplace_back(e, f);
    }
    for (const auto& [a, b] : pairs) {
        const __m128d lanes = KernelMath::exp(_mm_set_pd(b, a));
        ASSERT_EQ(bits(_mm_cvtsd_f64(lanes)), bits(KernelMath::exp(a))) << std::hexfloat << a << " beside " << b;
        ASSERT_EQ(bits(_mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes))), bits(KernelMath::exp(b)))
            << std::hexfloat << b << " beside " << a;

        const double na = -std::fabs(a);
        const double nb = -std::fabs(b);
        const __m128d shaped = KernelMath::oneMinusExp(_mm_set_pd(nb, na));
        const double low = _mm_cvtsd_f64(shaped);
        const double high = _mm_cvtsd_f64(_mm_unpackhi_pd(shaped, shaped));
        if (std::isnan(na))
            ASSERT_TRUE(std::isnan(low));
        else
            ASSERT_EQ(bits(low), bits(KernelMath::oneMinusExp(na))) << std::hexfloat << na;
        if (std::isnan(nb))
            ASSERT_TRUE(std::isnan(high));
        else
            ASSERT_EQ(bits(high), bits(KernelMath::oneMinusExp(nb))) << std::hexfloat << nb;
    }
}
#endif

// The arguments the designs hand 10^x (a tenth or a twentieth of a gain in dB,
// the levels' and the shelves' ranges and far beyond) and the whole range.
TEST(KernelExp10, WithinOneUlpOfThePlatformLibrary) {
    std::mt19937_64 random(306);
    const Range ranges[] = {
        {"level and shelf gains", -4.0, 2.0, 2'000'000},
        {"moderate", -40.0, 40.0, 1'000'000},
        {"whole range", -330.0, 310.0, 1'000'000},
        {"tiny magnitudes", 0x1p-80, 0x1p-3, 500'000, true},
    };
    std::vector<std::vector<double>> sets;
    for (const Range& r : ranges)
        sets.push_back(draw(r, random));
    sets.push_back(anyBits(500'000, random));
    for (const std::vector<double>& xs : sets) {
        for (double x : xs) {
            const double ours = KernelMath::exp10(x);
            const double theirs = std::pow(10.0, x);
            if (std::isnan(theirs)) {
                ASSERT_TRUE(std::isnan(ours)) << std::hexfloat << x;
                continue;
            }
            ASSERT_LE(ulpDistance(ours, theirs), 1) << std::hexfloat << "x " << x << ": " << ours << ", " << theirs;
        }
    }
}

TEST(KernelExp10, ExactWhereTheValueIsADouble) {
    // 10 to 0.05 * 6.0 (in double precision) is the level gain of 6 dB.
    EXPECT_EQ(KernelMath::exp10(0.05 * 6.0), 1.9952623149688797);
    double power = 1.0;
    for (int n = 0; n <= 22; ++n, power *= 10.0)
        EXPECT_EQ(KernelMath::exp10(n), power) << n;
    EXPECT_EQ(KernelMath::exp10(-0.0), 1.0);
    EXPECT_EQ(bits(KernelMath::exp10(309.0)), bits(inf));
    EXPECT_EQ(bits(KernelMath::exp10(-330.0)), bits(0.0));
    EXPECT_EQ(bits(KernelMath::exp10(inf)), bits(inf));
    EXPECT_EQ(bits(KernelMath::exp10(-inf)), bits(0.0));
    EXPECT_TRUE(std::isnan(KernelMath::exp10(notANumber)));
}

// The shelves' half angles (0 to 0.49 pi), a full period on both sides, the
// design's clamp and beyond.
TEST(KernelTan, WithinOneUlpOfThePlatformLibrary) {
    std::mt19937_64 random(307);
    const double pi = 3.141592653589793;
    const Range ranges[] = {
        {"shelf half angles", 0.0, 0.49 * pi, 2'000'000},
        {"one period", -pi / 2, pi / 2, 1'000'000},
        {"some periods", -100.0, 100.0, 1'000'000},
        {"tiny magnitudes", 0x1p-80, 0x1p-3, 500'000, true},
        {"large arguments", 1e3, 1e6, 200'000},
    };
    for (const Range& r : ranges) {
        for (double x : draw(r, random)) {
            const double ours = KernelMath::tan(x);
            const double theirs = std::tan(x);
            ASSERT_LE(ulpDistance(ours, theirs), 1) << std::hexfloat << "x " << x << ": " << ours << ", " << theirs;
        }
    }
    for (double x : {0.0, -0.0, 0x1p-1074, -0x1p-1074, 1.4922565104551517, pi / 4, -pi / 4})
        EXPECT_EQ(bits(KernelMath::tan(x)), bits(std::tan(x))) << std::hexfloat << x;
    for (double x : {inf, -inf, notANumber})
        EXPECT_TRUE(std::isnan(KernelMath::tan(x))) << x;
    // Beyond the accurate range the result is some value (or NaN), always the same.
    for (double x : {0x1p40, 1e22, 1e300, DBL_MAX, -DBL_MAX})
        EXPECT_EQ(bits(KernelMath::tan(x)), bits(KernelMath::tan(x))) << x;
}

#if defined(__GLIBC__) && LDBL_MANT_DIG >= 64
TEST(KernelExp10AndTan, WithinHalfAnUlpAndAHairOfTheExactValue) {
    std::mt19937_64 random(308);
    auto error = [](double ours, long double exact) {
        const int exponent = std::max(std::ilogb(static_cast<double>(exact)), -1022);
        return static_cast<double>(std::fabs(static_cast<long double>(ours) - exact) /
                                   std::ldexp(1.0L, exponent - 52));
    };
    double worst = 0.0;
    for (double x : draw({"", -300.0, 300.0, 1'000'000}, random))
        worst = std::max(worst, error(KernelMath::exp10(x), exp10l(static_cast<long double>(x))));
    EXPECT_LT(worst, 0.52) << "10^x";
    worst = 0.0;
    // tan adds a few rounding errors of its correction terms, each far below an ulp.
    for (double x : draw({"", -1.5707, 1.5707, 1'000'000}, random))
        worst = std::max(worst, error(KernelMath::tan(x), tanl(static_cast<long double>(x))));
    EXPECT_LT(worst, 0.53) << "tan";
}
#endif
