// The effect-parameters base: parameter manager, host-facing queries, chunk.
#include "aax_layer/AAX_Parameters.h"

#include "AAX_Guarded.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Little-endian writers put the low byte first, so putU16(0x1234) appends 0x34 then 0x12. putF64
// writes the double's raw bit pattern the same way.
void putU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putF64(std::vector<uint8_t>& out, double d)
{
    uint64_t v = 0;
    std::memcpy(&v, &d, sizeof(v));
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bounded little-endian reader over one byte range. Each read checks the bytes left first and, on
// failure, returns false without moving, so a truncated chunk is reported instead of read past.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool u16(uint16_t& v)
    {
        // pos never exceeds size, so size - pos is the count of bytes left and cannot wrap.
        if (size - pos < 2)
            return false;
        v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (size - pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
        pos += 4;
        return true;
    }
    bool f64(double& d)
    {
        if (size - pos < 8)
            return false;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
        std::memcpy(&d, &v, sizeof(d));
        pos += 8;
        return true;
    }
    // A view into the reader's bytes.
    bool bytes(std::string_view& out, size_t n)
    {
        if (size - pos < n)
            return false;
        // The view borrows the caller's memory and is valid only while that buffer lives.
        out = std::string_view(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return true;
    }
    bool atEnd() const { return pos == size; }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

} // namespace

// Forwards to SetParameterNormalizedValue: automatable parameters go to the controller, others are
// set directly.
int32_t AAX_RequestNormalizedValue(AAX_CEffectParameters* owner, const char* identifier, double normalized)
{
    if (!owner)
        return AAX_ERROR_NULL_OBJECT;
    return owner->SetParameterNormalizedValue(identifier, normalized);
}

// Parameters accepted by AddParameter belong to this object and are deleted here.
AAX_CEffectParameters::~AAX_CEffectParameters()
{
    FreeParameters();
}

void AAX_CEffectParameters::FreeParameters()
{
    for (AAX_IParameter* p : mParameters)
        delete p;
    mParameters.clear();
}

// The first call runs EffectInit once and keeps its result; mInitialized is set even on failure,
// so EffectInit is never retried. While a controller is attached, the same one gets the stored
// result and another is refused. After Uninitialize a new controller is taken: if EffectInit had
// failed, that failure is returned and the controller stays set; otherwise EffectReinit runs, and
// its failure detaches the controller again.
int32_t AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    return AAX_Guarded([&]() -> int32_t {
        if (!controller)
            return AAX_ERROR_NULL_OBJECT;
        if (!mInitialized) {
            mController = controller;
            mInitialized = true;
            mInitResult = AAX_Guarded([&] { return EffectInit(); });
            return mInitResult;
        }
        if (mController)
            // Still attached: the same controller again changes nothing; another
            // one is not taken while this one may be in use.
            return mController == controller ? mInitResult : AAX_ERROR_INVALID_ARGUMENT;
        // Attached again after Uninitialize: the parameters stay as they are and
        // the plug-in prepares itself for the new controller.
        mController = controller;
        if (mInitResult != AAX_SUCCESS)
            return mInitResult;
        const int32_t result = AAX_Guarded([&] { return EffectReinit(); });
        if (result != AAX_SUCCESS)
            mController = nullptr;
        return result;
    });
}

// Only detaches the controller; parameters and init state remain, so the next Initialize takes the
// reattach path.
int32_t AAX_CEffectParameters::Uninitialize()
{
    mController = nullptr;
    return AAX_SUCCESS;
}

int32_t AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = ParameterCount();
    return AAX_SUCCESS;
}

int32_t AAX_CEffectParameters::GetParameterIdentifier(int32_t index, const char** identifier) const
{
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IParameter* p = ParameterAt(index);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *identifier = p->Identifier();
    return AAX_SUCCESS;
}

