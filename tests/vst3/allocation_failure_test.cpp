// Allocation failures while the plug-in object initialises: the host gets an error
// and the object is left as if never initialised, never half built. The global
// operator new of this test binary fails on request after a given count
// (failing_new.h).
#include "vst3plugin.h"
#include "failing_new.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

using tarviktest::allocationsLeft;

// What a constructor or a container that failed half-way leaves behind (the core's
// parameter list, a parameter object whose container could not grow) is not this
// test's concern: only that the object is not left half built.
extern "C" const char* __lsan_default_suppressions ()
{
    return "leak:VST3Plugin::initializePlugin\n";
}

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

TEST (Initialize, AnAllocationFailureLeavesNothingHalfBuilt)
{
    std::vector<float> left (64), right (64);
    float* channels[2] = {left.data (), right.data ()};
    AudioBusBuffers bus {};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    ProcessData data {};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 64;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &bus;

    bool succeeded = false;
    long failures = 0;
    for (long failAt = 0; failAt < 20000 && !succeeded; ++failAt)
    {
        IPtr<VST3Plugin> plugin (new VST3Plugin, false);
        allocationsLeft.store (failAt);
        const tresult result = plugin->initialize (nullptr);
        allocationsLeft.store (-1);
        if (result == kResultOk)
        {
            succeeded = true;
            break;
        }
        ASSERT_TRUE (result == kResultFalse || result == kInternalError) << failAt;
        ++failures;
        // As if never initialised: no core to process with, nothing to terminate,
        // and a second initialise builds everything.
        EXPECT_EQ (plugin->process (data), kResultFalse) << failAt;
        EXPECT_EQ (plugin->getParameterCount (), 0) << failAt;
        EXPECT_EQ (plugin->getBusCount (kAudio, kOutput), 0) << failAt;
        ASSERT_EQ (plugin->initialize (nullptr), kResultOk) << failAt;
        EXPECT_EQ (plugin->getParameterCount (), 12) << failAt;
        EXPECT_EQ (plugin->process (data), kResultOk) << failAt;
    }
    EXPECT_TRUE (succeeded);
    EXPECT_GT (failures, 20); // initialisation allocates at many points; each one was made to fail
    std::printf ("initialisation failed at %ld allocation points\n", failures);
}

} // namespace
