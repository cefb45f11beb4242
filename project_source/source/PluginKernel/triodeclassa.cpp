/*
 * Pushes the default settings to both filters, and resets both at a new rate.
 */
#include "triodeclassa.h"

TriodeClassA::TriodeClassA() { setSettings(settings); }

bool TriodeClassA::resetState(double sampleRate) {
    highPassFilter.resetState(sampleRate);
    lowShelfFilter.resetState(sampleRate);
    return true;
}
