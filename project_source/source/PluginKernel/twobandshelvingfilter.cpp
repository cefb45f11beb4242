#include "twobandshelvingfilter.h"

namespace {

AudioFilterSettings bandSettings(const AudioFilter& band, double frequencyHz, double gain_dB) {
    return AudioFilterSettings{band.settings.type, frequencyHz, band.settings.q, gain_dB};
}

} // namespace

TwoBandShelvingFilter::TwoBandShelvingFilter() {
    AudioFilterSettings low;
    low.type = FilterType::FirstOrderLowShelf;
    lowShelfFilter.setSettings(low);
    AudioFilterSettings high;
    high.type = FilterType::FirstOrderHighShelf;
    highShelfFilter.setSettings(high);
}

bool TwoBandShelvingFilter::resetState(double sampleRate) {
    lowShelfFilter.resetState(sampleRate);
    highShelfFilter.resetState(sampleRate);
    return true;
}

void TwoBandShelvingFilter::setSettings(const ShelvingSettings& s) {
    settings = s;
    lowShelfFilter.setSettings(bandSettings(lowShelfFilter, s.lowShelf_fc, s.lowShelfBoostCut_dB));
    highShelfFilter.setSettings(bandSettings(highShelfFilter, s.highShelf_fc, s.highShelfBoostCut_dB));
}

void TwoBandShelvingFilter::setSettings(const ShelvingSettings& s, const TwoBandShelvingFilter& designed) {
    settings = s;
    lowShelfFilter.setSettings(bandSettings(lowShelfFilter, s.lowShelf_fc, s.lowShelfBoostCut_dB),
                               designed.lowShelfFilter);
    highShelfFilter.setSettings(bandSettings(highShelfFilter, s.highShelf_fc, s.highShelfBoostCut_dB),
                                designed.highShelfFilter);
}
