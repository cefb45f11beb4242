// Stand-ins for what an AAX host hands a plug-in, shared by the AAX tests,
// benchmarks and fuzzers.
#pragma once

#include "aax_layer/AAX_Parameters.h"

#include <cstdint>
#include <cstring>

namespace tarviktest {

// The host's controller for one stereo instance at 48 kHz: every request is
// accepted, and the last state packet posted is kept in `port`, where a render
// context can point its state field.
class StandInController final : public AAX_IController {
public:
    int32_t GetSampleRate(float* r) const override
    {
        *r = 48000.0f;
        return AAX_SUCCESS;
    }
    int32_t GetInputStemFormat(uint32_t* s) const override
    {
        *s = 0x10002;
        return AAX_SUCCESS;
    }
    int32_t GetOutputStemFormat(uint32_t* s) const override
    {
        *s = 0x10002;
        return AAX_SUCCESS;
    }
    int32_t SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
    int32_t PostPacket(uint32_t, const void* data, uint32_t size) override
    {
        if (size != sizeof(port))
            return AAX_ERROR_INVALID_ARGUMENT;
        std::memcpy(&port, data, sizeof(port));
        return AAX_SUCCESS;
    }
    int32_t RequestParameterNormalizedValue(const char*, double) override { return AAX_SUCCESS; }
    int32_t TouchParameter(const char*) override { return AAX_SUCCESS; }
    int32_t ReleaseParameter(const char*) override { return AAX_SUCCESS; }
    int64_t port = 0;
};

} // namespace tarviktest
