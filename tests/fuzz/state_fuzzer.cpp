// Arbitrary bytes as a saved state, on both the processor and the controller
// side; then one processed block must still give finite samples.
#include "vst3plugin.h"
#include "vst3_stand_ins.h"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

// One plug-in serves all inputs. It is initialised with no host context, set up for real-time
// 32-bit blocks of 128 samples at 48 kHz, and activated before the first input. It is never
// destroyed, so state carries over from input to input.
VST3Plugin& plugin ()
{
    static VST3Plugin* instance = [] {
        auto* p = new VST3Plugin;
        p->initialize (nullptr);
        ProcessSetup setup {kRealtime, kSample32, 128, 48000.0};
        p->setupProcessing (setup);
        p->setActive (true);
        return p;
    }();
    return *instance;
}

void feed (const uint8_t* data, size_t size, bool controllerSide)
{
    // false: the IPtr adopts the new stream's reference instead of adding one of its own.
    IPtr<MemoryStream> stream (new MemoryStream, false);
    // An empty input writes nothing and leaves an empty stream.
    if (size)
        stream->write (const_cast<uint8_t*> (data), static_cast<int32> (size), nullptr);
    // Rewinds so the reader starts at the first byte.
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    if (controllerSide)
        plugin ().setComponentState (stream);
    else
        plugin ().setState (stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The same bytes go to setState, then to setComponentState; neither result is checked, so a
    // rejection is not a failure.
    feed (data, size, false);
    feed (data, size, true);

    // 128 samples, matching the block size set up in plugin().
    float left[128], right[128], outLeft[128], outRight[128];
    for (int i = 0; i < 128; ++i)
        left[i] = right[i] = 0.8f * std::sin (0.07f * static_cast<float> (i));
    tarviktest::StereoProcess process (left, right, outLeft, outRight, 128);
    if (plugin ().process (process.data) != kResultOk)
        std::abort ();
    for (int i = 0; i < 128; ++i)
    {
        if (!std::isfinite (outLeft[i]) || !std::isfinite (outRight[i]))
        {
            std::fprintf (stderr, "non-finite output at sample %d\n", i);
            std::abort ();
        }
    }
    // The state written back must be readable again.
    IPtr<MemoryStream> saved (new MemoryStream, false);
    if (plugin ().getState (saved) != kResultOk)
        std::abort ();
    saved->seek (0, IBStream::kIBSeekSet, nullptr);
    if (plugin ().setState (saved) != kResultOk)
        std::abort ();
    return 0;
}
