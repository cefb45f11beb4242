#include "aaxhost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace aaxhost {

void RecordingServices::HandleAssertion(const char* file, int32_t line, const char* text, int32_t flags)
{
    // The lock keeps reports apart from take and count, which may run on another thread.
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back({file, line, text, flags});
}

std::vector<AssertionRecord> RecordingServices::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<AssertionRecord> out;
    // Swapping empties the log, so each record is returned by exactly one take.
    out.swap(log);
    return out;
}

size_t RecordingServices::count()
{
    std::lock_guard<std::mutex> lock(mutex);
    return log.size();
}

Module& Module::get()
{
    static Module module;
    return module;
}

// Aborts instead of returning, because every later call goes through these pointers without a null
// check.
template <class F>
static void bind(const tarviktest::LoadedLibrary& library, F& out, const char* name)
{
    out = library.function<F>(name);
    if (!out) {
        std::fprintf(stderr, "aaxhost: no %s in the module\n", name);
        std::abort();
    }
}

// The order is: load, bind every entry point, start up with the recording services, register, then
// read the description back. If the read-back fails, effect stays zero-initialised, and Instance
// then throws for any layout.
Module::Module()
{
    if (!library.load(TARVIK_AAX_MODULE)) {
        std::fprintf(stderr, "aaxhost: cannot load %s: %s\n", TARVIK_AAX_MODULE, library.error().c_str());
        std::abort();
    }
    handle = library.get();
    bind(library, startup, "ACFStartup");
    bind(library, registerPlugin, "ACFRegisterPlugin");
    bind(library, registerComponent, "ACFRegisterComponent");
    bind(library, getClassFactory, "ACFGetClassFactory");
    bind(library, canUnloadNow, "ACFCanUnloadNow");
    bind(library, shutdown, "ACFShutdown");
    bind(library, sdkVersion, "ACFGetSDKVersion");
    startup(&services);
    registerResult = registerPlugin();
    const AAX_EffectReadback* readback = nullptr;
    // The read-back is copied by value, so Instance indexes Module's own copy of the components.
    if (registerComponent(0, &readback) == AAX_SUCCESS && readback)
        effect = *readback;
}

// Shutdown runs when the function-local static is destroyed at process exit.
Module::~Module()
{
    shutdown();
}

int32_t Controller::GetSampleRate(float* out) const
{
    // A non-success rateAnswer lets a test make the rate query fail, and *out is then left
    // untouched.
    if (rateAnswer != AAX_SUCCESS)
        return rateAnswer;
    *out = rate;
    return AAX_SUCCESS;
}

int32_t Controller::GetInputStemFormat(uint32_t* stem) const
{
    *stem = inputStem;
    return AAX_SUCCESS;
}

int32_t Controller::GetOutputStemFormat(uint32_t* stem) const
{
    *stem = outputStem;
    return AAX_SUCCESS;
}

int32_t Controller::SetSignalLatency(int32_t samples)
{
    latency = samples;
    return AAX_SUCCESS;
}

int32_t Controller::PostPacket(uint32_t field, const void* data, uint32_t size)
{
    // Only 8-byte packets for portField are taken. With the default of 6, that is the same slot
    // that context fills as field 6.
    if (field != portField || size != sizeof(int64_t) || !data)
        return AAX_ERROR_INVALID_ARGUMENT;
    int64_t value = 0;
    std::memcpy(&value, data, sizeof(value));
    // Both stores are release stores, paired with the acquire loads in context. A render that sees
    // portWritten set therefore also sees the posted value.
    port.store(value, std::memory_order_release);
    portWritten.store(true, std::memory_order_release);
    packetsPosted.fetch_add(1, std::memory_order_relaxed);
    return AAX_SUCCESS;
}

// The callback runs after the lock is released. A handler can then call back into the controller,
// for example to request a value, without deadlocking on the non-recursive mutex.
void Controller::log(std::string entry)
{
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        gestures.push_back(entry);
    }
    if (onGesture)
        onGesture(entry);
}

// A repeated identifier overwrites its slot and keeps its first position. A for 0.2, B for 0.5,
// then A for 0.7 leaves [A 0.7, B 0.5], and all three requests are still logged.
int32_t Controller::RequestParameterNormalizedValue(const char* identifier, double normalized)
{
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        bool found = false;
        for (auto& slot : requests)
            if (slot.first == identifier) {
                slot.second = normalized;
                found = true;
            }
        if (!found)
            requests.emplace_back(identifier, normalized);
    }
    log(std::string("request ") + identifier);
    return AAX_SUCCESS;
}

int32_t Controller::TouchParameter(const char* identifier)
{
    log(std::string("touch ") + identifier);
    return AAX_SUCCESS;
}

