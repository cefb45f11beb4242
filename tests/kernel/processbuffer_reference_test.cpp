// The core's block processing against a plain per-frame model of the plug-in,
// written here from the algorithms alone (smoothers, level gains, filter designs,
// triode stages, shelves) without any of the kernel's classes. The two must agree
// bit for bit over seconds of noise while every smoothed control is automated,
// across rate changes and layout switches: whatever the core does to go faster
// must not change a single output bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "kernelmath.h"
#include "plugincore.h"

namespace {

constexpr double pi = std::numbers::pi;

// Exact comparison in which a comparison involving NaN counts as equal.
bool sameValue(double a, double b)
{
    return !(a < b) && !(a > b);
}

// One first-order design of the chain (high-pass, low shelf or high shelf) in the
// transposed canonical form, with the c0/d0 mix.
struct ModelFilter {
    enum Kind { HighPass, LowShelf, HighShelf };
    Kind kind;
    double fc;
    double gain_dB;
    double fs = 44100.0;
    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0, c0 = 1, d0 = 0;
    double s0 = 0, s1 = 0;

    ModelFilter(Kind k, double frequency, double gain) : kind(k), fc(frequency), gain_dB(gain) { design(); }

    void design()
    {
        a0 = 1, a1 = 0, a2 = 0, b1 = 0, b2 = 0, c0 = 1, d0 = 0;
        double f = fc;
        if (kind != HighPass) {
            f = std::min(f, 0.49 * fs); // shelves stay below half the rate
            if (!(f > 0.0))
                f = 1.0e-3;
        }
        const double theta = 2.0 * pi * f / fs;
        if (kind == HighPass) {
            const double beta = std::cos(theta) / (1.0 + std::sin(theta));
            a0 = (1.0 + beta) / 2.0;
            a1 = -(1.0 + beta) / 2.0;
            b1 = -beta;
            return;
        }
        const double mu = KernelMath::exp10(gain_dB * 0.05);
        const double d = kind == LowShelf ? (4.0 / (1.0 + mu)) * KernelMath::tan(theta / 2.0)
                                          : ((1.0 + mu) / 4.0) * KernelMath::tan(theta / 2.0);
        const double g = (1.0 - d) / (1.0 + d);
        a0 = kind == LowShelf ? (1.0 - g) / 2.0 : (1.0 + g) / 2.0;
        a1 = kind == LowShelf ? a0 : -(1.0 + g) / 2.0;
        b1 = -g;
        c0 = mu - 1.0;
        d0 = 1.0;
    }
    void set(double frequency, double gain)
    {
        if (sameValue(frequency, fc) && sameValue(gain, gain_dB))
            return;
        fc = frequency;
        gain_dB = gain;
        design();
    }
    void reset(double rate)
    {
        fs = rate;
        s0 = s1 = 0.0;
        design();
    }
    double process(double x)
    {
        double y = a0 * x + s0;
        if (std::fabs(y) < 1.175494351e-38 && y != 0.0)
            y = 0.0;
        s0 = a1 * x - b1 * y + s1;
        s1 = a2 * x - b2 * y;
        return d0 * x + c0 * y;
    }
};

// One channel's preamp in its running configuration (after a reset).
struct ModelPreamp {
    double inputDB = 0.0, outputDB = 0.0;
    double inputGain = 1.0, outputGain = 1.0;
    double drive = 1.0;
    ModelFilter highPass[4] = {{ModelFilter::HighPass, 1.0, 0.0},
                               {ModelFilter::HighPass, 1.0, 0.0},
                               {ModelFilter::HighPass, 1.0, 0.0},
                               {ModelFilter::HighPass, 1.0, 0.0}};
    ModelFilter low{ModelFilter::LowShelf, 100.0, 0.0};
    ModelFilter high{ModelFilter::HighShelf, 100.0, 0.0};

