// The editor on the shipped description, offscreen. Each figure is reported as
// the fastest of five repetitions ("_min" rows); the resident memory rows give
// what the first and each further open editor add to the process.
#include "plugincore.h"
#include "plugingui.h"
#include "pluginparameter.h"

#include "vstgui/vstgui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr int32 kMeterInTag = 7;
constexpr int32 kMeterOutTag = 8;

class BenchConnector final : public IGUIPluginConnector
{
public:
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView*) override { return true; }
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override { return true; }
    double getNormalizedParameterValue(int32_t tag) override
    {
        return tag == kMeterInTag || tag == kMeterOutTag ? level : 0.0;
    }
    double level = 0.0;
};

// The shipped editor; its bindings put the two meters on the output list.
class BenchEditor : public PluginGUI
{
public:
    BenchEditor() : PluginGUI("PluginGUI.uidesc") {}
};

struct Parameters
{
    Parameters()
    {
        PluginCore core;
        list.reset(core.cloneParameters(true));
    }
    ~Parameters()
    {
        for (PluginParameter* parameter : *list)
            delete parameter;
    }
    std::unique_ptr<std::vector<PluginParameter*>> list;
};

double fastest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Construction (parse), opening and the first full render.
std::unique_ptr<BenchEditor> openEditor(Parameters& parameters, BenchConnector& connector)
{
    auto editor = std::make_unique<BenchEditor>();
    const int32 platformType = kDefaultNative;
    if (!editor->openGUI("Editor", nullptr, parameters.list.get(), platformType, &connector, nullptr))
        return nullptr;
    OffscreenPlatformFrame::of(editor->getFrame())->renderAll();
    return editor;
}

// What every benchmark here runs in: a run loop advanced by hand, the core's
// parameters and a connector the editors are opened with.
struct Session
{
    Session() : scoped(&runLoop) {}
    std::unique_ptr<BenchEditor> open() { return openEditor(parameters, connector); }
    ManualRunLoop runLoop;
    ScopedRunLoop scoped;
    Parameters parameters;
    BenchConnector connector;
};

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opens and closes editors, timing only the opening.
void timeOpening(benchmark::State& state, Session& session)
{
    for (auto _ : state)
    {
        auto editor = session.open();
        if (!editor)
        {
            state.SkipWithError("the editor did not open");
            break;
        }
        state.PauseTiming();
        editor->closeGUI();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_Open(benchmark::State& state)
{
    Session session;
    timeOpening(state, session);
}

void BM_Reopen(benchmark::State& state)
{
    Session session;
    auto first = session.open();
    timeOpening(state, session);
    if (first)
        first->closeGUI();
}

// Timer ticks, each the timer's 50 ms and the paint that follows: with the
// meters moving (the level swings between 0 and 1) or of a still editor (no
// audio, meters at rest). Besides the time per tick the rows give the pixels
// painted per tick and the CPU time per second of an open editor (20 ticks a
// second).
void timeTicks(benchmark::State& state, bool moving)
{
    Session session;
    auto editor = session.open();
    if (!editor)
    {
        state.SkipWithError("the editor did not open");
        return;
    }
    auto* offscreen = OffscreenPlatformFrame::of(editor->getFrame());
    const uint64 pixelsBefore = offscreen->getPixelsDrawn();
    int step = 0;
    for (auto _ : state)
    {
        session.connector.level = moving && (step++ % 40) < 20 ? 1.0 : 0.0;
        session.runLoop.advance(50);
        offscreen->render();
    }
    const double ticks = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pixels_per_tick"] = static_cast<double>(offscreen->getPixelsDrawn() - pixelsBefore) / ticks;
    // CPU time / (ticks / 20 ticks a second): CPU seconds per second open.
    state.counters["cpu_per_second"] =
        benchmark::Counter(ticks / 20.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    editor->closeGUI();
}

void BM_Tick(benchmark::State& state)
{
    timeTicks(state, true);
}

void BM_IdleTick(benchmark::State& state)
{
    timeTicks(state, false);
}

void BM_FullRedraw(benchmark::State& state)
{
    Session session;
    auto editor = session.open();
    if (!editor)
    {
        state.SkipWithError("the editor did not open");
        return;
    }
    editor->applyScale(static_cast<uint32>(state.range(0)));
    auto* offscreen = OffscreenPlatformFrame::of(editor->getFrame());
    offscreen->renderAll();
    for (auto _ : state)
        offscreen->renderAll();
    editor->closeGUI();
}

// What each open editor adds to the resident memory (one run).
void BM_ResidentMemory(benchmark::State& state)
{
    Session session;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<BenchEditor>> editors;
        long before = residentKiB();
        const char* names[] = {"first_editor_KiB", "second_editor_KiB", "third_editor_KiB", "fourth_editor_KiB"};
        for (const char* name : names)
        {
            editors.push_back(session.open());
            const long now = residentKiB();
            state.counters[name] = static_cast<double>(now - before);
            before = now;
        }
        for (auto& editor : editors)
        {
            if (editor)
                editor->closeGUI();
        }
    }
}

} // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_Tick)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_FullRedraw)->Arg(3)->Arg(5)->ArgName("scale_index")->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