// Linear search by exact string match; index is written only on a match.
int32_t AAX_CEffectParameters::GetParameterIndex(const char* identifier, int32_t* index) const
{
    if (!index)
        return AAX_ERROR_NULL_OBJECT;
    if (identifier)
        for (size_t i = 0; i < mParameters.size(); ++i)
            if (std::strcmp(mParameters[i]->Identifier(), identifier) == 0) {
                *index = static_cast<int32_t>(i);
                return AAX_SUCCESS;
            }
    return AAX_ERROR_INVALID_PARAMETER_ID;
}

// Shared body of the simple getters. It checks for a null output pointer, then an unknown
// identifier, then evaluates the expression inside AAX_Guarded and stores it. It declares p and
// returns, so it must form a whole function body.
#define AAX_PARAMETER_QUERY(out, expr)                       \
    if (!(out))                                              \
        return AAX_ERROR_NULL_OBJECT;                        \
    const AAX_IParameter* p = GetParameter(identifier);      \
    if (!p)                                                  \
        return AAX_ERROR_INVALID_PARAMETER_ID;               \
    return AAX_Guarded([&]() -> int32_t {                        \
        *(out) = (expr);                                     \
        return AAX_SUCCESS;                                  \
    });

int32_t AAX_CEffectParameters::GetParameterName(const char* identifier, const char** name) const
{
    AAX_PARAMETER_QUERY(name, p->Name())
}

int32_t AAX_CEffectParameters::GetParameterNumberOfSteps(const char* identifier, int32_t* steps) const
{
    AAX_PARAMETER_QUERY(steps, p->GetNumberOfSteps())
}

int32_t AAX_CEffectParameters::GetParameterType(const char* identifier, int32_t* type) const
{
    AAX_PARAMETER_QUERY(type, p->GetType())
}

int32_t AAX_CEffectParameters::GetParameterIsAutomatable(const char* identifier, bool* automatable) const
{
    AAX_PARAMETER_QUERY(automatable, p->Automatable())
}

int32_t AAX_CEffectParameters::GetParameterDefaultNormalizedValue(const char* identifier, double* value) const
{
    AAX_PARAMETER_QUERY(value, p->GetNormalizedDefaultValue())
}

int32_t AAX_CEffectParameters::GetParameterNormalizedValue(const char* identifier, double* value) const
{
    AAX_PARAMETER_QUERY(value, p->GetNormalizedValue())
}

// NaN is refused before the parameter is asked, and a formatting failure maps to
// AAX_ERROR_INVALID_ARGUMENT.
int32_t AAX_CEffectParameters::GetParameterValueString(const char* identifier, double normalized,
                                                       std::string* text) const
{
    if (!text)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = GetParameter(identifier);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(normalized))
        return AAX_ERROR_INVALID_ARGUMENT;
    return AAX_Guarded([&]() -> int32_t {
        return p->GetValueString(normalized, text) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
    });
}

// Text the parameter can't parse gives AAX_ERROR_INVALID_FORMAT; normalized is written only by the
// parameter.
int32_t AAX_CEffectParameters::GetParameterValueFromString(const char* identifier, const std::string& text,
                                                           double* normalized) const
{
    if (!normalized)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = GetParameter(identifier);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return AAX_Guarded([&]() -> int32_t {
        return p->GetNormalizedValueFromString(text, normalized) ? AAX_SUCCESS : AAX_ERROR_INVALID_FORMAT;
    });
}

// The update source is ignored. The value goes straight to the parameter, without clamping and
// without the controller.
int32_t AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* identifier, double value, int32_t)
{
    AAX_IParameter* p = GetParameter(identifier);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(value))
        return AAX_ERROR_INVALID_ARGUMENT;
    p->SetNormalizedValue(value);
    return AAX_SUCCESS;
}

int32_t AAX_CEffectParameters::GenerateCoefficients()
{
    return AAX_SUCCESS;
}

// Zeroes size bytes of the field data whatever the field index.
int32_t AAX_CEffectParameters::ResetFieldData(int32_t, void* data, uint32_t size) const
{
    if (!data)
        return AAX_ERROR_NULL_OBJECT;
    std::memset(data, 0, size);
    return AAX_SUCCESS;
}