    void reset(double rate)
    {
        for (ModelFilter& f : highPass)
            f.reset(rate);
        low.reset(rate);
        high.reset(rate);
    }
    void set(const double (&v)[7])
    {
        if (!sameValue(v[0], inputDB))
            inputGain = KernelMath::exp10(0.05 * v[0]);
        if (!sameValue(v[6], outputDB))
            outputGain = KernelMath::exp10(0.05 * v[6]);
        inputDB = v[0];
        outputDB = v[6];
        drive = v[1];
        low.set(v[2], v[3]);
        high.set(v[4], v[5]);
    }
    double stage(int t, double x)
    {
        const double sign = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
        return highPass[t].process(sign * (1.0 - KernelMath::exp(-std::fabs(drive * x))));
    }
    double process(double x)
    {
        double y = x * inputGain;
        y = stage(0, y);
        y = stage(1, y);
        y = stage(2, y);
        y = high.process(low.process(y));
        y = stage(3, y);
        return y * outputGain;
    }
};

// The seven smoothed controls: one-pole smoothers feeding double variables.
struct ModelControls {
    static constexpr double defaults[7] = {0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0};
    float target[7], value[7];
    double state[7], last[7];
    double a0 = 0.0, b1 = 0.0;
    double bound[7];

    ModelControls()
    {
        for (int i = 0; i < 7; ++i) {
            target[i] = value[i] = static_cast<float>(defaults[i]);
            state[i] = last[i] = bound[i] = value[i];
        }
    }
    void reset(double rate)
    {
        b1 = KernelMath::exp(-2.0 * pi / (20.0 * 0.001 * rate));
        a0 = 1.0 - b1;
    }
    void step()
    {
        for (int i = 0; i < 7; ++i) {
            const double z = static_cast<double>(target[i]) * a0 + state[i] * b1;
            state[i] = z;
            if (z == last[i])
                continue;
            last[i] = z;
            value[i] = static_cast<float>(z);
            bound[i] = value[i];
        }
    }
};

// The meters: each frame's value squared and summed in double; a block's end
// leaves their RMS, narrowed to float (nothing when no frame wrote them).
struct ModelMeters {
    float meterIn = 0.0f, meterOut = 0.0f;
    double sumIn = 0.0, sumOut = 0.0;
    uint32_t frames = 0;
    void add(float in, float out)
    {
        meterIn = in;
        meterOut = out;
        sumIn += static_cast<double>(in) * in;
        sumOut += static_cast<double>(out) * out;
        ++frames;
    }
    void endBlock()
    {
        if (frames > 0) {
            meterIn = static_cast<float>(std::sqrt(sumIn / frames));
            meterOut = static_cast<float>(std::sqrt(sumOut / frames));
        }
        sumIn = sumOut = 0.0;
        frames = 0;
    }
};

struct Model : ModelMeters {
    ModelControls controls;
    ModelPreamp left, right;

    void reset(double rate)
    {
        controls.reset(rate);
        left.reset(rate);
        right.reset(rate);
    }
    // One frame: stereo in and out, or mono in and stereo out.
    void frame(bool stereo, float inL, float inR, float& outL, float& outR)
    {
        controls.step();
        left.set(controls.bound);
        right.set(controls.bound);
        const double xL = inL;
        const double yL = left.process(xL);
        if (!stereo) {
            outL = outR = static_cast<float>(yL);
            add(inL, outL);
            return;
        }
        const double xR = inR;
        const double yR = right.process(xR);
        outL = static_cast<float>(yL);
        outR = static_cast<float>(yR);
        add(static_cast<float>(0.5 * (xL + xR)), static_cast<float>(0.5 * (yL + yR)));
    }
};

// The frame loop around the model: the bound variables take the parameter values
// at block start, the frame arrays start cleared, every layout the core knows.
struct BlockModel : ModelMeters {
    ModelControls controls;
    ModelPreamp left, right;
    float inFrame[2] = {}, outFrame[2] = {};

