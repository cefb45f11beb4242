/*
 * Loads two preamps into paired SSE2 registers and puts them back. take() copies the coefficients
 * and filter states, lane 0 from the first preamp and lane 1 from the second, and refuses the pair
 * unless every value passes the moderate-range checks. retakeSignalPathValues() refreshes the
 * gains, drives and shelving coefficients under the same checks. giveBack() splits the registers
 * back into each preamp's filter states. Each check yields a per-lane mask, all ones where a value
 * fails; the masks are ORed, so a movemask of zero means both lanes passed.
 */
#include "preamplanes.h"

#if TARVIK_KERNELMATH_SSE2

// _mm_set_pd puts its first argument in the high lane, so lane 0 gets a's value and lane 1 gets
// b's.
bool PreampLanes::takeCoefficients(Section& section, const AudioFilter& a, const AudioFilter& b) {
    const double* ca = a.biquad.coefficients;
    const double* cb = b.biquad.coefficients;
    section.a0 = _mm_set_pd(cb[Biquad::a0], ca[Biquad::a0]);
    section.a1 = _mm_set_pd(cb[Biquad::a1], ca[Biquad::a1]);
    section.b1 = _mm_set_pd(cb[Biquad::b1], ca[Biquad::b1]);
    section.c0 = _mm_set_pd(b.coefficients[Biquad::c0], a.coefficients[Biquad::c0]);
    section.d0 = _mm_set_pd(b.coefficients[Biquad::d0], a.coefficients[Biquad::d0]);
    // ORing the raw bit patterns gives zero only when all four values are exactly +0. A -0, whose
    // sign bit is set, or any nonzero value makes the section count as not first order.
    const uint64_t secondOrderBits = std::bit_cast<uint64_t>(ca[Biquad::a2]) | std::bit_cast<uint64_t>(ca[Biquad::b2]) |
                                     std::bit_cast<uint64_t>(cb[Biquad::a2]) | std::bit_cast<uint64_t>(cb[Biquad::b2]);
    return secondOrderBits == 0;
}

bool PreampLanes::take(ClassATubePre& a, ClassATubePre& b) {
    first = &a;
    second = &b;
    frames.clear();
    bool firstOrder = true;
    for (int k = 0; k < ClassATubePre::numTriodes; ++k) {
        Section& section = highPasses[k];
        const AudioFilter& fa = a.triodes[k].highPassFilter;
        const AudioFilter& fb = b.triodes[k].highPassFilter;
        firstOrder &= takeCoefficients(section, fa, fb);
        takeState(section, fa, fb);
    }
    // Only the shelving bands' states are taken here; their coefficients come from
    // retakeSignalPathValues, which also checks them.
    takeState(lowShelf, a.shelvingFilter.lowShelfFilter, b.shelvingFilter.lowShelfFilter);
    takeState(highShelf, a.shelvingFilter.highShelfFilter, b.shelvingFilter.highShelfFilter);
    // || stops at the first failure, so retakeSignalPathValues reads the preamps only after the
    // states pass. Clearing the pointers leaves holds() false.
    if (!firstOrder || !moderateStates() || !retakeSignalPathValues()) {
        first = second = nullptr;
        return false;
    }
    return true;
}

// With every value at most 2^64 in magnitude and every section stable (|b1| < 1,
// so at most 1 - 2^-53), a finite input (a float, times the input gain) stays
// far from overflow through the whole chain: the shapers' outputs are within
// [-1, 1], a high-pass's state stays below 2^118 and its output below 2^119, the
// shelving bands' outputs below 2^302 and 2^486.
namespace {

// Lanes of v not at most 2^64 in magnitude (NaN included: the comparison is unordered).
__m128d beyondBound(__m128d v) {
    return _mm_cmpnle_pd(_mm_andnot_pd(KernelMath::detail::signLanes(), v), _mm_set1_pd(0x1p64));
}

} // namespace

__m128d PreampLanes::immoderate(const Section& section) {
    // Starts from the lanes where |b1| is at least 1 or is NaN, since cmpnlt is true when
    // unordered; b1 = -1 is flagged. The bound check of each coefficient is then ORed in.
    __m128d out = _mm_cmpnlt_pd(_mm_andnot_pd(KernelMath::detail::signLanes(), section.b1), _mm_set1_pd(1.0));
    for (__m128d v : {section.a0, section.a1, section.b1, section.c0, section.d0})
        out = _mm_or_pd(out, beyondBound(v));
    return out;
}

