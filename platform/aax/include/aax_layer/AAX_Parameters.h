// Tarvik's stand-in of the AAX parameter side: parameter values, parameters, the
// controller and the effect-parameters base with its parameter manager and chunk.
//
// Names given by the plug-in's design: AAX_IParameterValue, AAX_CParameter,
// AAX_IController, AAX_CEffectParameters and the slots UpdateParameterNormalizedValue,
// GenerateCoefficients, ResetFieldData, TimerWakeup, GetCustomData and EffectInit.
// The layer's own: AAX_IParameter, AAX_IEffectParametersHost, every other name and
// signature, the int32 getter of a value, the controller's request, touch and
// release calls, the update sources and the chunk format:
//   little-endian: magic "TvXc", u32 version 1, u32 count (at most 65,535), then
//   per parameter in manager order: u16 identifier length (1..255), the identifier
//   (no NUL byte), f64 normalized.
#pragma once

#include "AAX_Delegates.h"
#include "AAX_Layer.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string>
#include <vector>

class AAX_CEffectParameters;

// Parameter types.
constexpr int32_t AAX_eParameterType_Discrete = 0;
constexpr int32_t AAX_eParameterType_Continuous = 1;

// Where an update comes from.
constexpr int32_t AAX_eUpdateSource_Unspecified = 0;
constexpr int32_t AAX_eUpdateSource_Automation = 1;
constexpr int32_t AAX_eUpdateSource_Chunk = 2;

// Chunk layout.
constexpr uint32_t AAX_kChunkMagic = 0x63587654u; // "TvXc" read as little-endian bytes
constexpr uint32_t AAX_kChunkVersion = 1;
constexpr size_t AAX_kChunkMaxIdentifier = 255;
constexpr uint32_t AAX_kChunkMaxEntries = 65535;

// A copy of a parameter's real value; the caller owns it.
class AAX_IParameterValue {
public:
    virtual ~AAX_IParameterValue() = default;
    virtual bool GetValueAsDouble(double* value) const = 0;
    virtual bool GetValueAsInt32(int32_t* value) const = 0;
    virtual bool GetValueAsBool(bool* value) const = 0;
};

// What the parameter manager keeps of a parameter.
class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    // Stable for the parameter's life.
    virtual const char* Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual int32_t GetNumberOfSteps() const = 0;
    virtual int32_t GetType() const = 0;
    virtual bool Automatable() const = 0;
    // The state: a normalized value within 0..1 (atomic).
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedValue(double normalized) = 0; // stores, clamped
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual bool GetValueString(double normalized, std::string* text) const = 0;
    virtual bool GetNormalizedValueFromString(const std::string& text, double* normalized) const = 0;
    virtual AAX_IParameterValue* CloneValue() const = 0;
    virtual bool GetValueAsDouble(double* value) const = 0;
    // Requests the value (in real units, constrained) from the host through the owner.
    virtual int32_t SetValueWithDouble(double real) = 0;
    // The normalized value of a real value, constrained, without a request.
    virtual double NormalizedFromDouble(double real) const = 0;
    // Set by the manager when the parameter is added.
    virtual void SetOwner(AAX_CEffectParameters* owner) = 0;
};

template <class T>
class AAX_CParameterValue final : public AAX_IParameterValue {
public:
    explicit AAX_CParameterValue(T value) : mValue(value) {}
    bool GetValueAsDouble(double* value) const override;
    bool GetValueAsInt32(int32_t* value) const override;
    bool GetValueAsBool(bool* value) const override;

private:
    T mValue;
};