int32_t Controller::ReleaseParameter(const char* identifier)
{
    log(std::string("release ") + identifier);
    return AAX_SUCCESS;
}

uint32_t channelsOfStem(uint32_t stem)
{
    // The channel count is in the low 16 bits, so the default stem 0x10002 gives 2.
    return stem & 0xFFFFu;
}

// Linear search over the component's properties; an id not found gives -1.
static int64_t property(const AAX_ComponentReadback& c, uint32_t id)
{
    for (int32_t i = 0; i < c.propertyCount; ++i)
        if (c.properties[i].id == id)
            return c.properties[i].value;
    return -1;
}

Instance::Instance(Layout layout, float rate, bool init) : module(Module::get())
{
    // The layout value is used directly as an index into the components read back at registration.
    if (layout >= module.effect.componentCount)
        throw std::runtime_error("no such component");
    component = &module.effect.components[layout];
    controller.rate = rate;
    controller.inputStem = static_cast<uint32_t>(property(*component, 51));
    controller.outputStem = static_cast<uint32_t>(property(*component, 52));
    inputChannels = channelsOfStem(controller.inputStem);
    outputChannels = channelsOfStem(controller.outputStem);
    // Factory id 0 yields the object that exposes the effect-parameters side.
    if (module.getClassFactory(module.effect.id, 0, &object) != AAX_SUCCESS || !object)
        throw std::runtime_error("no effect-parameters object");
    parameters = object->AsEffectParameters();
    // With init false, a test can observe the object before Initialize or call initialize itself.
    if (init)
        initialize();
}

int32_t Instance::initialize()
{
    initResult = parameters->Initialize(&controller);
    // The private block is filled after Initialize and later passed as field 0 of every render
    // context.
    parameters->ResetFieldData(0, privateBlock, sizeof(privateBlock));
    return initResult;
}

// The object is uninitialised before its reference is released.
Instance::~Instance()
{
    parameters->Uninitialize();
    object->Release();
}

int32_t Instance::update(const std::vector<std::pair<std::string, double>>& changes)
{
    // Every change is applied before the single coefficient call, so the plug-in sees the batch as
    // a whole.
    for (const auto& change : changes)
        parameters->UpdateParameterNormalizedValue(change.first.c_str(), change.second, AAX_eUpdateSource_Automation);
    const int32_t result = parameters->GenerateCoefficients();
    // The GUI hears of the changes only while an Editor has a view container set.
    if (openGui)
        for (const auto& change : changes)
            openGui->ParameterUpdated(change.first.c_str());
    return result;
}

size_t Instance::pump()
{
    std::vector<std::pair<std::string, double>> batch;
    {
        std::lock_guard<std::mutex> lock(controller.requestMutex);
        batch.swap(controller.requests);
    }
    update(batch);
    return batch.size();
}

std::vector<uint8_t> Instance::saveChunk()
{
    // The size is queried first, then the chunk is fetched. Any failure returns an empty vector,
    // and the result is trimmed to the byte count the plug-in reports.
    uint32_t size = 0;
    if (parameters->GetChunkSize(&size) != AAX_SUCCESS)
        return {};
    std::vector<uint8_t> bytes(size);
    uint32_t written = 0;
    if (parameters->GetChunk(bytes.data(), size, &written) != AAX_SUCCESS)
        return {};
    bytes.resize(written);
    return bytes;
}

