// Stand-ins for what an AAX host hands a plug-in, shared by the AAX tests,
// benchmarks and fuzzers.
#pragma once

#include "aax_layer/AAX_Parameters.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// A chunk in the layer's format holding the given entries (identifier,
// normalized value), in order, whatever they are: for chunks a plug-in never
// writes (repeats, NUL bytes, more entries than the format holds).
inline std::vector<uint8_t> chunkOfEntries(const std::vector<std::pair<std::string, double>>& entries)
{
    std::vector<uint8_t> out;
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(AAX_kChunkMagic, 4);
    put(AAX_kChunkVersion, 4);
    put(entries.size(), 4);
    for (const auto& e : entries) {
        put(e.first.size(), 2);
        out.insert(out.end(), e.first.begin(), e.first.end());
        uint64_t bits = 0;
        std::memcpy(&bits, &e.second, sizeof(bits));
        put(bits, 8);
    }
    return out;
}

} // namespace tarviktest
