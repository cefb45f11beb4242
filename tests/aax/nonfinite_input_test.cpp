// A NaN or infinite input sample through the modules' process entry points: the
// VST3 module's process and the AAX module's render. The block that holds it may
// go bad from that sample on; from the next block on the output is finite and is,
// bit for bit, that of an instance reset at that boundary (for the AAX module, which
// has no reset of its own, a new instance) fed the same later input, with the same
// controls standing still. The meters from the next block on are that instance's.
#include "aaxhost.h"
#include "harness.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kMaxFrames = 256;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

using Channels = std::vector<std::vector<float>>;

struct Layout {
    const char* name;
    aaxhost::Layout aax;
    Steinberg::Vst::SpeakerArrangement in;
    Steinberg::Vst::SpeakerArrangement out;
};

// The settings of a case: Input, Drive, Low, Low Gain, High, High Gain, Output.
// Shelves that cut or boost and a little input gain, so that every stage shows.
std::array<double, 7> settingsWithDrive(double drive)
{
    return {4.0, drive, 500.0, 6.0, 3000.0, -5.0, -2.0};
}

// One instance of a module behind its process entry point.
class Road {
public:
    virtual ~Road() = default;
    // One block: the input channels in, the output channels and the two meters
    // (normalized, as published) out.
    virtual void process(Channels& in, Channels& out, std::array<double, 2>& meters) = 0;
};

class Vst3Road final : public Road {
public:
    Vst3Road(const Layout& layout, double drive)
    {
        using namespace Steinberg::Vst;
        SpeakerArrangement in = layout.in, out = layout.out;
        EXPECT_EQ(plugin.processor->setBusArrangements(&in, 1, &out, 1), Steinberg::kResultOk);
        const std::array<double, 7> s = settingsWithDrive(drive);
        std::vector<double> values(s.begin(), s.end());
        values.insert(values.end(), {0.0, 0.0, 0.0}); // the two meters, the preset list
        EXPECT_EQ(plugin.loadState(harness::stateBytes(values)), Steinberg::kResultOk); // no glide
        plugin.start(kRate, kMaxFrames);
    }
    void process(Channels& in, Channels& out, std::array<double, 2>& meters) override
    {
        const auto frames = static_cast<Steinberg::int32>(in[0].size());
        harness::Block block(static_cast<Steinberg::int32>(in.size()), static_cast<Steinberg::int32>(out.size()),
                             frames);
        for (size_t c = 0; c < in.size(); ++c)
            std::copy(in[c].begin(), in[c].end(), block.in[c].begin());
        ASSERT_EQ(plugin.processor->process(block.data), Steinberg::kResultOk);
        for (size_t c = 0; c < out.size(); ++c)
            out[c] = block.out[c];
        for (size_t m = 0; m < 2; ++m) {
            harness::ValueQueue* queue = block.outChanges.find(static_cast<Steinberg::Vst::ParamID>(7 + m));
            ASSERT_TRUE(queue && queue->points.size() == 1);
            meters[m] = queue->points[0].second;
        }
    }

private:
    harness::Plugin plugin;
};

class AaxRoad final : public Road {
public:
    AaxRoad(const Layout& layout, double drive) : instance(layout.aax, static_cast<float>(kRate))
    {
        EXPECT_EQ(instance.initResult, AAX_SUCCESS);
        EXPECT_EQ(instance.restoreChunk(chunkFor(drive)), AAX_SUCCESS); // no glide
    }
    void process(Channels& in, Channels& out, std::array<double, 2>& meters) override
    {
        std::vector<float*> inPtrs, outPtrs;
        for (auto& c : in)
            inPtrs.push_back(c.data());
        for (auto& c : out)
            outPtrs.push_back(c.data());
        instance.render(inPtrs.data(), outPtrs.data(), static_cast<int32_t>(in[0].size()));
        meters = {instance.normalized("8"), instance.normalized("9")};
    }

private:
    // A chunk holding the settings, saved by an instance that took them as automation.
    static const std::vector<uint8_t>& chunkFor(double drive)
    {
        static std::map<double, std::vector<uint8_t>> chunks;
        auto found = chunks.find(drive);
        if (found == chunks.end()) {
            const double lo[7] = {-60.0, 0.0, 20.0, -20.0, 1000.0, -20.0, -60.0};
            const double hi[7] = {12.0, 3.0, 2000.0, 20.0, 5000.0, 20.0, 12.0};
            const std::array<double, 7> s = settingsWithDrive(drive);
            std::vector<std::pair<std::string, double>> changes;
            for (size_t k = 0; k < s.size(); ++k)
                changes.emplace_back(std::to_string(k + 1), (s[k] - lo[k]) / (hi[k] - lo[k]));
            aaxhost::Instance source;
            source.update(changes);
            found = chunks.emplace(drive, source.saveChunk()).first;
        }
        return found->second;
    }

    aaxhost::Instance instance;
};

enum class Module { Vst3, Aax };