int32_t AAX_CEffectParameters::TimerWakeup()
{
    return AAX_SUCCESS;
}

int32_t AAX_CEffectParameters::GetCustomData(uint32_t, uint32_t, void*, uint32_t*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

// Matches GetChunk's layout: 12 header bytes (three u32), then per parameter a 2-byte length, the
// identifier bytes and an 8-byte value. For example, parameters "gain" and "mix" give 12 + (2+4+8)
// + (2+3+8) = 39.
int32_t AAX_CEffectParameters::GetChunkSize(uint32_t* size) const
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    size_t total = 12;
    for (const AAX_IParameter* p : mParameters)
        total += 2 + std::strlen(p->Identifier()) + 8;
    *size = static_cast<uint32_t>(total);
    return AAX_SUCCESS;
}

// The whole chunk is built in memory first and copied only if it fits in size, so on any error
// data is left untouched. AddParameter already keeps identifier lengths within
// 1..AAX_kChunkMaxIdentifier, and written is optional.
int32_t AAX_CEffectParameters::GetChunk(void* data, uint32_t size, uint32_t* written) const
{
    if (!data)
        return AAX_ERROR_NULL_OBJECT;
    return AAX_Guarded([&]() -> int32_t {
        if (mParameters.size() > AAX_kChunkMaxEntries)
            return AAX_ERROR_INVALID_SIZE;
        std::vector<uint8_t> out;
        putU32(out, AAX_kChunkMagic);
        putU32(out, AAX_kChunkVersion);
        putU32(out, static_cast<uint32_t>(mParameters.size()));
        for (const AAX_IParameter* p : mParameters) {
            const size_t length = std::strlen(p->Identifier());
            if (length == 0 || length > AAX_kChunkMaxIdentifier)
                return AAX_ERROR_INVALID_ARGUMENT;
            putU16(out, static_cast<uint16_t>(length));
            out.insert(out.end(), p->Identifier(), p->Identifier() + length);
            putF64(out, p->GetNormalizedValue());
        }
        if (out.size() > size)
            return AAX_ERROR_INVALID_SIZE;
        std::memcpy(data, out.data(), out.size());
        if (written)
            *written = static_cast<uint32_t>(out.size());
        return AAX_SUCCESS;
    });
}

// Format checks cover the header, each entry, the exact end and unique identifiers, and all pass
// before any parameter changes. Entries are then applied in chunk order. Unknown identifiers and
// non-finite values are skipped silently, so a chunk with extra parameters still loads the rest.
int32_t AAX_CEffectParameters::SetChunk(const void* data, uint32_t size)
{
    if (!data)
        return AAX_ERROR_NULL_OBJECT;
    return AAX_Guarded([&]() -> int32_t {
        Reader in(static_cast<const uint8_t*>(data), size);
        uint32_t magic = 0, version = 0, count = 0;
        if (!in.u32(magic) || !in.u32(version) || !in.u32(count))
            return AAX_ERROR_INVALID_FORMAT;
        if (magic != AAX_kChunkMagic || version != AAX_kChunkVersion)
            return AAX_ERROR_INVALID_FORMAT;
        if (count > AAX_kChunkMaxEntries)
            return AAX_ERROR_INVALID_FORMAT;
        // Every entry needs at least 11 bytes: a count beyond the bytes is a truncation.
        if (count > size / 11)
            return AAX_ERROR_INVALID_FORMAT;
        // The check above bounds this reserve: a 100-byte chunk allows at most 100 / 11 = 9
        // entries.
        std::vector<std::pair<std::string_view, double>> entries;
        entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t length = 0;
            std::string_view identifier;
            double value = 0.0;
            if (!in.u16(length) || length == 0 || length > AAX_kChunkMaxIdentifier)
                return AAX_ERROR_INVALID_FORMAT;
            if (!in.bytes(identifier, length) || !in.f64(value))
                return AAX_ERROR_INVALID_FORMAT;
            // An identifier is text: a NUL would make it name another parameter.
            if (identifier.find('\0') != std::string_view::npos)
                return AAX_ERROR_INVALID_FORMAT;
            entries.emplace_back(identifier, value);
        }
        if (!in.atEnd())
            return AAX_ERROR_INVALID_FORMAT;
        // A repeated identifier: sorted, repeats stand side by side (n log n,
        // whatever the identifiers).
        std::vector<std::string_view> sorted;
        sorted.reserve(entries.size());
        for (const auto& e : entries)
            sorted.push_back(e.first);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return AAX_ERROR_INVALID_FORMAT;
        // The view isn't NUL-terminated and GetParameter takes a C string, so each identifier is
        // copied into this reused buffer.
        std::string identifier;
        for (const auto& e : entries) {
            identifier.assign(e.first);
            if (!std::isfinite(e.second) || !GetParameter(identifier.c_str()))
                continue;
            // Restored values go through UpdateParameterNormalizedValue tagged
            // AAX_eUpdateSource_Chunk, not through the controller.
            UpdateParameterNormalizedValue(identifier.c_str(), e.second, AAX_eUpdateSource_Chunk);
        }
        return AAX_SUCCESS;
    });
}

