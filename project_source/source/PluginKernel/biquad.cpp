/*
 * Holds the Biquad methods kept out of line: clearing the delays, the state sum for the current
 * form, and a rarely taken entry to processSample.
 */
#include "biquad.h"

bool Biquad::resetState(double /*sampleRate*/) {
    for (double& s : state)
        s = 0.0;
    return true;
}

double Biquad::updateStateSum() {
    const double* c = coefficients;
    switch (form) {
    case BiquadForm::Direct:
        stateSum = c[a1] * state[s0] + c[a2] * state[s1] - c[b1] * state[s2] - c[b2] * state[s3];
        break;
    case BiquadForm::TransposedCanonical:
        stateSum = state[s0];
        break;
    default:
        stateSum = 0.0;
        break;
    }
    return stateSum;
}

#if defined(__GNUC__) || defined(__clang__)
// Marked noinline and cold so the fast paths of its inlined callers stay short.
__attribute__((noinline, cold))
#endif
double Biquad::processSampleCold(double x) {
    return processSample(x);
}
