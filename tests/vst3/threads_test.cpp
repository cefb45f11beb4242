// The UI thread stores values, saves and restores state while the audio thread
// processes: the thread sanitizer stage runs this and must report nothing.
#include "vst3plugin.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

TEST (Threads, ControllerAndStateTrafficDuringProcessing)
{
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    ProcessSetup setup {kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ (plugin->setupProcessing (setup), kResultOk);
    ASSERT_EQ (plugin->setActive (true), kResultOk);

    // A valid state to restore over and over.
    IPtr<MemoryStream> saved (new MemoryStream, false);
    ASSERT_EQ (plugin->getState (saved), kResultOk);

    std::atomic<bool> done {false};
    std::thread ui ([&] {
        int round = 0;
        while (!done.load ())
        {
            plugin->setParamNormalized (static_cast<ParamID> (round % 7), (round % 10) / 10.0);
            plugin->setParamNormalized (bypassParameterId, (round % 3) == 0 ? 1.0 : 0.0);
            if (round % 5 == 0)
                plugin->setParamNormalized (presetParameterId, (round % 11) / 10.0);
            saved->seek (0, IBStream::kIBSeekSet, nullptr);
            plugin->setState (saved);
            IPtr<MemoryStream> out (new MemoryStream, false);
            plugin->getState (out);
            ++round;
        }
    });

    std::vector<float> inL (256), inR (256), outL (256), outR (256);
    float* ins[2] = {inL.data (), inR.data ()};
    float* outs[2] = {outL.data (), outR.data ()};
    AudioBusBuffers inBus {};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = ins;
    AudioBusBuffers outBus {};
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outs;
    ProcessData data {};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 256;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    for (int block = 0; block < 500; ++block)
    {
        for (int i = 0; i < 256; ++i)
            inL[static_cast<size_t> (i)] = inR[static_cast<size_t> (i)] = 0.3f * std::sin (0.01f * static_cast<float> (block * 256 + i));
        ASSERT_EQ (plugin->process (data), kResultOk);
        for (float s : outL)
            ASSERT_TRUE (std::isfinite (s));
    }
    done.store (true);
    ui.join ();
    EXPECT_EQ (plugin->setActive (false), kResultOk);
    EXPECT_EQ (plugin->terminate (), kResultOk);
}

} // namespace
