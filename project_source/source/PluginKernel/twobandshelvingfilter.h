// Low and high first-order shelves in series.
#pragma once

#include "audiofilter.h"
#include "iaudiosignalprocessor.h"

struct ShelvingSettings {
    double lowShelf_fc = 0.0;          // Hz
    double lowShelfBoostCut_dB = 0.0;
    double highShelf_fc = 0.0;         // Hz
    double highShelfBoostCut_dB = 0.0;
};

class TwoBandShelvingFilter final : public IAudioSignalProcessor {
public:
    TwoBandShelvingFilter();

    ShelvingSettings settings;
    AudioFilter lowShelfFilter;
    AudioFilter highShelfFilter;

    // Resets the low band, then the high band.
    bool resetState(double sampleRate) override;
    // Whether the state of both bands is finite.
    bool stateIsFinite() const {
        return (int{lowShelfFilter.stateIsFinite()} & int{highShelfFilter.stateIsFinite()}) != 0;  // no branch
    }
    // The low band, then the high band.
    TARVIK_ALWAYS_INLINE double processSample(double x) override {
        return highShelfFilter.processSample(lowShelfFilter.processSample(x));
    }
    bool supportsFrameProcessing() override { return false; }
    // Whether both bands runsTransposedShelf(); processRunningSample then gives
    // processSample's result.
    bool runsTransposedShelves() const {
        return lowShelfFilter.runsTransposedShelf() && highShelfFilter.runsTransposedShelf();
    }
    TARVIK_ALWAYS_INLINE double processRunningSample(double x) {
        return highShelfFilter.processShelfSample(lowShelfFilter.processShelfSample(x));
    }

    // Stores the values and hands each band its frequency and gain, keeping the
    // band's own type and q; a band designs again only when one of them changed.
    void setSettings(const ShelvingSettings& newSettings) {
        settings = newSettings;
        lowShelfFilter.setSettings(lowBand(newSettings));
        highShelfFilter.setSettings(highBand(newSettings));
    }
    // The same, taking the bands' designs from `designed` where it made exactly
    // the same ones (see AudioFilter::setSettings).
    void setSettings(const ShelvingSettings& newSettings, const TwoBandShelvingFilter& designed) {
        settings = newSettings;
        lowShelfFilter.setSettings(lowBand(newSettings), designed.lowShelfFilter);
        highShelfFilter.setSettings(highBand(newSettings), designed.highShelfFilter);
    }

    // One band's frequency and gain alone, as setSettings gives them to that band.
    void setLowBand(double fc, double gain_dB) {
        settings.lowShelf_fc = fc;
        settings.lowShelfBoostCut_dB = gain_dB;
        lowShelfFilter.setSettings({lowShelfFilter.settings.type, fc, lowShelfFilter.settings.q, gain_dB});
    }
    void setHighBand(double fc, double gain_dB) {
        settings.highShelf_fc = fc;
        settings.highShelfBoostCut_dB = gain_dB;
        highShelfFilter.setSettings({highShelfFilter.settings.type, fc, highShelfFilter.settings.q, gain_dB});
    }

private:
    // Each band keeps its own type and q.
    AudioFilterSettings lowBand(const ShelvingSettings& s) const {
        return {lowShelfFilter.settings.type, s.lowShelf_fc, lowShelfFilter.settings.q, s.lowShelfBoostCut_dB};
    }
    AudioFilterSettings highBand(const ShelvingSettings& s) const {
        return {highShelfFilter.settings.type, s.highShelf_fc, highShelfFilter.settings.q, s.highShelfBoostCut_dB};
    }
};
