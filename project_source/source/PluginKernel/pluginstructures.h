// Records and interfaces through which the shells drive the plug-in kernel.
//
// Everything crossing the shell/kernel boundary travels in these plain records,
// passed by reference for the length of one call, or through the three small
// interfaces the kernel calls and each shell implements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Frame arrays and channel loops never index more than this many channels per bus.
constexpr uint32_t kMaxChannelsPerBus = 128;

// Channel-format codes (uint32). Only the named three are declared by the plug-in
// core; the remaining codes 3..26 are defined by channelCountOf().
struct ChannelFormat {
    enum : uint32_t {
        None = 0,
        Mono = 1,
        Stereo = 2,
    };
};

// Number of channels of a channel-format code (0 for unknown codes and for code 21).
uint32_t channelCountOf(uint32_t channelFormat);

// Channel-format code chosen for a bare channel count (aux buses); 0 when none fits.
uint32_t channelFormatFromChannelCount(uint32_t channelCount);

struct ChannelFormatPair {
    uint32_t inputFormat = ChannelFormat::Stereo;
    uint32_t outputFormat = ChannelFormat::Stereo;
};

// Transport of the current block; owned, cleared and filled by the shell.
struct HostTransport {
    uint64_t samplePosition = 0; // processBuffer adds 1 after every frame
    double timeSeconds = 0.0;    // processBuffer adds 1 / sampleRate after every frame
    double tempoBpm = 0.0;
    float meterNumerator = 0.0f;
    uint32_t meterDenominator = 0;
    uint64_t reservedBlock[8] = {}; // cleared by the shells, otherwise unused
    bool transportFlag = false;
    int64_t transportValue = 0;
    bool rangeFlag = false;
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
};

class IMidiEventQueue;
class IParameterUpdateQueue;

// One audio block, built by the shell on its stack.
struct BufferContext {
    float** inputBuffers = nullptr;
    float** outputBuffers = nullptr;
    float** auxInputBuffers = nullptr;
    float** auxOutputBuffers = nullptr;
    uint32_t inputChannelCount = 0;
    uint32_t outputChannelCount = 0;
    uint32_t auxInputChannelCount = 0;
    uint32_t auxOutputChannelCount = 0;
    uint32_t frameCount = 0;
    ChannelFormatPair mainFormats;
    ChannelFormatPair auxFormats;
    uint64_t reserved1 = 0;
    uint64_t reserved2 = 0;
    uint64_t reserved3 = 0;
    HostTransport* transport = nullptr;
    IMidiEventQueue* midiQueue = nullptr;
};

// One sample frame, built by processBuffer on its stack.
struct FrameContext {
    float* inputFrame = nullptr;
    float* outputFrame = nullptr;
    float* auxInputFrame = nullptr;
    float* auxOutputFrame = nullptr;
    uint32_t inputChannelCount = 0;
    uint32_t outputChannelCount = 0;
    uint32_t auxInputChannelCount = 0;
    uint32_t auxOutputChannelCount = 0;
    ChannelFormatPair mainFormats;
    ChannelFormatPair auxFormats;
    uint32_t frameIndex = 0;
    uint64_t reserved1 = 0;
    uint64_t reserved2 = 0;
    uint64_t reserved3 = 0;
    HostTransport* transport = nullptr;
    IMidiEventQueue* midiQueue = nullptr;
};

struct ResetSettings {
    double sampleRate = 44100.0;
    uint32_t sampleBits = 16; // as the shell states it; the kernel does not read it
};

struct ModuleLocation {
    const char* folderPath = nullptr; // borrowed for the call only
};

// Where a parameter update came from and how it is applied.
struct UpdateFlags {
    bool fromSmoothing = false;
    bool fromUpdateQueue = false;
    bool spareFlag = false;
    bool variableWritten = false;
    bool bufferStartSync = false;
    bool useTaper = true;
};

struct PresetValue {
    uint32_t controlID = 0;
    double value = 0.0; // actual units
};

struct PresetInfo {
    PresetInfo() = default;
    PresetInfo(uint32_t presetIndex, const std::string& presetName) : index(presetIndex), name(presetName) {}

    uint32_t index = 0;
    std::string name;
    std::vector<PresetValue> presetParameters; // one per parameter, in parameter-list order
};

enum CoreMessageCode : uint32_t {
    GUI_OPENED = 0,
    GUI_CLOSING = 1,
    GUI_TIMER_TICK = 2,
    CUSTOM_VIEW_ATTACHED = 3,
    CUSTOM_VIEW_DETACHED = 4,
    SUB_CONTROLLER_ATTACHED = 5,
    SUB_CONTROLLER_DETACHED = 6,
};

// Message from the editor connectors to the core.
struct CoreMessage {
    uint32_t code = GUI_OPENED;
    void* inData = nullptr;
    void* outData = nullptr;
    std::string inText;
    std::string outText;
};

struct GuiValueUpdate {
    uint32_t controlID = 0;
    double value = 0.0; // actual units
    bool reservedFlag = false;
    uint64_t reserved = 0;
};

struct ValueUpdateBatch {
    int32_t reservedIndex = -1;
    std::vector<GuiValueUpdate> values;
    uint64_t reserved = 0;
    bool reservedFlag = false;
};

enum HostRequestCode : uint32_t {
    PUSH_PARAMETER_VALUES = 0,
};

// Values the core pushes to the host side (postToHost).
struct HostRequest {
    uint32_t code = PUSH_PARAMETER_VALUES;
    uint32_t reservedCode = 0;
    double reservedValue = 0.0;
    bool reservedFlag = false;
    void* reservedPointer = nullptr;
    ValueUpdateBatch updates;
    std::string text;
};

// One MIDI event handed to handleMidiEvent.
struct MidiEventData {
    uint32_t status = 0; // status byte with the channel bits cleared
    uint32_t channel = 0;
    uint32_t data1 = 0;
    uint32_t data2 = 0;
    uint32_t sampleOffset = 0;
    uint32_t reservedA = 0;
    uint32_t reservedB = 0;
    int32_t reservedC = -1;
    int32_t reservedD = -1;
    uint64_t reservedE = 0;
    uint64_t reservedF = 0;
    uint64_t reservedG = 0;
    bool reservedFlag = false;
    double reservedValue = 0.0;
};

// Implemented by each shell: receives the values the core pushes (editor thread).
class IPluginHostConnector {
public:
    virtual void postToHost(HostRequest& request) = 0;
};

// Implemented by each shell: the MIDI events of the current block.
class IMidiEventQueue {
public:
    virtual uint32_t countEvents() = 0;
    // Hands the events due at the offset to the plug-in object's handleMidiEvent.
    virtual bool deliverEventsAt(uint32_t sampleOffset) = 0;
};

// Implemented by the VST3 shell: sample-accurate values of one parameter.
class IParameterUpdateQueue {
public:
    virtual uint32_t hostParameterId() = 0;
    virtual bool valueAt(int32_t sampleOffset, double previousValue, double& value) = 0;
    // True when a new normalized value is due for the next frame (written to value).
    virtual bool advance(double& value) = 0;
};