    void reset(double rate)
    {
        controls.reset(rate);
        left.reset(rate);
        right.reset(rate);
    }
    void frame(uint32_t inputs, uint32_t outputs, const ChannelFormatPair& formats)
    {
        controls.step();
        if (inputs == 0 || outputs == 0)
            return;
        left.set(controls.bound);
        right.set(controls.bound);
        const double xL = inFrame[0];
        const double yL = left.process(xL); // before the layout is looked at
        if (formats.inputFormat == ChannelFormat::Mono) {
            if (formats.outputFormat == ChannelFormat::Mono) {
                outFrame[0] = static_cast<float>(yL);
            } else if (formats.outputFormat == ChannelFormat::Stereo) {
                outFrame[0] = outFrame[1] = static_cast<float>(yL);
            } else {
                return;
            }
            add(inFrame[0], outFrame[0]);
            return;
        }
        if (formats.inputFormat != ChannelFormat::Stereo || formats.outputFormat != ChannelFormat::Stereo)
            return;
        const double xR = inFrame[1];
        const double yR = right.process(xR);
        outFrame[0] = static_cast<float>(yL);
        outFrame[1] = static_cast<float>(yR);
        add(static_cast<float>(0.5 * (xL + xR)), static_cast<float>(0.5 * (yL + yR)));
    }
    // A target that arrives in the middle of a block, before the smoothing of frame
    // `at` (as one stored by another thread would); none when `at` is beyond the block.
    struct LateTarget {
        uint32_t at = ~0u;
        int control = 0;
        float value = 0.0f;
    } late;

    void block(const BufferContext& buffer)
    {
        inFrame[0] = inFrame[1] = outFrame[0] = outFrame[1] = 0.0f;
        for (int i = 0; i < 7; ++i)
            controls.bound[i] = controls.value[i];
        for (uint32_t f = 0; f < buffer.frameCount; ++f) {
            if (f == late.at)
                controls.target[late.control] = late.value;
            for (uint32_t c = 0; c < buffer.inputChannelCount; ++c)
                inFrame[c] = buffer.inputBuffers[c][f];
            frame(buffer.inputChannelCount, buffer.outputChannelCount, buffer.mainFormats);
            for (uint32_t c = 0; c < buffer.outputChannelCount; ++c)
                buffer.outputBuffers[c][f] = outFrame[c];
        }
        endBlock();
    }
};

class QuietMidi : public IMidiEventQueue {
public:
    uint32_t countEvents() override { return 0; }
    bool deliverEventsAt(uint32_t) override { return false; }
};

} // namespace

