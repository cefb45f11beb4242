// Renders audio through a built VST3 module as a host does, loaded through its
// exports (pluginmodule.h): one instance per render, set up for a layout, a
// rate and a block size, optionally on a factory preset, processing blocks of
// the given input. Shared by the render comparison of the Linux and Windows
// modules (tests) and the per-sample cost measurement (bench). Header-only; no
// test framework.
#pragma once

#include "pluginmodule.h"
#include "vst3_stand_ins.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarviktest {

/** The module, loaded and entered for as long as this lives. */
class Vst3ModuleSession
{
public:
    explicit Vst3ModuleSession (const char* path) : library (path)
    {
        if (!library.get ())
        {
            message = "cannot load " + std::string (path) + ": " + library.error ();
            return;
        }
        if (!Vst3Entry::enter (library))
        {
            message = std::string (Vst3Entry::kEnter) + " failed";
            return;
        }
        entered = true;
        auto getFactory = library.function<Steinberg::IPluginFactory* (PLUGIN_API*) ()> ("GetPluginFactory");
        factory = getFactory ? getFactory () : nullptr;
        if (!factory)
            message = "no factory";
    }
    ~Vst3ModuleSession ()
    {
        if (factory)
            factory->release ();
        if (entered)
            Vst3Entry::leave (library);
    }
    Vst3ModuleSession (const Vst3ModuleSession&) = delete;
    Vst3ModuleSession& operator= (const Vst3ModuleSession&) = delete;

    bool ok () const { return factory != nullptr; }
    const std::string& error () const { return message; }
    Steinberg::IPluginFactory* getFactory () const { return factory; }

private:
    LoadedLibrary library;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string message;
};

struct RenderSetup
{
    double rate = 48000.0;
    Steinberg::int32 blockSize = 512;
    int inputChannels = 2;  // 1 or 2
    int outputChannels = 2; // 1 or 2
    int program = -1;       // a factory preset (program of "Factory Presets"), or -1: the defaults
};

/** One initialised, active instance of the module's class. */
class Vst3Renderer
{
public:
    static constexpr Steinberg::Vst::ParamID kPrograms = 0x70727374;

    Vst3Renderer (const Vst3ModuleSession& module, const RenderSetup& setup) : setup (setup)
    {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
        IPluginFactory* factory = module.getFactory ();
        PClassInfo info {};
        void* object = nullptr;
        if (!factory || factory->getClassInfo (0, &info) != kResultOk ||
            factory->createInstance (info.cid, IComponent::iid, &object) != kResultOk || !object)
            return;
        component = static_cast<IComponent*> (object);
        if (component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk ||
            component->queryInterface (IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk ||
            component->initialize (nullptr) != kResultOk)
            return;
        initialized = true;
        SpeakerArrangement in = setup.inputChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        SpeakerArrangement out = setup.outputChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ProcessSetup processSetup {kRealtime, kSample32, setup.blockSize, setup.rate};
        if (processor->setBusArrangements (&in, 1, &out, 1) != kResultOk ||
            processor->setupProcessing (processSetup) != kResultOk)
            return;
        // A host's preset menu: the program parameter, set before processing.
        if (setup.program >= 0 &&
            controller->setParamNormalized (kPrograms, static_cast<double> (setup.program) / 10.0) != kResultOk)
            return;
        if (component->setActive (true) != kResultOk)
            return;
        active = true;
        processor->setProcessing (true);
        ready = true;
    }

    ~Vst3Renderer ()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        if (initialized)
            component->terminate ();
        if (controller)
            controller->release ();
        if (processor)
            processor->release ();
        if (component)
            component->release ();
    }

    Vst3Renderer (const Vst3Renderer&) = delete;
    Vst3Renderer& operator= (const Vst3Renderer&) = delete;

    bool ok () const { return ready; }

    /** Processes `in` (one vector per input channel, all of one length) in
        blocks into `out` (resized to the output channels). False when a
        process call fails. */
    bool render (const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out)
    {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
        const size_t frames = in.empty () ? 0 : in[0].size ();
        out.assign (static_cast<size_t> (setup.outputChannels), std::vector<float> (frames, 0.0f));
        std::vector<float*> inPtrs (in.size ());
        std::vector<float*> outPtrs (out.size ());
        AudioBusBuffers inBus {};
        AudioBusBuffers outBus {};
        inBus.numChannels = static_cast<int32> (in.size ());
        outBus.numChannels = static_cast<int32> (out.size ());
        inBus.channelBuffers32 = inPtrs.data ();
        outBus.channelBuffers32 = outPtrs.data ();
        MeterChanges meters;
        ProcessData data {};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.outputParameterChanges = &meters;
        for (size_t start = 0; start < frames; start += static_cast<size_t> (setup.blockSize))
        {
            const size_t count = std::min (static_cast<size_t> (setup.blockSize), frames - start);
            for (size_t c = 0; c < in.size (); ++c)
                inPtrs[c] = const_cast<float*> (in[c].data ()) + start;
            for (size_t c = 0; c < out.size (); ++c)
                outPtrs[c] = out[c].data () + start;
            data.numSamples = static_cast<int32> (count);
            meters.clear ();
            if (processor->process (data) != kResultOk)
                return false;
        }
        return true;
    }

private:
    RenderSetup setup;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    bool initialized = false;
    bool active = false;
    bool ready = false;
};

} // namespace tarviktest