std::unique_ptr<Road> makeRoad(Module module, const Layout& layout, double drive)
{
    if (module == Module::Vst3)
        return std::make_unique<Vst3Road>(layout, drive);
    return std::make_unique<AaxRoad>(layout, drive);
}

// Noise with a sine under it, each channel its own.
Channels testInput(size_t frames)
{
    Channels input;
    for (uint32_t c = 0; c < 2; ++c)
        input.push_back(aaxhost::testSignal(frames, 40 + c, kRate));
    return input;
}

struct Case {
    Module module;
    Layout layout;
    float bad;
    double drive;
    uint32_t frames;
    uint32_t position;
};

void runCase(const Case& c)
{
    SCOPED_TRACE(std::string(c.module == Module::Vst3 ? "VST3 " : "AAX ") + c.layout.name + ", bad " +
                 std::to_string(c.bad) + ", drive " + std::to_string(c.drive) + ", blocks of " +
                 std::to_string(c.frames) + ", at frame " + std::to_string(c.position));
    const uint32_t before = std::max(2u, 64u / c.frames);
    const uint32_t after = std::max(3u, 256u / c.frames);
    const uint32_t blocks = before + 1 + after;
    const size_t badFrame = static_cast<size_t>(before) * c.frames + c.position;
    const uint32_t inChannels = c.layout.aax == aaxhost::StereoToStereo ? 2 : 1;
    const uint32_t outChannels = c.layout.aax == aaxhost::MonoToMono ? 1 : 2;
    const Channels clean = testInput(static_cast<size_t>(blocks) * c.frames);
    auto withSample = [&](float sample) {
        Channels input = clean;
        for (uint32_t ch = 0; ch < inChannels; ++ch)
            input[ch][badFrame] = sample;
        return input;
    };

    // A NaN, or an infinity times a drive of 0, leaves NaN in the preamp's state,
    // which is reset: the reference is a new instance fed the blocks after the bad
    // one. With drive above 0 the first stage takes an infinity to +-1, as it takes
    // the largest finite sample: the reference is fed that sample in its place.
    const bool resets = std::isnan(c.bad) || c.drive == 0.0;
    const Channels input = withSample(c.bad);
    const Channels referenceInput = resets ? clean : withSample(std::copysign(kMax, c.bad));
    const std::unique_ptr<Road> road = makeRoad(c.module, c.layout, c.drive);
    std::unique_ptr<Road> reference = resets ? nullptr : makeRoad(c.module, c.layout, c.drive);
    for (uint32_t b = 0; b < blocks; ++b) {
        if (resets && b == before + 1)
            reference = makeRoad(c.module, c.layout, c.drive);
        auto slice = [&](const Channels& from) {
            Channels block;
            for (uint32_t ch = 0; ch < inChannels; ++ch)
                block.emplace_back(from[ch].begin() + static_cast<long>(b) * c.frames,
                                   from[ch].begin() + static_cast<long>(b + 1) * c.frames);
            return block;
        };
        Channels in = slice(input), out(outChannels, std::vector<float>(c.frames));
        std::array<double, 2> meters{};
        road->process(in, out, meters);
        if (!reference)
            continue;
        Channels referenceIn = slice(referenceInput), expected(outChannels, std::vector<float>(c.frames));
        std::array<double, 2> expectedMeters{};
        reference->process(referenceIn, expected, expectedMeters);
        if (b <= before)
            continue;
        for (uint32_t ch = 0; ch < outChannels; ++ch)
            for (uint32_t i = 0; i < c.frames; ++i) {
                ASSERT_TRUE(std::isfinite(out[ch][i])) << "block " << b << ", channel " << ch << ", frame " << i;
                ASSERT_EQ(std::bit_cast<uint32_t>(out[ch][i]), std::bit_cast<uint32_t>(expected[ch][i]))
                    << "block " << b << ", channel " << ch << ", frame " << i;
            }
        ASSERT_EQ(meters, expectedMeters) << "block " << b;
    }
}

void runTable(Module module)
{
    using namespace Steinberg::Vst::SpeakerArr;
    const Layout layouts[] = {
        {"mono", aaxhost::MonoToMono, kMono, kMono},
        {"mono to stereo", aaxhost::MonoToStereo, kMono, kStereo},
        {"stereo", aaxhost::StereoToStereo, kStereo, kStereo},
    };
    for (const Layout& layout : layouts)
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf})
            for (const double drive : {0.0, 1.0, 3.0})
                for (const uint32_t frames : {1u, 37u, kMaxFrames})
                    for (const uint32_t position : {0u, frames / 2, frames - 1}) {
                        if (frames == 1 && position != 0)
                            continue; // one frame: first, middle and last alike
                        runCase({module, layout, bad, drive, frames, position});
                        if (testing::Test::HasFatalFailure())
                            return;
                    }
}

} // namespace

TEST(NonFiniteInput, Vst3ProcessRecoversFromTheNextBlockOn)
{
    runTable(Module::Vst3);
}

TEST(NonFiniteInput, AaxRenderRecoversFromTheNextBlockOn)
{
    runTable(Module::Aax);
}
