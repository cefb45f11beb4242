/*
 * Implements the test host declared in the header: a lazily loaded module singleton that runs the
 * library's entry and hands out its plugin factory, a Plugin wrapper that builds the first class
 * from that factory and holds its component, processor, controller and unit interfaces, and
 * in-memory fakes for the queues, events, handler and stream a plugin talks to. Block wires its
 * own buffers and fakes into one ProcessData. stateBytes and readDouble write and read the state
 * layout of an 8-byte reserved word followed by doubles.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifndef TARVIK_VST3_MODULE
#error "TARVIK_VST3_MODULE must name the built module"
#endif

namespace harness {

std::u16string text16 (const TChar* s)
{
    static_assert (sizeof (TChar) == sizeof (char16_t), "TChar holds UTF-16 code units");
    // Copies code units up to the first zero unit, so s must be zero-terminated.
    return std::u16string (reinterpret_cast<const char16_t*> (s));
}

tresult PLUGIN_API ValueQueue::getPoint (int32 index, int32& offset, ParamValue& value)
{
    // An out-of-range index leaves offset and value untouched.
    if (index < 0 || index >= static_cast<int32> (points.size ()))
        return kResultFalse;
    offset = points[static_cast<size_t> (index)].first;
    value = points[static_cast<size_t> (index)].second;
    return kResultOk;
}

tresult PLUGIN_API ValueQueue::addPoint (int32 offset, ParamValue value, int32& index)
{
    // Points are appended as given, with no sorting by offset and no merging of equal offsets.
    points.emplace_back (offset, value);
    index = static_cast<int32> (points.size ()) - 1;
    return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    // When handOutNullQueues is set, every index answers null even though queues exist and
    // getParameterCount still counts them.
    if (handOutNullQueues || index < 0 || index >= static_cast<int32> (queues.size ()))
        return nullptr;
    return queues[static_cast<size_t> (index)].get ();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
    // An id that already has a queue gets that queue back, so a plugin's repeated calls for one id
    // share one queue.
    for (size_t i = 0; i < queues.size (); ++i)
        if (queues[i]->id == id)
        {
            index = static_cast<int32> (i);
            return queues[i].get ();
        }
    queues.push_back (std::make_unique<ValueQueue> (id));
    index = static_cast<int32> (queues.size ()) - 1;
    return queues.back ().get ();
}

ValueQueue& ParameterChanges::add (ParamID id, std::vector<std::pair<int32, ParamValue>> points)
{
    // Unlike addParameterData this always appends, so a duplicate id makes a second queue that
    // find never reaches, since find returns the first match.
    queues.push_back (std::make_unique<ValueQueue> (id));
    queues.back ()->points = std::move (points);
    return *queues.back ();
}

ValueQueue* ParameterChanges::find (ParamID id)
{
    for (auto& q : queues)
        if (q->id == id)
            return q.get ();
    return nullptr;
}

tresult PLUGIN_API EventList::getEvent (int32 index, Event& e)
{
    if (index < 0 || index >= static_cast<int32> (events.size ()))
        return kResultFalse;
    e = events[static_cast<size_t> (index)];
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::beginEdit (ParamID id)
{
    calls.push_back ("begin " + std::to_string (id));
    // A copy is passed because the hook may push onto calls, and that reallocation would leave a
    // reference to calls.back() dangling.
    if (onCall)
        onCall (std::string (calls.back ())); // the hook may log more calls
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (ParamID id, ParamValue v)
{
    calls.push_back ("perform " + std::to_string (id) + " " + std::to_string (v));
    if (onCall)
        onCall (std::string (calls.back ())); // the hook may log more calls
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (ParamID id)
{
    calls.push_back ("end " + std::to_string (id));
    if (onCall)
        onCall (std::string (calls.back ())); // the hook may log more calls
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // Only the flags are recorded; onCall is not invoked for restarts.
    restarts.push_back (flags);
    return kResultOk;
}

tresult PLUGIN_API Stream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Reads stop at the end: with 10 bytes, position 8 and numBytes 4, n is 2, position becomes 10
    // and the result is kResultFalse. A position already past the end gives n of 0.
    const size_t n = std::min (static_cast<size_t> (numBytes), bytes.size () - std::min (position, bytes.size ()));
    if (n)
        std::memcpy (buffer, bytes.data () + position, n);
    position += n;
    if (numBytesRead)
        *numBytesRead = static_cast<int32> (n);
    return n == static_cast<size_t> (numBytes) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Stream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    // Writing past the end grows the vector, and resize zero-fills any gap left by an earlier seek
    // beyond the end.
    if (bytes.size () < position + static_cast<size_t> (numBytes))
        bytes.resize (position + static_cast<size_t> (numBytes));
    std::memcpy (bytes.data () + position, buffer, static_cast<size_t> (numBytes));
    position += static_cast<size_t> (numBytes);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API Stream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end of the bytes.
    int64 base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? static_cast<int64> (position) : static_cast<int64> (bytes.size ()));
    if (base + pos < 0)
        return kResultFalse;
    position = static_cast<size_t> (base + pos);
    if (result)
        *result = static_cast<int64> (position);
    return kResultOk;
}

tresult PLUGIN_API Stream::tell (int64* pos)
{
    if (pos)
        *pos = static_cast<int64> (position);
    return kResultOk;
}

Block::Block (int32 inChannels, int32 outChannels, int32 frames)
: in (static_cast<size_t> (inChannels), std::vector<float> (static_cast<size_t> (frames), 0.0f))
, out (static_cast<size_t> (outChannels), std::vector<float> (static_cast<size_t> (frames), 0.0f))
{
    // The pointers refer to this Block's own vectors, so a copied Block's bus buffers still point
    // at the source's samples.
    for (auto& c : in)
        inPtrs.push_back (c.data ());
    for (auto& c : out)
        outPtrs.push_back (c.data ());
    inBus.numChannels = inChannels;
    inBus.channelBuffers32 = inPtrs.data ();
    outBus.numChannels = outChannels;
    outBus.channelBuffers32 = outPtrs.data ();
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // One input bus and one output bus, each with the channel counts given.
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    data.inputEvents = &events;
}

Module& Module::get ()
{
    // Built on first use and destroyed at program exit, which runs the library's exit. If the
    // constructor throws, the next call tries again.
    static Module module;
    return module;
}

Module::Module () : library (TARVIK_VST3_MODULE)
{
    if (!library.get ())
        throw std::runtime_error ("cannot load " TARVIK_VST3_MODULE ": " + library.error ());
    handle = library.get ();
    if (!tarviktest::Vst3Entry::enter (library))
        throw std::runtime_error (std::string (tarviktest::Vst3Entry::kEnter) + " failed");
}

Module::~Module ()
{
    tarviktest::Vst3Entry::leave (library);
}

void* Module::symbol (const char* name) const
{
    return library.symbol (name);
}

IPluginFactory* Module::factory ()
{
    // A missing export yields a null factory rather than an error.
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (symbol ("GetPluginFactory"));
    return getFactory ? getFactory () : nullptr;
}

tresult Module::createInstance (const TUID iid, void** obj)
{
    IPluginFactory* f = factory ();
    if (!f)
        return kResultFalse;
    PClassInfo info;
    f->getClassInfo (0, &info);
    const tresult result = f->createInstance (info.cid, iid, obj);
    // factory() hands out a new reference, so it is released once the instance is made.
    f->release ();
    return result;
}

Plugin::Plugin ()
{
    IPluginFactory* factory = Module::get ().factory ();
    if (!factory)
        throw std::runtime_error ("no factory");
    PClassInfo info;
    factory->getClassInfo (0, &info);
    void* obj = nullptr;
    // The object is asked for IAudioProcessor first; the other three interfaces come from it by
    // queryInterface, each adding a reference the destructor releases.
    factory->createInstance (info.cid, IAudioProcessor::iid, &obj);
    factory->release ();
    processor = static_cast<IAudioProcessor*> (obj);
    if (!processor)
        throw std::runtime_error ("no instance");
    processor->queryInterface (IComponent::iid, reinterpret_cast<void**> (&component));
    processor->queryInterface (IEditController::iid, reinterpret_cast<void**> (&controller));
    processor->queryInterface (IUnitInfo::iid, reinterpret_cast<void**> (&units));
    // initialize gets a null host context, and the handler is attached only after it succeeds.
    if (component->initialize (nullptr) != kResultOk)
        throw std::runtime_error ("initialize failed");
    controller->setComponentHandler (&handler);
}

Plugin::~Plugin ()
{
    // The handler is detached first, so deactivation and terminate cannot log edits into a handler
    // that is being destroyed.
    controller->setComponentHandler (nullptr);
    component->setActive (false);
    component->terminate ();
    units->release ();
    controller->release ();
    component->release ();
    processor->release ();
}

void Plugin::start (double rate, int32 maxBlock)
{
    ProcessSetup setup {kRealtime, kSample32, maxBlock, rate};
    // A failed ASSERT_EQ returns from start at once, so processing is not switched on after a
    // failed set-up or activation.
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);
}

std::vector<uint8_t> Plugin::saveState ()
{
    Stream s;
    // A failed getState is reported but whatever bytes were written are still returned.
    EXPECT_EQ (component->getState (&s), kResultOk);
    return s.bytes;
}

tresult Plugin::loadState (const std::vector<uint8_t>& bytes)
{
    Stream s (bytes);
    return component->setState (&s);
}

double Plugin::savedValue (size_t k)
{
    // The first value follows the 8-byte reserved word, so k of 2 reads offset 24. A short state
    // yields 0.0.
    return readDouble (saveState (), 8 + 8 * k);
}

std::vector<uint8_t> stateBytes (const std::vector<double>& values, int bypass, bool withBypass)
{
    // Values {0.5, 1.0} with bypass 1 give 8 zero bytes, 16 value bytes in the host's double
    // layout, then 0x01 0x00, 26 bytes in all.
    std::vector<uint8_t> out (8, 0);
    for (double v : values)
    {
        uint8_t b[8];
        std::memcpy (b, &v, 8);
        out.insert (out.end (), b, b + 8);
    }
    if (withBypass)
    {
        out.push_back (static_cast<uint8_t> (bypass & 0xFF));
        out.push_back (static_cast<uint8_t> ((bypass >> 8) & 0xFF));
    }
    return out;
}

double readDouble (const std::vector<uint8_t>& bytes, size_t offset)
{
    double v = 0.0;
    // When fewer than 8 bytes remain at offset, 0.0 is returned.
    if (offset + 8 <= bytes.size ())
        std::memcpy (&v, bytes.data () + offset, 8);
    return v;
}

} // namespace harness
