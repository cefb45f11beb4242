// Tarvik's stand-in of the AAX platform layer: result codes, host services,
// assertion reports, reference counting and the module's seven entry points.
//
// Names given by the plug-in's design: AAX_SUCCESS, AAX_ERROR_INVALID_PARAMETER_ID,
// AAX_ERROR_NULL_OBJECT, AAX_ERROR_UNIMPLEMENTED (and their values), CACFUnknown and
// the seven ACF entry points. Everything else here is this layer's own: the other
// result codes, AAX_IACFUnknown, AAX_IHostServices, AAX_ReportAssertion, the fault
// switch, the version value and every entry point's signature.
#pragma once

#include <atomic>
#include <cstdint>

// --- result codes ---------------------------------------------------------
constexpr int32_t AAX_SUCCESS = 0;
constexpr int32_t AAX_ERROR_INVALID_PARAMETER_ID = -20001;
constexpr int32_t AAX_ERROR_NULL_OBJECT = -20004;
constexpr int32_t AAX_ERROR_UNIMPLEMENTED = -20009;
// The layer's own codes, away from the four above.
constexpr int32_t AAX_ERROR_INVALID_ARGUMENT = -21001;   // a value or pointer the call cannot use
constexpr int32_t AAX_ERROR_INVALID_SIZE = -21002;       // a size that does not fit
constexpr int32_t AAX_ERROR_INVALID_FORMAT = -21003;     // bytes that do not parse (chunks)
constexpr int32_t AAX_ERROR_NOT_REGISTERED = -21004;     // factory asked before registration
constexpr int32_t AAX_ERROR_UNKNOWN_OBJECT = -21005;     // no such effect or proc
constexpr int32_t AAX_ERROR_DUPLICATE = -21006;          // a duplicate field, proc or id
constexpr int32_t AAX_ERROR_INJECTED_FAULT = -21007;     // the test fault switch fired
constexpr int32_t AAX_ERROR_EXCEPTION = -21008;          // an exception was caught at the boundary
constexpr int32_t AAX_ERROR_OBJECTS_ALIVE = -21009;      // the module still has live objects
constexpr int32_t AAX_ERROR_NOT_INITIALIZED = -21010;    // the object was not initialised

// Version of this layer, answered by ACFGetSDKVersion: major << 32 | minor.
constexpr uint64_t AAX_LAYER_VERSION = (uint64_t(1) << 32) | 0;

#ifdef _WIN32
#define AAX_LAYER_EXPORT extern "C" __declspec(dllexport)
#else
#define AAX_LAYER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// --- host services --------------------------------------------------------
// Implemented by the host, installed by ACFStartup.
class AAX_IHostServices {
public:
    virtual ~AAX_IHostServices() = default;
    virtual void HandleAssertion(const char* file, int32_t line, const char* text, int32_t flags) = 0;
};

// An assertion report to the installed host services; nothing without them. Never
// throws and never stops the caller.
void AAX_ReportAssertion(const char* file, int32_t line, const char* text, int32_t flags) noexcept;

// --- reference counting -----------------------------------------------------
class AAX_IEffectParametersHost;
class AAX_IEffectGUIHost;

// What the host holds of every object the module makes.
class AAX_IACFUnknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The object's host-facing sides; null when it has none of that kind.
    virtual AAX_IEffectParametersHost* AsEffectParameters() { return nullptr; }
    virtual AAX_IEffectGUIHost* AsEffectGUI() { return nullptr; }

protected:
    virtual ~AAX_IACFUnknown() = default;
};

// An atomic reference count starting at 1; the last release deletes the object
// through its virtual destructor. Counts the module's live objects.
class CACFUnknown : public virtual AAX_IACFUnknown {
public:
    CACFUnknown();
    CACFUnknown(const CACFUnknown&) = delete;
    CACFUnknown& operator=(const CACFUnknown&) = delete;
    uint32_t AddRef() override;
    uint32_t Release() override;
    static int64_t LiveObjects();

protected:
    ~CACFUnknown() override;

private:
    std::atomic<uint32_t> mRefCount{1};
};

// Signature of the registered object factories (proc ids).
using AAX_CreateObjectProc = AAX_IACFUnknown* (*)();

// --- fault switch (tests) ---------------------------------------------------
// Makes calls of one kind fail as if the layer had run out of room: after `skip`
// calls that succeed, the next `times` calls fail.
enum class AAX_Fault : int32_t {
    NewEffectDescriptor,
    AddEffect,
    NewComponentDescriptor,
    AddComponent,
    AddName,
    AddCategory,
    AddProcPtr,
    NewPropertyMap,
    FieldDeclaration,
    Count
};
void AAX_FailNext(AAX_Fault fault, int32_t skip = 0, int32_t times = 1) noexcept;
void AAX_ClearFaults() noexcept;
// True when this call is to fail (counts the call).
bool AAX_TakeFault(AAX_Fault fault) noexcept;

// --- the plug-in's describe function (defined by the plug-in) -------------------
class AAX_ICollection;
int32_t describeEffects(AAX_ICollection* collection);

// --- the seven entry points ---------------------------------------------------
struct AAX_EffectReadback;
AAX_LAYER_EXPORT int32_t ACFStartup(AAX_IHostServices* services);
AAX_LAYER_EXPORT int32_t ACFRegisterPlugin();
// The read-back of the effect at index (0 for the first), valid until ACFShutdown.
AAX_LAYER_EXPORT int32_t ACFRegisterComponent(int32_t effectIndex, const AAX_EffectReadback** out);
// A new object with one reference from the procedure registered under (effect id, proc id).
AAX_LAYER_EXPORT int32_t ACFGetClassFactory(const char* effectId, int32_t procId, AAX_IACFUnknown** out);
AAX_LAYER_EXPORT int32_t ACFCanUnloadNow();
AAX_LAYER_EXPORT int32_t ACFShutdown();
AAX_LAYER_EXPORT int32_t ACFGetSDKVersion(uint64_t* version);

// Entry-point signatures for dlsym.
using ACFStartupProc = int32_t (*)(AAX_IHostServices*);
using ACFRegisterPluginProc = int32_t (*)();
using ACFRegisterComponentProc = int32_t (*)(int32_t, const AAX_EffectReadback**);
using ACFGetClassFactoryProc = int32_t (*)(const char*, int32_t, AAX_IACFUnknown**);
using ACFCanUnloadNowProc = int32_t (*)();
using ACFShutdownProc = int32_t (*)();
using ACFGetSDKVersionProc = int32_t (*)(uint64_t*);
