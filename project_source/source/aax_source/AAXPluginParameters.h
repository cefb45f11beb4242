// The AAX effect-parameters object of one plug-in instance: owns the core, the
// connectors and the MIDI queue, declares the AAX parameters, and carries the
// parameter changes to the render callback in numbered publications.
#pragma once

#include "aax_layer/AAX_Description.h"
#include "aax_layer/AAX_Parameters.h"
#include "aax_layer/AAX_Render.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class PluginCore;
class GUIPluginConnector;
class PluginHostConnector;
class AAXMIDIEventQueue;
struct AAX_RenderContext;
void renderCallback(AAX_RenderContext* const inInstancesBegin[], const void* inInstancesEnd);

// One value on its way to the render: the parameter's identifier (borrowed; the
// parameter outlives the pair) and a copy of its value (owned).
struct AAXValuePair {
    const char* identifier = nullptr;
    AAX_IParameterValue* value = nullptr;
    bool snap = false; // a restored value: applied without a glide
    ~AAXValuePair() { delete value; }
};

// One publication: a state number and its pairs. The pair storage is made at
// publication; the render only empties the list (no heap release there).
struct numberedStateList {
    int64_t stateNumber = 0;
    std::vector<AAXValuePair*> pairs;
};

// The render's collected changes: one slot per parameter, on the render's stack.
struct AAXCollectedChanges {
    static constexpr int32_t sCap = 256;
    AAXValuePair* pairs[sCap];
    int32_t count = 0;
};

constexpr size_t kSynchronizedParameterQueueSize = 64;
constexpr size_t kStateListQueueSize = 256;
constexpr size_t kProcessedPairQueueSize = 1024;

// Assertion report lines.
namespace aaxReportLine {
constexpr int32_t renderPairPush = 614;
constexpr int32_t statePush = 719;
constexpr int32_t notAutomatable = 743;
constexpr int32_t tooManySynchronized = 746;
constexpr int32_t privateDataSize = 799;
constexpr int32_t poppedList = 843;
constexpr int32_t stagingPush = 845;
constexpr int32_t pairCapacity = 251;  // in the declarations
constexpr int32_t listCapacity = 269;  // in the declarations
} // namespace aaxReportLine

class AAXPluginParameters : public AAX_CEffectParameters, public CACFUnknown {
public:
    AAXPluginParameters();
    ~AAXPluginParameters() override;

    // --- AAX_CEffectParameters slots ---
    int32_t UpdateParameterNormalizedValue(const char* identifier, double value, int32_t source) override;
    int32_t GenerateCoefficients() override;
    int32_t ResetFieldData(int32_t fieldIndex, void* data, uint32_t size) const override;
    int32_t TimerWakeup() override;
    int32_t GetCustomData(uint32_t typeId, uint32_t size, void* data, uint32_t* written) const override;
    int32_t SetChunk(const void* data, uint32_t size) override;

    // Under their own names.
    int32_t onHostParameterUpdate(const char* identifier, double value, int32_t source);
    int32_t postParameterChanges();
    int32_t fillPrivateDataField(int32_t fieldIndex, void* data, uint32_t size) const;
    int32_t onIdleTimer();
    int32_t shareCorePointers(uint32_t typeId, uint32_t size, void* out, uint32_t* written) const;
    int32_t buildEffectParameters();
    void markParameterSynchronized(const AAX_IParameter& parameter);

    // --- render side ---
    void collectChangesForState(AAXCollectedChanges& changes, int64_t state);
    void processHostBlock(AAX_RenderContext& context, AAXCollectedChanges& changes, int32_t count);
    void publishMeterValues(bool bypassed);
    void drainDeferredDeletes();

    // --- for tests ---
    PluginCore* pluginCore() const { return core; }
    GUIPluginConnector* editorConnector() const { return guiConnector; }
    size_t listsInFlight() const { return listsMade; }
    size_t pairsInFlight() const { return pairsMade; }
    bool isBypassed() const { return masterBypass.load(std::memory_order_relaxed); }
    // The core pointer for tests that flip its descriptor before initialisation.
    void replaceCoreForTest(PluginCore* replacement);

protected:
    int32_t EffectInit() override;
    // Attached again after Uninitialize: the core takes the new controller's rate
    // and the controller the latency, as at the first initialisation.
    int32_t EffectReinit() override;

private:
    friend void renderCallback(AAX_RenderContext* const inInstancesBegin[], const void* inInstancesEnd);
    void prepareCoreForController();
    // One publication of the changed parameters (when they fit in flight) and the
    // post of its state number.
    int32_t publishChanges();
    bool roomToPublish() const;
    void freeList(numberedStateList* list);
    void handBack(AAXValuePair* pair);

    std::set<std::string> mSynchronizedParameters;
    int64_t stateCounter = 0;
    std::set<AAX_IParameter*> changedParameters;
    std::set<const char*> snapParameters; // restored since the last publication
    bool restoring = false;
    bool changesHeldBack = false; // changes left unpublished for want of room
    AAX_CAtomicQueue<numberedStateList, kStateListQueueSize> stateListQueue;
    AAX_CAtomicQueue<numberedStateList, kStateListQueueSize> consumedListQueue;
    AAX_CAtomicQueue<AAXValuePair, kProcessedPairQueueSize> processedPairQueue;
    std::atomic<bool> masterBypass{false};
    PluginCore* core = nullptr;
    GUIPluginConnector* guiConnector = nullptr;
    PluginHostConnector* hostConnector = nullptr;
    AAXMIDIEventQueue* midiQueue = nullptr;
    // Host side: publications and pairs made and not yet freed.
    size_t listsMade = 0;
    size_t pairsMade = 0;
};

// The effect-parameters factory (proc id 0): a new object, or null.
AAX_IACFUnknown* createEffectParameters();
// The native process procedure of every component.
void renderCallback(AAX_RenderContext* const inInstancesBegin[], const void* inInstancesEnd);
// The component's fields, in field-index order of the render context.
int32_t describeComponentFields(AAX_IComponentDescriptor* component);

// The folder of a loaded module found by its file name: a new char[260] text owned
// by the caller, or null when no loaded object has that name.
char* getModuleFolder(const char* moduleFileName);
// The folder part of a module path: path length - name length - 1 characters, cut
// to fit 260 bytes; "" when that is not positive. Writes into out[260].
void moduleFolderFromPath(const char* path, size_t nameLength, char* out);
