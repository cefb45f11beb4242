/*
 * Clears every triode and the shelving filter, and gives all four triodes the same fixed running
 * settings.
 */
#include "classatubepre.h"

bool ClassATubePre::resetState(double sampleRate) {
    // Read once before the loop, so each triode gets the high-pass frequency that triode 0 held.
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
