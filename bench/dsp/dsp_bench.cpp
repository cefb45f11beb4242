// Cost of the tube-preamp chain against a floor: a plain loop with the same
// number of exp() calls and first-order recurrences per channel-sample.
//
//   (a) ClassATubePre::processSample in steady state, ns per sample (one preamp;
//       and two preamps fed in the same frame, run in step as the core runs them).
//   (b) PluginCore::processBuffer, stereo 48 kHz blocks of 512 frames, ns per
//       channel-sample, controls still and all seven smoothed controls moving.
//   (m) the same on mono blocks (mono in, mono out), controls still and moving.
//   (c) the floor, both channels of a frame in one loop iteration.
//   (d) the function calls of a frame's designs while every control glides, alone.
// Every benchmark runs several times (interleaved) and the fastest run of each
// counts: after the runs the table gives the ratios (to (c), and for (m) also to
// (a)) with their targets, and marks a figure over its target.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "classatubepre.h"
#include "kernelmath.h"
#include "plugincore.h"
#include "pluginstructures.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

// Per channel-sample, the chain runs one exp() in each of its four shapers and a
// first-order recurrence in each of the four DC-blocking high-passes and the two
// shelving bands (the triodes' own low shelves are switched off).
constexpr int kShapers = 4;
constexpr int kShelves = 2;

// Samples (channel-samples) each benchmark processes per iteration, for the ratios.
std::map<std::string, double>& samplesPerIteration() {
    static std::map<std::string, double> m;
    return m;
}

std::vector<double> makeNoise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-0.5, 0.5);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(gen);
    return v;
}

TubePreSettings typicalSettings() {
    TubePreSettings s;
    s.inputLevel_dB = 3.0;
    s.saturation = 1.5;
    s.outputLevel_dB = -2.0;
    s.lowShelf_fc = 500.0;
    s.lowShelfBoostCut_dB = 4.0;
    s.highShelf_fc = 2000.0;
    s.highShelfBoostCut_dB = -3.0;
    return s;
}

