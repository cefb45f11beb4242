// The tube preamp of one channel: input gain, three triode stages, a two-band
// shelving filter, a fourth triode stage and an output gain.
#pragma once

#include <cmath>

#include "iaudiosignalprocessor.h"
#include "kernelmath.h"
#include "triodeclassa.h"
#include "twobandshelvingfilter.h"

struct TubePreSettings {
    double inputLevel_dB = 0.0;
    double saturation = 0.0;
    double skew = 0.0;
    double outputLevel_dB = 0.0;
    double lowShelf_fc = 0.0;
    double lowShelfBoostCut_dB = 0.0;
    double highShelf_fc = 0.0;
    double highShelfBoostCut_dB = 0.0;
};

class ClassATubePre final : public IAudioSignalProcessor {
public:
    static constexpr int numTriodes = 4;

    TubePreSettings settings;
    TriodeClassA triodes[numTriodes];
    TwoBandShelvingFilter shelvingFilter;
    double inputGain = 1.0;
    double outputGain = 1.0;

    // Resets every stage and puts each triode into its running configuration
    // (exponential shaper, no inversion, DC-blocking high-pass on, the 88 Hz
    // -12 dB low shelf designed but off). Settings and gains stay as they were.
    bool resetState(double sampleRate) override;
    // Whether the state of every stage and of the shelving filter is finite: what
    // resetState clears. A preamp whose state is not finite outputs NaN (or an
    // infinity) for every later sample until it is reset. A few dozen operations,
    // no branch: meant for once a block, not once a sample.
    bool stateIsFinite() const {
        // '&' of ints, not '&&': every part is looked at, without a branch.
        return (int{triodes[0].stateIsFinite()} & int{triodes[1].stateIsFinite()} & int{triodes[2].stateIsFinite()} &
                int{triodes[3].stateIsFinite()} & int{shelvingFilter.stateIsFinite()}) != 0;
    }
    inline double processSample(double x) override;
    bool supportsFrameProcessing() override { return false; }

    // One sample through each of two distinct preamps, with exactly the results of
    // ya = a.processSample(xa) and yb = b.processSample(xb): the two run stage by
    // stage in step, so that the independent work of the two channels overlaps,
    // and the two shapers of a stage share one SSE2 register
    // (TriodeClassA::processPair).
    static inline void processPair(ClassATubePre& a, double xa, ClassATubePre& b, double xb, double& ya,
                                   double& yb);

    // processSample and processPair with work of the caller's placed between the
    // stages: between(k) runs after triode stage k, for k = 0, 1 and 2 (for a pair,
    // after the stage of both). The work must leave the preamps alone; the results
    // are those of processSample and processPair. With `running`, for preamps whose
    // stages are all inRunningConfiguration(), the stages do not look at their
    // settings.
    template <bool running = false, class Between>
    TARVIK_ALWAYS_INLINE double processSampleWith(double x, Between&& between);
    template <bool running = false, class Between>
    TARVIK_ALWAYS_INLINE static void processPairWith(ClassATubePre& a, double xa, ClassATubePre& b, double xb,
                                                     double& ya, double& yb, Between&& between);

    // Whether all four stages are in their running configuration and both shelving
    // bands are shelves in the transposed canonical form that mix in the whole input
    // (what the designs of a shelf keep so).
    bool inRunningConfiguration() const {
        return triodes[0].inRunningConfiguration() && triodes[1].inRunningConfiguration() &&
               triodes[2].inRunningConfiguration() && triodes[3].inRunningConfiguration() &&
               shelvingFilter.runsTransposedShelves();
    }

    // Designing ahead. A preamp that only makes gains and filter designs for others
    // to take (see takeDesignedState) can take its settings in three parts, for the
    // caller to place where it likes: the level gains, the low shelving band and the
    // high shelving band. It makes the gains and designs a preamp given the same
    // settings by changeSettings makes.
    void designLevels(const TubePreSettings& s) {
        applyLevels(s, nullptr);
        settings.inputLevel_dB = s.inputLevel_dB;
        settings.outputLevel_dB = s.outputLevel_dB;
    }
    void designLowBand(const TubePreSettings& s) { shelvingFilter.setLowBand(s.lowShelf_fc, s.lowShelfBoostCut_dB); }
    void designHighBand(const TubePreSettings& s) {
        shelvingFilter.setHighBand(s.highShelf_fc, s.highShelfBoostCut_dB);
    }

