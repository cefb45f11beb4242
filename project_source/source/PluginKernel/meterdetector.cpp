#include "meterdetector.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

float MeterDetector::coefficientFor(float timeMs) const
{
    // A zero rate or time divides to -inf, and exp(-inf) is 0.
    return std::exp(-timeConstant() / (updateRate * timeMs));
}

void MeterDetector::configureDetector(float rate, float attackMs, float releaseMs, bool analog,
                                      int32_t meterMode, bool dbOutput)
{
    updateRate = rate;
    attackTimeMs = attackMs;
    releaseTimeMs = releaseMs;
    analogTimeConstant = analog;
    detectMode = meterMode;
    outputInDb = dbOutput;
    envelope = 0.f;
    attackCoefficient = coefficientFor(attackTimeMs);
    releaseCoefficient = coefficientFor(releaseTimeMs);
}

void MeterDetector::setAttackTime(float attackMs)
{
    attackTimeMs = attackMs;
    attackCoefficient = coefficientFor(attackTimeMs);
}

void MeterDetector::setReleaseTime(float releaseMs)
{
    releaseTimeMs = releaseMs;
    releaseCoefficient = coefficientFor(releaseTimeMs);
}

void MeterDetector::setAnalogTimeConstant(bool analog)
{
    analogTimeConstant = analog;
    attackCoefficient = coefficientFor(attackTimeMs);
    releaseCoefficient = coefficientFor(releaseTimeMs);
}

float MeterDetector::processMeterValue(float x)
{
    x = std::fabs(x);
    if (detectMode == kMeanSquare || detectMode == kRms)
        x = x * x;

    const float c = x > envelope ? attackCoefficient : releaseCoefficient;
    float e = c * (envelope - x) + x;
    if (e != 0.f && std::fabs(e) < kSmallestNormal)
        e = 0.f;
    e = std::min(e, 1.f);
    e = std::max(e, 0.f);
    envelope = e;

    const float d = detectMode == kRms ? std::sqrt(e) : e;
    if (!outputInDb)
        return d;
    if (d > 0.f)
        return (std::max(-60.f, 20.f * std::log10(d)) + 60.f) * kDbScale;
    return 0.f;
}

} // namespace VSTGUI