void setPerSample(benchmark::State& state, const char* name, double samples) {
    samplesPerIteration()[name] = samples;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// (a) one preamp, one sample per call.
void BM_PreampSample(benchmark::State& state) {
    ClassATubePre pre;
    pre.resetState(kRate);
    pre.setSettings(typicalSettings());
    const std::vector<double> in = makeNoise(kFrames, 1);
    std::vector<double> out(kFrames);
    for (int i = 0; i < 4 * kFrames; ++i) // settle the filters
        pre.processSample(in[i % kFrames]);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            out[i] = pre.processSample(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPerSample(state, "BM_PreampSample", kFrames);
}
BENCHMARK(BM_PreampSample);

// (a') two preamps, left and right sample of a frame in one iteration, in step.
void BM_PreampStereo(benchmark::State& state) {
    ClassATubePre left, right;
    left.resetState(kRate);
    right.resetState(kRate);
    left.setSettings(typicalSettings());
    right.setSettings(typicalSettings(), left);
    const std::vector<double> inL = makeNoise(kFrames, 1), inR = makeNoise(kFrames, 2);
    std::vector<double> outL(kFrames), outR(kFrames);
    for (int i = 0; i < 4 * kFrames; ++i) {
        left.processSample(inL[i % kFrames]);
        right.processSample(inR[i % kFrames]);
    }
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            ClassATubePre::processPair(left, inL[i], right, inR[i], outL[i], outR[i]);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    setPerSample(state, "BM_PreampStereo", 2.0 * kFrames);
}
BENCHMARK(BM_PreampStereo);

// (b) PluginCore::processBuffer on stereo blocks, and (m) on mono blocks, controls
// still or all seven smoothed controls moving all the time (a new far-off target
// every block).
class SilentMidiQueue final : public IMidiEventQueue {
public:
    uint32_t countEvents() override { return 0; }
    bool deliverEventsAt(uint32_t) override { return true; }
};

void coreBench(benchmark::State& state, bool stereo, bool moving, const char* name) {
    PluginCore core;
    ResetSettings reset{kRate, 32};
    core.resetProcessing(reset);
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    const std::vector<double> noiseL = makeNoise(kFrames, 1), noiseR = makeNoise(kFrames, 2);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = static_cast<float>(noiseL[i]);
        inR[i] = static_cast<float>(noiseR[i]);
    }
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    HostTransport transport;
    SilentMidiQueue midi;
    BufferContext buffer;
    buffer.inputBuffers = inputs;
    buffer.outputBuffers = outputs;
    const uint32_t channels = stereo ? 2 : 1;
    const uint32_t format = stereo ? ChannelFormat::Stereo : ChannelFormat::Mono;
    buffer.inputChannelCount = channels;
    buffer.outputChannelCount = channels;
    buffer.frameCount = kFrames;
    buffer.mainFormats = {format, format};
    buffer.transport = &transport;
    buffer.midiQueue = &midi;

    // Two ends for each smoothed control; moving, the target swaps every block.
    struct Control {
        uint32_t id;
        double a, b;
    };
    const Control controls[] = {
        {controlID::inputLevel_dB, -6.0, 6.0},        {controlID::saturation, 0.5, 2.5},
        {controlID::lowShelf_fc, 100.0, 1500.0},      {controlID::lowShelfBoostCut_dB, -12.0, 12.0},
        {controlID::highShelf_fc, 1500.0, 4500.0},    {controlID::highShelfBoostCut_dB, 12.0, -12.0},
        {controlID::outputLevel_dB, -3.0, 3.0},
    };
    for (const Control& c : controls)
        core.setParameterValue(c.id, c.a);
    for (int i = 0; i < 50; ++i) // let the smoothers arrive
        core.processBuffer(buffer);
    bool atB = false;
    for (auto _ : state) {
        if (moving) {
            atB = !atB;
            for (const Control& c : controls)
                core.setParameterValue(c.id, atB ? c.b : c.a);
        }
        core.processBuffer(buffer);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    setPerSample(state, name, static_cast<double>(channels) * kFrames);
}
void BM_CoreStill(benchmark::State& state) { coreBench(state, true, false, "BM_CoreStill"); }
void BM_CoreMoving(benchmark::State& state) { coreBench(state, true, true, "BM_CoreMoving"); }
void BM_CoreMonoStill(benchmark::State& state) { coreBench(state, false, false, "BM_CoreMonoStill"); }
void BM_CoreMonoMoving(benchmark::State& state) { coreBench(state, false, true, "BM_CoreMonoMoving"); }
BENCHMARK(BM_CoreStill);
BENCHMARK(BM_CoreMoving);
BENCHMARK(BM_CoreMonoStill);
BENCHMARK(BM_CoreMonoMoving);

// (c) the floor: per channel-sample four exp() calls and six first-order
// recurrences, both channels of a frame in one loop iteration.
struct FloorChannel {
    double hp[kShapers] = {};
    double shelf[kShelves] = {};
};

void BM_Floor(benchmark::State& state) {
    // Coefficients of the real designs, so the numbers stay in range.
    ClassATubePre designs;
    designs.resetState(kRate);
    designs.setSettings(typicalSettings());
    const double* hp = designs.triodes[0].highPassFilter.coefficients;
    const double* low = designs.shelvingFilter.lowShelfFilter.coefficients;
    const double* high = designs.shelvingFilter.highShelfFilter.coefficients;
    const double ha0 = hp[Biquad::a0], ha1 = hp[Biquad::a1], hb1 = hp[Biquad::b1];
    const double sa0[kShelves] = {low[Biquad::a0], high[Biquad::a0]};
    const double sa1[kShelves] = {low[Biquad::a1], high[Biquad::a1]};
    const double sb1[kShelves] = {low[Biquad::b1], high[Biquad::b1]};
    const double k = 1.5, inGain = designs.inputGain, outGain = designs.outputGain;

    const std::vector<double> inL = makeNoise(kFrames, 1), inR = makeNoise(kFrames, 2);
    std::vector<double> outL(kFrames), outR(kFrames);
    FloorChannel ch[2];

    auto channel = [&](FloorChannel& c, double x) {
        double y = x * inGain;
        for (int t = 0; t < kShapers; ++t) {
            y = 1.0 - std::exp(-std::fabs(k * y));
            const double v = ha0 * y + c.hp[t];
            c.hp[t] = ha1 * y - hb1 * v;
            y = v;
            if (t == 2) {
                for (int b = 0; b < kShelves; ++b) {
                    const double w = sa0[b] * y + c.shelf[b];
                    c.shelf[b] = sa1[b] * y - sb1[b] * w;
                    y = w;
                }
            }
        }
        return y * outGain;
    };

    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            outL[i] = channel(ch[0], inL[i]);
            outR[i] = channel(ch[1], inR[i]);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    setPerSample(state, "BM_Floor", 2.0 * kFrames);
}
BENCHMARK(BM_Floor);

// (d) What a frame with every control gliding cannot do without, informational:
// the function calls of its designs alone, two level gains (10^x), and for each
// shelving band the gain factor (10^x) and the half-angle tangent (tan), the
// kernel's own, with arguments that move every frame as gliding controls move
// them. ns per frame: a mono frame is one channel-sample, so (m') cannot come
// below this figure plus whatever of the preamp work (a) does not overlap with it.
void BM_DesignCalls(benchmark::State& state) {
    std::vector<double> out(kFrames);
    float in = -6.0f, outLevel = -3.0f, lowGain = -12.0f, highGain = 12.0f;
    float lowFc = 100.0f, highFc = 1500.0f;
    const double pi = 3.141592653589793;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            in += 0.01f;
            outLevel += 0.005f;
            lowGain += 0.02f;
            highGain -= 0.02f;
            lowFc += 1.0f;
            highFc += 2.0f;
            const double sum = KernelMath::exp10(0.05 * in) + KernelMath::exp10(0.05 * outLevel) +
                               KernelMath::exp10(lowGain * 0.05) + KernelMath::exp10(highGain * 0.05) +
                               KernelMath::tan(2.0 * pi * lowFc / kRate / 2.0) +
                               KernelMath::tan(2.0 * pi * highFc / kRate / 2.0);
            out[i] = sum;
        }
        if (in > 6.0f) {
            in = -6.0f, outLevel = -3.0f, lowGain = -12.0f, highGain = 12.0f;
            lowFc = 100.0f, highFc = 1500.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPerSample(state, "BM_DesignCalls", kFrames);
}
BENCHMARK(BM_DesignCalls);

// Per-frame settings cost for a pair of preamps, informational: controls still,
// and every control moving (designs shared by the pair, or made twice).
void settingsBench(benchmark::State& state, bool moving, bool shared) {
    ClassATubePre left, right;
    left.resetState(kRate);
    right.resetState(kRate);
    TubePreSettings s = typicalSettings();
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i, ++n) {
            if (moving) {
                const double d = 1e-4 * static_cast<double>(n % 10000);
                s.inputLevel_dB = 3.0 + d;
                s.saturation = 1.5 + d;
                s.outputLevel_dB = -2.0 + d;
                s.lowShelf_fc = 500.0 + d;
                s.lowShelfBoostCut_dB = 4.0 + d;
                s.highShelf_fc = 2000.0 + d;
                s.highShelfBoostCut_dB = -3.0 + d;
            }
            left.setSettings(s);
            if (shared)
                right.setSettings(s, left);
            else
                right.setSettings(s);
        }
        benchmark::DoNotOptimize(&left);
        benchmark::DoNotOptimize(&right);
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_SettingsStill(benchmark::State& state) { settingsBench(state, false, true); }
void BM_SettingsMovingShared(benchmark::State& state) { settingsBench(state, true, true); }
void BM_SettingsMovingTwice(benchmark::State& state) { settingsBench(state, true, false); }
BENCHMARK(BM_SettingsStill);
BENCHMARK(BM_SettingsMovingShared);
BENCHMARK(BM_SettingsMovingTwice);

// Console output plus the ratios to the floor at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With repetitions the fastest repetition counts: on a shared machine the
    // slower ones measure the neighbours as much as the code.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const auto it = samplesPerIteration().find(run.run_name.function_name);
            if (it == samplesPerIteration().end())
                continue;
            const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / it->second;
            ++runCount[it->first];
            const auto known = nsPerSample.find(it->first);
            if (known == nsPerSample.end() || ns < known->second)
                nsPerSample[it->first] = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = nsPerSample.find("BM_Floor");
        if (floor == nsPerSample.end())
            return;
        const auto one = nsPerSample.find("BM_PreampSample");
        std::printf("\nns per channel-sample (fastest of %d runs each), and ratio to the floor (c) = %.3f ns:\n",
                    runsOf("BM_Floor"), floor->second);
        // Targets: the ratio to the floor, and for (m) the ratio to (a); 0 for none.
        const struct {
            const char* name;
            const char* label;
            double floorTarget;
            double preampTarget;
        } rows[] = {
            {"BM_PreampSample", "(a)  ClassATubePre::processSample, one preamp", 1.5, 0.0},
            {"BM_PreampStereo", "(a') ClassATubePre::processPair, two preamps per frame", 0.0, 0.0},
            {"BM_CoreStill", "(b)  PluginCore::processBuffer, controls still", 1.2, 0.0},
            {"BM_CoreMoving", "(b') PluginCore::processBuffer, controls moving", 2.2, 0.0},
            {"BM_CoreMonoStill", "(m)  PluginCore::processBuffer mono, controls still", 0.0, 1.15},
            {"BM_CoreMonoMoving", "(m') PluginCore::processBuffer mono, controls moving", 3.0, 0.0},
            {"BM_DesignCalls", "(d)  a gliding frame's 4 exp10() and 2 tan() alone, per frame", 0.0, 0.0},
        };
        int over = 0;
        for (const auto& row : rows) {
            const auto it = nsPerSample.find(row.name);
            if (it == nsPerSample.end())
                continue;
            const double ratio = it->second / floor->second;
            std::printf("  %-58s %8.3f ns  ratio %.3f", row.label, it->second, ratio);
            if (row.floorTarget > 0.0) {
                std::printf("  (target at most %.2f)", row.floorTarget);
                over += mark(ratio > row.floorTarget);
            }
            if (row.preampTarget > 0.0 && one != nsPerSample.end()) {
                const double toPreamp = it->second / one->second;
                std::printf("  ratio to (a) %.3f (target at most %.2f)", toPreamp, row.preampTarget);
                over += mark(toPreamp > row.preampTarget);
            }
            std::printf("\n");
        }
        if (over > 0)
            std::printf("%d figure(s) over target\n", over);
        std::fflush(stdout);
    }

private:
    static int mark(bool overTarget) {
        if (overTarget)
            std::printf("  OVER TARGET");
        return overTarget ? 1 : 0;
    }
    int runsOf(const std::string& name) const {
        const auto it = runCount.find(name);
        return it == runCount.end() ? 0 : it->second;
    }

    std::map<std::string, double> nsPerSample;
    std::map<std::string, int> runCount;
};

} // namespace

int main(int argc, char** argv) {
    // Unless told otherwise: fifteen short repetitions of every benchmark, in random
    // order (drift on a shared machine then hits every benchmark alike), and the
    // ratios from the fastest run of each. Other work on the machine comes in
    // bursts: the more and the shorter the runs, the surer some run of every
    // benchmark misses them, so that a busy machine does not show as a figure
    // over its target.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15";
    std::string minTime = "--benchmark_min_time=0.1";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).rfind(flag, 0) == 0)
                return true;
        return false;
    };
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions.data());
    if (!given("--benchmark_min_time"))
        args.push_back(minTime.data());
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleaving.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
