#include "triodeclassa.h"

TriodeClassA::TriodeClassA() { setSettings(settings); }

bool TriodeClassA::resetState(double sampleRate) {
    highPassFilter.resetState(sampleRate);
    lowShelfFilter.resetState(sampleRate);
    return true;
}

void TriodeClassA::setSettings(const TriodeSettings& s) {
    settings = s;
    highPassFilter.setSettings(AudioFilterSettings{FilterType::FirstOrderHighPass, s.highPassHz, 0.707, 0.0});
    lowShelfFilter.setSettings(
        AudioFilterSettings{FilterType::FirstOrderLowShelf, s.lowShelfHz, 0.707, s.lowShelfGain_dB});
}