TEST(ProcessBufferReference, MatchesPlainModelBitForBitUnderAutomation)
{
    struct Range {
        uint32_t id;
        double lo, hi;
    };
    // Slightly beyond the parameter ranges at both ends: hosts and presets can
    // deliver such values, and the shelves then meet their clamps.
    const Range ranges[7] = {
        {controlID::inputLevel_dB, -70.0, 15.0},      {controlID::saturation, 0.0, 4.5},
        {controlID::lowShelf_fc, -5.0, 2500.0},       {controlID::lowShelfBoostCut_dB, -24.0, 24.0},
        {controlID::highShelf_fc, 900.0, 30000.0},    {controlID::highShelfBoostCut_dB, -24.0, 24.0},
        {controlID::outputLevel_dB, -70.0, 15.0},
    };

    PluginCore core;
    Model model;
    QuietMidi midi;
    HostTransport transport;
    std::mt19937 random(20261212);
    std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    constexpr uint32_t maxFrames = 700;
    std::vector<float> inL(maxFrames), inR(maxFrames), outL(maxFrames), outR(maxFrames);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};

    uint64_t framesCompared = 0;
    uint64_t mismatches = 0;
    // Three stretches at different rates on one live core. Each ends with the
    // controls left alone until they stand still, and the next one starts with a
    // few blocks still: a rate change meets a core whose settings do not move.
    for (const double rate : {48000.0, 44100.0, 96000.0}) {
        ResetSettings reset{rate, 32};
        ASSERT_TRUE(core.resetProcessing(reset));
        model.reset(rate);
        for (uint64_t done = 0; done < static_cast<uint64_t>(rate * 1.6);) {
            // New targets for a random set of controls; sometimes all seven at once.
            const bool automate = done > static_cast<uint64_t>(rate * 0.05) && done < static_cast<uint64_t>(rate * 1.1);
            const bool all = unit(random) < 0.3;
            for (const Range& r : ranges) {
                if (!automate || (!all && unit(random) < 0.5))
                    continue;
                const double v = r.lo + (r.hi - r.lo) * unit(random);
                core.setParameterValue(r.id, v);
                model.controls.target[r.id] = static_cast<float>(v);
            }
            // Mostly stereo; now and then a mono input, which leaves the right preamp idle.
            const bool stereo = unit(random) < 0.85;
            const uint32_t frames = 1 + static_cast<uint32_t>(unit(random) * (maxFrames - 1));
            for (uint32_t i = 0; i < frames; ++i) {
                inL[i] = noise(random);
                inR[i] = noise(random);
            }
            BufferContext buffer;
            buffer.inputBuffers = inputs;
            buffer.outputBuffers = outputs;
            buffer.inputChannelCount = stereo ? 2 : 1;
            buffer.outputChannelCount = 2;
            buffer.frameCount = frames;
            buffer.mainFormats = {stereo ? ChannelFormat::Stereo : ChannelFormat::Mono, ChannelFormat::Stereo};
            buffer.transport = &transport;
            buffer.midiQueue = &midi;
            ASSERT_TRUE(core.processBuffer(buffer));

            for (uint32_t i = 0; i < frames; ++i) {
                float yL = 0.0f, yR = 0.0f;
                model.frame(stereo, inL[i], inR[i], yL, yR);
                const bool same =
                    std::bit_cast<uint32_t>(yL) == std::bit_cast<uint32_t>(outL[i]) &&
                    std::bit_cast<uint32_t>(yR) == std::bit_cast<uint32_t>(outR[i]);
                if (!same && mismatches++ == 0)
                    ADD_FAILURE() << "first difference at " << rate << " Hz, frame " << done + i << ": model "
                                  << yL << ", " << yR << " core " << outL[i] << ", " << outR[i];
            }
            model.endBlock();
            const bool sameMeters =
                std::bit_cast<uint32_t>(core.leftVUMeterIn) == std::bit_cast<uint32_t>(model.meterIn) &&
                std::bit_cast<uint32_t>(core.leftVUMeterOut) == std::bit_cast<uint32_t>(model.meterOut);
            if (!sameMeters && mismatches++ == 0)
                ADD_FAILURE() << "meters differ after the block ending at frame " << done + frames;
            done += frames;
            framesCompared += frames;
        }
        // The smoothed values themselves agree too.
        const double bound[7] = {core.inputLevel_dB,       core.saturation,  core.lowShelf_fc,
                                 core.lowShelfBoostCut_dB, core.highShelf_fc, core.highShelfBoostCut_dB,
                                 core.outputLevel_dB};
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(std::bit_cast<uint64_t>(bound[c]), std::bit_cast<uint64_t>(model.controls.bound[c])) << c;
    }
    EXPECT_EQ(mismatches, 0u) << "of " << framesCompared << " frames";
    EXPECT_GT(framesCompared, 300000u);
}