bool PreampLanes::moderateStates() const {
    __m128d out = _mm_setzero_pd();
    // States are checked in all six sections, but coefficients only in the high-passes, whose
    // coefficients take() has just loaded.
    for (const Section* section :
         {&highPasses[0], &highPasses[1], &highPasses[2], &highPasses[3], &lowShelf, &highShelf})
        out = _mm_or_pd(out, _mm_or_pd(beyondBound(section->s0), beyondBound(section->s1)));
    for (const Section& section : highPasses)
        out = _mm_or_pd(out, immoderate(section));
    return _mm_movemask_pd(out) == 0;
}

void PreampLanes::takeState(Section& section, const AudioFilter& a, const AudioFilter& b) {
    section.s0 = _mm_set_pd(b.biquad.state[Biquad::s0], a.biquad.state[Biquad::s0]);
    section.s1 = _mm_set_pd(b.biquad.state[Biquad::s1], a.biquad.state[Biquad::s1]);
}

bool PreampLanes::retakeSignalPathValues() {
    inputGain = lanes([](const ClassATubePre& p) { return p.inputGain; });
    outputGain = lanes([](const ClassATubePre& p) { return p.outputGain; });
    for (int k = 0; k < ClassATubePre::numTriodes; ++k)
        drive[k] = lanes([k](const ClassATubePre& p) { return p.triodes[k].settings.saturation; });
    // Both bands are taken before the results are combined, so neither band keeps coefficients
    // from before the call, even when the other fails.
    const bool low =
        takeCoefficients(lowShelf, first->shelvingFilter.lowShelfFilter, second->shelvingFilter.lowShelfFilter);
    const bool high =
        takeCoefficients(highShelf, first->shelvingFilter.highShelfFilter, second->shelvingFilter.highShelfFilter);
    __m128d out = _mm_or_pd(immoderate(lowShelf), immoderate(highShelf));
    for (__m128d v : {inputGain, outputGain, drive[0], drive[1], drive[2], drive[3]})
        out = _mm_or_pd(out, beyondBound(v));
    return low && high && _mm_movemask_pd(out) == 0;
}

void PreampLanes::giveBack() {
    auto put = [](AudioFilter& fa, AudioFilter& fb, const Section& section) {
        // Lane 0 goes to the first preamp through _mm_cvtsd_f64; lane 1 is first moved down with
        // unpackhi.
        fa.biquad.state[Biquad::s0] = _mm_cvtsd_f64(section.s0);
        fb.biquad.state[Biquad::s0] = _mm_cvtsd_f64(_mm_unpackhi_pd(section.s0, section.s0));
        fa.biquad.state[Biquad::s1] = _mm_cvtsd_f64(section.s1);
        fb.biquad.state[Biquad::s1] = _mm_cvtsd_f64(_mm_unpackhi_pd(section.s1, section.s1));
    };
    ClassATubePre& a = *first;
    ClassATubePre& b = *second;
    for (int k = 0; k < ClassATubePre::numTriodes; ++k)
        put(a.triodes[k].highPassFilter, b.triodes[k].highPassFilter, highPasses[k]);
    put(a.shelvingFilter.lowShelfFilter, b.shelvingFilter.lowShelfFilter, lowShelf);
    put(a.shelvingFilter.highShelfFilter, b.shelvingFilter.highShelfFilter, highShelf);
    // Only states are written back, because the gains, drives and coefficients were only read from
    // the preamps.
    first = second = nullptr;
}

const KernelMath::detail::Lanes PreampLanes::flushLimitLanes{{denormalLimit, denormalLimit}};

__m128d PreampLanes::smallLanes(__m128d y) {
    return _mm_cmplt_pd(_mm_andnot_pd(KernelMath::detail::signLanes(), y), flushLimitLanes());
}

__m128d PreampLanes::flushSmall(__m128d y) {
    // Lanes that are nonzero and below the limit in magnitude are cleared to all-zero bits, so a
    // negative tiny value becomes +0. Zero lanes keep their sign, as do all larger lanes.
    const __m128d flushed = _mm_and_pd(smallLanes(y), _mm_cmpneq_pd(y, _mm_setzero_pd()));
    return _mm_andnot_pd(flushed, y);
}

__m128d PreampLanes::highPassSmall(Section& f, __m128d x, __m128d fast) {
    // The small mask comes from the unflushed value, before flushSmall zeroes those lanes.
    const __m128d small = smallLanes(fast);
    const __m128d y = flushSmall(fast);
    advance(f, x, y);
    // A small lane's y is a zero: the plain mix's shortcut does not apply.
    const __m128d mixed = _mm_add_pd(_mm_mul_pd(f.d0, x), _mm_mul_pd(f.c0, y));
    // Lanes below the limit, zeros included, take the mix; the other lanes keep y, which
    // flushSmall left equal to fast.
    return _mm_or_pd(_mm_and_pd(small, mixed), _mm_andnot_pd(small, y));
}

#endif
