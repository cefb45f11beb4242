// Two preamps in their running configuration, run in step in the two lanes of
// SSE2 registers: lane 0 one preamp (the left channel), lane 1 the other.
//
// While it holds them, PreampLanes keeps the filter states of both preamps and
// the values their signal paths read (level gains, drives, filter coefficients)
// side by side, one register per value, and runs the frames of both with the
// very operations ClassATubePre::processPairWith<true> runs on each of them, in
// the same order: the results are theirs bit for bit. The preamps' own states
// are stale until giveBack() puts the states back.
//
// It takes only values of moderate size (at most 2^64 in magnitude, stable
// sections): with a finite input nothing in the chain can then overflow, so no
// NaN or infinity arises inside, and a frame whose input is not finite is left
// to the preamps themselves.
#pragma once

#include "classatubepre.h"
#include "kernelmath.h"

#if TARVIK_KERNELMATH_SSE2

class PreampLanes {
public:
    // Takes two distinct preamps that are both inRunningConfiguration(). False, with
    // nothing taken, when a value is out of the moderate range (a NaN or an
    // infinity among them: the preamps then run on their own, as what they carry
    // makes them) or a section is not of first order (no design of the chain makes
    // one). Meant for a stretch of frames in which nothing else touches the preamps
    // but takeSignalPathValues() on both.
    bool take(ClassATubePre& a, ClassATubePre& b);
    // Puts the filter states back into the preamps and lets them go. Frames still
    // in the pipeline (see push) must have been drained.
    void giveBack();
    // Whether it holds the preamps: from take() to giveBack().
    bool holds() const { return first != nullptr; }
    // Takes again what ClassATubePre::takeSignalPathValues changes, after both
    // preamps have taken the values: the level gains, the drives and the shelving
    // bands' coefficients. False when a value is out of the moderate range or a
    // band is not a first-order section: the lanes cannot go on, giveBack() is due.
    bool retakeSignalPathValues();

    // One frame: ya and yb are those of processPairWith<true>(a, xa, b, xb, ya, yb,
    // between), bit for bit, between(k) running after triode stage k. False for
    // an input that is not finite: the preamps are given back, nothing is done and
    // the frame is the caller's.
    template <class Between>
    TARVIK_ALWAYS_INLINE bool processFrame(double xa, double xb, double& ya, double& yb, Between&& between);

    // The same frames, pipelined: a frame goes in with push, and its result comes
    // out, through emit(ya, yb), three frames later or at drain(). Within one push
    // the four triode stages work on four consecutive frames, which do not wait
    // for each other. Results come out in the order the frames went in; nothing may
    // run between the stages. push is false, after draining the pipeline and giving
    // the preamps back, for an input that is not finite: that frame is the
    // caller's.
    template <class Emit>
    TARVIK_ALWAYS_INLINE bool push(double xa, double xb, Emit&& emit);
    // Runs the frames still in the pipeline to their end, emitting their results.
    template <class Emit>
    void drain(Emit&& emit);

private:
    // A first-order section in the transposed canonical form per lane. Its a2 and
    // b2 are +0 in both lanes (take() makes sure), so the second state value
    // a2 x - b2 y + (-0) is a zero whose sign follows from those of x and y alone.
    struct Section {
        __m128d a0, a1, b1; // coefficients
        __m128d c0, d0;     // the mix with the input
        __m128d s0, s1;     // state
    };

    // Lane 0 from the first preamp's value, lane 1 from the second's.
    template <class Read>
    TARVIK_ALWAYS_INLINE __m128d lanes(Read read) const {
        return _mm_set_pd(read(*second), read(*first));
    }
    // Takes the coefficients of one section from the filters of the two preamps;
    // false when a2 or b2 of one of them is not +0.
    static bool takeCoefficients(Section& section, const AudioFilter& a, const AudioFilter& b);
    static void takeState(Section& section, const AudioFilter& a, const AudioFilter& b);
    // The lanes in which a section's coefficients are not moderate or it is not
    // stable.
    static __m128d immoderate(const Section& section);
    // Whether the states and the high-passes' coefficients are moderate and the
    // high-passes stable (retakeSignalPathValues looks at the rest).
    bool moderateStates() const;
    // The two inputs of a frame, whether both are finite.
    TARVIK_ALWAYS_INLINE static bool finite(__m128d x) {
        const __m128d zero = KernelMath::detail::zeroLanes();
        return _mm_movemask_pd(_mm_cmpeq_pd(_mm_mul_pd(x, zero), zero)) == 3;
    }

