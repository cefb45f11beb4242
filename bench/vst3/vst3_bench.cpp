// Cost of a host process call against the core's processBuffer alone, on the
// same stereo blocks; prints the ratio (host call / core) of the fastest of
// several repetitions. A second figure gives the host call with an input event
// list that takes a lock in every call, as some hosts' lists do, against the
// call without one.
#include "vst3plugin.h"
#include "vst3_stand_ins.h"

#include "plugincore.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

struct Signal
{
    Signal ()
    {
        for (int i = 0; i < kFrames; ++i)
        {
            left[i] = 0.4f * std::sin (0.031f * static_cast<float> (i));
            right[i] = 0.3f * std::sin (0.017f * static_cast<float> (i) + 1.0f);
        }
    }
    float left[kFrames];
    float right[kFrames];
    float outLeft[kFrames] = {};
    float outRight[kFrames] = {};
};

// The plug-in set up for stereo blocks of kFrames, active; torn down on exit.
struct ActivePlugin
{
    ActivePlugin ()
    {
        plugin->initialize (nullptr);
        ProcessSetup setup {kRealtime, kSample32, kFrames, kRate};
        plugin->setupProcessing (setup);
        plugin->setActive (true);
    }
    ~ActivePlugin ()
    {
        plugin->setActive (false);
        plugin->terminate ();
    }
    IPtr<VST3Plugin> plugin {new VST3Plugin, false};
};

