// The three roads in one process: the AAX module through the stand-in host, the
// VST3 module through its harness, and a PluginCore driven directly. Same input,
// same changes, compared bit for bit, block by block.
#include "aaxhost.h"
#include "harness.h"
#include "kernel_reference.h"

#include "guiinterfaces.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Steinberg::Vst::ParamID kVstBypass = 0x20000;
constexpr Steinberg::Vst::ParamID kVstPrograms = 0x70727374;
constexpr double kRate = 48000.0;
constexpr uint32_t kElGuitarEntry = 4;

std::string aaxParameterText(uint32_t controlID)
{
    return std::to_string(controlID + 1);
}

// Ties one AAX component to the stem formats the kernel reference needs and to the VST3 speaker
// arrangements of the same layout.
struct LayoutCase {
    aaxhost::Layout layout;
    uint32_t inputFormat;
    uint32_t outputFormat;
    Steinberg::Vst::SpeakerArrangement in;
    Steinberg::Vst::SpeakerArrangement out;
};

// One change at a block start: a control ID and a normalized value; or a preset
// choice; or bypass on/off.
struct Event {
    enum Kind { Value, Preset, Bypass } kind;
    uint32_t controlID;
    double value;
};

// A value change falls on every fifth block from block 2. k = block / 5 cycles the control and
// value tables, and every third k adds a second change. Block 2 gives control 0 at 0.0 and control
// 3 at 0.5, while block 7 gives control 1 at 1.0 alone. Blocks 41, 60 and 75 fall outside the 5k+2
// pattern, so the preset and bypass events there arrive on their own.
std::vector<Event> eventsAt(size_t block)
{
    static const uint32_t controls[] = {0, 1, 2, 3, 4, 5, 6, 11};
    static const double values[] = {0.0, 1.0, 0.37, 0.81, 0.5, 0.125, 0.9, 0.02, 0.66};
    std::vector<Event> events;
    if (block % 5 == 2) {
        const size_t k = block / 5;
        events.push_back({Event::Value, controls[k % 8], values[k % 9]});
        if (k % 3 == 0)
            events.push_back({Event::Value, controls[(k + 3) % 8], values[(k + 4) % 9]});
    }
    if (block == 41)
        events.push_back({Event::Preset, 0, 0.0});
    if (block == 60)
        events.push_back({Event::Bypass, 0, 1.0});
    if (block == 75)
        events.push_back({Event::Bypass, 0, 0.0});
    return events;
}

