// One class-A triode stage: waveshaper, optional inversion, DC-blocking
// high-pass, optional low shelf and a linear output gain.
#pragma once

#include <cmath>
#include <cstdint>

#include "audiofilter.h"
#include "iaudiosignalprocessor.h"

// Curve of the stage's waveshaper; any other value makes the shaper output 0.0.
enum class WaveshaperKind : int32_t {
    Exponential = 0,
    ArcTangent = 1,
    AsymmetricExponential = 2,
};

struct TriodeSettings {
    WaveshaperKind shaperKind = WaveshaperKind::ArcTangent;
    double saturation = 1.0;   // shaper drive k
    double skew = 0.0;         // asymmetry of AsymmetricExponential
    double postGain = 1.0;     // linear gain at the end of the stage
    bool invert = true;
    bool highPassOn = true;
    bool lowShelfOn = false;
    double highPassHz = 1.0;
    double lowShelfHz = 60.0;
    double lowShelfGain_dB = 0.0;
};

class TriodeClassA final : public IAudioSignalProcessor {
public:
    TriodeClassA();

    TriodeSettings settings;
    AudioFilter highPassFilter;
    AudioFilter lowShelfFilter;

    // Resets both filters; the settings stay as they are.
    bool resetState(double sampleRate) override;
    inline double processSample(double x) override;
    bool supportsFrameProcessing() override { return false; }

    // Stores the settings and hands both filters their design (each designs again
    // only when its values changed), whether or not the filter is switched on.
    void setSettings(const TriodeSettings& newSettings);

    // The waveshaper alone, for input x with drive k.
    static inline double shape(WaveshaperKind kind, double x, double k, double skew);
};

inline double TriodeClassA::shape(WaveshaperKind kind, double x, double k, double skew) {
    // Sign of x: +1, -1, or 0 for zero (and NaN); computed without a branch on the signal.
    const double sign = static_cast<double>(x > 0.0) - static_cast<double>(x < 0.0);
    switch (kind) {
    case WaveshaperKind::Exponential:
        return sign * (1.0 - std::exp(-std::fabs(k * x)));
    case WaveshaperKind::ArcTangent:
        return std::atan(k * x) / std::atan(k);
    case WaveshaperKind::AsymmetricExponential: {
        double kk = k;
        if ((x >= 0.0 && skew > 0.0) || (x < 0.0 && skew < 0.0))
            kk = k * (1.0 + 4.0 * std::fabs(skew));
        return sign * (1.0 - std::exp(-std::fabs(kk * x))) / (1.0 - std::exp(-kk));
    }
    }
    return 0.0;
}

inline double TriodeClassA::processSample(double x) {
    double y = shape(settings.shaperKind, x, settings.saturation, settings.skew);
    if (settings.invert)
        y = -y;
    if (settings.highPassOn)
        y = highPassFilter.processSample(y);
    if (settings.lowShelfOn)
        y = lowShelfFilter.processSample(y);
    return y * settings.postGain;
}
