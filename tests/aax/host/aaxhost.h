// A stand-in AAX host for the tests: loads the built module (dlopen, or
// LoadLibraryW on Windows: tests/support/pluginmodule.h), reaches it only
// through its seven entry points, and drives instances as a host would
// (automation batches, coefficient calls, idle, chunks, renders).
#pragma once

#include "aax_layer/AAX_Description.h"
#include "aax_layer/AAX_GUI.h"
#include "aax_layer/AAX_Layer.h"
#include "aax_layer/AAX_Parameters.h"
#include "aax_layer/AAX_Render.h"

#include "pluginmodule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace aaxhost {

struct AssertionRecord {
    std::string file;
    int32_t line;
    std::string text;
    int32_t flags;
};

// Logs every assertion report of the module.
class RecordingServices final : public AAX_IHostServices {
public:
    void HandleAssertion(const char* file, int32_t line, const char* text, int32_t flags) override;
    std::vector<AssertionRecord> take();
    size_t count();

private:
    std::mutex mutex;
    std::vector<AssertionRecord> log;
};

// The module, loaded once per test process: startup, registration and read-back.
class Module {
public:
    static Module& get();
    ~Module();

    tarviktest::LoadedLibrary library;
    void* handle = nullptr;
    ACFStartupProc startup = nullptr;
    ACFRegisterPluginProc registerPlugin = nullptr;
    ACFRegisterComponentProc registerComponent = nullptr;
    ACFGetClassFactoryProc getClassFactory = nullptr;
    ACFCanUnloadNowProc canUnloadNow = nullptr;
    ACFShutdownProc shutdown = nullptr;
    ACFGetSDKVersionProc sdkVersion = nullptr;

    RecordingServices services;
    int32_t registerResult = AAX_ERROR_NOT_REGISTERED;
    AAX_EffectReadback effect{};

private:
    Module();
};

// The host's side of one instance.
class Controller final : public AAX_IController {
public:
    int32_t GetSampleRate(float* rate) const override;
    int32_t GetInputStemFormat(uint32_t* stem) const override;
    int32_t GetOutputStemFormat(uint32_t* stem) const override;
    int32_t SetSignalLatency(int32_t samples) override;
    int32_t PostPacket(uint32_t field, const void* data, uint32_t size) override;
    int32_t RequestParameterNormalizedValue(const char* identifier, double normalized) override;
    int32_t TouchParameter(const char* identifier) override;
    int32_t ReleaseParameter(const char* identifier) override;

    float rate = 48000.0f;
    int32_t rateAnswer = AAX_SUCCESS; // non-zero: the query fails
    uint32_t inputStem = 0x10002;
    uint32_t outputStem = 0x10002;
    int32_t latency = -1;
    uint32_t portField = 6;
    std::atomic<int64_t> port{0};
    std::atomic<bool> portWritten{false};
    std::atomic<int32_t> packetsPosted{0};

    // Request slots (newest value wins) in first-request order, and the gesture log.
    std::mutex requestMutex;
    std::vector<std::pair<std::string, double>> requests;
    std::vector<std::string> gestures; // "touch <id>", "release <id>", "request <id>"
    // Called with each gesture entry as logged, outside the lock: a host that
    // acts on the call from inside it.
    std::function<void(const std::string&)> onGesture;

private:
    void log(std::string entry);
};

class MidiNode final : public AAX_IMIDINode {
public:
    const AAX_MidiStreamRecord* GetNodeBuffer() const override { return &stream; }
    const AAX_ITransport* GetTransport() const override { return nullptr; }
    AAX_MidiStreamRecord stream{0, nullptr};
};

class TransportNode final : public AAX_IMIDINode, public AAX_ITransport {
public:
    const AAX_MidiStreamRecord* GetNodeBuffer() const override { return nullptr; }
    const AAX_ITransport* GetTransport() const override { return this; }
    int32_t IsTransportPlaying(bool* v) const override { return answer(v, playing); }
    int32_t GetCurrentTempo(double* v) const override { return answer(v, tempo); }
    int32_t GetCurrentNativeSampleLocation(int64_t* v) const override { return answer(v, location); }
    int32_t GetCurrentMeter(int32_t* n, int32_t* d) const override
    {
        if (fail)
            return AAX_ERROR_UNIMPLEMENTED;
        *n = numerator;
        *d = denominator;
        return AAX_SUCCESS;
    }
    int32_t GetCurrentTickPosition(int64_t* v) const override { return answer(v, ticks); }
    int32_t GetCurrentLoopPosition(bool* l, int64_t* s, int64_t* e) const override
    {
        if (fail)
            return AAX_ERROR_UNIMPLEMENTED;
        *l = looping;
        *s = loopStart;
        *e = loopEnd;
        return AAX_SUCCESS;
    }
    bool fail = false;
    bool playing = true;
    double tempo = 120.0;
    int64_t location = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int64_t ticks = 0;
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;

private:
    template <class T>
    int32_t answer(T* out, T value) const
    {
        if (fail)
            return AAX_ERROR_UNIMPLEMENTED;
        *out = value;
        return AAX_SUCCESS;
    }
};

// Component indices of the three layouts, in registration order.
enum Layout : int32_t { MonoToMono = 0, MonoToStereo = 1, StereoToStereo = 2 };
uint32_t channelsOfStem(uint32_t stem);

// Optional pieces of one render call.
struct RenderExtras {
    const AAX_MidiPacketRecord* packets = nullptr;
    uint32_t packetCount = 0;
    bool noMidiNode = false;
    bool noTransportNode = false;
    bool noPort = false;
};

