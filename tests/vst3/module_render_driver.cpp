// Renders four signals through the built VST3 module, loaded through its exports,
// with the defaults and with every factory preset, in stereo at 48 kHz and in
// mono at 44.1 kHz, and prints one line per render: the setting, the signal,
// the layout, the frame count and a 64-bit FNV-1a hash of the output samples'
// bytes. The same program is built for Linux and for Windows; the Windows
// stage compares the two lists (equal lines: bit-identical renders).
//   vst3_module_render_driver [MODULE]
// The signals are made with additions and multiplications only (no library
// maths), so both builds feed the module the very same samples.
#include "vst3render.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef TARVIK_VST3_MODULE
#error "TARVIK_VST3_MODULE must name the built module"
#endif

namespace {

using Channels = std::vector<std::vector<float>>;

// sin (2 pi x) for any x: x reduced to [-0.5, 0.5), then an odd polynomial of
// degree 11 in 2 pi x (error below 1e-6, plenty for a test signal).
double sinTurns (double x)
{
    x -= static_cast<double> (static_cast<int64_t> (x >= 0.0 ? x + 0.5 : x - 0.5));
    const double t = 6.283185307179586 * x;
    const double t2 = t * t;
    double sum = -1.0 / 39916800.0;
    sum = sum * t2 + 1.0 / 362880.0;
    sum = sum * t2 - 1.0 / 5040.0;
    sum = sum * t2 + 1.0 / 120.0;
    sum = sum * t2 - 1.0 / 6.0;
    sum = sum * t2 + 1.0;
    return t * sum;
}

// A fixed pseudo-random sequence in [-1, 1).
struct Noise
{
    uint32_t state = 0x12345678u;
    double next ()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double> (state >> 8) / 8388608.0 - 1.0;
    }
};

// One channel of `seconds` at `rate`, by name.
std::vector<float> makeSignal (const std::string& name, double rate, double seconds)
{
    const size_t frames = static_cast<size_t> (rate * seconds);
    std::vector<float> out (frames);
    Noise noise;
    if (name == "sine") // 1 kHz at -12 dBFS
    {
        for (size_t i = 0; i < frames; ++i)
            out[i] = static_cast<float> (0.25118864315095796 * sinTurns (1000.0 * static_cast<double> (i) / rate));
    }
    else if (name == "sweep") // 20 Hz to 20 kHz, exponential, at -6 dBFS
    {
        // The step grows by g each frame, g^frames = 1000: g by bisection.
        double low = 1.0, high = 2.0;
        for (int k = 0; k < 64; ++k)
        {
            const double mid = 0.5 * (low + high);
            double power = 1.0, base = mid;
            for (size_t n = frames; n; n >>= 1)
            {
                if (n & 1u)
                    power *= base;
                base *= base;
            }
            (power < 1000.0 ? low : high) = mid;
        }
        double phase = 0.0;
        double step = 20.0 / rate;
        for (size_t i = 0; i < frames; ++i)
        {
            out[i] = static_cast<float> (0.5 * sinTurns (phase));
            phase += step;
            phase -= static_cast<double> (static_cast<int64_t> (phase));
            step *= low;
        }
    }
    else if (name == "pluck") // a decaying 110 Hz tone with a noisy attack
    {
        double level = 0.8;
        const double decay = 1.0 - 4.0 / rate;
        for (size_t i = 0; i < frames; ++i)
        {
            const double t = static_cast<double> (i) / rate;
            const double tone = sinTurns (110.0 * t) + 0.5 * sinTurns (220.0 * t) + 0.25 * sinTurns (330.0 * t);
            const double attack = i < static_cast<size_t> (rate * 0.01) ? 0.5 * noise.next () : 0.0;
            out[i] = static_cast<float> (level * (0.5 * tone + attack));
            level *= decay;
        }
    }
    else if (name == "drums") // noise bursts over a low thump, four a second
    {
        const size_t beat = static_cast<size_t> (rate * 0.25);
        double level = 0.0;
        const double decay = 1.0 - 30.0 / rate;
        for (size_t i = 0; i < frames; ++i)
        {
            if (i % beat == 0)
                level = 0.9;
            const double t = static_cast<double> (i % beat) / rate;
            out[i] = static_cast<float> (level * (0.6 * noise.next () + 0.4 * sinTurns (55.0 * t)));
            level *= decay;
        }
    }
    return out;
}

uint64_t fnv1a (const Channels& channels)
{
    uint64_t hash = 1469598103934665603ull;
    for (const std::vector<float>& channel : channels)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (channel.data ());
        for (size_t i = 0; i < channel.size () * sizeof (float); ++i)
        {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

} // namespace

int main (int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : TARVIK_VST3_MODULE;
    tarviktest::Vst3ModuleSession module (path);
    if (!module.ok ())
    {
        std::fprintf (stderr, "vst3_module_render_driver: %s\n", module.error ().c_str ());
        return 1;
    }
    struct Layout
    {
        const char* name;
        int in, out;
        double rate;
        int block;
    };
    const Layout layouts[] = {{"stereo", 2, 2, 48000.0, 512}, {"mono", 1, 1, 44100.0, 256}};
    const char* signals[] = {"sine", "sweep", "pluck", "drums"};
    int failures = 0;
    for (const Layout& layout : layouts)
        for (const char* signal : signals)
        {
            const std::vector<float> mono = makeSignal (signal, layout.rate, 1.0);
            Channels in (static_cast<size_t> (layout.in), mono);
            if (layout.in == 2) // the right channel a little quieter and inverted
                for (float& s : in[1])
                    s *= -0.75f;
            for (int program = -1; program <= 10; ++program)
            {
                tarviktest::RenderSetup setup;
                setup.rate = layout.rate;
                setup.blockSize = layout.block;
                setup.inputChannels = layout.in;
                setup.outputChannels = layout.out;
                setup.program = program;
                tarviktest::Vst3Renderer renderer (module, setup);
                Channels out;
                const std::string setting = program < 0 ? "DEFAULT" : "program" + std::to_string (program);
                if (!renderer.ok () || !renderer.render (in, out))
                {
                    std::printf ("%s %s %s FAILED\n", setting.c_str (), signal, layout.name);
                    ++failures;
                    continue;
                }
                std::printf ("%s %s %s %zu %016llx\n", setting.c_str (), signal, layout.name, mono.size (),
                             static_cast<unsigned long long> (fnv1a (out)));
            }
        }
    return failures == 0 ? 0 : 1;
}
