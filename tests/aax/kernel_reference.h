// A PluginCore driven directly, as both shells drive it: the reference the AAX
// renders are compared with.
#pragma once

#include "denormalguard.h"
#include "plugincore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace aaxtest {

// Drives a PluginCore the way the module tests expect the AAX build to, so outputs and meters can
// be compared exactly; each test feeds it the same inputs and parameter changes it gives the
// module.
class KernelReference {
public:
    KernelReference(double rate, uint32_t inputFormat, uint32_t outputFormat)
        : inputFormat(inputFormat), outputFormat(outputFormat)
    {
        ResetSettings settings;
        settings.sampleRate = rate;
        core.resetProcessing(settings);
    }
    // The value a normalized host value stands for: min + (max - min) * n.
    void setNormalized(uint32_t controlID, double n)
    {
        const PluginParameter* p = core.parameterById(controlID);
        // For a range of -60 to 12, n = 0.5 gives -60 + 72 * 0.5 = -24; p is used unchecked, so
        // controlID must name a parameter the core has.
        core.setParameterValue(controlID, p->minValue + (p->maxValue - p->minValue) * n);
    }
    void process(float* const* in, float* const* out, uint32_t frames, bool bypassed = false)
    {
        const uint32_t inChannels = channelCountOf(inputFormat);
        const uint32_t outChannels = channelCountOf(outputFormat);
        // Bypass leaves the core untouched: output c copies input c, or the last input when there
        // are fewer, so one mono input feeds both stereo outputs.
        if (bypassed) {
            for (uint32_t c = 0; c < outChannels; ++c)
                std::memmove(out[c], in[std::min(c, inChannels - 1)], frames * sizeof(float));
            meters[0] = meters[1] = 0.0;
            return;
        }
        DenormalGuard flush; // as the shells render
        HostTransport transport;
        BufferContext buffer;
        buffer.inputBuffers = const_cast<float**>(in);
        buffer.outputBuffers = const_cast<float**>(out);
        buffer.inputChannelCount = inChannels;
        buffer.outputChannelCount = outChannels;
        buffer.frameCount = frames;
        buffer.mainFormats = {inputFormat, outputFormat};
        buffer.auxFormats = {0, 0};
        buffer.transport = &transport;
        core.processBuffer(buffer);
        // Meters are read after the block from parameters 7 and 8 as magnitudes clamped to 0..1,
        // matching the host values "8" and "9".
        meters[0] = clamp(std::fabs(static_cast<double>(core.parameterById(7)->getValue())));
        meters[1] = clamp(std::fabs(static_cast<double>(core.parameterById(8)->getValue())));
    }
    // 1.3 gives 1.0, -0.2 gives 0.0, and NaN fails v > 0.0, so it gives 0.0 too.
    static double clamp(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

    PluginCore core;
    uint32_t inputFormat;
    uint32_t outputFormat;
    double meters[2] = {0.0, 0.0};
};

} // namespace aaxtest
