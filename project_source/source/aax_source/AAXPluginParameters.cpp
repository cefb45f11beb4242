/*
 * Builds and runs the AAX side of one plug-in instance: it declares the AAX parameters from the
 * core's list, records host-side changes and hands them to the render thread, and runs the core on
 * each render block. Changed parameters are cloned into numbered publications pushed on a
 * lock-free queue, and the publication's number is posted to a data port. The render callback
 * takes every publication whose number is due, merges them per parameter, applies them to the
 * core, and hands the lists and pairs back through two more queues. The host side frees them on
 * later coefficient or timer calls and keeps the in-flight counts that gate new publications.
 */
#include "AAXPluginParameters.h"

#include "AAXGUIPluginConnector.h"
#include "AAXMIDIEventQueue.h"
#include "AAXPluginDescribe.h"
#include "AAXPluginHostConnector.h"
#include "AAXTaperDelegates.h"
#include "denormalguard.h"
#include "plugincore.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <link.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr const char* kFile = "AAXPluginParameters.cpp";
constexpr const char* kDeclarationsFile = "AAXPluginParameters.h";
constexpr const char* kMasterBypassId = "MasterBypassID";
constexpr uint32_t kMaxChannels = kMaxChannelsPerBus;
// Field index of the data-in port that carries the state number: declared in
// describeComponentFields, posted by publishChanges and read by renderCallback.
constexpr uint32_t kStateField = 6;
// Byte size of every folder buffer, terminator included, so a folder keeps at most 259 characters.
constexpr size_t kModuleFolderSize = 260;