    // A run of changeSettings calls in one step. `designed` has been brought to
    // this preamp's settings state (by this call in the other direction) and then
    // given the run's settings one after the other through designLevels,
    // designLowBand and designHighBand; `s` is the last of them. The result is bit
    // for bit that of changeSettings with each of the run's settings in turn (the
    // filters' stores of costly terms aside, which only spare work); the signal
    // state stays as it is.
    void takeDesignedState(const TubePreSettings& s, const ClassATubePre& designed) {
        settings = s;
        inputLevel = designed.inputLevel;
        outputLevel = designed.outputLevel;
        inputGain = designed.inputGain;
        outputGain = designed.outputGain;
        shelvingFilter.settings = {s.lowShelf_fc, s.lowShelfBoostCut_dB, s.highShelf_fc, s.highShelfBoostCut_dB};
        shelvingFilter.lowShelfFilter.takeDesignState(designed.shelvingFilter.lowShelfFilter);
        shelvingFilter.highShelfFilter.takeDesignState(designed.shelvingFilter.highShelfFilter);
        for (TriodeClassA& triode : triodes) {
            triode.settings.saturation = s.saturation;
            triode.settings.skew = s.skew;
        }
    }

    // Within such a run, what the signal path reads of each step's settings: the
    // level gains and shelf coefficients `designed` holds, and the drive. Until
    // takeDesignedState closes the run, the rest of the settings state lags behind.
    TARVIK_ALWAYS_INLINE void takeSignalPathValues(const ClassATubePre& designed, double saturation) {
        inputGain = designed.inputGain;
        outputGain = designed.outputGain;
        for (TriodeClassA& triode : triodes)
            triode.settings.saturation = saturation;
        shelvingFilter.lowShelfFilter.takeSignalPathCoefficients(designed.shelvingFilter.lowShelfFilter);
        shelvingFilter.highShelfFilter.takeSignalPathCoefficients(designed.shelvingFilter.highShelfFilter);
    }

    // Applies the settings; meant to run every frame. Level gains are recomputed
    // only when their dB value changed (exact comparison, NaN counts as equal),
    // filters only when their own values changed.
    void setSettings(const TubePreSettings& newSettings) { applySettings(newSettings, nullptr); }

    // The same for a second preamp that runs in step with `designed`, which has
    // just been given the same settings: gains and filter designs it made for
    // exactly the same values are copied rather than computed again. The result
    // is bit for bit that of setSettings(newSettings).
    void setSettings(const TubePreSettings& newSettings, const ClassATubePre& designed) {
        applySettings(newSettings, &designed);
    }

    // The same as setSettings(newSettings) (and its `designed` form) for a preamp
    // whose last change was a setSettings or changeSettings call: no reset and no
    // direct change of its stages since. Its four stages then share settings that
    // differ from what setSettings would give them in drive and skew at most, so only
    // those two values, the level gains and the shelves are looked at.
    void changeSettings(const TubePreSettings& newSettings) { applyChange(newSettings, nullptr); }
    void changeSettings(const TubePreSettings& newSettings, const ClassATubePre& designed) {
        applyChange(newSettings, &designed);
    }

private:
    // A stage or the shelving filter, run as `running` says.
    template <bool running, class Stage>
    TARVIK_ALWAYS_INLINE static double run(Stage& stage, double x) {
        if constexpr (running)
            return stage.processRunningSample(x);
        else
            return stage.processSample(x);
    }
    inline void applySettings(const TubePreSettings& s, const ClassATubePre* designed);
    inline void applyChange(const TubePreSettings& s, const ClassATubePre* designed);
    inline void applyLevels(const TubePreSettings& s, const ClassATubePre* designed);
    inline void applyShelves(const TubePreSettings& s, const ClassATubePre* designed);
    // A level gain and the dB value it was computed from.
    struct LevelGain {
        double fromDB = 0.0;
        double gain = 1.0;
    };
    // 10^(0.05 dB), or the gain `designed` computed from the very same dB value.
    static LevelGain levelGain(double dB, const ClassATubePre* designed, LevelGain ClassATubePre::*which) {
        if (designed && AudioFilter::sameBits((designed->*which).fromDB, dB))
            return designed->*which;
        return LevelGain{dB, KernelMath::exp10(0.05 * dB)};
    }