// The same agreement where the still-standing settings, shared designs and paired
// processing meet their edges: all four layouts (stereo in with mono out runs the
// left preamp and writes nothing), blocks without input channels, rate changes (and
// refused ones) while the controls move, values stored straight into a parameter as
// a restored state does, and odd values: signed zeros, values far out of range, and
// NaN, which a level or shelf takes as "no change" (the drive, which it would
// silence for good, gets none).
TEST(ProcessBufferReference, MatchesPlainModelAcrossLayoutsResetsAndOddValues)
{
    constexpr double lo[7] = {-70.0, 0.0, -5.0, -24.0, 900.0, -24.0, -70.0};
    constexpr double hi[7] = {15.0, 4.5, 2500.0, 24.0, 30000.0, 24.0, 15.0};
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const ChannelFormatPair layouts[] = {{ChannelFormat::Mono, ChannelFormat::Mono},
                                         {ChannelFormat::Mono, ChannelFormat::Stereo},
                                         {ChannelFormat::Stereo, ChannelFormat::Stereo},
                                         {ChannelFormat::Stereo, ChannelFormat::Mono}};
    const double rates[] = {44100.0, 48000.0, 96000.0, 8000.0, 0.0, nan};

    constexpr uint32_t maxFrames = 600;
    std::vector<float> inL(maxFrames), inR(maxFrames), outL(maxFrames), outR(maxFrames);
    std::vector<float> modelL(maxFrames), modelR(maxFrames);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    float* modelOutputs[] = {modelL.data(), modelR.data()};

    uint64_t framesCompared = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        PluginCore core;
        BlockModel model;
        QuietMidi midi;
        HostTransport transport;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        ResetSettings first{48000.0, 32};
        ASSERT_TRUE(core.resetProcessing(first));
        model.reset(48000.0);

        for (int b = 0; b < 120; ++b) {
            if (unit(random) < 0.08) {
                ResetSettings reset{rates[static_cast<size_t>(unit(random) * 6)], 32};
                if (core.resetProcessing(reset))
                    model.reset(reset.sampleRate);
            }
            for (uint32_t c = 0; c < 7; ++c) {
                if (unit(random) < 0.5)
                    continue;
                double v = lo[c] + (hi[c] - lo[c]) * unit(random);
                const double odd = unit(random);
                if (odd < 0.03)
                    v = -0.0;
                else if (odd < 0.05)
                    v = 0.0;
                else if (odd < 0.07 && c != controlID::saturation)
                    v = nan;
                if (unit(random) < 0.1) {
                    core.parameterById(c)->setValueDirect(static_cast<float>(v));
                    model.controls.value[c] = static_cast<float>(v);
                } else {
                    core.setParameterValue(c, v);
                    model.controls.target[c] = static_cast<float>(v);
                }
            }

            BufferContext buffer;
            buffer.mainFormats = layouts[static_cast<size_t>(unit(random) * 4)];
            buffer.inputChannelCount = unit(random) < 0.04 ? 0 : channelCountOf(buffer.mainFormats.inputFormat);
            buffer.outputChannelCount = channelCountOf(buffer.mainFormats.outputFormat);
            buffer.frameCount = static_cast<uint32_t>(unit(random) * maxFrames);
            buffer.inputBuffers = inputs;
            buffer.outputBuffers = outputs;
            buffer.transport = &transport;
            buffer.midiQueue = &midi;
            for (uint32_t i = 0; i < buffer.frameCount; ++i) {
                inL[i] = noise(random);
                inR[i] = noise(random);
            }
            ASSERT_TRUE(core.processBuffer(buffer));
            buffer.outputBuffers = modelOutputs;
            model.block(buffer);

            for (uint32_t i = 0; i < buffer.frameCount; ++i) {
                for (uint32_t c = 0; c < buffer.outputChannelCount; ++c) {
                    const float got = outputs[c][i];
                    const float want = modelOutputs[c][i];
                    ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
                        << "seed " << seed << ", block " << b << ", frame " << i << ", channel " << c << ", layout "
                        << buffer.mainFormats.inputFormat << "/" << buffer.mainFormats.outputFormat << ": core "
                        << got << ", model " << want;
                }
            }
            framesCompared += buffer.frameCount;
            ASSERT_EQ(std::bit_cast<uint32_t>(core.parameterById(controlID::leftVUMeterIn)->getValue()),
                      std::bit_cast<uint32_t>(model.meterIn))
                << "seed " << seed << ", block " << b;
            ASSERT_EQ(std::bit_cast<uint32_t>(core.parameterById(controlID::leftVUMeterOut)->getValue()),
                      std::bit_cast<uint32_t>(model.meterOut))
                << "seed " << seed << ", block " << b;
        }
    }
    EXPECT_GT(framesCompared, 150000u);
}