    // The state update of Biquad::advanceTransposedCanonical for input x and result
    // y. With a2 = b2 = +0, a2 x - b2 y is 0 x - 0 y: -0 exactly when x carries a
    // sign and y does not (x and y finite), and adding -0 keeps it.
    TARVIK_ALWAYS_INLINE static void advance(Section& f, __m128d x, __m128d y) {
        f.s0 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(f.a1, x), _mm_mul_pd(f.b1, y)), f.s1);
        f.s1 = _mm_and_pd(_mm_andnot_pd(y, x), KernelMath::detail::signLanes());
    }
    // Whether both lanes of a0 x + s0 stay on the filter's fast path: at or above
    // the flush limit in magnitude (a zero is not).
    TARVIK_ALWAYS_INLINE static bool onFastPath(__m128d fast) {
        const __m128d magnitude = _mm_andnot_pd(KernelMath::detail::signLanes(), fast);
        return _mm_movemask_pd(_mm_cmpge_pd(magnitude, flushLimitLanes())) == 3;
    }
    // Biquad's denormalLimit in both lanes.
    TARVIK_KERNELMATH_HIDDEN static const KernelMath::detail::Lanes flushLimitLanes;
    // Biquad::flushTiny of each lane, and the lanes it looks at.
    static __m128d smallLanes(__m128d y);
    static __m128d flushSmall(__m128d y);

    // AudioFilter::processPlainFiniteSample of a high-pass for lanes of which one at
    // least leaves the fast path: a small lane's result is flushed, and the
    // filter's result is then d0 x + c0 y (y a zero).
    static __m128d highPassSmall(Section& f, __m128d x, __m128d fast);

    // AudioFilter::processShelfSample of a shelving band.
    TARVIK_ALWAYS_INLINE static __m128d shelf(Section& f, __m128d x) {
        __m128d y = _mm_add_pd(_mm_mul_pd(f.a0, x), f.s0);
        if (!onFastPath(y)) [[unlikely]]
            y = flushSmall(y);
        advance(f, x, y);
        return _mm_add_pd(x, _mm_mul_pd(f.c0, y));
    }
    TARVIK_ALWAYS_INLINE __m128d shelves(__m128d x) { return shelf(highShelf, shelf(lowShelf, x)); }

    // Triode stage k: TriodeClassA::processRunningSample of each lane.
    TARVIK_ALWAYS_INLINE __m128d stage(int k, __m128d x) {
        // x is finite (see the top of this file).
        const __m128d shaped = TriodeClassA::exponentialShapePair(x, drive[k]);
        Section& f = highPasses[k];
        const __m128d fast = _mm_add_pd(_mm_mul_pd(f.a0, shaped), f.s0);
        if (onFastPath(fast)) [[likely]] {
            advance(f, shaped, fast);
            return fast;
        }
        return highPassSmall(f, shaped, fast);
    }

    TARVIK_ALWAYS_INLINE __m128d input(__m128d x) const { return _mm_mul_pd(x, inputGain); }
    template <class Emit>
    TARVIK_ALWAYS_INLINE void output(__m128d y, Emit& emit) const {
        y = _mm_mul_pd(y, outputGain);
        emit(_mm_cvtsd_f64(y), _mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
    }

    // The pipeline's view of the chain (see FramePipeline), with a frame's two
    // samples in a struct (a template argument of a vector type would lose its
    // attributes).
    struct Frame {
        __m128d lanes;
    };
    friend class FramePipeline<Frame>;
    TARVIK_ALWAYS_INLINE Frame input(Frame x) const { return {input(x.lanes)}; }
    TARVIK_ALWAYS_INLINE Frame stage(int k, Frame x) { return {stage(k, x.lanes)}; }
    TARVIK_ALWAYS_INLINE Frame shelves(Frame x) { return {shelves(x.lanes)}; }
    template <class Emit>
    TARVIK_ALWAYS_INLINE void output(Frame y, Emit& emit) const {
        output(y.lanes, emit);
    }

    ClassATubePre* first = nullptr;
    ClassATubePre* second = nullptr;
    __m128d inputGain{}, outputGain{};
    __m128d drive[ClassATubePre::numTriodes]{};
    Section highPasses[ClassATubePre::numTriodes]{};
    Section lowShelf{}, highShelf{};
    FramePipeline<Frame> frames;
};

template <class Between>
TARVIK_ALWAYS_INLINE bool PreampLanes::processFrame(double xa, double xb, double& ya, double& yb,
                                                    Between&& between) {
    __m128d x = _mm_set_pd(xb, xa);
    if (!finite(x)) [[unlikely]] {
        giveBack();
        return false;
    }
    x = stage(0, input(x));
    between(0);
    x = stage(1, x);
    between(1);
    x = stage(2, x);
    between(2);
    auto result = [&ya, &yb](double a, double b) {
        ya = a;
        yb = b;
    };
    output(stage(3, shelves(x)), result);
    return true;
}

template <class Emit>
TARVIK_ALWAYS_INLINE bool PreampLanes::push(double xa, double xb, Emit&& emit) {
    const __m128d x = _mm_set_pd(xb, xa);
    if (!finite(x)) [[unlikely]] {
        drain(emit);
        giveBack();
        return false;
    }
    frames.push(*this, Frame{x}, emit);
    return true;
}

template <class Emit>
void PreampLanes::drain(Emit&& emit) {
    frames.drain(*this, emit);
}

#endif
