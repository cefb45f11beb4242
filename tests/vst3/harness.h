// A small VST3 host for the tests: loads the built bundle through its exports
// and gives fakes for the host-side interfaces of a process call.
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

#include "pluginmodule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace harness {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::u16string text16 (const TChar* s);

// Interfaces owned by the test (stack or member objects): no reference counting.
#define HARNESS_UNCOUNTED                                                         \
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override          \
    {                                                                             \
        *obj = nullptr;                                                           \
        return kNoInterface;                                                      \
    }                                                                             \
    uint32 PLUGIN_API addRef () override { return 1; }                            \
    uint32 PLUGIN_API release () override { return 1; }

class ValueQueue : public IParamValueQueue
{
public:
    explicit ValueQueue (ParamID id) : id (id) {}
    ParamID PLUGIN_API getParameterId () override { return id; }
    int32 PLUGIN_API getPointCount () override { return static_cast<int32> (points.size ()); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32 offset, ParamValue value, int32& index) override;
    HARNESS_UNCOUNTED
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

class ParameterChanges : public IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount () override { return static_cast<int32> (queues.size ()); }
    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override;
    HARNESS_UNCOUNTED
    /** Adds a queue holding the given points (in order). */
    ValueQueue& add (ParamID id, std::vector<std::pair<int32, ParamValue>> points);
    /** The queue of an id, or null. */
    ValueQueue* find (ParamID id);
    std::vector<std::unique_ptr<ValueQueue>> queues;
    bool handOutNullQueues = false;
};

class EventList : public IEventList
{
public:
    int32 PLUGIN_API getEventCount () override { return static_cast<int32> (events.size ()); }
    tresult PLUGIN_API getEvent (int32 index, Event& e) override;
    tresult PLUGIN_API addEvent (Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }
    HARNESS_UNCOUNTED
    std::vector<Event> events;
};

class ComponentHandler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID id) override;
    tresult PLUGIN_API performEdit (ParamID id, ParamValue v) override;
    tresult PLUGIN_API endEdit (ParamID id) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;
    HARNESS_UNCOUNTED
    std::vector<std::string> calls;
    std::vector<int32> restarts;
    /** Called with each edit call as logged ("begin 3"), after logging: a host
        that acts on the call from inside it. */
    std::function<void (const std::string&)> onCall;
};

/** Growable in-memory stream. */
class Stream : public IBStream
{
public:
    Stream () = default;
    explicit Stream (std::vector<uint8_t> bytes) : bytes (std::move (bytes)) {}
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;
    HARNESS_UNCOUNTED
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

/** One process call with owned buffers. */
struct Block
{
    Block (int32 inChannels, int32 outChannels, int32 frames);
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> inPtrs;
    std::vector<float*> outPtrs;
    AudioBusBuffers inBus {};
    AudioBusBuffers outBus {};
    ParameterChanges inChanges;
    ParameterChanges outChanges;
    EventList events;
    ProcessContext context {};
    ProcessData data {};
};

/** The loaded module: the platform's entry (ModuleEntry or InitDll) on load,
    its exit (ModuleExit or ExitDll) and the unload at the end. */
class Module
{
public:
    static Module& get ();
    ~Module ();
    IPluginFactory* factory (); // a new reference
    /** An object of the bundle's (first) class through the factory, asked for
        the interface; the factory's answer, or kResultFalse without a factory. */
    tresult createInstance (const TUID iid, void** obj);
    void* symbol (const char* name) const;
    void* handle = nullptr;

private:
    Module ();
    tarviktest::LoadedLibrary library;
};

/** A created, initialised instance seen through its interfaces. */
class Plugin
{
public:
    Plugin ();
    ~Plugin ();
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* units = nullptr;
    ComponentHandler handler;

    /** Set-up at the rate and block size, stereo buses, active. */
    void start (double rate = 48000.0, int32 maxBlock = 512);
    std::vector<uint8_t> saveState ();
    tresult loadState (const std::vector<uint8_t>& bytes);
    /** The saved value of the k-th kernel parameter (list order). */
    double savedValue (size_t k);
};

/** Little-endian state bytes: reserved word, values, optional bypass. */
std::vector<uint8_t> stateBytes (const std::vector<double>& values, int bypass = 0, bool withBypass = true);
double readDouble (const std::vector<uint8_t>& bytes, size_t offset);

} // namespace harness