    LevelGain inputLevel;
    LevelGain outputLevel;
};

// Frames through a chain of four triode stages with the shelving bands after the
// third, pipelined: a frame goes in with push and its result comes out three
// frames later or at drain(). Within one push the four stages work on four
// consecutive frames, which do not wait for each other; each stage still sees its
// frames in order, so the results are those of the frames run one after the
// other. The chain gives input(x) (the input gain), stage(k, x), shelves(x) and
// output(y, emit) (the output gain, and the result handed on).
template <class Value>
class FramePipeline {
public:
    template <class Chain, class Emit>
    TARVIK_ALWAYS_INLINE void push(Chain& chain, Value x, Emit& emit) {
        if (hasShelves) [[likely]] {
            chain.output(chain.stage(3, afterShelves), emit);
            afterShelves = chain.shelves(chain.stage(2, afterStage1));
            afterStage1 = chain.stage(1, afterStage0);
            afterStage0 = chain.stage(0, chain.input(x));
            return;
        }
        if (hasStage1) {
            afterShelves = chain.shelves(chain.stage(2, afterStage1));
            hasShelves = true;
        }
        if (hasStage0) {
            afterStage1 = chain.stage(1, afterStage0);
            hasStage1 = true;
        }
        afterStage0 = chain.stage(0, chain.input(x));
        hasStage0 = true;
    }

    // Runs the frames still in the pipeline to their end, emitting their results.
    template <class Chain, class Emit>
    void drain(Chain& chain, Emit& emit) {
        while (hasStage0 || hasStage1 || hasShelves) {
            if (hasShelves)
                chain.output(chain.stage(3, afterShelves), emit);
            hasShelves = hasStage1;
            if (hasStage1)
                afterShelves = chain.shelves(chain.stage(2, afterStage1));
            hasStage1 = hasStage0;
            if (hasStage0)
                afterStage1 = chain.stage(1, afterStage0);
            hasStage0 = false;
        }
    }

    // Forgets the frames in it.
    void clear() { hasStage0 = hasStage1 = hasShelves = false; }

private:
    // The results of stage 0 of the youngest frame, of stage 1 of the frame before
    // it, and of stage 2 and the shelving bands of the frame before that; which of
    // them hold a frame.
    Value afterStage0{}, afterStage1{}, afterShelves{};
    bool hasStage0 = false, hasStage1 = false, hasShelves = false;
};

// One preamp's frames, pipelined (see FramePipeline): frame by frame the results
// of processSample (with `running`, for a preamp whose stages are all
// inRunningConfiguration(), of processSampleWith<true>), bit for bit, emitted
// through emit(y). Nothing else may touch the preamp until the pipeline is
// drained.
template <bool running = false>
class PreampPipeline {
public:
    explicit PreampPipeline(ClassATubePre& preamp) : p(preamp) {}

    template <class Emit>
    TARVIK_ALWAYS_INLINE void push(double x, Emit&& emit) {
        frames.push(*this, x, emit);
    }
    template <class Emit>
    void drain(Emit&& emit) {
        frames.drain(*this, emit);
    }

private:
    friend class FramePipeline<double>;
    TARVIK_ALWAYS_INLINE double input(double x) const { return x * p.inputGain; }
    TARVIK_ALWAYS_INLINE double stage(int k, double x) {
        if constexpr (running)
            return p.triodes[k].processRunningSample(x);
        else
            return p.triodes[k].processSample(x);
    }
    TARVIK_ALWAYS_INLINE double shelves(double x) {
        if constexpr (running)
            return p.shelvingFilter.processRunningSample(x);
        else
            return p.shelvingFilter.processSample(x);
    }
    template <class Emit>
    TARVIK_ALWAYS_INLINE void output(double y, Emit& emit) const {
        emit(y * p.outputGain);
    }

