// Taper delegates for kernel parameters with curved tapers: the corrected log,
// anti-log and volt/octave curves, which give exactly min and max at normalized 0
// and 1. Real values are snapped to 1/RealPrecision and limited to the range.
#pragma once

#include "aax_layer/AAX_Delegates.h"
#include "pluginparameter.h"

#include <cmath>

template <class T, int32_t RealPrecision>
class CurvedTaperDelegateBase : public AAX_ITaperDelegate<T> {
public:
    CurvedTaperDelegateBase(T minValue, T maxValue) : realMin(minValue), realMax(maxValue) {}
    T GetMaximumValue() const override { return realMax; }
    T GetMinimumValue() const override { return realMin; }
    // Snap to the precision (in double, no integer conversion: a product beyond
    // the int64 range passes unchanged, NaN gives min), then limit to the range.
    T ConstrainRealValue(T value) const override
    {
        return static_cast<T>(AAX_SnapToPrecision(static_cast<double>(value), static_cast<double>(RealPrecision),
                                                  static_cast<double>(realMin), static_cast<double>(realMax)));
    }

protected:
    // 0 where the position u is 0 or below (or NaN), 1 where it is 1 or above,
    // and the curve's value in between.
    template <class Curve>
    static double limitedCurve(double u, Curve curve)
    {
        if (!(u > 0.0))
            return 0.0;
        if (u >= 1.0)
            return 1.0;
        return curve(u);
    }
    // Where x stands in the range: 0 at min, 1 at max (not limited).
    double rangePosition(T x) const { return (x - realMin) / (realMax - realMin); }
    // The real value at position t of the range, snapped and limited.
    T realAtPosition(double t) const
    {
        const double min = realMin;
        return ConstrainRealValue(static_cast<T>(min + (realMax - min) * t));
    }

    T realMin;
    T realMax;
};

template <class T, int32_t RealPrecision>
class LogTaperDelegate final : public CurvedTaperDelegateBase<T, RealPrecision> {
    using Base = CurvedTaperDelegateBase<T, RealPrecision>;

public:
    using Base::Base;
    AAX_ITaperDelegate<T>* Clone() const override { return new LogTaperDelegate(*this); }
    T NormalizedToReal(double n) const override
    {
        return this->realAtPosition(
            Base::limitedCurve(n, [](double u) { return (1.0 + taperSlope * std::log10(u + taperFloor)) * logScale; }));
    }
    double RealToNormalized(T x) const override
    {
        return Base::limitedCurve(this->rangePosition(x), [](double t) {
            return (std::pow(10.0, (t - 1.0) * 2.4) - taperFloor) * floorCompensation;
        });
    }
};

template <class T, int32_t RealPrecision>
class AntiLogTaperDelegate final : public CurvedTaperDelegateBase<T, RealPrecision> {
    using Base = CurvedTaperDelegateBase<T, RealPrecision>;

public:
    using Base::Base;
    AAX_ITaperDelegate<T>* Clone() const override { return new AntiLogTaperDelegate(*this); }
    T NormalizedToReal(double n) const override
    {
        return this->realAtPosition(Base::limitedCurve(n, [](double u) {
            const float curve =
                static_cast<float>(antiLogOffset - (antiLogScale * taperSlope) * std::log10((1.0 - u) + taperFloor));
            return curve > 1.0f ? 1.0 : static_cast<double>(curve);
        }));
    }
    double RealToNormalized(T x) const override
    {
        return Base::limitedCurve(this->rangePosition(x),
                                  [](double t) { return (1.0 - std::pow(10.0, -2.4 * t)) * floorCompensation; });
    }
};

template <class T, int32_t RealPrecision>
class VoltOctaveTaperDelegate final : public CurvedTaperDelegateBase<T, RealPrecision> {
    using Base = CurvedTaperDelegateBase<T, RealPrecision>;

public:
    using Base::Base;
    AAX_ITaperDelegate<T>* Clone() const override { return new VoltOctaveTaperDelegate(*this); }
    T NormalizedToReal(double n) const override
    {
        const double min = this->realMin;
        const double span = this->realMax - min;
        const double octaves = std::log2(this->realMax / min);
        const float v = static_cast<float>(std::pow(2.0, octaves * n) * min);
        const float s = static_cast<float>(span);
        return this->ConstrainRealValue(static_cast<T>(min + span * (static_cast<double>(v) - min) / s));
    }
    // Not limited to 0..1.
    double RealToNormalized(T x) const override
    {
        return std::log2(x / this->realMin) / std::log2(this->realMax / this->realMin);
    }
};
