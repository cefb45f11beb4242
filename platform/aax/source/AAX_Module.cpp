// The module side of the layer: host services, assertion reports, live-object
// count, fault switch and the seven entry points.
#include "aax_layer/AAX_Description.h"
#include "aax_layer/AAX_Layer.h"

#include <atomic>
#include <mutex>

namespace {

// The host's services from ACFStartup; null before startup and after ACFShutdown, and
// AAX_ReportAssertion drops reports while it is null.
std::atomic<AAX_IHostServices*> gHostServices{nullptr};
std::atomic<int32_t> gStartups{0};
// Raised by each CACFUnknown constructor and lowered by each destructor; ACFCanUnloadNow answers
// success only at zero.
std::atomic<int64_t> gLiveObjects{0};
// One plan per AAX_Fault kind: the first skip checks pass, then times checks fail. For skip 2,
// times 1, AAX_TakeFault answers false, false, true, then false.
struct FaultPlan {
    std::atomic<int32_t> skip{0};
    std::atomic<int32_t> times{0};
};
FaultPlan gFaults[static_cast<size_t>(AAX_Fault::Count)];

// Registration state; touched on the host's main thread only (the mutex guards
// against a host that registers from two threads at once).
std::mutex gRegistrationMutex;
AAX_ICollection* gCollection = nullptr;
bool gRegistered = false;
// The answer of the one describeEffects run, repeated to every later ACFRegisterPlugin call.
int32_t gRegistrationResult = AAX_ERROR_NOT_REGISTERED;
// Filled by ACFRegisterComponent and handed out by address, so each call overwrites what an
// earlier caller was given.
AAX_EffectReadback gReadback;

} // namespace

void AAX_ReportAssertion(const char* file, int32_t line, const char* text, int32_t flags) noexcept
{
    AAX_IHostServices* services = gHostServices.load(std::memory_order_acquire);
    if (!services)
        return;
    // Host exceptions stop here because the function is noexcept; null texts reach the host as "".
    try {
        services->HandleAssertion(file ? file : "", line, text ? text : "", flags);
    } catch (...) {
    }
}

CACFUnknown::CACFUnknown()
{
    gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CACFUnknown::~CACFUnknown()
{
    gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t CACFUnknown::AddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CACFUnknown::Release()
{
    // acq_rel so the thread that drops the last reference sees the other threads' writes before
    // deleting.
    const uint32_t left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

int64_t CACFUnknown::LiveObjects()
{
    return gLiveObjects.load(std::memory_order_relaxed);
}

void AAX_FailNext(AAX_Fault fault, int32_t skip, int32_t times) noexcept
{
    FaultPlan& plan = gFaults[static_cast<size_t>(fault)];
    plan.skip.store(skip, std::memory_order_relaxed);
    plan.times.store(times, std::memory_order_relaxed);
}

void AAX_ClearFaults() noexcept
{
    for (FaultPlan& plan : gFaults) {
        plan.skip.store(0, std::memory_order_relaxed);
        plan.times.store(0, std::memory_order_relaxed);
    }
}

bool AAX_TakeFault(AAX_Fault fault) noexcept
{
    FaultPlan& plan = gFaults[static_cast<size_t>(fault)];
    // times at zero or below turns the fault off whatever skip holds.
    if (plan.times.load(std::memory_order_relaxed) <= 0)
        return false;
    if (plan.skip.load(std::memory_order_relaxed) > 0) {
        plan.skip.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    plan.times.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

AAX_LAYER_EXPORT int32_t ACFStartup(AAX_IHostServices* services)
{
    gHostServices.store(services, std::memory_order_release);
    gStartups.fetch_add(1, std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_LAYER_EXPORT int32_t ACFRegisterPlugin()
{
    try {
        std::lock_guard<std::mutex> lock(gRegistrationMutex);
        // Registration runs once: later calls get the first result, even a failure, without
        // describing again.
        if (gRegistered)
            return gRegistrationResult;
        if (!gCollection)
            gCollection = AAX_NewCollection();
        // When creating the collection fails, gRegistered stays false, so a later call tries
        // again.
        if (!gCollection)
            return AAX_ERROR_NULL_OBJECT;
        gRegistrationResult = describeEffects(gCollection);
        gRegistered = true;
        return gRegistrationResult;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

AAX_LAYER_EXPORT int32_t ACFRegisterComponent(int32_t effectIndex, const AAX_EffectReadback** out)
{
    try {
        if (!out)
            return AAX_ERROR_NULL_OBJECT;
        *out = nullptr;
        std::lock_guard<std::mutex> lock(gRegistrationMutex);
        // Needs a completed ACFRegisterPlugin; out is already cleared, so a refused call leaves
        // the caller no stale pointer.
        if (!gRegistered || !gCollection)
            return AAX_ERROR_NOT_REGISTERED;
        // out points at gReadback even when the read fails, so the caller checks the result first.
        const int32_t result = AAX_ReadEffect(gCollection, effectIndex, &gReadback);
        *out = &gReadback;
        return result;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

AAX_LAYER_EXPORT int32_t ACFGetClassFactory(const char* effectId, int32_t procId, AAX_IACFUnknown** out)
{
    try {
        if (!out)
            return AAX_ERROR_NULL_OBJECT;
        *out = nullptr;
        AAX_CreateObjectProc proc = nullptr;
        {
            std::lock_guard<std::mutex> lock(gRegistrationMutex);
            if (!gRegistered || !gCollection)
                return AAX_ERROR_NOT_REGISTERED;
            // The proc is looked up under the lock but called outside it, so creating an object
            // does not hold up registration calls.
            proc = AAX_FindProc(gCollection, effectId, procId);
        }
        if (!proc)
            return AAX_ERROR_UNKNOWN_OBJECT;
        *out = proc();
        // The created object goes to the caller; a null from the proc reports
        // AAX_ERROR_NULL_OBJECT.
        return *out ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

AAX_LAYER_EXPORT int32_t ACFCanUnloadNow()
{
    // Any live object keeps the module loaded; ACFShutdown does not touch this count.
    return gLiveObjects.load(std::memory_order_acquire) == 0 ? AAX_SUCCESS : AAX_ERROR_OBJECTS_ALIVE;
}

AAX_LAYER_EXPORT int32_t ACFShutdown()
{
    // Clears only the services pointer; the collection and registration state stay until static
    // destruction.
    gHostServices.store(nullptr, std::memory_order_release);
    return AAX_SUCCESS;
}

AAX_LAYER_EXPORT int32_t ACFGetSDKVersion(uint64_t* version)
{
    if (!version)
        return AAX_ERROR_NULL_OBJECT;
    *version = AAX_LAYER_VERSION;
    return AAX_SUCCESS;
}

namespace {
// The module's collection goes with the module.
struct CollectionOwner {
    // Runs during static destruction and frees the collection that ACFRegisterPlugin made.
    ~CollectionOwner() { AAX_DeleteCollection(gCollection); }
} gCollectionOwner;
} // namespace