// Runs a host-called body and turns any exception into AAX_ERROR_EXCEPTION, so no exception leaves
// a noexcept entry point.
template <class F>
int32_t guarded(F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

double clamp01(double v)
{
    // Written as !(v > 0) so that NaN maps to 0 as well as negatives; for example 1.7 gives 1.0
    // and -0.2 gives 0.
    if (!(v > 0.0))
        return 0.0;
    return v < 1.0 ? v : 1.0;
}

using DoubleNumber = AAX_CNumberDisplayDelegate<double, 2, 0>;
using DoubleUnits = AAX_CUnitDisplayDelegateDecorator<double>;

// Picks the taper delegate that matches the parameter's taper kind over its min..max range; any
// other kind gets a linear taper.
std::unique_ptr<AAX_ITaperDelegate<double>> taperFor(const PluginParameter& p)
{
    switch (p.taper) {
    case Taper::Log:
        return std::make_unique<LogTaperDelegate<double, 1000>>(p.minValue, p.maxValue);
    case Taper::AntiLog:
        return std::make_unique<AntiLogTaperDelegate<double, 1000>>(p.minValue, p.maxValue);
    case Taper::VoltOctave:
        return std::make_unique<VoltOctaveTaperDelegate<double, 1000>>(p.minValue, p.maxValue);
    default:
        return std::make_unique<AAX_CLinearTaperDelegate<double, 0>>(p.minValue, p.maxValue);
    }
}

#ifndef _WIN32
struct ModuleSearch {
    const char* name;
    size_t nameLength;
    char* folder;
};

// Callback for dl_iterate_phdr: a nonzero return stops the walk, so the first loaded object whose
// base file name equals the wanted name wins. When the folder allocation fails, the walk still
// stops and the folder stays null.
int findModule(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    const char* path = info->dlpi_name;
    if (!path || !*path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (std::strcmp(base, search->name) != 0)
        return 0;
    search->folder = new (std::nothrow) char[kModuleFolderSize];
    if (search->folder)
        moduleFolderFromPath(path, search->nameLength, search->folder);
    return 1;
}
#endif

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

AAX_IACFUnknown* createEffectParameters()
{
    try {
        // Any throw from the constructor, including a failed allocation, gives the host null
        // instead.
        return static_cast<CACFUnknown*>(new AAXPluginParameters);
    } catch (...) {
        return nullptr;
    }
}

AAXPluginParameters::AAXPluginParameters()
{
    try {
        // The core is made first because the connectors and the MIDI queue are built around it.
        core = new PluginCore;
        const std::string moduleName = std::string(PluginCore::queryLongName()) + ".aaxplugin";
        if (std::unique_ptr<char[]> folder{getModuleFolder(moduleName.c_str())}) {
            ModuleLocation location;
            location.folderPath = folder.get();
            core->setModuleLocation(location);
        }
        // Only a warning: the build goes on, and markParameterSynchronized reports again for each
        // synchronized parameter past the limit.
        if (core->parameterList.size() > kSynchronizedParameterQueueSize)
            std::fputs("Parameter count exceeds kSynchronizedParameterQueueSize; please adjust queus size in "
                       "AAXPluginParameters",
                       stderr);
        guiConnector = new GUIPluginConnector(core, this);
        hostConnector = new PluginHostConnector(this);
        // The core's value pushes now reach postToHost, which sets the AAX parameters of this
        // object.
        core->hostConnector = hostConnector;
        midiQueue = new AAXMIDIEventQueue(core);
    } catch (...) {
        // Members start null, so deleting those not yet made is harmless; the exception is then
        // rethrown to the factory.
        delete core;
        delete guiConnector;
        delete midiQueue;
        delete hostConnector;
        throw;
    }
}

AAXPluginParameters::~AAXPluginParameters()
{
    delete core;
    delete guiConnector;
    delete midiQueue;
    delete hostConnector;
    // Frees what the render handed back, then every publication still waiting in the state queue,
    // so the in-flight counters return toward zero.
    drainDeferredDeletes();
    // Publications no render took.
    while (numberedStateList* list = stateListQueue.Pop())
        freeList(list);
}

void AAXPluginParameters::replaceCoreForTest(PluginCore* replacement)
{
    // Every holder of the old core is pointed at the replacement; a null replacement leaves no
    // host connector attached.
    delete core;
    core = replacement;
    guiConnector->core = replacement;
    guiConnector->views.core = replacement;
    midiQueue->core = replacement;
    if (replacement)
        replacement->hostConnector = hostConnector;
}

// ---------------------------------------------------------------------------
// Initialisation: the AAX parameters

int32_t AAXPluginParameters::EffectInit()
{
    return guarded([&] { return buildEffectParameters(); });
}

int32_t AAXPluginParameters::EffectReinit()
{
    return guarded([&] {
        // Without a core there is nothing to reset, and reinitialisation still succeeds.
        if (core)
            prepareCoreForController();
        return AAX_SUCCESS;
    });
}

void AAXPluginParameters::prepareCoreForController()
{
    // A rate the host cannot give (a failed query, 0, NaN) would leave the core
    // unreset: 44100 then.
    float rate = 44100.0f;
    float queried = 0.0f;
    // Any failed query, NaN, infinity, zero or negative rate leaves 44100; for example, a query
    // that returns 0 resets the core at 44100.
    if (Controller() && Controller()->GetSampleRate(&queried) == AAX_SUCCESS && std::isfinite(queried) &&
        queried > 0.0f)
        rate = queried;
    if (Controller())
        Controller()->SetSignalLatency(static_cast<int32_t>(core->latencySamples));
    ResetSettings settings;
    settings.sampleRate = static_cast<double>(rate);
    settings.sampleBits = 16;
    core->resetProcessing(settings);
}

// Records a parameter whose changes are published to the render; the two checks only report and
// never refuse the parameter.
void AAXPluginParameters::markParameterSynchronized(const AAX_IParameter& parameter)
{
    mSynchronizedParameters.insert(parameter.Identifier());
    if (!parameter.Automatable())
        AAX_ReportAssertion(kFile, aaxReportLine::notAutomatable, "inParameter.Automatable()", 1);
    if (mSynchronizedParameters.size() > kSynchronizedParameterQueueSize)
        AAX_ReportAssertion(kFile, aaxReportLine::tooManySynchronized,
                            "kSynchronizedParameterQueueSize >= mSynchronizedParameters.size()", 1);
}

int32_t AAXPluginParameters::buildEffectParameters()
{
    {
        // The bypass parameter is added first and always, even without a core;
        // onHostParameterUpdate handles it apart from the published changes.
        auto bypass = std::make_unique<AAX_CParameter<bool>>(
            kMasterBypassId, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
            AAX_CBinaryDisplayDelegate<bool>("off", "on"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(AAX_eParameterType_Discrete);
        const AAX_IParameter* added = bypass.get();
        if (AddParameter(bypass.release()) == AAX_SUCCESS)
            markParameterSynchronized(*added);
    }
    if (!core)
        return AAX_SUCCESS;
    // The core is reset at the host's rate before its parameters are declared.
    prepareCoreForController();

    const bool ownEditor = core->hasOwnEditor;
    for (PluginParameter* p : core->parameterList) {
        if (!p)
            continue;
        const std::string identifier = aaxParameterId(p->controlID).c_str();
        std::unique_ptr<AAX_IParameter> parameter;
        bool synchronized = true;
        // With the core's own editor every parameter becomes a linear double in its actual range;
        // meters map to 0..1, are not automatable, get a leading space on their units, and, like
        // non-automatable values, are not synchronized to the render.
        if (ownEditor) {
            const bool meter = p->valueKind == ValueKind::Meter;
            const double lo = meter ? 0.0 : p->minValue;
            const double hi = meter ? 1.0 : p->maxValue;
            const std::string units = meter ? " " + p->units : p->units;
            auto made = std::make_unique<AAX_CParameter<double>>(
                identifier.c_str(), p->controlName.c_str(), p->defaultValue,
                AAX_CLinearTaperDelegate<double, 0>(lo, hi), DoubleUnits(DoubleNumber(), units.c_str()), !meter);
            made->SetNumberOfSteps(128);
            made->SetType(AAX_eParameterType_Continuous);
            synchronized = !meter && p->valueKind != ValueKind::NonAutomatable;
            parameter = std::move(made);
        } else {
            // Without the core's own editor, meters and non-automatable values get no AAX
            // parameter at all.
            if (p->valueKind == ValueKind::Meter || p->valueKind == ValueKind::NonAutomatable)
                continue;
            // A string list becomes an int32 parameter whose display maps each index 0, 1, 2... to
            // its text; the range and default saturate into int32.
            if (p->valueKind == ValueKind::StringList) {
                std::map<int32_t, std::string> texts;
                for (uint32_t i = 0; i < p->stringList.size(); ++i)
                    texts[static_cast<int32_t>(i)] = p->stringAt(i);
                auto made = std::make_unique<AAX_CParameter<int32_t>>(
                    identifier.c_str(), p->controlName.c_str(), saturatingCast<int32_t>(p->defaultValue),
                    AAX_CLinearTaperDelegate<int32_t, 1>(saturatingCast<int32_t>(p->minValue),
                                                         saturatingCast<int32_t>(p->maxValue)),
                    AAX_CStringDisplayDelegate<int32_t>(texts), true);
                made->SetNumberOfSteps(128);
                made->SetType(AAX_eParameterType_Continuous);
                parameter = std::move(made);
            } else {
                const bool integer = p->valueKind == ValueKind::Int;
                auto made = std::make_unique<AAX_CParameter<double>>(
                    identifier.c_str(), p->controlName.c_str(), p->defaultValue, *taperFor(*p),
                    DoubleUnits(DoubleNumber(), p->units.c_str()), true);
                // An integer parameter is discrete with one step; others are continuous with 128
                // steps and the taper from taperFor.
                made->SetNumberOfSteps(integer ? 1 : 128);
                made->SetType(integer ? AAX_eParameterType_Discrete : AAX_eParameterType_Continuous);
                parameter = std::move(made);
            }
        }
        // The raw pointer is kept to mark the parameter, which happens only when AddParameter
        // reports success.
        const AAX_IParameter* added = parameter.get();
        if (AddParameter(parameter.release()) == AAX_SUCCESS && synchronized)
            markParameterSynchronized(*added);
    }
    return AAX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Host-side slots

int32_t AAXPluginParameters::UpdateParameterNormalizedValue(const char* identifier, double value, int32_t source)
{
    return guarded([&] { return onHostParameterUpdate(identifier, value, source); });
}

int32_t AAXPluginParameters::onHostParameterUpdate(const char* identifier, double value, int32_t source)
{
    // The base class stores the value first; any failure there is returned and nothing is
    // recorded.
    const int32_t result = AAX_CEffectParameters::UpdateParameterNormalizedValue(identifier, value, source);
    if (result != AAX_SUCCESS)
        return result;
    if (std::strcmp(identifier, kMasterBypassId) == 0) {
        // The bypass is read by the render as an atomic flag, so it never goes through the
        // publications.
        masterBypass.store(value > 0.0, std::memory_order_relaxed);
        return AAX_SUCCESS;
    }
    AAX_IParameter* parameter = GetParameter(identifier);
    // Only synchronized parameters are queued, and the set keeps one entry per parameter, so many
    // moves before the next publication give a single pair with the value current at publication
    // time.
    if (parameter && mSynchronizedParameters.count(parameter->Identifier()) != 0) {
        changedParameters.insert(parameter);
        // Values set while a chunk is being restored are marked to be applied without smoothing.
        if (restoring)
            snapParameters.insert(parameter->Identifier());
    }
    return AAX_SUCCESS;
}

int32_t AAXPluginParameters::SetChunk(const void* data, uint32_t size)
{
    // The flag spans the base restore, so every parameter update it triggers is marked for a snap.
    restoring = true;
    const int32_t result = AAX_CEffectParameters::SetChunk(data, size);
    restoring = false;
    return result;
}

int32_t AAXPluginParameters::GenerateCoefficients()
{
    return guarded([&] { return postParameterChanges(); });
}

int32_t AAXPluginParameters::postParameterChanges()
{
    const int32_t result = AAX_CEffectParameters::GenerateCoefficients();
    if (result != AAX_SUCCESS)
        return result;
    // Handed-back items are freed first so the in-flight counts are current before publishChanges
    // checks for room.
    drainDeferredDeletes();
    return publishChanges();
}

bool AAXPluginParameters::roomToPublish() const
{
    // For example, with 255 lists in flight one more fits, but with 1000 pairs in flight and 30
    // changed parameters 1030 exceeds 1024 and the changes are held back.
    return listsMade + 1 <= kStateListQueueSize && pairsMade + changedParameters.size() <= kProcessedPairQueueSize;
}

int32_t AAXPluginParameters::publishChanges()
{
    // Every call takes a new state number and posts it, even when nothing is published, so the
    // render learns each newer number.
    const int64_t state = stateCounter;
    stateCounter += 1;

    // Publish only while what is in flight stays within the queues: otherwise the
    // changes wait and go out, with their newest values, at a later call or from
    // the idle timer once the render has handed enough back.
    const size_t count = changedParameters.size();
    // Held-back changes stay in changedParameters and keep being updated, so their newest values
    // go out later.
    changesHeldBack = count != 0 && !roomToPublish();
    if (count != 0 && !changesHeldBack) {
        auto list = std::make_unique<numberedStateList>();
        list->stateNumber = state;
        list->pairs.reserve(count);
        try {
            for (AAX_IParameter* parameter : changedParameters) {
                auto pair = std::make_unique<AAXValuePair>();
                // The identifier is borrowed from the parameter, and the value is its clone, owned
                // by the pair.
                pair->identifier = parameter->Identifier();
                pair->value = parameter->CloneValue();
                pair->snap = snapParameters.count(parameter->Identifier()) != 0;
                list->pairs.push_back(pair.release()); // reserved: cannot throw
            }
        } catch (...) {
            // On a failed allocation the pairs made so far are deleted, the changes stay pending
            // and are marked held back, and the exception goes on to guarded.
            for (AAXValuePair* pair : list->pairs)
                delete pair;
            changesHeldBack = true;
            throw;
        }
        // The counters grow only once the list is complete, and freeList lowers them again.
        changedParameters.clear();
        snapParameters.clear();
        listsMade += 1;
        pairsMade += list->pairs.size();
        numberedStateList* published = list.release();
        if (stateListQueue.Push(published) != AAX_IContainer::eStatus_Success) {
            AAX_ReportAssertion(kFile, aaxReportLine::statePush, "AAX_IContainer::eStatus_Success == pushResult", 1);
            // A rejected publication is freed at once, which also takes its list and pairs off the
            // counters.
            freeList(published);
        }
    }
    if (!Controller())
        return AAX_ERROR_NOT_INITIALIZED;
    int64_t packet = state;
    // The number is posted after the push, so a render that sees this number also finds its
    // publication on the queue.
    return Controller()->PostPacket(kStateField, &packet, sizeof(packet));
}

int32_t AAXPluginParameters::ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const
{
    return guarded([&] { return fillPrivateDataField(fieldIndex, data, size); });
}

int32_t AAXPluginParameters::fillPrivateDataField(int32_t fieldIndex, void* data, uint32_t size) const
{
    if (!data)
        return AAX_ERROR_NULL_OBJECT;
    // Only field 0, the private data, is filled here; other fields go to the base class.
    if (fieldIndex != 0)
        return AAX_CEffectParameters::ResetFieldData(fieldIndex, data, size);
    if (size != sizeof(void*))
        AAX_ReportAssertion(kFile, aaxReportLine::privateDataSize, "iDataSize == sizeof(pluginPrivateData)", 1);
    // The field is zeroed first and then holds this object's address, which renderCallback copies
    // back out of field 0; a field too small for a pointer stays zeroed.
    std::memset(data, 0, size);
    if (size >= sizeof(void*)) {
        const AAXPluginParameters* self = this;
        std::memcpy(data, &self, sizeof(self));
    }
    return AAX_SUCCESS;
}

int32_t AAXPluginParameters::TimerWakeup()
{
    return guarded([&] { return onIdleTimer(); });
}

int32_t AAXPluginParameters::onIdleTimer()
{
    // The timer also frees handed-back items, so the counters fall even when no coefficient call
    // comes.
    drainDeferredDeletes();
    // Changes held back for want of room must not wait for a coefficient call
    // that may never come (an engine stopped while a knob moved).
    if (changesHeldBack && Controller() && roomToPublish())
        publishChanges();
    return AAX_SUCCESS;
}

int32_t AAXPluginParameters::GetCustomData(uint32_t typeId, uint32_t size, void* data, uint32_t* written) const
{
    return guarded([&] { return shareCorePointers(typeId, size, data, written); });
}

int32_t AAXPluginParameters::shareCorePointers(uint32_t typeId, uint32_t size, void* out, uint32_t* written) const
{
    // Only type 0 is served: two pointers, the GUI connector first and then the core, so the
    // buffer must hold at least two pointers.
    if (typeId != 0)
        return AAX_ERROR_UNIMPLEMENTED;
    if (!out || !written)
        return AAX_ERROR_NULL_OBJECT;
    void* record[2] = {guiConnector, core};
    if (size < sizeof(record))
        return AAX_ERROR_INVALID_SIZE;
    std::memcpy(out, record, sizeof(record));
    *written = sizeof(record);
    return AAX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Hand-back and release (host side)

void AAXPluginParameters::freeList(numberedStateList* list)
{
    // Each pair freed lowers pairsMade, and the list lowers listsMade, keeping the counts that
    // roomToPublish reads.
    for (AAXValuePair* pair : list->pairs) {
        delete pair;
        pairsMade -= 1;
    }
    delete list;
    listsMade -= 1;
}

// All deletion of lists and pairs happens here, on the host side: the render only pushes them onto
// these two queues.
void AAXPluginParameters::drainDeferredDeletes()
{
    while (numberedStateList* list = consumedListQueue.Pop())
        freeList(list);
    while (AAXValuePair* pair = processedPairQueue.Pop()) {
        delete pair;
        pairsMade -= 1;
    }
}

// ---------------------------------------------------------------------------
// Render side

void AAXPluginParameters::handBack(AAXValuePair* pair)
{
    // A failed push is reported only.
    if (processedPairQueue.Push(pair) != AAX_IContainer::eStatus_Success)
        AAX_ReportAssertion(kFile, aaxReportLine::renderPairPush, "AAX_IContainer::eStatus_Success == pushResult", 1);
}

void AAXPluginParameters::collectChangesForState(AAXCollectedChanges& changes, int64_t state)
{
    changes.count = 0;
    // Due publications leave the shared queue first and wait in a local queue, so the head is
    // never read again after it has been taken.
    AAX_CAtomicQueue<numberedStateList, kStateListQueueSize> staging;
    while (numberedStateList* head = stateListQueue.Peek()) {
        const int64_t b = head->stateNumber;
        // A publication is due when its number is at most the port's state, or when the port's
        // state is below -65535 while the number is above 65535. Numbers rise in push order, so
        // the first one not due ends the loop.
        const bool due = b <= state || (state < -65535 && b > 65535);
        if (!due)
            break;
        numberedStateList* taken = stateListQueue.Pop();
        if (taken != head)
            AAX_ReportAssertion(kFile, aaxReportLine::poppedList, "poppedPair == numberedStateList", 1);
        if (!taken)
            break;
        if (staging.Push(taken) != AAX_IContainer::eStatus_Success) {
            AAX_ReportAssertion(kFile, aaxReportLine::stagingPush, "AAX_IContainer::eStatus_Success == pushResult", 1);
            // A publication that does not fit is returned to the host unapplied, with its pairs
            // still inside it.
            consumedListQueue.Push(taken); // its pairs are freed with it, unapplied
        }
    }

    while (numberedStateList* list = staging.Pop()) {
        // Pairs for parameters not yet collected.
        int64_t fresh = 0;
        // Counts the identifiers not yet in the collection, used only to report a collection that
        // would exceed its capacity.
        for (AAXValuePair* pair : list->pairs) {
            bool known = false;
            for (int32_t i = 0; i < changes.count && !known; ++i)
                known = changes.pairs[i]->identifier == pair->identifier;
            fresh += known ? 0 : 1;
        }
        if (AAXCollectedChanges::sCap < changes.count + fresh)
            AAX_ReportAssertion(kDeclarationsFile, aaxReportLine::listCapacity,
                                "sCap >= mSize + (int64_t)inOther.size()", 1);
        for (AAXValuePair* pair : list->pairs) {
            int32_t slot = -1;
            for (int32_t i = 0; i < changes.count; ++i)
                if (changes.pairs[i]->identifier == pair->identifier) {
                    slot = i;
                    break;
                }
            if (slot >= 0) {
                // The newer value replaces the older; a restore mark stays.
                AAXValuePair* older = changes.pairs[slot];
                // For example, with publication 5 setting a gain to 0.2 and publication 6 setting
                // it to 0.4, a state of 6 leaves one slot holding 0.4 and hands the 0.2 pair back;
                // a snap mark from either is kept.
                pair->snap = pair->snap || older->snap;
                changes.pairs[slot] = pair;
                handBack(older);
            } else if (changes.count < AAXCollectedChanges::sCap) {
                changes.pairs[changes.count++] = pair;
            } else {
                AAX_ReportAssertion(kDeclarationsFile, aaxReportLine::pairCapacity, "sCap > mSize", 1);
                handBack(pair); // not applied
            }
        }
        // The pairs now belong to the collection or have been handed back, so the emptied list
        // goes to the host for release without freeing memory here.
        list->pairs.clear(); // keeps its storage: released on the host side
        consumedListQueue.Push(list);
    }
}

void AAXPluginParameters::publishMeterValues(bool bypassed)
{
    if (!core)
        return;
    uint32_t position = 0;
    // Walks every meter parameter through the core's cursor and sends its level as a normalized
    // value.
    while (PluginParameter* p = core->nextParameterOfKind(position, ValueKind::Meter)) {
        // The level is the absolute value clamped to 0..1, so -1.3 gives 1.0; while bypassed every
        // meter reads 0.
        const double level = bypassed ? 0.0 : clamp01(std::fabs(static_cast<double>(p->getValue())));
        SetParameterNormalizedValue(aaxParameterId(p->controlID).c_str(), level);
    }
}

void AAXPluginParameters::processHostBlock(AAX_RenderContext& context, AAXCollectedChanges& changes, int32_t count)
{
    // Values first: the core follows automation while bypassed.
    if (core) {
        // Each collected value is applied before any buffer check, so even a block that is skipped
        // or bypassed still moves the core to the latest values.
        for (int32_t i = 0; i < count; ++i) {
            const AAXValuePair* pair = changes.pairs[i];
            const int64_t id = controlIdFromAAXParameterId(pair->identifier);
            // Identifiers that do not give a control id in 0..UINT32_MAX are ignored.
            if (id < 0 || id > static_cast<int64_t>(UINT32_MAX))
                continue;
            double v = 0.0;
            int32_t integer = 0;
            // Values are read as a double, or else as an int32, which is how string-list
            // parameters arrive; a value readable as neither is skipped.
            if (!pair->value->GetValueAsDouble(&v)) {
                if (!pair->value->GetValueAsInt32(&integer))
                    continue;
                v = static_cast<double>(integer);
            }
            UpdateFlags flags{false, false, false, false, false, true};
            core->setParameterActual(static_cast<uint32_t>(id), v, flags);
            // A restored value also snaps the parameter's smoother, so it takes effect without a
            // glide.
            if (pair->snap)
                if (PluginParameter* p = core->parameterById(static_cast<uint32_t>(id)))
                    PluginBase::snapSmoother(*p);
        }
    }
    if (!core)
        return;

    const AAX_MidiPacketRecord* packets = nullptr;
    uint32_t packetCount = 0;
    if (const auto* node = static_cast<const AAX_IMIDINode*>(context.field[4]))
        if (const AAX_MidiStreamRecord* stream = node->GetNodeBuffer()) {
            packets = stream->packets;
            // The packet count is used only when the packet pointer is not null.
            packetCount = stream->packets ? stream->packetCount : 0;
        }

    const auto* length = static_cast<const int32_t*>(context.field[3]);
    // A missing length or one below one frame skips the block, meters included.
    if (!length || *length < 1)
        return;
    const uint32_t frames = static_cast<uint32_t>(*length);

    uint32_t inputStem = kAAXStemNone;
    uint32_t outputStem = kAAXStemNone;
    if (AAX_IController* controller = Controller()) {
        controller->GetInputStemFormat(&inputStem);
        controller->GetOutputStemFormat(&outputStem);
    }
    // The low 16 bits of each stem format are taken as the channel count, capped at kMaxChannels.
    const uint32_t inChannels = std::min(inputStem & 0xFFFFu, kMaxChannels);
    const uint32_t outChannels = std::min(outputStem & 0xFFFFu, kMaxChannels);
    auto* const* inputs = static_cast<float* const*>(context.field[1]);
    auto* const* outputs = static_cast<float* const*>(context.field[2]);
    if (inChannels == 0 || outChannels == 0 || !inputs || !outputs)
        return;
    // Every channel buffer must be present, or the whole block is skipped.
    for (uint32_t c = 0; c < inChannels; ++c)
        if (!inputs[c])
            return;
    for (uint32_t c = 0; c < outChannels; ++c)
        if (!outputs[c])
            return;

    if (masterBypass.load(std::memory_order_relaxed)) {
        const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
        for (uint32_t c = 0; c < outChannels; ++c) {
            // Output channels beyond the inputs repeat the last input; for example, one input and
            // two outputs copy input 0 into both. memmove covers overlapping buffers, and in-place
            // channels are left untouched.
            const float* source = inputs[std::min(c, inChannels - 1)];
            if (source != outputs[c])
                std::memmove(outputs[c], source, bytes);
        }
        publishMeterValues(true);
        return;
    }

    HostTransport transport;
    // Each transport value starts at zero or false, and each getter that does not write leaves it
    // so.
    if (const auto* node = static_cast<const AAX_IMIDINode*>(context.field[5]))
        if (const AAX_ITransport* t = node->GetTransport()) {
            bool playing = false;
            t->IsTransportPlaying(&playing);
            transport.transportFlag = playing;
            double tempo = 0.0;
            t->GetCurrentTempo(&tempo);
            transport.tempoBpm = tempo;
            int64_t location = 0;
            t->GetCurrentNativeSampleLocation(&location);
            transport.samplePosition = static_cast<uint64_t>(location);
            int32_t numerator = 0;
            int32_t denominator = 0;
            t->GetCurrentMeter(&numerator, &denominator);
            transport.meterNumerator = static_cast<float>(numerator);
            transport.meterDenominator = static_cast<uint32_t>(denominator);
            int64_t ticks = 0;
            t->GetCurrentTickPosition(&ticks);
            transport.transportValue = ticks;
            bool looping = false;
            int64_t loopStart = 0;
            int64_t loopEnd = 0;
            t->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);
            transport.rangeFlag = looping;
            transport.rangeStart = loopStart;
            transport.rangeEnd = loopEnd;
        }

    // The queue is armed with this block's packets before processing, and packetsLeft then tells
    // whether anything is waiting.
    midiQueue->arm(packets, packetCount);
    BufferContext buffer;
    buffer.inputBuffers = const_cast<float**>(inputs);
    buffer.outputBuffers = const_cast<float**>(outputs);
    buffer.inputChannelCount = inChannels;
    buffer.outputChannelCount = outChannels;
    buffer.frameCount = frames;
    buffer.mainFormats.inputFormat = channelFormatFromStemFormat(inputStem);
    buffer.mainFormats.outputFormat = channelFormatFromStemFormat(outputStem);
    buffer.auxFormats.inputFormat = 0;
    buffer.auxFormats.outputFormat = 0;
    buffer.transport = &transport;
    // Without packets the queue would deliver nothing: the frames skip asking it.
    buffer.midiQueue = midiQueue->packetsLeft ? midiQueue : nullptr;
    core->processBuffer(buffer);
    publishMeterValues(false);
}

void renderCallback(AAX_RenderContext* const inInstancesBegin[], const void* inInstancesEnd)
{
    if (!inInstancesBegin)
        return;
    // The guard is held for every instance processed in this call.
    DenormalGuard denormals;
    auto* const* end = static_cast<AAX_RenderContext* const*>(inInstancesEnd);
    for (AAX_RenderContext* const* it = inInstancesBegin; it < end; ++it) {
        AAX_RenderContext* context = *it;
        if (!context || !context->field[0])
            continue;
        AAXPluginParameters* self = nullptr;
        // Field 0 holds the object's address as written by fillPrivateDataField; a zeroed field
        // gives null and the instance is skipped.
        std::memcpy(&self, context->field[0], sizeof(self));
        if (!self)
            continue;
        AAXCollectedChanges changes;
        changes.count = 0;
        // Without a state port nothing is collected, but the block is still processed.
        if (const auto* port = static_cast<const int64_t*>(context->field[kStateField]))
            self->collectChangesForState(changes, *port);
        self->processHostBlock(*context, changes, changes.count);
        // Every collected pair goes back to the host for deletion once the block has used it.
        for (int32_t i = 0; i < changes.count; ++i)
            self->handBack(changes.pairs[i]);
    }
}

// ---------------------------------------------------------------------------
// Description fields and module folder

int32_t describeComponentFields(AAX_IComponentDescriptor* component)
{
    const std::string midiName = std::string(PluginCore::queryPluginName()) + " MIDI In";
    // Field indices here match the context fields the render reads: 0 private data, 1 and 2 audio,
    // 3 length, 4 MIDI, 5 transport, 6 state. Results are OR'd, so any failure leaves a nonzero,
    // combined code.
    int32_t result = AAX_SUCCESS;
    result |= component->AddAudioIn(1);
    result |= component->AddAudioOut(2);
    result |= component->AddAudioBufferLength(3);
    result |= component->AddMIDINode(4, AAX_eMIDINodeType_LocalInput, midiName.c_str(), 0xFFFF);
    result |= component->AddMIDINode(5, AAX_eMIDINodeType_Transport, "Transport", 0xFFFF);
    // Eight bytes hold the object pointer that fillPrivateDataField writes.
    result |= component->AddPrivateData(0, 8, 0);
    // The state number travels as one 8-byte value, matching the int64_t that publishChanges
    // posts.
    result |= component->AddDataInPort(kStateField, 8, 1);
    return result;
}

void moduleFolderFromPath(const char* path, size_t nameLength, char* out)
{
    out[0] = '\0';
    if (!path)
        return;
    // For example, the path /a/b/X.so has 9 characters and the name X.so has 4, giving 9 - 4 - 1 =
    // 4 characters, /a/b. The path is not checked to end with the name.
    const int64_t folderLength =
        static_cast<int64_t>(std::strlen(path)) - static_cast<int64_t>(nameLength) - 1;
    if (folderLength <= 0)
        return;
    const size_t kept = std::min(static_cast<size_t>(folderLength), kModuleFolderSize - 1);
    std::memcpy(out, path, kept);
    out[kept] = '\0';
}

#ifdef _WIN32
char* getModuleFolder(const char* moduleFileName)
{
    if (!moduleFileName || !*moduleFileName)
        return nullptr;
    // The loaded module of that name (the system's narrow code page, as the
    // platform reads narrow names).
    const int nameUnits = MultiByteToWideChar(CP_ACP, 0, moduleFileName, -1, nullptr, 0);
    // The count includes the terminator, so 1 or less means an empty name or a failed conversion.
    if (nameUnits <= 1)
        return nullptr;
    std::wstring name(static_cast<size_t>(nameUnits), L'\0');
    MultiByteToWideChar(CP_ACP, 0, moduleFileName, -1, name.data(), nameUnits);
    HMODULE module = GetModuleHandleW(name.c_str());
    if (!module)
        return nullptr;
    // Its whole file name (a path longer than MAX_PATH is read whole too).
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return nullptr;
        // A length equal to the buffer size means the name was cut, so the buffer doubles until it
        // fits, giving up at 32768 units.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return nullptr;
        path.resize(path.size() * 2);
    }
    std::unique_ptr<char[]> folder(new (std::nothrow) char[kModuleFolderSize]);
    if (!folder)
        return nullptr;
    folder[0] = '\0';
    // The folder length is counted in wide units of the path minus the narrow name length and its
    // separator.
    const int64_t folderLength =
        static_cast<int64_t>(path.size()) - static_cast<int64_t>(std::strlen(moduleFileName)) - 1;
    if (folderLength > 0) {
        // The narrow form, cut (at a whole character) to what the text holds.
        int64_t units = folderLength;
        int bytes = 0;
        // Fewer wide units are converted until the narrow result fits in 259 bytes, so the text
        // ends on a whole character.
        while (units > 0) {
            bytes = WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(units), nullptr, 0, nullptr,
                                        nullptr);
            if (bytes > 0 && static_cast<size_t>(bytes) < kModuleFolderSize)
                break;
            --units;
        }
        if (units > 0) {
            WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(units), folder.get(), bytes, nullptr,
                                nullptr);
            folder[bytes] = '\0';
        }
    }
    // A folder that is empty or cannot be converted still comes back as an empty string; the
    // caller owns the buffer.
    return folder.release();
}
#else
char* getModuleFolder(const char* moduleFileName)
{
    if (!moduleFileName || !*moduleFileName)
        return nullptr;
    ModuleSearch search{moduleFileName, std::strlen(moduleFileName), nullptr};
    // The folder stays null when no loaded object has that base name or its buffer cannot be
    // allocated.
    dl_iterate_phdr(findModule, &search);
    return search.folder;
}
#endif