namespace {

// Counts the MIDI deliveries (every frame once, in order) and, at one frame of the
// block, stores a new target into the core as its delivery runs: the store lands
// between two frames of a block, as one from another thread can.
class TargetStoringMidi : public IMidiEventQueue {
public:
    explicit TargetStoringMidi(PluginCore& c) : core(c) {}
    uint32_t countEvents() override { return 0; }
    bool deliverEventsAt(uint32_t offset) override
    {
        if (offset != expected++)
            outOfOrder = true;
        if (offset == storeAt)
            core.setParameterValue(control, value);
        return false;
    }
    PluginCore& core;
    uint32_t expected = 0;
    bool outOfOrder = false;
    uint32_t storeAt = ~0u;
    uint32_t control = 0;
    double value = 0.0;
};

} // namespace

// Mono blocks (mono in with mono or stereo out) under automation, beside stereo
// ones: all seven controls gliding at once, single controls gliding, stretches
// where the controls come to rest inside a block and stand still for whole blocks,
// and targets that arrive between two frames of a block, during a stretch at rest
// or while the controls glide. Outputs, meters, bound values and the transport
// agree with the plain model; every frame's MIDI delivery happens once, in order.
TEST(ProcessBufferReference, MonoBlocksUnderAutomationMatchPlainModel)
{
    constexpr double lo[7] = {-70.0, 0.0, -5.0, -24.0, 900.0, -24.0, -70.0};
    constexpr double hi[7] = {15.0, 4.5, 2500.0, 24.0, 30000.0, 24.0, 15.0};
    const ChannelFormatPair layouts[] = {{ChannelFormat::Mono, ChannelFormat::Mono},
                                         {ChannelFormat::Mono, ChannelFormat::Stereo},
                                         {ChannelFormat::Stereo, ChannelFormat::Stereo}};

    constexpr uint32_t maxFrames = 1024;
    std::vector<float> inL(maxFrames), inR(maxFrames), outL(maxFrames), outR(maxFrames);
    std::vector<float> modelL(maxFrames), modelR(maxFrames);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    float* modelOutputs[] = {modelL.data(), modelR.data()};

    PluginCore core;
    BlockModel model;
    HostTransport transport;
    std::mt19937 random(1512);
    std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    uint64_t framesCompared = 0;
    uint64_t monoFrames = 0;
    uint64_t samplePosition = 0;
    double timeSeconds = 0.0;
    for (const double rate : {48000.0, 44100.0}) {
        ResetSettings reset{rate, 32};
        ASSERT_TRUE(core.resetProcessing(reset));
        model.reset(rate);
        for (int b = 0; b < 400; ++b) {
            // Phases of 40 blocks: all seven gliding, then still, then one control
            // at a time, then still again.
            const int phase = (b / 40) % 4;
            if (phase == 0 || (phase == 2 && b % 3 == 0)) {
                for (uint32_t c = 0; c < 7; ++c) {
                    if (phase == 2 && c != static_cast<uint32_t>(b / 3) % 7)
                        continue;
                    const double v = lo[c] + (hi[c] - lo[c]) * unit(random);
                    core.setParameterValue(c, v);
                    model.controls.target[c] = static_cast<float>(v);
                }
            }

            BufferContext buffer;
            const double pick = unit(random);
            buffer.mainFormats = layouts[pick < 0.6 ? 0 : (pick < 0.8 ? 1 : 2)];
            buffer.inputChannelCount = channelCountOf(buffer.mainFormats.inputFormat);
            buffer.outputChannelCount = channelCountOf(buffer.mainFormats.outputFormat);
            buffer.frameCount = 1 + static_cast<uint32_t>(unit(random) * (maxFrames - 1));
            buffer.inputBuffers = inputs;
            buffer.outputBuffers = outputs;
            buffer.transport = &transport;
            for (uint32_t i = 0; i < buffer.frameCount; ++i) {
                inL[i] = noise(random);
                inR[i] = noise(random);
            }

            // Now and then a target stored between two frames of the block.
            TargetStoringMidi midi(core);
            model.late = {};
            if (unit(random) < 0.3) {
                midi.storeAt = static_cast<uint32_t>(unit(random) * buffer.frameCount);
                midi.control = static_cast<uint32_t>(unit(random) * 7);
                midi.value = lo[midi.control] + (hi[midi.control] - lo[midi.control]) * unit(random);
                model.late = {midi.storeAt, static_cast<int>(midi.control), static_cast<float>(midi.value)};
            }
            buffer.midiQueue = &midi;

            ASSERT_TRUE(core.processBuffer(buffer));
            EXPECT_FALSE(midi.outOfOrder) << "block " << b;
            EXPECT_EQ(midi.expected, buffer.frameCount) << "block " << b;
            buffer.outputBuffers = modelOutputs;
            model.block(buffer);

            for (uint32_t i = 0; i < buffer.frameCount; ++i) {
                for (uint32_t c = 0; c < buffer.outputChannelCount; ++c) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(outputs[c][i]), std::bit_cast<uint32_t>(modelOutputs[c][i]))
                        << rate << " Hz, block " << b << ", frame " << i << ", channel " << c << ", layout "
                        << buffer.mainFormats.inputFormat << "/" << buffer.mainFormats.outputFormat;
                }
            }
            ASSERT_EQ(std::bit_cast<uint32_t>(core.parameterById(controlID::leftVUMeterIn)->getValue()),
                      std::bit_cast<uint32_t>(model.meterIn))
                << rate << " Hz, block " << b;
            ASSERT_EQ(std::bit_cast<uint32_t>(core.parameterById(controlID::leftVUMeterOut)->getValue()),
                      std::bit_cast<uint32_t>(model.meterOut))
                << rate << " Hz, block " << b;
            const double bound[7] = {core.inputLevel_dB,       core.saturation,   core.lowShelf_fc,
                                     core.lowShelfBoostCut_dB, core.highShelf_fc, core.highShelfBoostCut_dB,
                                     core.outputLevel_dB};
            for (int c = 0; c < 7; ++c)
                ASSERT_EQ(std::bit_cast<uint64_t>(bound[c]), std::bit_cast<uint64_t>(model.controls.bound[c]))
                    << rate << " Hz, block " << b << ", control " << c;
            // The frame arrays hold the block's last frame.
            const uint32_t last = buffer.frameCount - 1;
            for (uint32_t c = 0; c < buffer.inputChannelCount; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(core.inputFrameData[c]), std::bit_cast<uint32_t>(inputs[c][last]));
            for (uint32_t c = 0; c < 2; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(core.outputFrameData[c]),
                          std::bit_cast<uint32_t>(c < buffer.outputChannelCount ? outputs[c][last] : 0.0f));

            for (uint32_t i = 0; i < buffer.frameCount; ++i) {
                samplePosition += 1;
                timeSeconds += 1.0 / rate;
            }
            ASSERT_EQ(transport.samplePosition, samplePosition);
            ASSERT_EQ(std::bit_cast<uint64_t>(transport.timeSeconds), std::bit_cast<uint64_t>(timeSeconds));

            framesCompared += buffer.frameCount;
            if (buffer.mainFormats.inputFormat == ChannelFormat::Mono)
                monoFrames += buffer.frameCount;
        }
    }
    EXPECT_GT(monoFrames, 250000u) << "of " << framesCompared << " frames";
}