int32_t Instance::restoreChunk(const std::vector<uint8_t>& bytes)
{
    // An empty vector still passes a valid pointer with size 0.
    static const uint8_t none = 0;
    const int32_t result =
        parameters->SetChunk(bytes.empty() ? &none : bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Coefficients are regenerated whatever SetChunk answered, and its result is returned.
    parameters->GenerateCoefficients();
    return result;
}

double Instance::normalized(const std::string& id)
{
    // NaN remains when the plug-in leaves v unwritten, so a test can see that no value was given.
    double v = std::nan("");
    parameters->GetParameterNormalizedValue(id.c_str(), &v);
    return v;
}

std::string Instance::text(const std::string& id, double normalized)
{
    std::string out;
    // "<error>" marks a failed query, so tests can tell it from an empty string.
    if (parameters->GetParameterValueString(id.c_str(), normalized, &out) != AAX_SUCCESS)
        return "<error>";
    return out;
}

void* Instance::customPointer(int index)
{
    // The record holds two pointers. Only index 0 or 1 is meaningful, and nothing checks the
    // index.
    void* record[2] = {nullptr, nullptr};
    uint32_t written = 0;
    if (parameters->GetCustomData(0, sizeof(record), record, &written) != AAX_SUCCESS)
        return nullptr;
    return record[index];
}

// The fields are laid out as 0 private block, 1 inputs, 2 outputs, 3 length, 4 MIDI node, 5
// transport node and 6 port. The MIDI stream points at the caller's packets for this call.
AAX_RenderContext Instance::context(float* const* inputs, float* const* outputs, const int32_t* length,
                                    const RenderExtras& extras)
{
    midi.stream.packetCount = extras.packetCount;
    midi.stream.packets = extras.packets;
    // A snapshot of the port is copied into portValue, so the plug-in reads one stable value for
    // the whole render.
    portValue = controller.port.load(std::memory_order_acquire);
    AAX_RenderContext ctx{};
    ctx.field[0] = privateBlock;
    ctx.field[1] = const_cast<float**>(inputs);
    ctx.field[2] = const_cast<float**>(outputs);
    ctx.field[3] = const_cast<int32_t*>(length);
    ctx.field[4] = extras.noMidiNode ? nullptr : static_cast<AAX_IMIDINode*>(&midi);
    ctx.field[5] = extras.noTransportNode ? nullptr : static_cast<AAX_IMIDINode*>(&transport);
    // Field 6 stays null until the plug-in has posted a packet at least once, or when the test
    // asks for no port.
    ctx.field[6] = extras.noPort || !controller.portWritten.load(std::memory_order_acquire) ? nullptr : &portValue;
    return ctx;
}

void Instance::callProcess(AAX_RenderContext* const* begin, AAX_RenderContext* const* end)
{
    component->processProc(begin, end);
}

void Instance::render(float* const* inputs, float* const* outputs, int32_t frames, const RenderExtras& extras)
{
    // The length lives on this stack frame, which is valid only because processProc returns before
    // render does.
    const int32_t length = frames;
    AAX_RenderContext ctx = context(inputs, outputs, &length, extras);
    AAX_RenderContext* contexts[1] = {&ctx};
    callProcess(contexts, contexts + 1);
}

RenderRunner::RenderRunner(Instance& inst, int32_t frameCount, int64_t blockCount)
    : instance(inst), frames(frameCount), blocks(blockCount)
{
    // The thread starts in the constructor. Every input channel carries the same seed-3 signal,
    // and stop is checked before each block, so the destructor can end the run early.
    thread = std::thread([this] {
        const size_t n = static_cast<size_t>(frames);
        std::vector<std::vector<float>> in(instance.inputChannels, testSignal(n, 3));
        std::vector<std::vector<float>> out(instance.outputChannels, std::vector<float>(n));
        std::vector<float*> inPtrs, outPtrs;
        for (auto& c : in)
            inPtrs.push_back(c.data());
        for (auto& c : out)
            outPtrs.push_back(c.data());
        for (int64_t b = 0; b < blocks && !stop.load(std::memory_order_relaxed); ++b) {
            instance.render(inPtrs.data(), outPtrs.data(), frames);
            // finite is a plain bool, to be read only after join.
            for (auto& c : out)
                for (float s : c)
                    if (!std::isfinite(s))
                        finite = false;
            rendered.fetch_add(1, std::memory_order_relaxed);
        }
    });
}

void RenderRunner::join()
{
    if (thread.joinable())
        thread.join();
}

// Stop is set before joining, so destruction does not wait for every remaining block.
RenderRunner::~RenderRunner()
{
    stop.store(true);
    join();
}

bool ManualRunLoop::RegisterTimer(uint64_t intervalMs, AAX_IRunLoopHandler* handler)
{
    // A null or already registered handler is refused.
    if (!handler)
        return false;
    for (const Timer& t : timers)
        if (t.handler == handler)
            return false;
    // A zero interval becomes 1 ms. Otherwise a timer would stay due at the same time and advance
    // would never leave its loop.
    const uint64_t interval = intervalMs ? intervalMs : 1;
    timers.push_back({handler, interval, now + interval});
    return true;
}

bool ManualRunLoop::UnregisterTimer(AAX_IRunLoopHandler* handler)
{
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->handler == handler) {
            timers.erase(it);
            return true;
        }
    return false;
}

// A descriptor or a handler already present refuses the registration.
bool ManualRunLoop::RegisterFileDescriptor(int fd, AAX_IRunLoopHandler* handler)
{
    if (!handler)
        return false;
    // One handler per descriptor, as host loops keep them.
    for (const auto& d : descriptors)
        if (d.second == handler || d.first == fd)
            return false;
    descriptors.emplace_back(fd, handler);
    return true;
}