// One instance made through proc id 0 for one component, initialised.
class Instance {
public:
    explicit Instance(Layout layout = StereoToStereo, float rate = 48000.0f, bool initialize = true);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    int32_t initialize();
    // One automation batch: every change, one coefficient call.
    int32_t update(const std::vector<std::pair<std::string, double>>& changes);
    int32_t update(const std::string& id, double normalized) { return update({{id, normalized}}); }
    // Turns the plug-in's pending requests into one batch (each echoed even when
    // unchanged); answers the number of requests.
    size_t pump();
    int32_t idle() { return parameters->TimerWakeup(); }
    std::vector<uint8_t> saveChunk();
    int32_t restoreChunk(const std::vector<uint8_t>& bytes);
    double normalized(const std::string& id);
    std::string text(const std::string& id, double normalized);
    // The plug-in's custom data of type 0: {GUIPluginConnector*, PluginCore*}.
    void* customPointer(int index);

    // One render of this instance: channel pointers as the component's stems count.
    void render(float* const* inputs, float* const* outputs, int32_t frames, const RenderExtras& extras = {});
    // The render context as the next render fills it (for tests that bend it).
    AAX_RenderContext context(float* const* inputs, float* const* outputs, const int32_t* length,
                              const RenderExtras& extras);
    void callProcess(AAX_RenderContext* const* begin, AAX_RenderContext* const* end);

    Module& module;
    const AAX_ComponentReadback* component = nullptr;
    AAX_IACFUnknown* object = nullptr;
    AAX_IEffectParametersHost* parameters = nullptr;
    Controller controller;
    MidiNode midi;
    TransportNode transport;
    alignas(8) unsigned char privateBlock[8] = {};
    int64_t portValue = 0;
    int32_t initResult = AAX_ERROR_NOT_INITIALIZED;
    uint32_t inputChannels = 0;
    uint32_t outputChannels = 0;
    // The GUI object while it has a view container: told of every automation batch.
    AAX_IEffectGUIHost* openGui = nullptr;
};

// The host's UI run loop, advanced by hand: time moves only through advance.
// It takes one handler per descriptor.
class ManualRunLoop final : public AAX_IRunLoop {
public:
    bool RegisterTimer(uint64_t intervalMs, AAX_IRunLoopHandler* handler) override;
    bool UnregisterTimer(AAX_IRunLoopHandler* handler) override;
    bool RegisterFileDescriptor(int fd, AAX_IRunLoopHandler* handler) override;
    bool UnregisterFileDescriptor(AAX_IRunLoopHandler* handler) override;

    // Fires every timer that comes due within ms, in time order; answers the
    // number of calls. Handlers may register and unregister meanwhile.
    uint32_t advance(uint64_t ms);
    size_t timerCount() const { return timers.size(); }
    size_t descriptorCount() const { return descriptors.size(); }
    std::vector<uint64_t> intervals() const;

private:
    struct Timer {
        AAX_IRunLoopHandler* handler;
        uint64_t interval;
        uint64_t due;
    };
    std::vector<Timer> timers;
    std::vector<std::pair<int, AAX_IRunLoopHandler*>> descriptors;
    uint64_t now = 0;
};

// A view container of the host: type 3 with a window (null: offscreen), the
// host's run loop, a modifier word, configurable answers for the parameter
// mouse handlers (0: the host takes the event) and logs of what the editor asked.
class ViewContainer final : public AAX_IViewContainer {
public:
    int32_t GetType() const override { return type; }
    void* GetPtr() const override { return window; }
    int32_t GetModifiers(uint32_t* out) const override;
    int32_t SetViewSize(const AAX_Point& size) override;
    int32_t HandleParameterMouseDown(const char* identifier, uint32_t modifiers) override;
    int32_t HandleParameterMouseDrag(const char* identifier, uint32_t modifiers) override;
    AAX_IRunLoop* GetRunLoop() const override { return runLoop; }

    int32_t type = AAX_eViewContainer_Type_NativeWindow;
    void* window = nullptr;
    AAX_IRunLoop* runLoop = nullptr;
    uint32_t modifiers = 0;
    int32_t downAnswer = 1;
    int32_t dragAnswer = 1;
    std::vector<std::string> mouseCalls; // "down <id> <flags>", "drag <id> <flags>"
    std::vector<AAX_Point> sizeRequests;
    // Called inside each parameter mouse-down, before it answers.
    std::function<void()> onMouseDown;
};

// The GUI object of an instance, made through proc id 1 and initialised with
// the instance's parameters object and controller. Teardown: the container is
// cleared, the object uninitialised and released.
class Editor {
public:
    explicit Editor(Instance& instance);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Sets (or with null clears) the view container.
    int32_t setContainer(AAX_IViewContainer* container);
    AAX_Point viewSize() const;
    // Uninitialises with whatever container is set, then releases.
    void uninitializeAndRelease();
    // Releases without clearing or uninitialising (the editor may be open).
    void releaseOnly();

    Instance& instance;
    AAX_IACFUnknown* object = nullptr;
    AAX_IEffectGUIHost* gui = nullptr;
    int32_t initResult = AAX_ERROR_NOT_INITIALIZED;
};

// Repeats renders of one instance on its own thread while the test thread plays
// the host side.
class RenderRunner {
public:
    RenderRunner(Instance& instance, int32_t frames, int64_t blocks);
    ~RenderRunner();
    void join();
    std::atomic<int64_t> rendered{0};
    bool finite = true;

private:
    Instance& instance;
    int32_t frames;
    int64_t blocks;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// A noise-plus-sine test signal.
std::vector<float> testSignal(size_t frames, uint32_t seed, double rate = 48000.0);

} // namespace aaxhost
