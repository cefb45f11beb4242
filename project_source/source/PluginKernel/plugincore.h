// The tube-preamp channel plug-in object: descriptor, parameters, factory
// presets and the per-frame processing through two tube preamps.
#pragma once

#include <cstdint>

#include "classatubepre.h"
#include "pluginbase.h"

// Control IDs of the plug-in's parameters (also the editor's control tags and the
// VST3 parameter IDs). There are no controls 9 and 10.
namespace controlID {
constexpr uint32_t inputLevel_dB = 0;
constexpr uint32_t saturation = 1;
constexpr uint32_t lowShelf_fc = 2;
constexpr uint32_t lowShelfBoostCut_dB = 3;
constexpr uint32_t highShelf_fc = 4;
constexpr uint32_t highShelfBoostCut_dB = 5;
constexpr uint32_t outputLevel_dB = 6;
constexpr uint32_t leftVUMeterIn = 7;
constexpr uint32_t leftVUMeterOut = 8;
constexpr uint32_t loadPreset = 11;
} // namespace controlID

class PluginCore : public PluginBase {
public:
    PluginCore();
    ~PluginCore() override;

    bool processFrame(FrameContext& frame) override;
    // The base's frame loop with the frame's work done in place for the three
    // supported layouts, with the same results, meters, transport and frame arrays,
    // and every frame's MIDI delivery once, in frame order. Stretches of frames in
    // which no smoothed control would move apply the settings once and run the
    // preamps alone (the targets are still looked at every frame); while the
    // controls glide, the next frame's MIDI delivery, smoothing pass and gains and
    // shelf designs run during the current frame's preamp work, which they do not
    // touch. Stereo preamps in their running configuration run in the two lanes of
    // SSE2 registers (PreampLanes); within a stretch at rest the frames of either
    // layout are pipelined, the four triode stages working on four consecutive
    // frames at once. Other layouts, channel counts that do not match the layout,
    // aux buses and sample-accurate automation take the base's loop.
    bool processBuffer(BufferContext& buffer) override;
    bool setParameterActual(uint32_t controlID, double actual, UpdateFlags& flags) override;
    bool setParameterNormalized(uint32_t controlID, double normalized, UpdateFlags& flags) override;
    // Does nothing (false). Final and inline, so that the per-frame smoothing pass
    // costs no call for it.
    bool onParameterUpdated(uint32_t, double, UpdateFlags&) final { return false; }
    // Writes the bound variables and starts the block's meter sums.
    bool beginBuffer(BufferContext& buffer) override;
    // Publishes the meters, then resets each preamp whose state is no longer
    // finite (see resetPreampsNotFinite). Each meter carries the RMS of the
    // values its variable took in the block's frames (see meterSums).
    bool endBuffer(BufferContext& buffer) override;
    // Stores the rate, resets both preamps and retunes the smoothers. A rate that
    // is not finite or not above 0 is refused (false) and changes nothing.
    bool resetProcessing(ResetSettings& settings) override;
    bool setModuleLocation(ModuleLocation& location) override;
    // An edit of the "Presets" list (control 11) pushes the values of the preset
    // named by the chosen entry to the host connector. Always false.
    bool onEditorEdit(uint32_t controlID, double actual) override;
    bool handleMessage(CoreMessage& message) override;
    bool handleMidiEvent(MidiEventData& event) override;
    bool reservedHook() override;

    bool buildParameters();
    bool buildFactoryPresets();

    // Static descriptor queries: usable before any core exists.
    static const char* queryLongName();
    static const char* queryPluginName();
    static const char* queryShortName();
    static uint32_t queryPluginKind();
    static uint32_t queryFourCharCode();
    static const char* queryClassIdText();
    static const char* queryDeveloperName();
    static const char* queryDeveloperEmail();
    static const char* queryDeveloperUrl();
    static const char* queryViewFactoryName();

    // The "Presets" list (control 11) and the factory presets are stored in
    // different orders; entry and preset are matched by name. These two lookups
    // are the one place that knows the mapping.
    static constexpr uint32_t presetListEntryCount = 11;
    static constexpr uint32_t noPreset = 0xFFFFFFFFu;
    // Preset index for a list entry; noPreset when the entry does not exist.
    static uint32_t presetIndexForListEntry(uint32_t listEntry);
    // List entry for a preset index; noPreset when the preset does not exist.
    static uint32_t listEntryForPresetIndex(uint32_t presetIndex);
    // List entry chosen by a value of control 11: truncated toward zero with
    // saturation; NaN, negative or too large values give noPreset.
    static uint32_t listEntryFromValue(double actual);

    // Configured by the core alone (it skips handing them settings they already hold).
    ClassATubePre leftPreamp;  // the left or only channel
    ClassATubePre rightPreamp; // the right channel

