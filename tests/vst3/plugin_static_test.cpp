// The plug-in object linked in directly: the core's preset push through the host
// connector, and the state snap of smoothed parameters.
#include "vst3plugin.h"

#include "plugincore.h"

#include "public.sdk/source/common/memorystream.h"

#include "messageloop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

namespace {

// Component handler that records what the plug-in tells the host: the flags of each
// restartComponent in arrival order, and a count of performEdit calls. It lives on the stack, so
// addRef and release do no counting, and queryInterface offers nothing.
class RecordingHandler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (ParamID, ParamValue) override
    {
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restarts.push_back (flags);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }
    std::vector<int32> restarts;
    int edits = 0;
};

TEST (PluginHostConnector, PushedPresetReachesCoreAndControllerOnce)
{
    // IPtr takes the new object without adding a reference, so the plug-in is released once, at
    // scope end.
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    RecordingHandler handler;
    plugin->setComponentHandler (&handler);
    // The core is reached through the plug-in and cast to PluginCore, so the test can drive it as
    // the editor would.
    auto* core = static_cast<PluginCore*> (plugin->core ());
    ASSERT_NE (core, nullptr);

    // The editor picks "DRUM BUSS": the core pushes the preset's values through the connector.
    const uint32_t entry = PluginCore::listEntryForPresetIndex (4);
    core->onEditorEdit (controlID::loadPreset, static_cast<double> (entry));
    const PluginParameter* drive = core->parameterById (controlID::saturation);
    // The host's normalized value of the same parameter pins at 1.0 because 4.37 lies above its
    // range, while the core keeps the unclamped target.
    EXPECT_EQ (drive->getTargetValue (), 4.37f); // the actual value, not clamped to the range
    EXPECT_EQ (plugin->getParamNormalized (controlID::saturation), 1.0);
    EXPECT_EQ (plugin->getParamNormalized (controlID::lowShelf_fc),
               plugin->plainParamToNormalized (controlID::lowShelf_fc, core->presetAt (4)->presetParameters[2].value));
    // A host without a loop hears of it as its call returns; a Windows host
    // from its UI thread's message loop.
    tarviktest::pumpMessagesUntil ([&] { return !handler.restarts.empty (); });
    // Exactly one restart with kParamValuesChanged and no performEdit: the preset's values reach
    // the host as a restart, not as edits.
    EXPECT_EQ (handler.restarts, (std::vector<int32> {kParamValuesChanged}));
    EXPECT_EQ (handler.edits, 0);

    HostRequest other;
    other.code = 7;
    other.updates.values.push_back ({controlID::lowShelf_fc, 20.0});
    core->hostConnector->postToHost (other);
    // Pumps for at most 100 ms for a second restart; a request with code 7 carrying one value
    // update must not produce one.
    tarviktest::pumpMessagesUntil ([&] { return handler.restarts.size () > 1; }, 100);
    EXPECT_EQ (handler.restarts.size (), 1u);
    // Detached before the stack handler is destroyed, so the plug-in holds no pointer to it when
    // it is released.
    plugin->setComponentHandler (nullptr);
}

TEST (State, RestoredSmoothedValuesDoNotGlideBack)
{
    IPtr<VST3Plugin> plugin (new VST3Plugin, false);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    // Realtime, 32-bit samples, blocks of 64 at 48 kHz: the setup the smoothers run with.
    ProcessSetup setup {kRealtime, kSample32, 64, 48000.0};
    ASSERT_EQ (plugin->setupProcessing (setup), kResultOk);
    ASSERT_EQ (plugin->setActive (true), kResultOk);
    auto* core = static_cast<PluginCore*> (plugin->core ());

    // A glide is under way toward 2000 Hz when a state with 750 Hz arrives.
    plugin->setParamNormalized (controlID::lowShelf_fc, 1.0);
    std::vector<float> l (64), r (64);
    float* ch[2] = {l.data (), r.data ()};
    AudioBusBuffers bus {};
    bus.numChannels = 2;
    bus.channelBuffers32 = ch;
    ProcessData data {};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 64;
    data.numInputs = data.numOutputs = 1;
    // One stereo bus is both input and output, so the block is processed in place on zero-filled
    // buffers.
    data.inputs = data.outputs = &bus;
    // This first block starts the glide toward the new target, so the state below arrives
    // mid-glide.
    ASSERT_EQ (plugin->process (data), kResultOk);

    PluginParameter* low = core->parameterById (controlID::lowShelf_fc);
    std::vector<double> values;
    // State image: eight zero bytes, then each parameter's target as a raw native-order double in
    // parameterList order, with 750 for the low shelf, then two zero bytes.
    for (PluginParameter* p : core->parameterList)
        values.push_back (p->controlID == static_cast<int32_t> (controlID::lowShelf_fc) ? 750.0 : p->getTargetValue ());
    std::vector<uint8_t> bytes (8, 0);
    for (double v : values)
    {
        const auto* b = reinterpret_cast<const uint8_t*> (&v);
        bytes.insert (bytes.end (), b, b + 8);
    }
    bytes.push_back (0);
    bytes.push_back (0);
    IPtr<MemoryStream> stream (new MemoryStream, false);
    stream->write (bytes.data (), static_cast<int32> (bytes.size ()), nullptr);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ (plugin->setState (stream), kResultOk);
    EXPECT_EQ (low->getValue (), 750.0f);
    EXPECT_EQ (low->getTargetValue (), 750.0f);
    EXPECT_TRUE (low->smoothingOn);

    // A further block must not move the value: the smoother's own state was set to 750 too, so
    // nothing glides back toward the old target, and the core's field reads the same.
    ASSERT_EQ (plugin->process (data), kResultOk);
    EXPECT_EQ (low->getValue (), 750.0f);
    EXPECT_EQ (low->smootherState, 750.0);
    EXPECT_EQ (core->lowShelf_fc, 750.0);
}

} // namespace
