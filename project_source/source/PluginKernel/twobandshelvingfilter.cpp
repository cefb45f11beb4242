/*
 * Gives each band its shelf type at construction, the type that setSettings later keeps, and
 * resets both bands at a new sample rate.
 */
#include "twobandshelvingfilter.h"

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
