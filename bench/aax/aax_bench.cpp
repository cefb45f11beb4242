// The render callback of one stereo instance against the core's processBuffer
// alone, on the same blocks at 48 kHz; the counter "ratio" is render time over
// processBuffer time. With changes: eight changes due per block (published
// outside the timed region) against the same eight setParameterValue calls.
//
// Restoring large chunks (host thread): 120,000 entries (1.9 MB, more than the
// format holds: refused), the largest legal chunk of 65,535 entries (accepted),
// and the same with a repeated identifier near its end (refused after reading
// it whole). The counter "accepted" is 1 when SetChunk took the chunk.
#include "AAXPluginParameters.h"
#include "aax_stand_ins.h"
#include "plugincore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <xmmintrin.h>

namespace {

using Controller = tarviktest::StandInController;

const char* const kIds[] = {"1", "2", "3", "4", "5", "6", "7", "12"};
const uint32_t kControls[] = {0, 1, 2, 3, 4, 5, 6, 11};

void renderAgainstProcessBuffer(benchmark::State& state, bool withChanges)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Controller controller;
    auto* parameters = new AAXPluginParameters;
    parameters->Initialize(&controller);
    alignas(8) unsigned char block[8];
    parameters->ResetFieldData(0, block, sizeof(block));

    PluginCore reference;
    ResetSettings settings;
    settings.sampleRate = 48000.0;
    reference.resetProcessing(settings);

    std::vector<float> in(static_cast<size_t>(frames)), outL(in.size()), outR(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i)));
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    int32_t length = frames;
    AAX_RenderContext context{};
    context.field[0] = block;
    context.field[1] = ins;
    context.field[2] = outs;
    context.field[3] = &length;
    context.field[6] = &controller.port;
    AAX_RenderContext* contexts[1] = {&context};

    HostTransport transport;
    BufferContext buffer;
    buffer.inputBuffers = ins;
    buffer.outputBuffers = outs;
    buffer.inputChannelCount = 2;
    buffer.outputChannelCount = 2;
    buffer.frameCount = static_cast<uint32_t>(frames);
    buffer.mainFormats = {2, 2};
    buffer.transport = &transport;

    using Clock = std::chrono::steady_clock;
    double renderSeconds = 0.0;
    double kernelSeconds = 0.0;
    int64_t round = 0;
    for (auto _ : state) {
        ++round;
        if (withChanges) {
            for (const char* id : kIds)
                parameters->UpdateParameterNormalizedValue(id, (round % 100) / 100.0, 0);
            parameters->GenerateCoefficients();
        }
        const auto a = Clock::now();
        renderCallback(contexts, contexts + 1);
        const auto b = Clock::now();
        {
            const unsigned int saved = _mm_getcsr();
            _mm_setcsr(saved | 0x8040u);
            if (withChanges)
                for (uint32_t id : kControls) {
                    const PluginParameter* p = reference.parameterById(id);
                    reference.setParameterValue(id, p->minValue + (p->maxValue - p->minValue) * ((round % 100) / 100.0));
                }
            reference.processBuffer(buffer);
            _mm_setcsr(saved);
        }
        const auto c = Clock::now();
        renderSeconds += std::chrono::duration<double>(b - a).count();
        kernelSeconds += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(std::chrono::duration<double>(b - a).count());
        if (withChanges && round % 64 == 0)
            parameters->TimerWakeup();
    }
    state.counters["ratio"] = kernelSeconds > 0.0 ? renderSeconds / kernelSeconds : 0.0;
    state.counters["processBuffer_us"] = kernelSeconds * 1e6 / static_cast<double>(round ? round : 1);
    parameters->Uninitialize();
    parameters->Release();
}

void BM_RenderStill(benchmark::State& state)
{
    renderAgainstProcessBuffer(state, false);
}
void BM_RenderWithEightChanges(benchmark::State& state)
{
    renderAgainstProcessBuffer(state, true);
}

BENCHMARK(BM_RenderStill)->Arg(64)->Arg(256)->Arg(1024)->UseManualTime();
BENCHMARK(BM_RenderWithEightChanges)->Arg(256)->UseManualTime();

// A chunk of `count` entries "p0", "p1", ... with the plug-in's Drive among them;
// with `repeatNearEnd` the last but one repeats "p0".
std::vector<uint8_t> largeChunk(uint32_t count, bool repeatNearEnd)
{
    std::vector<std::pair<std::string, double>> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        char id[16];
        if (i == count / 2)
            std::snprintf(id, sizeof(id), "2");
        else
            std::snprintf(id, sizeof(id), "p%u", repeatNearEnd && i == count - 2 ? 0 : i);
        entries.emplace_back(id, 0.5);
    }
    return tarviktest::chunkOfEntries(entries);
}

void BM_SetLargeChunk(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    const bool repeat = state.range(1) != 0;
    const std::vector<uint8_t> chunk = largeChunk(count, repeat);
    Controller controller;
    auto* parameters = new AAXPluginParameters;
    parameters->Initialize(&controller);
    int32_t answer = 0;
    for (auto _ : state) {
        answer = parameters->SetChunk(chunk.data(), static_cast<uint32_t>(chunk.size()));
        benchmark::DoNotOptimize(answer);
    }
    state.counters["accepted"] = answer == AAX_SUCCESS ? 1.0 : 0.0;
    state.counters["entries"] = count;
    state.counters["bytes"] = static_cast<double>(chunk.size());
    parameters->Uninitialize();
    parameters->Release();
}

BENCHMARK(BM_SetLargeChunk)
    ->Args({120000, 0})
    ->Args({AAX_kChunkMaxEntries, 0})
    ->Args({AAX_kChunkMaxEntries, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