template <>
inline bool AAX_CParameterValue<double>::GetValueAsDouble(double* value) const
{
    *value = mValue;
    return true;
}
template <class T>
inline bool AAX_CParameterValue<T>::GetValueAsDouble(double*) const
{
    return false;
}
template <>
inline bool AAX_CParameterValue<int32_t>::GetValueAsInt32(int32_t* value) const
{
    *value = mValue;
    return true;
}
template <class T>
inline bool AAX_CParameterValue<T>::GetValueAsInt32(int32_t*) const
{
    return false;
}
template <>
inline bool AAX_CParameterValue<bool>::GetValueAsBool(bool* value) const
{
    *value = mValue;
    return true;
}
template <class T>
inline bool AAX_CParameterValue<T>::GetValueAsBool(bool*) const
{
    return false;
}

// Requests a normalized value for a parameter from the host (defined with the base).
int32_t AAX_RequestNormalizedValue(AAX_CEffectParameters* owner, const char* identifier, double normalized);

template <class T>
class AAX_CParameter final : public AAX_IParameter {
public:
    AAX_CParameter(const char* identifier, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : mIdentifier(identifier ? identifier : ""), mName(name ? name : ""), mDefault(defaultValue),
          mTaper(taper.Clone()), mDisplay(nullptr), mAutomatable(automatable)
    {
        try {
            mDisplay = display.Clone();
        } catch (...) {
            delete mTaper;
            throw;
        }
        mNormalized.store(clamp(mTaper->RealToNormalized(mTaper->ConstrainRealValue(defaultValue))),
                          std::memory_order_relaxed);
    }
    AAX_CParameter(const AAX_CParameter&) = delete;
    AAX_CParameter& operator=(const AAX_CParameter&) = delete;
    ~AAX_CParameter() override
    {
        delete mTaper;
        delete mDisplay;
    }

    const char* Identifier() const override { return mIdentifier.c_str(); }
    const char* Name() const override { return mName.c_str(); }
    int32_t GetNumberOfSteps() const override { return mSteps; }
    void SetNumberOfSteps(int32_t steps) { mSteps = steps; }
    int32_t GetType() const override { return mType; }
    void SetType(int32_t type) { mType = type; }
    bool Automatable() const override { return mAutomatable; }
    double GetNormalizedValue() const override { return mNormalized.load(std::memory_order_relaxed); }
    void SetNormalizedValue(double normalized) override
    {
        mNormalized.store(clamp(normalized), std::memory_order_relaxed);
    }
    double GetNormalizedDefaultValue() const override
    {
        return clamp(mTaper->RealToNormalized(mTaper->ConstrainRealValue(mDefault)));
    }
    bool GetValueString(double normalized, std::string* text) const override
    {
        return mDisplay->ValueToString(mTaper->NormalizedToReal(clamp(normalized)), text);
    }
    bool GetNormalizedValueFromString(const std::string& text, double* normalized) const override
    {
        T real{};
        if (!mDisplay->StringToValue(text, &real))
            return false;
        *normalized = clamp(mTaper->RealToNormalized(mTaper->ConstrainRealValue(real)));
        return true;
    }
    T GetValue() const { return mTaper->NormalizedToReal(GetNormalizedValue()); }
    AAX_IParameterValue* CloneValue() const override { return new AAX_CParameterValue<T>(GetValue()); }
    bool GetValueAsDouble(double* value) const override
    {
        AAX_CParameterValue<T> copy(GetValue());
        return copy.GetValueAsDouble(value);
    }
    // Requests RealToNormalized(ConstrainRealValue(v)) from the host.
    int32_t SetValue(T value) { return AAX_RequestNormalizedValue(mOwner, Identifier(), normalizedOf(value)); }
    int32_t SetValueWithDouble(double real) override
    {
        if (std::isnan(real))
            return AAX_ERROR_INVALID_ARGUMENT;
        return SetValue(fromDouble(real));
    }
    double NormalizedFromDouble(double real) const override { return normalizedOf(fromDouble(real)); }
    void SetOwner(AAX_CEffectParameters* owner) override { mOwner = owner; }
    const AAX_ITaperDelegate<T>& Taper() const { return *mTaper; }

private:
    static double clamp(double n)
    {
        if (!(n > 0.0))
            return 0.0;
        return n < 1.0 ? n : 1.0;
    }
    double normalizedOf(T value) const { return clamp(mTaper->RealToNormalized(mTaper->ConstrainRealValue(value))); }
    static T fromDouble(double real)
    {
        if constexpr (std::is_same_v<T, bool>) {
            return real > 0.0;
        } else if constexpr (std::is_integral_v<T>) {
            if (!(real > -2147483648.0))
                return static_cast<T>(-2147483647 - 1);
            if (!(real < 2147483647.0))
                return static_cast<T>(2147483647);
            return static_cast<T>(real);
        } else {
            return static_cast<T>(real);
        }
    }

    std::string mIdentifier;
    std::string mName;
    T mDefault;
    AAX_ITaperDelegate<T>* mTaper;
    AAX_IDisplayDelegate<T>* mDisplay;
    bool mAutomatable;
    int32_t mSteps = 128;
    int32_t mType = AAX_eParameterType_Continuous;
    std::atomic<double> mNormalized{0.0};
    AAX_CEffectParameters* mOwner = nullptr;
};

// The host's side of one instance (implemented by the host).
class AAX_IController {
public:
    // Written only on success.
    virtual int32_t GetSampleRate(float* rate) const = 0;
    // Fixed before the first render; read lock-free from the render.
    virtual int32_t GetInputStemFormat(uint32_t* stem) const = 0;
    virtual int32_t GetOutputStemFormat(uint32_t* stem) const = 0;
    virtual int32_t SetSignalLatency(int32_t samples) = 0;
    // The newest packet of a data-in port; non-zero for a field that is not a
    // declared port or for the wrong size.
    virtual int32_t PostPacket(uint32_t field, const void* data, uint32_t size) = 0;
    // The plug-in's requests for automatable parameters.
    virtual int32_t RequestParameterNormalizedValue(const char* identifier, double normalized) = 0;
    virtual int32_t TouchParameter(const char* identifier) = 0;
    virtual int32_t ReleaseParameter(const char* identifier) = 0;

protected:
    ~AAX_IController() = default;
};

// What the host calls on an effect-parameters object.
class AAX_IEffectParametersHost : public virtual AAX_IACFUnknown {
public:
    virtual int32_t Initialize(AAX_IController* controller) = 0;
    virtual int32_t Uninitialize() = 0;
    virtual int32_t GetNumberOfParameters(int32_t* count) const = 0;
    virtual int32_t GetParameterIdentifier(int32_t index, const char** identifier) const = 0;
    virtual int32_t GetParameterIndex(const char* identifier, int32_t* index) const = 0;
    virtual int32_t GetParameterName(const char* identifier, const char** name) const = 0;
    virtual int32_t GetParameterNumberOfSteps(const char* identifier, int32_t* steps) const = 0;
    virtual int32_t GetParameterType(const char* identifier, int32_t* type) const = 0;
    virtual int32_t GetParameterIsAutomatable(const char* identifier, bool* automatable) const = 0;
    virtual int32_t GetParameterDefaultNormalizedValue(const char* identifier, double* value) const = 0;
    virtual int32_t GetParameterValueString(const char* identifier, double normalized, std::string* text) const = 0;
    virtual int32_t GetParameterValueFromString(const char* identifier, const std::string& text,
                                                double* normalized) const = 0;
    virtual int32_t GetParameterNormalizedValue(const char* identifier, double* value) const = 0;
    virtual int32_t UpdateParameterNormalizedValue(const char* identifier, double value, int32_t source) = 0;
    virtual int32_t GenerateCoefficients() = 0;
    virtual int32_t ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const = 0;
    virtual int32_t TimerWakeup() = 0;
    virtual int32_t GetCustomData(uint32_t typeId, uint32_t size, void* data, uint32_t* written) const = 0;
    virtual int32_t GetChunkSize(uint32_t* size) const = 0;
    virtual int32_t GetChunk(void* data, uint32_t size, uint32_t* written) const = 0;
    virtual int32_t SetChunk(const void* data, uint32_t size) = 0;
};

class AAX_CEffectParameters : public AAX_IEffectParametersHost {
public:
    AAX_CEffectParameters() = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;
    ~AAX_CEffectParameters() override;