// A host's input event list whose every call takes its lock: a recursive,
// priority-inheriting mutex, as a host's general-purpose lock often is.
// Counts the count calls.
class LockingEventList : public IEventList
{
public:
    LockingEventList ()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init (&attributes);
        pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init (&lock, &attributes);
        pthread_mutexattr_destroy (&attributes);
    }
    ~LockingEventList () { pthread_mutex_destroy (&lock); }
    LockingEventList (const LockingEventList&) = delete;
    LockingEventList& operator= (const LockingEventList&) = delete;

    int32 PLUGIN_API getEventCount () override
    {
        Locked locked (lock);
        ++countCalls;
        return static_cast<int32> (events.size ());
    }
    tresult PLUGIN_API getEvent (int32 index, Event& e) override
    {
        Locked locked (lock);
        if (index < 0 || index >= static_cast<int32> (events.size ()))
            return kResultFalse;
        e = events[static_cast<size_t> (index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent (Event& e) override
    {
        Locked locked (lock);
        events.push_back (e);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    std::vector<Event> events;
    int64_t countCalls = 0;

private:
    struct Locked
    {
        explicit Locked (pthread_mutex_t& m) : mutex (m) { pthread_mutex_lock (&mutex); }
        ~Locked () { pthread_mutex_unlock (&mutex); }
        pthread_mutex_t& mutex;
    };
    pthread_mutex_t lock;
};

// Argument: 0 without an input event list, 1 with an empty locking list, 2 with
// a locking list of four notes spread over the block.
void BM_HostProcessCall (benchmark::State& state)
{
    ActivePlugin active;
    Signal signal;
    tarviktest::StereoProcess process (signal.left, signal.right, signal.outLeft, signal.outRight, kFrames);
    tarviktest::MeterChanges meters;
    process.data.outputParameterChanges = &meters;
    LockingEventList events;
    if (state.range (0) > 0)
        process.data.inputEvents = &events;
    if (state.range (0) > 1)
    {
        for (int32 i = 0; i < 4; ++i)
        {
            Event e {};
            e.type = i % 2 ? Event::kNoteOffEvent : Event::kNoteOnEvent;
            e.sampleOffset = i * (kFrames / 4) + 7;
            e.noteOn.pitch = 60;
            e.noteOn.velocity = 0.8f;
            events.addEvent (e);
        }
    }
    for (auto _ : state)
    {
        meters.clear ();
        active.plugin->process (process.data);
        benchmark::DoNotOptimize (signal.outLeft[kFrames - 1]);
    }
    state.SetItemsProcessed (state.iterations () * kFrames * 2);
    state.counters["count_calls_per_block"] =
        static_cast<double> (events.countCalls) / static_cast<double> (std::max<int64_t> (state.iterations (), 1));
}

// The host call sets flush-to-zero for its duration; the core alone is measured
// both ways so that the ratio shows the shell's own cost. Like the host call on
// a block without events, the core is given no MIDI queue.
void BM_CoreProcessBuffer (benchmark::State& state)
{
    const unsigned saved = _mm_getcsr ();
    if (state.range (0))
        _mm_setcsr (saved | 0x8040u);
    auto core = std::make_unique<PluginCore> ();
    ResetSettings reset;
    reset.sampleRate = kRate;
    reset.sampleBits = 0;
    core->resetProcessing (reset);

    Signal signal;
    float* ins[2] = {signal.left, signal.right};
    float* outs[2] = {signal.outLeft, signal.outRight};
    HostTransport transport;
    BufferContext buffer;
    buffer.inputBuffers = ins;
    buffer.outputBuffers = outs;
    buffer.inputChannelCount = 2;
    buffer.outputChannelCount = 2;
    buffer.frameCount = kFrames;
    buffer.mainFormats = {2, 2};
    buffer.auxFormats = {0, 0};
    buffer.transport = &transport;
    buffer.midiQueue = nullptr;
    for (auto _ : state)
    {
        core->processBuffer (buffer);
        benchmark::DoNotOptimize (signal.outLeft[kFrames - 1]);
    }
    state.SetItemsProcessed (state.iterations () * kFrames * 2);
    _mm_setcsr (saved);
}

// The fastest of several repetitions: on a shared machine the other runs only
// add other programs' noise.
double fastest (const std::vector<double>& values)
{
    return values.empty () ? 0.0 : *std::min_element (values.begin (), values.end ());
}

BENCHMARK (BM_CoreProcessBuffer)
    ->ArgName ("flushToZero")
    ->Arg (0)
    ->Arg (1)
    ->MinTime (0.3)
    ->ComputeStatistics ("min", fastest);
BENCHMARK (BM_HostProcessCall)
    ->ArgName ("events")
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->MinTime (0.3)
    ->ComputeStatistics ("min", fastest);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // Single runs, or the fastest repetition when there are several.
            const bool fastestRun = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if ((run.run_type == Run::RT_Iteration || fastestRun) && !run.error_occurred)
                times[run.run_name.str ()] = run.GetAdjustedCPUTime ();
        }
        ConsoleReporter::ReportRuns (runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main (int argc, char** argv)
{
    // By default five repetitions of each benchmark, shown as their statistics;
    // options given on the command line come later and win.
    std::vector<char*> args {argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    args.push_back (repetitions);
    args.push_back (aggregatesOnly);
    for (int i = 1; i < argc; ++i)
        args.push_back (argv[i]);
    int count = static_cast<int> (args.size ());
    args.push_back (nullptr);
    benchmark::Initialize (&count, args.data ());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    double host = 0.0, hostLocking = 0.0, coreFtz = 0.0, corePlain = 0.0;
    for (const auto& [name, time] : reporter.times)
    {
        if (name.find ("events:0") != std::string::npos)
            host = time;
        else if (name.find ("events:1") != std::string::npos)
            hostLocking = time;
        else if (name.find ("flushToZero:1") != std::string::npos)
            coreFtz = time;
        else if (name.find ("flushToZero:0") != std::string::npos)
            corePlain = time;
    }
    if (host > 0.0 && coreFtz > 0.0 && corePlain > 0.0)
    {
        std::printf ("host process call / core processBuffer (same flush-to-zero mode, fastest runs): %.3f "
                     "(target at most 1.05)\n",
                     host / coreFtz);
        std::printf ("host process call / core processBuffer (core without flush-to-zero, fastest runs): %.3f\n",
                     host / corePlain);
    }
    if (host > 0.0 && hostLocking > 0.0)
        std::printf ("host process call with an empty locking event list / without a list (fastest runs): %.3f\n",
                     hostLocking / host);
    benchmark::Shutdown ();
    return 0;
}
