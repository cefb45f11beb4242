// Arbitrary bytes as an AAX chunk of an initialised parameters object; then the
// coefficient call and one rendered block must give finite samples, and the
// chunk must still read back.
#include "AAXPluginParameters.h"
#include "aax_stand_ins.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Controller = tarviktest::StandInController;

// Built on the first input and never destroyed, so each input meets the state that earlier inputs
// left behind.
struct Fixture {
    Fixture()
    {
        parameters = new AAXPluginParameters;
        // A failed Initialize aborts, so every input works on an initialised object.
        if (parameters->Initialize(&controller) != AAX_SUCCESS)
            std::abort();
        // This block is reset once here and then passed to every render as field 0.
        parameters->ResetFieldData(0, block, sizeof(block));
    }
    Controller controller;
    AAXPluginParameters* parameters;
    alignas(8) unsigned char block[8] = {};
};

Fixture& fixture()
{
    static Fixture* instance = new Fixture;
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& f = fixture();
    // An empty input still passes a non-null pointer, with size 0.
    static const uint8_t none = 0;
    // Its result is unchecked: rejecting the bytes is allowed, but the render and the round trip
    // below must hold either way.
    f.parameters->SetChunk(size ? data : &none, static_cast<uint32_t>(size));
    f.parameters->GenerateCoefficients();

    constexpr int32_t kFrames = 64;
    static float in[2][kFrames];
    static float out[2][kFrames];
    // The same sine on both channels: amplitude 0.5, 0.1 radian per frame.
    for (int32_t i = 0; i < kFrames; ++i)
        in[0][i] = in[1][i] = 0.5f * static_cast<float>(std::sin(0.1 * i));
    float* ins[2] = {in[0], in[1]};
    float* outs[2] = {out[0], out[1]};
    int32_t length = kFrames;
    AAX_RenderContext context{};
    context.field[0] = f.block;
    context.field[1] = ins;
    context.field[2] = outs;
    context.field[3] = &length;
    context.field[6] = &f.controller.port;
    AAX_RenderContext* contexts[1] = {&context};
    renderCallback(contexts, contexts + 1);
    f.parameters->TimerWakeup();
    // Any NaN or infinity in either channel aborts, which the fuzzer counts as a crash.
    for (auto& channel : out)
        for (float s : channel)
            if (!std::isfinite(s)) {
                std::fprintf(stderr, "non-finite output\n");
                std::abort();
            }

    uint32_t chunkSize = 0;
    if (f.parameters->GetChunkSize(&chunkSize) != AAX_SUCCESS)
        std::abort();
    std::vector<uint8_t> chunk(chunkSize);
    uint32_t written = 0;
    // GetChunk must fill exactly the announced size, and SetChunk must take that chunk back.
    if (f.parameters->GetChunk(chunk.data(), chunkSize, &written) != AAX_SUCCESS || written != chunkSize)
        std::abort();
    if (f.parameters->SetChunk(chunk.data(), chunkSize) != AAX_SUCCESS)
        std::abort();
    return 0;
}
