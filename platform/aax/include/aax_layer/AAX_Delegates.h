// Tarvik's stand-in of the AAX taper and display delegates.
//
// Names given by the plug-in's design: AAX_ITaperDelegate and its slots (Clone,
// GetMaximumValue, GetMinimumValue, ConstrainRealValue, NormalizedToReal,
// RealToNormalized), AAX_CLinearTaperDelegate, AAX_CBinaryTaperDelegate,
// AAX_CBinaryDisplayDelegate, AAX_CNumberDisplayDelegate,
// AAX_CUnitDisplayDelegateDecorator and AAX_CStringDisplayDelegate with the template
// arguments the plug-in uses. The layer's own: AAX_IDisplayDelegate and its slots,
// AAX_SnapToPrecision, the text formats (numbers printed with "%.*f", a rounded
// zero without its sign, text read back from its leading number).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

template <class T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
};

template <class T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    // False when the value has no text (the text is then empty).
    virtual bool ValueToString(T value, std::string* text) const = 0;
    // False when the text names no value (the value is left alone).
    virtual bool StringToValue(const std::string& text, T* value) const = 0;
};

// Snaps x to steps of 1/precision (halves go up) and limits it to [min, max]. The
// floor is taken in double: a product beyond the int64 range passes unchanged, and
// NaN gives min, so no delegate hands out NaN. precision 0 does not snap.
inline double AAX_SnapToPrecision(double x, double precision, double min, double max)
{
    if (std::isnan(x))
        return min;
    double r = x;
    if (precision > 0.0) {
        const double product = x * precision;
        if (std::fabs(product) < 9223372036854775808.0)
            r = std::floor(product + 0.5) * (1.0 / precision);
    }
    if (r > max)
        return max;
    if (r < min)
        return min;
    return r;
}

// real = min + (max - min) * n; constrained to the precision and the range.
template <class T, int32_t RealPrecision>
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minValue, T maxValue) : mMin(minValue), mMax(maxValue) {}
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMaximumValue() const override { return mMax; }
    T GetMinimumValue() const override { return mMin; }
    T ConstrainRealValue(T value) const override { return fromDouble(constrain(static_cast<double>(value))); }
    T NormalizedToReal(double normalized) const override
    {
        const double lo = static_cast<double>(mMin);
        const double hi = static_cast<double>(mMax);
        return fromDouble(constrain(lo + (hi - lo) * normalized));
    }
    double RealToNormalized(T real) const override
    {
        const double lo = static_cast<double>(mMin);
        const double span = static_cast<double>(mMax) - lo;
        const double n = (static_cast<double>(real) - lo) / span;
        if (!(n > 0.0))
            return 0.0; // also a NaN from an empty range
        return n < 1.0 ? n : 1.0;
    }

private:
    double constrain(double x) const
    {
        return AAX_SnapToPrecision(x, static_cast<double>(RealPrecision), static_cast<double>(mMin),
                                   static_cast<double>(mMax));
    }
    static T fromDouble(double x) { return static_cast<T>(x); }

    T mMin;
    T mMax;
};

// true exactly when the normalized value is above 0.
template <class T>
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate<T> {
public:
    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T GetMaximumValue() const override { return true; }
    T GetMinimumValue() const override { return false; }
    T ConstrainRealValue(T value) const override { return value; }
    T NormalizedToReal(double normalized) const override { return normalized > 0.0; }
    double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
};

template <class T>
class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : mFalse(falseText ? falseText : ""), mTrue(trueText ? trueText : "")
    {
    }
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        *text = value ? mTrue : mFalse;
        return true;
    }
    bool StringToValue(const std::string& text, T* value) const override
    {
        if (text == mFalse) {
            *value = false;
            return true;
        }
        if (text == mTrue) {
            *value = true;
            return true;
        }
        return false;
    }

private:
    std::string mFalse;
    std::string mTrue;
};

// The number with Precision decimals, then Spacing blanks.
template <class T, int32_t Precision, int32_t Spacing>
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate<T> {
public:
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        char buffer[400];
        std::snprintf(buffer, sizeof(buffer), "%.*f", static_cast<int>(Precision), static_cast<double>(value));
        const char* shown = buffer;
        if (buffer[0] == '-') {
            // A value that rounds to zero prints without a sign.
            bool zero = true;
            for (const char* c = buffer + 1; *c; ++c)
                if (*c != '0' && *c != '.')
                    zero = false;
            if (zero)
                shown = buffer + 1;
        }
        *text = shown;
        text->append(static_cast<size_t>(Spacing > 0 ? Spacing : 0), ' ');
        return true;
    }
    bool StringToValue(const std::string& text, T* value) const override
    {
        const char* begin = text.c_str();
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        if (end == begin || std::isnan(v))
            return false;
        *value = static_cast<T>(v);
        return true;
    }
};

// The wrapped delegate's text followed directly by the unit text.
template <class T>
class AAX_CUnitDisplayDelegateDecorator final : public AAX_IDisplayDelegate<T> {
public:
    AAX_CUnitDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& wrapped, const char* unit)
        : mUnit(unit ? unit : ""), mWrapped(wrapped.Clone())
    {
    }
    AAX_CUnitDisplayDelegateDecorator(const AAX_CUnitDisplayDelegateDecorator& other)
        : mUnit(other.mUnit), mWrapped(other.mWrapped->Clone())
    {
    }
    AAX_CUnitDisplayDelegateDecorator& operator=(const AAX_CUnitDisplayDelegateDecorator&) = delete;
    ~AAX_CUnitDisplayDelegateDecorator() override { delete mWrapped; }
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CUnitDisplayDelegateDecorator(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        const bool ok = mWrapped->ValueToString(value, text);
        text->append(mUnit);
        return ok;
    }
    bool StringToValue(const std::string& text, T* value) const override
    {
        return mWrapped->StringToValue(text, value);
    }

private:
    std::string mUnit; // made first: a failing clone then leaves nothing behind
    AAX_IDisplayDelegate<T>* mWrapped;
};

// Index to text; an unknown index gives "".
template <class T>
class AAX_CStringDisplayDelegate final : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_CStringDisplayDelegate(const std::map<T, std::string>& texts) : mTexts(texts) {}
    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CStringDisplayDelegate(*this); }
    bool ValueToString(T value, std::string* text) const override
    {
        const auto it = mTexts.find(value);
        if (it == mTexts.end()) {
            text->clear();
            return false;
        }
        *text = it->second;
        return true;
    }
    bool StringToValue(const std::string& text, T* value) const override
    {
        for (const auto& entry : mTexts) {
            if (entry.second == text) {
                *value = entry.first;
                return true;
            }
        }
        return false;
    }

private:
    std::map<T, std::string> mTexts;
};