    ClassATubePre& p;
    FramePipeline<double> frames;
};


// Level gains from the dB values, recomputed only when those changed.
inline void ClassATubePre::applyLevels(const TubePreSettings& s, const ClassATubePre* designed) {
    if (!AudioFilter::sameValue(s.inputLevel_dB, settings.inputLevel_dB)) [[unlikely]] {
        inputLevel = levelGain(s.inputLevel_dB, designed, &ClassATubePre::inputLevel);
        inputGain = inputLevel.gain;
    }
    if (!AudioFilter::sameValue(s.outputLevel_dB, settings.outputLevel_dB)) [[unlikely]] {
        outputLevel = levelGain(s.outputLevel_dB, designed, &ClassATubePre::outputLevel);
        outputGain = outputLevel.gain;
    }
}

inline void ClassATubePre::applyShelves(const TubePreSettings& s, const ClassATubePre* designed) {
    const ShelvingSettings shelves{s.lowShelf_fc, s.lowShelfBoostCut_dB, s.highShelf_fc, s.highShelfBoostCut_dB};
    if (designed)
        shelvingFilter.setSettings(shelves, designed->shelvingFilter);
    else
        shelvingFilter.setSettings(shelves);
}

// Runs every frame: while nothing changes it costs comparisons only.
inline void ClassATubePre::applySettings(const TubePreSettings& s, const ClassATubePre* designed) {
    applyLevels(s, designed);
    settings = s;
    applyShelves(s, designed);

    TriodeSettings stage = triodes[0].settings;
    stage.saturation = s.saturation;
    stage.skew = s.skew;
    for (TriodeClassA& triode : triodes)
        triode.setSettings(stage);
}

// After a setSettings every stage holds the settings of the first with the drive
// and skew given; their filters are designed for them. Handing the stages those
// settings again with a new drive and skew leaves the filter values as they are, so
// it comes down to storing the two values.
inline void ClassATubePre::applyChange(const TubePreSettings& s, const ClassATubePre* designed) {
    applyLevels(s, designed);
    settings = s;
    applyShelves(s, designed);
    for (TriodeClassA& triode : triodes) {
        triode.settings.saturation = s.saturation;
        triode.settings.skew = s.skew;
    }
}

inline double ClassATubePre::processSample(double x) {
    return processSampleWith(x, [](int) {});
}

template <bool running, class Between>
TARVIK_ALWAYS_INLINE double ClassATubePre::processSampleWith(double x, Between&& between) {
    double y = x * inputGain;
    y = run<running>(triodes[0], y);
    between(0);
    y = run<running>(triodes[1], y);
    between(1);
    y = run<running>(triodes[2], y);
    between(2);
    y = run<running>(shelvingFilter, y);
    y = run<running>(triodes[3], y);
    return y * outputGain;
}

inline void ClassATubePre::processPair(ClassATubePre& a, double xa, ClassATubePre& b, double xb, double& ya,
                                       double& yb) {
    processPairWith(a, xa, b, xb, ya, yb, [](int) {});
}

template <bool running, class Between>
TARVIK_ALWAYS_INLINE void ClassATubePre::processPairWith(ClassATubePre& a, double xa, ClassATubePre& b, double xb,
                                                         double& ya, double& yb, Between&& between) {
    double u = xa * a.inputGain;
    double v = xb * b.inputGain;
    TriodeClassA::processPair<running>(a.triodes[0], u, b.triodes[0], v);
    between(0);
    TriodeClassA::processPair<running>(a.triodes[1], u, b.triodes[1], v);
    between(1);
    TriodeClassA::processPair<running>(a.triodes[2], u, b.triodes[2], v);
    between(2);
    u = run<running>(a.shelvingFilter, u);
    v = run<running>(b.shelvingFilter, v);
    TriodeClassA::processPair<running>(a.triodes[3], u, b.triodes[3], v);
    ya = u * a.outputGain;
    yb = v * b.outputGain;
}
