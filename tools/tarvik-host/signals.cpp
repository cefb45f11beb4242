/*
 * Generates four fixed mono test signals in memory at the caller's sample rate, and builtInSignals
 * lists their names and descriptions. makeSignal checks the rate and picks a generator by exact
 * name. Each generator sizes a cleared buffer through sized and fills it sample by sample, with
 * edgeFade or short attack ramps against clicks. Noise gives drums a fixed xorshift sequence, so
 * every render is the same.
 */
#include "signals.h"

#include "host_session.h"

#include <cmath>
#include <cstdint>

namespace tarvik::host {

namespace {

constexpr double twoPi = 6.283185307179586;

// Amplitude from decibels: -12 dB gives 10^-0.6, about 0.251.
double dbToGain(double db) { return std::pow(10.0, 0.05 * db); }

// Small deterministic noise source: the same signal on every run and machine.
class Noise {
public:
    double next()
    {
        // An xorshift step with shifts 13, 7 and 17; starting from a nonzero state it never
        // reaches zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits scaled by 2 / 2^53 fall in [0, 2), shifted here to [-1, 1).
        return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
};

// Gain of sample i of n under straight fades over the first and the last
// fade samples, against clicks.
double edgeFade(int i, int n, double fade)
{
    // At 48 kHz the fade is 240 samples, so sample 0 gets 0 and sample 120 gets 0.5.
    if (i < fade)
        return i / fade;
    if (n - 1 - i < fade)
        return (n - 1 - i) / fade;
    return 1.0;
}

juce::AudioBuffer<float> sized(double seconds, double rate)
{
    // Rounded, so 2 s at 44100 Hz gives 88200 samples; cleared because drums adds into the buffer
    // rather than setting it.
    const int n = static_cast<int>(std::lround(seconds * rate));
    juce::AudioBuffer<float> buffer(1, n);
    buffer.clear();
    return buffer;
}

// 1 kHz at -12 dBFS peak, 2 s, with 5 ms fades against clicks.
juce::AudioBuffer<float> sine(double rate)
{
    auto buffer = sized(2.0, rate);
    const double amplitude = dbToGain(-12.0);
    const int n = buffer.getNumSamples();
    const double fade = 0.005 * rate;
    for (int i = 0; i < n; ++i) {
        const double env = edgeFade(i, n, fade);
        buffer.setSample(0, i, static_cast<float>(amplitude * env * std::sin(twoPi * 1000.0 * i / rate)));
    }
    return buffer;
}

// A low E (41.2 Hz) plucked twice: harmonics that die away faster the higher
// they are, peak about -6 dBFS.
juce::AudioBuffer<float> pluck(double rate)
{
    auto buffer = sized(2.0, rate);
    const double f0 = 41.2;
    const int n = buffer.getNumSamples();
    std::vector<double> raw(static_cast<std::size_t>(n), 0.0);
    // Each onset restarts time at zero and adds into raw, so the second note rings over the tail
    // of the first.
    for (double onset : {0.0, 1.0}) {
        const int first = static_cast<int>(onset * rate);
        for (int i = first; i < n; ++i) {
            const double t = (i - first) / rate;
            // A 4 ms linear attack: at t = 2 ms the note is at half.
            const double attack = std::min(1.0, t / 0.004);
            double x = 0.0;
            // At most 12 harmonics, all below 0.45 of the rate; harmonic k decays at 2 + 1.5k per
            // second and is weighted 1/k, so the fundamental decays at 3.5/s and the 12th at 20/s.
            for (int k = 1; k <= 12 && k * f0 < 0.45 * rate; ++k)
                x += std::exp(-t * (2.0 + 1.5 * k)) * std::sin(twoPi * k * f0 * t) / k;
            raw[static_cast<std::size_t>(i)] += attack * x;
        }
    }
    double peak = 0.0;
    for (double x : raw)
        peak = std::max(peak, std::fabs(x));
    // Normalized after summing, so the peak lands at -6 dBFS at any rate; a silent sum stays
    // silent instead of dividing by zero.
    const double scale = peak > 0.0 ? dbToGain(-6.0) / peak : 0.0;
    for (int i = 0; i < n; ++i)
        buffer.setSample(0, i, static_cast<float>(raw[static_cast<std::size_t>(i)] * scale));
    return buffer;
}

// Four drum-like hits: a noise burst over a falling low thump, every 0.5 s.
juce::AudioBuffer<float> drums(double rate)
{
    auto buffer = sized(2.0, rate);
    Noise noise;
    const int n = buffer.getNumSamples();
    for (int hit = 0; hit < 4; ++hit) {
        const int first = static_cast<int>(hit * 0.5 * rate);
        double phase = 0.0;
        for (int i = first; i < n; ++i) {
            const double t = (i - first) / rate;
            // Each hit lasts at most 0.45 s, ending before the next one starts 0.5 s later.
            if (t > 0.45)
                break;
            // The thump's pitch falls from 140 Hz toward 50 Hz with a 30 ms time constant; phase
            // is accumulated because the frequency changes every sample.
            const double thumpFreq = 50.0 + 90.0 * std::exp(-t / 0.03);
            phase += twoPi * thumpFreq / rate;
            const double thump = 0.55 * std::exp(-t / 0.12) * std::sin(phase);
            const double snap = 0.35 * std::exp(-t / 0.04) * noise.next();
            // A 1 ms ramp softens each hit's start.
            buffer.addSample(0, i, static_cast<float>(std::min(1.0, t / 0.001) * (thump + snap)));
        }
    }
    return buffer;
}

// Logarithmic sweep from 20 Hz to 20 kHz (or 0.45 of the rate) over 3 s at -12 dBFS.
juce::AudioBuffer<float> sweep(double rate)
{
    auto buffer = sized(3.0, rate);
    const int n = buffer.getNumSamples();
    const double seconds = n / rate;
    const double f1 = 20.0;
    // At 32 kHz the sweep tops out at 14.4 kHz rather than 20 kHz.
    const double f2 = std::min(20000.0, 0.45 * rate);
    const double k = std::log(f2 / f1);
    const double amplitude = dbToGain(-12.0);
    const double fade = 0.005 * rate;
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // The integral of the frequency f1 * exp(k * t / seconds), which runs from f1 at t = 0 to
        // exactly f2 at t = seconds.
        const double phase = twoPi * f1 * seconds / k * (std::exp(t / seconds * k) - 1.0);
        const double env = edgeFade(i, n, fade);
        buffer.setSample(0, i, static_cast<float>(amplitude * env * std::sin(phase)));
    }
    return buffer;
}

}  // namespace

const std::vector<SignalInfo>& builtInSignals()
{
    static const std::vector<SignalInfo> signals = {
        {"sine", "1 kHz sine at -12 dBFS, 2 s"},
        {"pluck", "decaying bass pluck (41.2 Hz, two notes), 2 s"},
        {"drums", "drum-like noise bursts over a low thump, 2 s"},
        {"sweep", "logarithmic sweep 20 Hz to 20 kHz at -12 dBFS, 3 s"},
    };
    return signals;
}

juce::AudioBuffer<float> makeSignal(const std::string& name, double sampleRate)
{
    // Written as a negated range test, so a NaN rate is rejected too.
    if (!(sampleRate >= 1000.0 && sampleRate <= 768000.0))
        throw HostError("sample rate out of range (1000 .. 768000 Hz)");
    if (name == "sine")
        return sine(sampleRate);
    if (name == "pluck")
        return pluck(sampleRate);
    if (name == "drums")
        return drums(sampleRate);
    if (name == "sweep")
        return sweep(sampleRate);
    throw HostError("unknown signal '" + name + "' (sine, pluck, drums, sweep)");
}

}  // namespace tarvik::host
