// A VST3 plug-in loaded in JUCE's VST3 hosting, driven the way a DAW drives it:
// scan, bus layouts, parameters, programs, offline rendering and saved state.
#pragma once

#include "preset_names.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::host {

// Every failure the host reports to its user: one line, no stack.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// JUCE's runtime (message manager and friends) for as long as it lives; the
// creating thread becomes the message thread, on which every HostSession call
// must run. Create one before any HostSession and destroy it after the last.
class JuceScope {
public:
    JuceScope();
    ~JuceScope();
    JuceScope(const JuceScope&) = delete;
    JuceScope& operator=(const JuceScope&) = delete;

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

enum class Layout { Mono, MonoStereo, Stereo, StereoMono };

struct LayoutChannels {
    int inputs;
    int outputs;
};

LayoutChannels channelsOf(Layout layout);
std::string layoutName(Layout layout);                // "mono", "mono-stereo", ...
std::optional<Layout> parseLayout(const std::string& text);

struct BusInfo {
    bool isInput = false;
    std::string name;
    int channels = 0;
};

struct ParameterInfo {
    int index = 0;              // position in the host's parameter list
    std::uint32_t id = 0;       // VST3 parameter id
    std::string name;
    std::string units;
    float defaultNormalized = 0.0f;
    std::string defaultText;    // the plug-in's own texts for default, 0 and 1
    std::string minText;
    std::string maxText;
    int steps = 0;              // 0: continuous
    bool automatable = false;
    bool readOnly = false;
    bool isBypass = false;
    bool isProgramChange = false;
    bool isList = false;
};

struct ScanInfo {
    int classCount = 0;         // audio classes the module offers (the first is loaded)
    std::string name;
    std::string vendor;
    std::string category;
    std::string version;
    std::string uid;
    bool isInstrument = false;
    bool acceptsMidi = false;
    std::vector<BusInfo> buses;
    std::vector<std::pair<Layout, bool>> layouts;   // requested layout, supported
    std::vector<ParameterInfo> parameters;
    std::vector<std::string> programs;
    std::vector<std::string> programMenuNames;  // the editor's menu name of each program, or empty
    double tailSeconds = 0.0;
    int latencySamples = 0;
};

struct Automation {
    juce::AudioProcessorParameter* parameter = nullptr;
    float fromNormalized = 0.0f;
    float toNormalized = 0.0f;
};

struct RenderOptions {
    double sampleRate = 48000.0;
    int blockSize = 256;
    Layout layout = Layout::Stereo;
    std::optional<int> program;                              // factory program index
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> sets; // normalized
    std::vector<Automation> automations;                     // linear over the render
    bool bypass = false;
};

struct Levels {
    double rmsDb = 0.0;     // over all samples of all channels; -inf for silence
    double peakDb = 0.0;
    std::int64_t nonFinite = 0;
    std::int64_t subnormal = 0;
};

// Levels over a stream of blocks.
class LevelMeter {
public:
    // The first n samples of channels 0 .. channels-1.
    void add(const juce::AudioBuffer<float>& buffer, int channels, int n);
    Levels levels() const;

private:
    double sum = 0.0;
    double peak = 0.0;
    std::int64_t count = 0;
    std::int64_t nonFinite = 0;
    std::int64_t subnormal = 0;
};

Levels measure(const juce::AudioBuffer<float>& buffer);

// The first sample that is not a finite number among the first n samples of
// channels 0 .. channels-1, in time order (within a frame, the lower channel).
struct SampleAt {
    int frame = 0;
    int channel = 0;
    float value = 0.0f;
};
std::optional<SampleAt> firstNonFinite(const juce::AudioBuffer<float>& buffer, int channels, int n);
// "the sample at frame F of channel C is NaN" (or "infinite"); frames counted
// from 0 (offset by firstFrame), channels from 1.
std::string describeNonFinite(const SampleAt& sample, std::int64_t firstFrame);
std::string formatDb(double db);

// Where a streamed render takes its input and puts its output, block by block.
class RenderIO {
public:
    virtual ~RenderIO() = default;
    // The layout that will run, once known and before the first block.
    virtual void start(Layout) {}
    // Fills the first n samples of channels 0 .. inputChannels-1.
    virtual void readInput(juce::AudioBuffer<float>& block, int n) = 0;
    // The first n samples of the output channels of the running layout.
    virtual void writeOutput(const juce::AudioBuffer<float>& block, int n) = 0;
};

struct RenderResult {
    juce::AudioBuffer<float> output;
    Layout layout = Layout::Stereo;       // the layout that ran
    std::string layoutNote;               // set when the requested one was refused
};

struct StateReport {
    std::size_t savedBytes = 0;           // the host's saved state (its container)
    std::size_t componentBytes = 0;       // the plug-in's own component state inside it
    std::size_t changedBytes = 0;
    std::size_t resavedBytes = 0;
    bool changeAltersState = false;       // the changed state differs from the first save
    bool valuesRestored = false;          // every parameter value came back
    bool identical = false;               // re-saved state equals the first save, byte for byte
    std::vector<std::string> mismatches;  // parameters that did not come back
};

class HostSession {
public:
    // Loads the bundle and creates the plug-in's first class; throws HostError.
    explicit HostSession(const std::string& bundlePath);
    ~HostSession();

    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    juce::AudioPluginInstance& plugin() { return *instance; }
    const juce::PluginDescription& description() const { return desc; }

    ScanInfo scan();

    // Parameter by VST3 id or by name (compared by looseKey).
    juce::AudioProcessorParameter* findParameter(const std::string& key);
    // Normalized value for a value in the parameter's own units (or a list
    // entry's text); throws HostError for text the plug-in does not take or a
    // value outside the parameter's range.
    float normalizedFor(juce::AudioProcessorParameter& parameter, const std::string& text);
    std::uint32_t parameterId(const juce::AudioProcessorParameter& parameter) const;
    // The plug-in's text for the parameter's current value.
    std::string valueText(juce::AudioProcessorParameter& parameter);

    // The parameter behind the editor's "Presets" menu: a list named
    // "Presets" that is not the program-change parameter. Setting it from the
    // host moves only the menu's label; null when the plug-in has none.
    juce::AudioProcessorParameter* presetMenuParameter();
    // The factory programs with their menu names.
    PresetNames presetNames();
    // Program by index, program name or menu name (see PresetNames); "DEFAULT"
    // gives nullopt (the plug-in's defaults, no program change). Throws
    // HostError listing the accepted names.
    std::optional<int> findProgram(const std::string& key);

    // Low-level driving, as a DAW does it.
    Layout prepare(double sampleRate, int maxBlockSize, Layout wanted, std::string* note = nullptr);
    void selectProgram(int index);
    void setParameter(juce::AudioProcessorParameter& parameter, float normalized);
    void processBlock(juce::AudioBuffer<float>& buffer, bool bypassed);
    void release();

    // Renders the whole input (1 or 2 channels, adapted to the layout) in blocks.
    RenderResult render(const juce::AudioBuffer<float>& input, const RenderOptions& options);
    // The same, streamed: frames of inputChannels (1 or 2) through io. The
    // result holds the layout and its note; its output stays empty.
    RenderResult render(std::int64_t frames, int inputChannels, RenderIO& io, const RenderOptions& options);

    // Brings the plug-in onto its current parameter values before the next
    // block, without a glide: the state is saved and restored.
    void settle();

    StateReport stateRoundTrip();

private:
    juce::PluginDescription desc;
    int classCount = 0;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool prepared = false;
};

}  // namespace tarvik::host
