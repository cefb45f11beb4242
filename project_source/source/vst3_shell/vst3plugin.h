// The effect as a VST3 host sees it: audio processor and edit controller in one
// object, owning the plug-in core between initialize and terminate.
#pragma once

#include "vst3queues.h"
#include "vst3restartrequest.h"

#include "vst3platform/singlecomponenteffect.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <atomic>
#include <cstdint>
#include <vector>

class PluginBase;
class PluginCore;

namespace Steinberg {
namespace Vst {
namespace Zelvo {

constexpr ParamID bypassParameterId = 0x20000;
constexpr ParamID presetParameterId = 0x70727374;

class GUIPluginConnector;
class PluginEditor;
class PluginHostConnector;

class VST3Plugin : public SingleComponentEffect, public IMidiMapping
{
public:
    VST3Plugin ();
    ~VST3Plugin () override;

    /** The class's create function: a new object as its IAudioProcessor, or null. */
    static FUnknown* createInstance (void* context);

    //--- IPluginBase
    tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;
    tresult PLUGIN_API terminate () SMTG_OVERRIDE;

    //--- IEditController
    tresult PLUGIN_API setComponentState (IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API setComponentHandler (IComponentHandler* handler) SMTG_OVERRIDE;
    tresult PLUGIN_API setParamNormalized (ParamID tag, ParamValue value) SMTG_OVERRIDE;
    ParamValue PLUGIN_API getParamNormalized (ParamID tag) SMTG_OVERRIDE;
    IPlugView* PLUGIN_API createView (FIDString name) SMTG_OVERRIDE;
    int32 PLUGIN_API getParameterCount () SMTG_OVERRIDE;
    tresult PLUGIN_API getParameterInfo (int32 paramIndex, ParameterInfo& info) SMTG_OVERRIDE;
    tresult PLUGIN_API getParamStringByValue (ParamID tag, ParamValue valueNormalized,
                                              String128 string) SMTG_OVERRIDE;
    tresult PLUGIN_API getParamValueByString (ParamID tag, TChar* string,
                                              ParamValue& valueNormalized) SMTG_OVERRIDE;
    ParamValue PLUGIN_API normalizedParamToPlain (ParamID tag, ParamValue valueNormalized) SMTG_OVERRIDE;
    ParamValue PLUGIN_API plainParamToNormalized (ParamID tag, ParamValue plainValue) SMTG_OVERRIDE;

    //--- IUnitInfo
    tresult PLUGIN_API getUnitInfo (int32 unitIndex, UnitInfo& info) SMTG_OVERRIDE;
    int32 PLUGIN_API getProgramListCount () SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramListInfo (int32 listIndex, ProgramListInfo& info) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramName (ProgramListID listId, int32 programIndex,
                                       String128 name) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramInfo (ProgramListID listId, int32 programIndex,
                                       CString attributeId, String128 attributeValue) SMTG_OVERRIDE;
    tresult PLUGIN_API hasProgramPitchNames (ProgramListID listId, int32 programIndex) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramPitchName (ProgramListID listId, int32 programIndex,
                                            int16 midiPitch, String128 name) SMTG_OVERRIDE;
    tresult setProgramName (ProgramListID listId, int32 programIndex, const String128 name) SMTG_OVERRIDE;

    //--- IComponent
    tresult PLUGIN_API setActive (TBool state) SMTG_OVERRIDE;
    tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE;

    //--- IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples () SMTG_OVERRIDE;
    tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
    tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples () SMTG_OVERRIDE;

    //--- IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment (int32 busIndex, int16 channel,
                                                    CtrlNumber midiControllerNumber,
                                                    ParamID& id) SMTG_OVERRIDE;

    //--- ComponentBase
    tresult receiveText (const char8* text) SMTG_OVERRIDE;

    /** The controller's road for a value (host, editor, preset push): the controller
        parameter and the core parameter take it; a program change loads a preset. */
    tresult setControllerValue (ParamID id, ParamValue normalized);
    /** A value pushed by the core: the core takes the actual value, the controller its
        normalized value clamped to 0..1. */
    void applyPushedValue (ParamID id, double actual);
    /** Tells the host (when it gave a component handler) that parameter values
        changed, by the first delivery path it offers (see RestartRequest). */
    void notifyHostValuesChanged ();
    /** The pending restart and the scopes of calls into the plug-in. */
    RestartRequest& restartRequest () { return restarts; }
    /** The kernel VST3 channel-format code of a speaker arrangement (0 when none fits). */
    static uint32_t channelFormatFromArrangement (SpeakerArrangement arrangement);

    /** A view leaves the list of live views (its destructor calls this). */
    void forgetView (PluginEditor* view);
    std::size_t getNumViews () const { return views.size (); }
    const std::vector<PluginEditor*>& liveViews () const { return views; }
    GUIPluginConnector* guiConnector () const { return guiPluginConnector; }

    /** The core while initialised (for the connectors and tests in the same module). */
    PluginBase* core () const { return pluginCore; }
    bool isBypassed () const { return pluginSideBypass.load (std::memory_order_relaxed); }

    tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) SMTG_OVERRIDE;
    REFCOUNT_METHODS (SingleComponentEffect)
    OBJ_METHODS (VST3Plugin, SingleComponentEffect)

private:
    struct StateValues;

    /** A host query into the controller: it sends a pending restart first (see
        RestartRequest::Query), and no exception crosses back to the host (a
        query that throws answers `failed`). */
    template <typename Result, typename Call>
    Result hostQuery (Result failed, Call call) noexcept;

    tresult initializePlugin (FUnknown* context);
    tresult terminatePlugin ();
    tresult processHostBlock (ProcessData& data);
    void applyInputParameterChanges (ProcessData& data);
    void publishMeterValues (ProcessData& data, bool bypassed);
    void snapSmoothersIfAsked ();
    tresult readState (IBStream* stream, StateValues& out);
    tresult restoreBypass (const StateValues& restored);
    tresult loadPreset (ParamValue normalized);
    void setControllerNormalized (ParamID id, double normalized);
    void resetCore ();
    void rebuildMainBuses (SpeakerArrangement in, SpeakerArrangement out);
    Parameter* presetListParameter ();

    uint32 latencyInSamples = 0;
    PluginBase* pluginCore = nullptr;
    PluginHostConnector* pluginHostConnector = nullptr;
    GUIPluginConnector* guiPluginConnector = nullptr;
    std::vector<PluginEditor*> views; // live views, not owned: the host owns them
    RestartRequest restarts {*this};
    VSTMIDIEventQueue* midiEventQueue = nullptr;
    std::atomic<bool> pluginSideBypass {false};
    bool hasSidechain = false;
    std::vector<VSTParamUpdateQueue*> parameterUpdateQueues;
    uint32 sampleAccurateGranularity = 1;
    bool useSampleAccurateAutomation = false;

    bool active = false;
    std::atomic<bool> snapRequested {false};
    SpeakerArrangement inputArrangement = 0;
    SpeakerArrangement outputArrangement = 0;
    std::vector<double> upperLimits; // per parameter-list entry: range top raised to the presets
    float scratchOutput[4096] = {};  // sink for output channels the host left null
};

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
