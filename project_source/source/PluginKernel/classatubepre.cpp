#include "classatubepre.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Exact comparison in which anything involving NaN counts as equal.
bool sameValue(double a, double b) { return !(a < b) && !(a > b); }

bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

double dBToGain(double dB) { return std::pow(10.0, 0.05 * dB); }

} // namespace

bool ClassATubePre::resetState(double sampleRate) {
    const double highPassHz = triodes[0].settings.highPassHz;
    for (TriodeClassA& triode : triodes) {
        triode.resetState(sampleRate);
        TriodeSettings running;
        running.shaperKind = WaveshaperKind::Exponential;
        running.saturation = 1.0;
        running.skew = 0.0;
        running.postGain = 1.0;
        running.invert = false;
        running.highPassOn = true;
        running.lowShelfOn = false;
        running.highPassHz = highPassHz;
        running.lowShelfHz = 88.0;
        running.lowShelfGain_dB = -12.0;
        triode.setSettings(running);
    }
    shelvingFilter.resetState(sampleRate);
    return true;
}

template <typename ApplyShelves, typename LevelGain>
void ClassATubePre::applySettings(const TubePreSettings& s, ApplyShelves applyShelves, LevelGain levelGain) {
    if (!sameValue(s.inputLevel_dB, settings.inputLevel_dB)) {
        inputGain = levelGain(s.inputLevel_dB, &ClassATubePre::inputGain, &ClassATubePre::inputGainFrom_dB);
        inputGainFrom_dB = s.inputLevel_dB;
    }
    if (!sameValue(s.outputLevel_dB, settings.outputLevel_dB)) {
        outputGain = levelGain(s.outputLevel_dB, &ClassATubePre::outputGain, &ClassATubePre::outputGainFrom_dB);
        outputGainFrom_dB = s.outputLevel_dB;
    }
    settings = s;
    applyShelves(ShelvingSettings{s.lowShelf_fc, s.lowShelfBoostCut_dB, s.highShelf_fc, s.highShelfBoostCut_dB});

    TriodeSettings stage = triodes[0].settings;
    stage.saturation = s.saturation;
    stage.skew = s.skew;
    for (TriodeClassA& triode : triodes)
        triode.setSettings(stage);
}

void ClassATubePre::setSettings(const TubePreSettings& s) {
    applySettings(
        s, [this](const ShelvingSettings& shelves) { shelvingFilter.setSettings(shelves); },
        [](double dB, double ClassATubePre::*, double ClassATubePre::*) { return dBToGain(dB); });
}

void ClassATubePre::setSettings(const TubePreSettings& s, const ClassATubePre& designed) {
    applySettings(
        s,
        [this, &designed](const ShelvingSettings& shelves) {
            shelvingFilter.setSettings(shelves, designed.shelvingFilter);
        },
        [&designed](double dB, double ClassATubePre::*gain, double ClassATubePre::*from) {
            return sameBits(designed.*from, dB) ? designed.*gain : dBToGain(dB);
        });
}