    AAX_IEffectParametersHost* AsEffectParameters() override { return this; }

    // --- host-facing ---
    // The first call attaches the controller, runs EffectInit and answers its
    // result; again with the same controller it answers that result, with another
    // one while attached AAX_ERROR_INVALID_ARGUMENT. After Uninitialize it attaches
    // the controller and answers EffectReinit (the controller is let go again
    // when that fails), or the failure of the first EffectInit.
    int32_t Initialize(AAX_IController* controller) override;
    // Lets the controller go; the parameters and their values stay.
    int32_t Uninitialize() override;
    int32_t GetNumberOfParameters(int32_t* count) const override;
    int32_t GetParameterIdentifier(int32_t index, const char** identifier) const override;
    int32_t GetParameterIndex(const char* identifier, int32_t* index) const override;
    int32_t GetParameterName(const char* identifier, const char** name) const override;
    int32_t GetParameterNumberOfSteps(const char* identifier, int32_t* steps) const override;
    int32_t GetParameterType(const char* identifier, int32_t* type) const override;
    int32_t GetParameterIsAutomatable(const char* identifier, bool* automatable) const override;
    int32_t GetParameterDefaultNormalizedValue(const char* identifier, double* value) const override;
    int32_t GetParameterValueString(const char* identifier, double normalized, std::string* text) const override;
    int32_t GetParameterValueFromString(const char* identifier, const std::string& text,
                                        double* normalized) const override;
    int32_t GetParameterNormalizedValue(const char* identifier, double* value) const override;
    // Unknown id: -20001; NaN: an own code, nothing changed; otherwise stored clamped.
    int32_t UpdateParameterNormalizedValue(const char* identifier, double value, int32_t source) override;
    int32_t GenerateCoefficients() override;
    // Clears the block.
    int32_t ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const override;
    int32_t TimerWakeup() override;
    // -20009.
    int32_t GetCustomData(uint32_t typeId, uint32_t size, void* data, uint32_t* written) const override;
    int32_t GetChunkSize(uint32_t* size) const override;
    int32_t GetChunk(void* data, uint32_t size, uint32_t* written) const override;
    // Parses everything first; a broken chunk (bad header, more than 65,535
    // entries, a truncated, overlong, empty, NUL-holding or repeated identifier,
    // trailing bytes) is refused whole. Each accepted entry goes through
    // UpdateParameterNormalizedValue. Takes n log n time in the entry count.
    int32_t SetChunk(const void* data, uint32_t size) override;

    // --- for the plug-in ---
    // Takes ownership, also when the add fails (a null or duplicate identifier).
    int32_t AddParameter(AAX_IParameter* parameter);
    // Exact, case-sensitive; null when absent. Allocates nothing.
    AAX_IParameter* GetParameter(const char* identifier) const;
    int32_t ParameterCount() const { return static_cast<int32_t>(mParameters.size()); }
    AAX_IParameter* ParameterAt(int32_t index) const;
    // On an automatable parameter a request to the host; on any other stored at once.
    int32_t SetParameterNormalizedValue(const char* identifier, double normalized);
    int32_t TouchParameter(const char* identifier);
    int32_t ReleaseParameter(const char* identifier);
    AAX_IController* Controller() const { return mController; }

protected:
    virtual int32_t EffectInit() { return AAX_SUCCESS; }
    // Called when Initialize attaches a controller again after Uninitialize.
    virtual int32_t EffectReinit() { return AAX_SUCCESS; }
    // Frees every parameter; the base destructor calls it last.
    void FreeParameters();

private:
    std::vector<AAX_IParameter*> mParameters;
    AAX_IController* mController = nullptr;
    bool mInitialized = false;
    int32_t mInitResult = AAX_SUCCESS;
};