// Renders each block through the AAX instance, the VST3 harness and the kernel reference with the
// same input and the same changes, and stops at the first sample or meter value that differs. Each
// ASSERT returns from this function only, so the caller's loop still goes on to the next layout.
void runEquivalence(const LayoutCase& lc)
{
    using namespace Steinberg;
    using namespace Steinberg::Vst;

    aaxhost::Instance aax(lc.layout, static_cast<float>(kRate));
    ASSERT_EQ(aax.initResult, AAX_SUCCESS);
    // Entry 0 of the custom record is the GUI connector, used below to choose a preset as the
    // editor would.
    auto* aaxGui = static_cast<IGUIPluginConnector*>(aax.customPointer(0));
    ASSERT_NE(aaxGui, nullptr);

    harness::Plugin vst;
    SpeakerArrangement in = lc.in, out = lc.out;
    // The bus layout has to be set before start, which prepares processing at the maximum block
    // size of 4096.
    ASSERT_EQ(vst.processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
    vst.start(kRate, 4096);

    aaxtest::KernelReference kernel(kRate, lc.inputFormat, lc.outputFormat);
    const uint32_t inChannels = channelCountOf(lc.inputFormat);
    const uint32_t outChannels = channelCountOf(lc.outputFormat);

    // The premise of the preset check: every value of "EL_GUITAR" lies inside its
    // parameter's range (the AAX parameter limits what it holds to that range)
    // and, after the normalized round trip, is the same float.
    const PresetInfo* elGuitar = kernel.core.presetAt(PluginCore::presetIndexForListEntry(kElGuitarEntry));
    ASSERT_NE(elGuitar, nullptr);
    ASSERT_EQ(elGuitar->name, "EL_GUITAR");
    {
        // The editor's choice: list entry 4 at normalized 0.4 of the "Presets" range.
        const PluginParameter* presets = kernel.core.parameterById(11);
        ASSERT_EQ(presets->minValue + (presets->maxValue - presets->minValue) * 0.4, double(kElGuitarEntry));
    }
    for (const PresetValue& v : elGuitar->presetParameters) {
        const PluginParameter* p = kernel.core.parameterById(v.controlID);
        // Meters and the "Presets" parameter itself are left out of the check, and the same two
        // are skipped when the kernel applies the preset.
        if (p->valueKind == ValueKind::Meter || v.controlID == 11)
            continue;
        ASSERT_GE(v.value, p->minValue) << v.controlID;
        ASSERT_LE(v.value, p->maxValue) << v.controlID;
        const double n = (v.value - p->minValue) / (p->maxValue - p->minValue);
        ASSERT_EQ(static_cast<float>(p->minValue + (p->maxValue - p->minValue) * n), static_cast<float>(v.value))
            << v.controlID;
    }

    // The sizes cycle 1, 37, 256, 1024, 4096, which is 5414 frames per cycle. The largest size
    // equals the maximum block size given to the VST3 side.
    const uint32_t sizes[] = {1, 37, 256, 1024, 4096};
    // This is 144000 samples. After 26 full cycles (140764 frames), blocks 130 to 133 take 1305
    // more, and block 134 is cut from 4096 to the remaining 1918, so 135 blocks run.
    const size_t total = static_cast<size_t>(3 * kRate);
    const std::vector<float> signalA = aaxhost::testSignal(total, 21, kRate);
    const std::vector<float> signalB = aaxhost::testSignal(total, 22, kRate);
    // The kernel takes bypass as a flag on each process call, while the two plug-in paths take it
    // as a parameter change.
    bool bypassed = false;
    size_t position = 0;
    for (size_t block = 0; position < total; ++block) {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(sizes[block % 5], total - position));
        harness::Block vb(static_cast<int32>(inChannels), static_cast<int32>(outChannels), static_cast<int32>(frames));

        for (const Event& e : eventsAt(block)) {
            switch (e.kind) {
            case Event::Value:
                aax.update(aaxParameterText(e.controlID), e.value);
                // The change sits at sample offset 0, which matches the AAX update that lands
                // before the render.
                vb.inChanges.add(e.controlID, {{0, e.value}});
                kernel.setNormalized(e.controlID, e.value);
                break;
            case Event::Preset: {
                // The editor path reports plain 4.0 and normalized 0.4 for "Presets". pump then
                // hands the plug-in's pending controller requests back as one automation batch, so
                // the preset reaches AAX as a host would deliver it.
                aaxGui->parameterChangedFromGui(11, 4.0, 0.4);
                aaxGui->setNormalizedParameterValue(11, 0.4);
                aax.pump();
                const uint32_t index = PluginCore::presetIndexForListEntry(kElGuitarEntry);
                // The VST3 side gets the same preset through its program parameter, normalized as
                // index / 10.
                ASSERT_EQ(vst.controller->setParamNormalized(kVstPrograms, index / 10.0), kResultOk);
                for (const PresetValue& v : elGuitar->presetParameters)
                    if (kernel.core.parameterById(v.controlID)->valueKind != ValueKind::Meter && v.controlID != 11)
                        kernel.core.setParameterValue(v.controlID, v.value);
                kernel.core.setParameterValue(11, kElGuitarEntry);
                break;
            }
            case Event::Bypass:
                aax.update("MasterBypassID", e.value);
                vb.inChanges.add(kVstBypass, {{0, e.value}});
                // Any value above 0.5 counts as on, so the 1.0 and 0.0 from eventsAt map to on and
                // off.
                bypassed = e.value > 0.5;
                break;
            }
        }

        // Each path gets its own input and output buffers, so a path that writes into its buffers
        // cannot change what another path reads or is compared with.
        std::vector<std::vector<float>> aaxIn(inChannels), aaxOut(outChannels, std::vector<float>(frames));
        std::vector<std::vector<float>> refIn(inChannels), refOut(outChannels, std::vector<float>(frames));
        std::vector<float*> aaxInPtrs, aaxOutPtrs, refInPtrs, refOutPtrs;
        for (uint32_t c = 0; c < inChannels; ++c) {
            // Channel 0 takes signal A and every further channel takes signal B, so a stereo input
            // carries two different signals.
            const std::vector<float>& source = c == 0 ? signalA : signalB;
            aaxIn[c].assign(source.begin() + static_cast<long>(position),
                            source.begin() + static_cast<long>(position + frames));
            refIn[c] = aaxIn[c];
            vb.in[c] = aaxIn[c];
            aaxInPtrs.push_back(aaxIn[c].data());
            refInPtrs.push_back(refIn[c].data());
        }
        for (uint32_t c = 0; c < outChannels; ++c) {
            aaxOutPtrs.push_back(aaxOut[c].data());
            refOutPtrs.push_back(refOut[c].data());
        }

        aax.render(aaxInPtrs.data(), aaxOutPtrs.data(), static_cast<int32_t>(frames));
        ASSERT_EQ(vst.processor->process(vb.data), kResultOk);
        kernel.process(refInPtrs.data(), refOutPtrs.data(), frames, bypassed);

        // ASSERT_EQ on floats is exact equality, which is the bit-for-bit check, made on every
        // sample of every channel.
        for (uint32_t c = 0; c < outChannels; ++c)
            for (uint32_t i = 0; i < frames; ++i) {
                ASSERT_EQ(aaxOut[c][i], refOut[c][i]) << "AAX differs at block " << block << " channel " << c
                                                      << " sample " << i;
                ASSERT_EQ(vb.out[c][i], refOut[c][i]) << "VST3 differs at block " << block << " channel " << c
                                                      << " sample " << i;
            }
        // Meters 0 and 1 are AAX identifiers "8" and "9", which are controls 7 and 8. The VST3
        // side must report exactly one point for each meter per block, and all three meter values
        // must be equal as doubles.
        for (uint32_t m = 0; m < 2; ++m) {
            const double aaxMeter = aax.normalized(m == 0 ? "8" : "9");
            harness::ValueQueue* q = vb.outChanges.find(7 + m);
            ASSERT_NE(q, nullptr);
            ASSERT_EQ(q->points.size(), 1u);
            ASSERT_EQ(aaxMeter, kernel.meters[m]) << "AAX meter " << m << " differs at block " << block;
            ASSERT_EQ(q->points[0].second, kernel.meters[m]) << "VST3 meter " << m << " differs at block " << block;
        }
        position += frames;
    }
}

TEST(AaxEquivalence, AaxVst3AndKernelAgreeBitForBit)
{
    using namespace Steinberg::Vst::SpeakerArr;
    const LayoutCase cases[] = {
        {aaxhost::MonoToMono, 1, 1, kMono, kMono},
        {aaxhost::MonoToStereo, 1, 2, kMono, kStereo},
        {aaxhost::StereoToStereo, 2, 2, kStereo, kStereo},
    };
    for (const LayoutCase& lc : cases) {
        // The trace adds the layout to any failure message, because the same assertions run for
        // all three cases.
        SCOPED_TRACE(lc.layout);
        runEquivalence(lc);
    }
}

} // namespace
