// Processing cost of the built VST3 module per sample frame, through its
// exports: a few seconds of a decaying tone with noise, rendered in blocks as a
// host does, in three settings (stereo defaults, stereo DRUM_BUSS, mono
// defaults). Each figure is the fastest of several repetitions, in nanoseconds
// per frame; the program prints one line per setting.
//   vst3_module_cost [MODULE] [REPETITIONS]
#include "vst3render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef TARVIK_VST3_MODULE
#error "TARVIK_VST3_MODULE must name the built module"
#endif

namespace {

// A fixed signal: a decaying 110 Hz saw-like tone over low noise.
std::vector<float> makeSignal (size_t frames, double rate)
{
    std::vector<float> out (frames);
    uint32_t state = 0x2468ACE1u;
    double phase = 0.0;
    double level = 0.8;
    for (size_t i = 0; i < frames; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double> (state >> 8) / 8388608.0 - 1.0;
        phase += 110.0 / rate;
        if (phase >= 1.0)
            phase -= 1.0;
        if (i % static_cast<size_t> (rate) == 0)
            level = 0.8;
        out[i] = static_cast<float> (level * (2.0 * phase - 1.0) + 0.01 * noise);
        level *= 0.99995;
    }
    return out;
}

} // namespace

int main (int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : TARVIK_VST3_MODULE;
    const int repetitions = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;
    tarviktest::Vst3ModuleSession module (path);
    if (!module.ok ())
    {
        std::fprintf (stderr, "vst3_module_cost: %s\n", module.error ().c_str ());
        return 1;
    }
    struct Setting
    {
        const char* name;
        int channels;
        int program;
    };
    const Setting settings[] = {{"stereo_default", 2, -1}, {"stereo_drum_buss", 2, 4}, {"mono_default", 1, -1}};
    constexpr double kRate = 48000.0;
    constexpr size_t kFrames = static_cast<size_t> (kRate * 4.0);
    const std::vector<float> signal = makeSignal (kFrames, kRate);
    for (const Setting& s : settings)
    {
        std::vector<std::vector<float>> in (static_cast<size_t> (s.channels), signal);
        std::vector<std::vector<float>> out;
        double best = 0.0;
        for (int r = 0; r < repetitions; ++r)
        {
            tarviktest::RenderSetup setup;
            setup.rate = kRate;
            setup.blockSize = 512;
            setup.inputChannels = setup.outputChannels = s.channels;
            setup.program = s.program;
            tarviktest::Vst3Renderer renderer (module, setup);
            if (!renderer.ok ())
            {
                std::fprintf (stderr, "vst3_module_cost: no instance for %s\n", s.name);
                return 1;
            }
            const auto start = std::chrono::steady_clock::now ();
            if (!renderer.render (in, out))
            {
                std::fprintf (stderr, "vst3_module_cost: a process call failed (%s)\n", s.name);
                return 1;
            }
            const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now () - start).count ();
            const double perFrame = ns / static_cast<double> (kFrames);
            if (r == 0 || perFrame < best)
                best = perFrame;
        }
        std::printf ("%s %.2f ns/frame\n", s.name, best);
    }
    return 0;
}
