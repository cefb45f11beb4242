#pragma once
// Envelope follower of a level meter: a one-pole smoother with separate attack
// and release coefficients, fed one value per meter redraw. All arithmetic is
// in float. With both coefficients 0 (before configuration) the detector
// follows its input, clamped to 0..1.
//
// No GUI dependency: the meter control holds one by value.

#include <cstdint>

namespace VSTGUI {

class MeterDetector
{
public:
    // Detection modes, the same numbers as the kernel's MeterMode.
    static constexpr int32_t kPeak = 0;
    static constexpr int32_t kMeanSquare = 1;
    static constexpr int32_t kRms = 2;

    // 1000 * ln(1 / 0.367): the distance to the input shrinks to 36.7 % after
    // the given time (analog meters).
    static constexpr float kAnalogTimeConstant = 1002.39343f;
    // 1000 * ln(100), to two decimals: the distance shrinks to 1 % (digital).
    static constexpr float kDigitalTimeConstant = 4605.17f;
    // Envelopes below the smallest normal float are flushed to zero.
    static constexpr float kSmallestNormal = 1.175494351e-38f;
    // Maps -60..0 dB onto 0..1.
    static constexpr float kDbScale = 1.f / 60.f;

    // Stores all six settings and clears the envelope, then computes both
    // coefficients. A zero rate or time gives a coefficient of 0.
    void configureDetector(float updateRate, float attackMs, float releaseMs, bool analogTimeConstant,
                           int32_t meterMode, bool dbOutput);
    void resetEnvelope() { envelope = 0.f; }

    // One step: the result is within 0..1 (on the dB scale with dB output).
    float processMeterValue(float x);

    // Each recomputes the coefficients it affects.
    void setAttackTime(float attackMs);
    void setReleaseTime(float releaseMs);
    void setAnalogTimeConstant(bool analog);

    float getAttackCoefficient() const { return attackCoefficient; }
    float getReleaseCoefficient() const { return releaseCoefficient; }
    float getAttackTime() const { return attackTimeMs; }
    float getReleaseTime() const { return releaseTimeMs; }
    float getUpdateRate() const { return updateRate; }
    float getEnvelope() const { return envelope; }
    bool getAnalogTimeConstant() const { return analogTimeConstant; }
    bool getOutputInDb() const { return outputInDb; }
    int32_t getDetectMode() const { return detectMode; }

private:
    float timeConstant() const { return analogTimeConstant ? kAnalogTimeConstant : kDigitalTimeConstant; }
    float coefficientFor(float timeMs) const;

    float attackCoefficient = 0.f;
    float releaseCoefficient = 0.f;
    float attackTimeMs = 0.f;
    float releaseTimeMs = 0.f;
    float updateRate = 44100.f;
    float envelope = 0.f;
    bool analogTimeConstant = false;
    bool outputInDb = false;
    int32_t detectMode = kPeak;
};

} // namespace VSTGUI
