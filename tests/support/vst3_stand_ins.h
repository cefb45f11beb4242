// Stand-ins for what a VST3 host hands the plug-in object in a process call,
// shared by the VST3 tests, benchmarks and fuzzers that drive it directly.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace tarviktest {

// The output parameter changes of one block: up to eight queues (one per
// meter), each keeping how many points were added and the last value.
class MeterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using tresult = Steinberg::tresult;

    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        ParamID PLUGIN_API getParameterId () override { return id; }
        int32 PLUGIN_API getPointCount () override { return points; }
        tresult PLUGIN_API getPoint (int32, int32& offset, ParamValue& v) override
        {
            offset = 0;
            v = last;
            return Steinberg::kResultOk;
        }
        tresult PLUGIN_API addPoint (int32, ParamValue v, int32& index) override
        {
            last = v;
            index = points++;
            return Steinberg::kResultOk;
        }
        tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        uint32 PLUGIN_API addRef () override { return 1; }
        uint32 PLUGIN_API release () override { return 1; }
        ParamID id = 0;
        int32 points = 0;
        ParamValue last = 0.0;
    };

    int32 PLUGIN_API getParameterCount () override { return used; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < used ? &queues[index] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        for (int32 i = 0; i < used; ++i)
            if (queues[i].id == id)
            {
                index = i;
                return &queues[i];
            }
        if (used == 8)
            return nullptr;
        queues[used] = Queue {};
        queues[used].id = id;
        index = used;
        return &queues[used++];
    }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
    /** Empties the list for the next block. */
    void clear () { used = 0; }
    Queue queues[8];
    int32 used = 0;
};

// One 32-bit stereo process call over channels the caller owns: one input and
// one output bus of two channels each, no parameter changes or events.
struct StereoProcess
{
    StereoProcess (float* inL, float* inR, float* outL, float* outR, Steinberg::int32 frames)
    : ins {inL, inR}, outs {outL, outR}
    {
        inBus.numChannels = 2;
        inBus.channelBuffers32 = ins;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = outs;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    StereoProcess (const StereoProcess&) = delete;
    StereoProcess& operator= (const StereoProcess&) = delete;

    float* ins[2];
    float* outs[2];
    Steinberg::Vst::AudioBusBuffers inBus {};
    Steinberg::Vst::AudioBusBuffers outBus {};
    Steinberg::Vst::ProcessData data {};
};

} // namespace tarviktest