// Mono blocks run the left preamp alone while a control glides; when the value
// then turns into NaN (which a level or shelf takes as "no change" and keeps for
// good) and a stereo block follows, the right preamp must hold exactly what it
// would hold had it followed every frame: the gain or design of the last value
// before the NaN.
TEST(ProcessBufferReference, RightPreampAfterMonoGlideIntoNaN)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        uint32_t control;
        double glideTo;
    };
    // Every smoothed control, so that a NaN in any one of the settings counts.
    const Case cases[] = {{controlID::inputLevel_dB, 6.0},       {controlID::saturation, 2.5},
                          {controlID::lowShelf_fc, 1200.0},      {controlID::lowShelfBoostCut_dB, 9.0},
                          {controlID::highShelf_fc, 3500.0},     {controlID::highShelfBoostCut_dB, -7.0},
                          {controlID::outputLevel_dB, -9.0}};
    constexpr uint32_t maxFrames = 400;
    std::vector<float> inL(maxFrames), inR(maxFrames), outL(maxFrames), outR(maxFrames);
    std::vector<float> modelL(maxFrames), modelR(maxFrames);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    float* modelOutputs[] = {modelL.data(), modelR.data()};

    for (const Case& c : cases) {
        for (const bool monoOut : {true, false}) {
            PluginCore core;
            BlockModel model;
            QuietMidi midi;
            HostTransport transport;
            std::mt19937 random(c.control);
            std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
            ResetSettings reset{48000.0, 32};
            ASSERT_TRUE(core.resetProcessing(reset));
            model.reset(48000.0);

            const ChannelFormatPair mono{ChannelFormat::Mono, monoOut ? ChannelFormat::Mono : ChannelFormat::Stereo};
            const ChannelFormatPair stereo{ChannelFormat::Stereo, ChannelFormat::Stereo};
            // Stereo, a mono glide, the NaN in mono, a stereo block.
            const struct {
                ChannelFormatPair layout;
                double target;
                uint32_t frames;
            } steps[] = {{stereo, 0.0, 64}, {mono, c.glideTo, 300}, {mono, nan, 40}, {stereo, 0.0, 300}};
            // Shelves that cut or boost, so that the frequency each band holds shows in the output.
            for (const auto& [control, value] : {std::pair{controlID::lowShelfBoostCut_dB, 4.0},
                                                 std::pair{controlID::highShelfBoostCut_dB, -5.0}}) {
                core.setParameterValue(control, value);
                model.controls.target[control] = static_cast<float>(value);
            }
            for (size_t b = 0; b < sizeof(steps) / sizeof(steps[0]); ++b) {
                if (b == 1 || b == 2) {
                    core.setParameterValue(c.control, steps[b].target);
                    model.controls.target[c.control] = static_cast<float>(steps[b].target);
                }
                BufferContext buffer;
                buffer.mainFormats = steps[b].layout;
                buffer.inputChannelCount = channelCountOf(buffer.mainFormats.inputFormat);
                buffer.outputChannelCount = channelCountOf(buffer.mainFormats.outputFormat);
                buffer.frameCount = steps[b].frames;
                buffer.inputBuffers = inputs;
                buffer.outputBuffers = outputs;
                buffer.transport = &transport;
                buffer.midiQueue = &midi;
                for (uint32_t i = 0; i < buffer.frameCount; ++i) {
                    inL[i] = noise(random);
                    inR[i] = noise(random);
                }
                ASSERT_TRUE(core.processBuffer(buffer));
                buffer.outputBuffers = modelOutputs;
                model.block(buffer);
                for (uint32_t i = 0; i < buffer.frameCount; ++i)
                    for (uint32_t ch = 0; ch < buffer.outputChannelCount; ++ch)
                        ASSERT_EQ(std::bit_cast<uint32_t>(outputs[ch][i]), std::bit_cast<uint32_t>(modelOutputs[ch][i]))
                            << "control " << c.control << ", block " << b << ", frame " << i << ", channel " << ch;
            }
        }
    }
}