// Takes ownership at once, so every failure deletes the parameter through owned and the caller
// must not use it afterwards. Ownership passes to mParameters only after push_back succeeds, then
// SetOwner links the parameter back. The length limit keeps every identifier storable in a chunk.
int32_t AAX_CEffectParameters::AddParameter(AAX_IParameter* parameter)
{
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!parameter)
        return AAX_ERROR_NULL_OBJECT;
    const char* identifier = parameter->Identifier();
    if (!identifier || !*identifier || std::strlen(identifier) > AAX_kChunkMaxIdentifier)
        return AAX_ERROR_INVALID_ARGUMENT;
    if (GetParameter(identifier))
        return AAX_ERROR_DUPLICATE;
    return AAX_Guarded([&]() -> int32_t {
        mParameters.push_back(parameter);
        owned.release();
        parameter->SetOwner(this);
        return AAX_SUCCESS;
    });
}

// Linear strcmp search; a null identifier gives null.
AAX_IParameter* AAX_CEffectParameters::GetParameter(const char* identifier) const
{
    if (!identifier)
        return nullptr;
    for (AAX_IParameter* p : mParameters)
        if (std::strcmp(p->Identifier(), identifier) == 0)
            return p;
    return nullptr;
}

AAX_IParameter* AAX_CEffectParameters::ParameterAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mParameters.size())
        return nullptr;
    return mParameters[static_cast<size_t>(index)];
}

// NaN is refused. A non-automatable parameter is set directly, unclamped, even with no controller.
// An automatable one needs a controller and is sent as a request clamped to [0, 1], so 1.7 becomes
// 1.0 and -0.2 becomes 0.0.
int32_t AAX_CEffectParameters::SetParameterNormalizedValue(const char* identifier, double normalized)
{
    AAX_IParameter* p = GetParameter(identifier);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(normalized))
        return AAX_ERROR_INVALID_ARGUMENT;
    if (!p->Automatable()) {
        p->SetNormalizedValue(normalized);
        return AAX_SUCCESS;
    }
    if (!mController)
        return AAX_ERROR_NOT_INITIALIZED;
    const double clamped = normalized > 0.0 ? (normalized < 1.0 ? normalized : 1.0) : 0.0;
    return mController->RequestParameterNormalizedValue(p->Identifier(), clamped);
}

// Touch and release pass the parameter's own identifier string to the controller. Both need the
// parameter to exist and a controller to be attached.
int32_t AAX_CEffectParameters::TouchParameter(const char* identifier)
{
    AAX_IParameter* p = GetParameter(identifier);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!mController)
        return AAX_ERROR_NOT_INITIALIZED;
    return mController->TouchParameter(p->Identifier());
}

int32_t AAX_CEffectParameters::ReleaseParameter(const char* identifier)
{
    AAX_IParameter* p = GetParameter(identifier);
    if (!p)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!mController)
        return AAX_ERROR_NOT_INITIALIZED;
    return mController->ReleaseParameter(p->Identifier());
}
