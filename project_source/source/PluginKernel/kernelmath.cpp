#include "kernelmath.h"

#include <limits>

namespace KernelMath::detail {

namespace {

// Beyond these every result is +inf or +0 (exp(709.79) > DBL_MAX, exp(-745.14) is
// below half the smallest subnormal); between them and inlineLimit the reduction
// of the inline path runs with the scaling done in two steps.
constexpr double overflowBeyond = 709.79;
constexpr double zeroBelow = -745.14;

} // namespace

double expOutside(double x) {
    if (x != x)
        return x + x; // NaN, quiet
    if (x > overflowBeyond)
        return std::numeric_limits<double>::infinity();
    if (x < zeroBelow)
        return 0.0;

    // As expInRange, up to the scale.
    const double shifted = x * invLn2N + roundingShift;
    const uint64_t n = std::bit_cast<uint64_t>(shifted);
    const double kd = shifted - roundingShift;
    const double r = (x - kd * ln2HiN) - kd * ln2LoN;
    const uint64_t* entry = expTable + 2 * (n & 127);
    const double r2 = r * r;
    const double sum = std::bit_cast<double>(entry[0]) + r + r2 * (c2 + r * c3) + r2 * r2 * (c4 + r * c5);
    const uint64_t scaleBits = entry[1] + (n << 45);

    if (x > 0.0) {
        // 2^k may exceed the largest exponent (k = 1024): half the scale, the result
        // doubled, which is exact or overflows to +inf.
        const double half = std::bit_cast<double>(scaleBits - (uint64_t{1} << 52));
        return 2.0 * (half + half * sum);
    }
    // 2^k is below the smallest normal exponent or near it: the scale times 2^1022,
    // the result times 2^-1022. A result that is subnormal in the end is rounded
    // once, to its final precision: in [0, 1) a multiple of 2^-52 is exactly what
    // becomes a multiple of 2^-1074 after the scaling, and 1 + y rounds there.
    const double scale = std::bit_cast<double>(scaleBits + (uint64_t{1022} << 52));
    const double product = scale * sum;
    double y = scale + product;
    if (y < 1.0) {
        // scale + product = y + error exactly (the scale is the larger term).
        const double error = (scale - y) + product;
        const double one = 1.0 + y;
        const double lost = (1.0 - one) + y; // 1 + y = one + lost exactly
        y = (one + (lost + error)) - 1.0;
    }
    return y * 0x1p-1022;
}

#if TARVIK_KERNELMATH_SSE2
const Lanes invLn2NLanes{{invLn2N, invLn2N}};
const Lanes roundingShiftLanes{{roundingShift, roundingShift}};
const Lanes ln2HiNLanes{{ln2HiN, ln2HiN}};
const Lanes ln2LoNLanes{{ln2LoN, ln2LoN}};
const Lanes c2Lanes{{c2, c2}};
const Lanes c3Lanes{{c3, c3}};
const Lanes c4Lanes{{c4, c4}};
const Lanes c5Lanes{{c5, c5}};
const Lanes inlineLimitLanes{{inlineLimit, inlineLimit}};
const Lanes signLanes{{-0.0, -0.0}};
const Lanes oneLanes{{1.0, 1.0}};
const Lanes oneMinusExpFloorLanes{{oneMinusExpFloor, oneMinusExpFloor}};
const Lanes zeroLanes{{0.0, 0.0}};
const IntegerLanes indexMaskLanes{{127, 127}};

__m128d expOutside(__m128d x) {
    const double low = exp(_mm_cvtsd_f64(x));
    const double high = exp(_mm_cvtsd_f64(_mm_unpackhi_pd(x, x)));
    return _mm_set_pd(high, low);
}
#endif

} // namespace KernelMath::detail