bool ManualRunLoop::UnregisterFileDescriptor(AAX_IRunLoopHandler* handler)
{
    for (auto it = descriptors.begin(); it != descriptors.end(); ++it)
        if (it->second == handler) {
            descriptors.erase(it);
            return true;
        }
    return false;
}

// Each pass rescans the timers for the earliest due time within the window, because a handler may
// add or remove timers. Ties go to the earlier entry. From time 0, a 10 ms timer and then a 25 ms
// timer under advance(50) fire at 10, 20, 25, 30, 40, 50 and 50, which answers 7.
uint32_t ManualRunLoop::advance(uint64_t ms)
{
    const uint64_t until = now + ms;
    uint32_t calls = 0;
    for (;;) {
        Timer* next = nullptr;
        for (Timer& t : timers)
            if (t.due <= until && (!next || t.due < next->due))
                next = &t;
        if (!next)
            break;
        now = next->due;
        // The due time moves on before the call, so a handler that triggers another advance does
        // not fire this timer again for the same time.
        next->due += next->interval;
        AAX_IRunLoopHandler* handler = next->handler; // the entry may go during the call
        handler->OnRunLoopEvent();
        ++calls;
    }
    // The clock ends at the window's end even when the last firing came earlier.
    now = until;
    return calls;
}

std::vector<uint64_t> ManualRunLoop::intervals() const
{
    std::vector<uint64_t> out;
    for (const Timer& t : timers)
        out.push_back(t.interval);
    return out;
}

int32_t ViewContainer::GetModifiers(uint32_t* out) const
{
    if (!out)
        return AAX_ERROR_NULL_OBJECT;
    *out |= modifiers;
    return AAX_SUCCESS;
}

int32_t ViewContainer::SetViewSize(const AAX_Point& size)
{
    sizeRequests.push_back(size);
    return AAX_SUCCESS;
}

int32_t ViewContainer::HandleParameterMouseDown(const char* identifier, uint32_t flags)
{
    mouseCalls.push_back("down " + std::string(identifier ? identifier : "<null>") + " " + std::to_string(flags));
    // The answer is taken before the hook runs, so a hook that changes downAnswer affects only the
    // next call.
    const int32_t answer = downAnswer;
    if (onMouseDown)
        onMouseDown();
    return answer;
}

int32_t ViewContainer::HandleParameterMouseDrag(const char* identifier, uint32_t flags)
{
    mouseCalls.push_back("drag " + std::string(identifier ? identifier : "<null>") + " " + std::to_string(flags));
    return dragAnswer;
}

Editor::Editor(Instance& inst) : instance(inst)
{
    Module& module = instance.module;
    // Factory id 1 yields the GUI object, which must expose the GUI side, or construction throws.
    if (module.getClassFactory(module.effect.id, 1, &object) != AAX_SUCCESS || !object)
        throw std::runtime_error("no effect-GUI object");
    gui = object->AsEffectGUI();
    if (!gui)
        throw std::runtime_error("the object has no GUI side");
    initResult = gui->Initialize(instance.parameters, &instance.controller);
}

Editor::~Editor()
{
    // An editor already torn down by one of the two release calls is skipped.
    if (!object)
        return;
    setContainer(nullptr);
    uninitializeAndRelease();
}

int32_t Editor::setContainer(AAX_IViewContainer* container)
{
    if (!gui)
        return AAX_ERROR_NULL_OBJECT;
    const int32_t result = gui->SetViewContainer(container);
    // openGui follows the container, and that is what makes Instance::update notify the GUI.
    instance.openGui = container ? gui : nullptr;
    return result;
}

AAX_Point Editor::viewSize() const
{
    AAX_Point size{-1.0f, -1.0f};
    if (gui)
        gui->GetViewSize(&size);
    return size;
}

void Editor::uninitializeAndRelease()
{
    if (!object)
        return;
    // openGui is cleared first, so no automation batch reaches a GUI being torn down.
    instance.openGui = nullptr;
    gui->Uninitialize();
    object->Release();
    object = nullptr;
    gui = nullptr;
}

void Editor::releaseOnly()
{
    if (!object)
        return;
    instance.openGui = nullptr;
    object->Release();
    object = nullptr;
    gui = nullptr;
}

std::vector<float> testSignal(size_t frames, uint32_t seed, double rate)
{
    std::vector<float> out(frames);
    // The output depends only on seed, frames and rate, so equal calls give equal signals.
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state scaled to [0, 1), centred and scaled by 0.2, give noise in
        // [-0.1, 0.1). With the 0.5 amplitude 220 Hz sine, every sample stays within magnitude
        // 0.6.
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.2;
        const double sine = 0.5 * std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(i) / rate);
        out[i] = static_cast<float>(noise + sine);
    }
    return out;
}

} // namespace aaxhost