    // Variables bound to the parameters of the same control ID names.
    double inputLevel_dB = 0.0;
    double saturation = 0.0;
    double lowShelf_fc = 0.0;
    double lowShelfBoostCut_dB = 0.0;
    double highShelf_fc = 0.0;
    double highShelfBoostCut_dB = 0.0;
    double outputLevel_dB = 0.0;
    int32_t loadPreset = 0;
    // Each frame writes its input and output sample (stereo: the mean of both);
    // the end of a block leaves in each the RMS of the values the block's frames
    // wrote, which the meter parameter then takes.
    float leftVUMeterIn = 0.0f;
    float leftVUMeterOut = 0.0f;

private:
    // The squares of the meter variables' values in the block's frames so far,
    // in double, and the number of frames that wrote them. A meter that showed
    // one frame's sample would freeze on a tone whose period divides the block
    // at a level set by where playback started; the block's RMS does not.
    struct MeterSums {
        double in = 0.0;
        double out = 0.0;
        uint32_t frames = 0;
        inline void add(float meterIn, float meterOut)
        {
            addIn(meterIn);
            addOut(meterOut);
        }
        // A pipelined frame's input is known before its output: each sum still
        // takes its values in frame order.
        inline void addIn(float meterIn)
        {
            in += static_cast<double>(meterIn) * meterIn;
            ++frames;
        }
        inline void addOut(float meterOut) { out += static_cast<double>(meterOut) * meterOut; }
    };
    MeterSums meterSums;
    // The meter variables := the RMS of the block's values (unchanged when no
    // frame wrote them).
    void publishMeterRms();

    // Smoothed parameters watched while the controls stand still: the target each
    // was at rest for.
    static constexpr uint32_t maxWatched = 16;
    struct RestWatch {
        const std::atomic<float>* target[maxWatched];
        uint32_t bits[maxWatched];
        uint32_t count = 0;
    };
    // Whether every smoothed parameter is at rest for the target it holds now
    // (the smoothing pass would change nothing); fills the watch when so.
    bool controlsAtRest(RestWatch& watch) const;
    // Whether a watched target has changed since the watch was filled.
    static inline bool targetsMoved(const RestWatch& watch);

    // The smoothing pass over parameters bound to a double alone, with the core's
    // onParameterUpdated (which does nothing) left out: the same stores as
    // smoothParameters(*this). Filled at block start; not valid when a smoothed
    // parameter has another binding.
    struct SmoothedLane {
        PluginParameter* parameter;
        double* bound; // unboundLaneSink when the parameter has no bound variable
    };
    bool fillSmoothedLanes();
    inline bool smoothLanes();
    SmoothedLane smoothedLanes[maxWatched] = {};
    uint32_t smoothedLaneCount = 0;
    // Takes the stores of lanes without a bound variable, so that every lane stores
    // alike; nothing reads it.
    double unboundLaneSink = 0.0;

    // Whether the stages of the preamps a layout runs (the left one, and for stereo
    // the right one) are in their running configuration. Looked at once the first
    // frame of a stretch or run has applied its settings: what the frames after it
    // change (drive, gains, shelves) leaves the configuration as it is.
    inline bool preampsRunning(bool stereo) const;

    // This frame's settings from the bound variables.
    inline TubePreSettings boundSettings() const;

    // Gives both preamps this frame's settings. Applying the same settings twice
    // changes nothing, so while the controls stand still (the settings equal, bit
    // for bit, those both preamps last received, and no reset came in between) the
    // preamps are left as they are. With rightIdle (a mono frame, which runs the
    // left preamp alone) the right preamp may be left behind.
    void applyPreampSettings(const TubePreSettings& s, bool rightIdle);
    // Gives the right preamp the settings the left one holds, when it was left behind.
    void catchUpRightPreamp();

    // A NaN or infinite sample can leave NaN in a stage's recursion, which then
    // turns every later sample of that channel into NaN. Once a block, each preamp
    // whose state is not finite is reset as resetProcessing resets it, so that the
    // next block starts clean; preamps with finite state are left as they are. The
    // samples themselves are not looked at.
    void resetPreampsNotFinite();

    // While the controls glide, the next frame's gains and shelf designs are made
    // here during the current frame's preamp work. It follows the left preamp's
    // settings state step by step, and the preamps take from it what their signal
    // path reads frame by frame and the rest when the glide's run of frames ends.
    ClassATubePre designAhead;

    TubePreSettings appliedSettings;
    bool preampsInStep = false; // appliedSettings is what the left preamp holds, and the right one unless behind
    // Mono frames leave the right preamp behind: it holds older settings and takes
    // appliedSettings in one step before it runs again. One step gives the same
    // gains and designs as the steps it stands for as long as none of those
    // settings holds a NaN (a NaN compares as "no change" and would make the
    // result depend on the steps), so a settings change with a NaN, or onto a right
    // preamp holding one, is given to both preamps at once.
    bool rightBehind = false;
    bool rightHeldNaN = false; // the settings the right preamp last received hold a NaN
};
