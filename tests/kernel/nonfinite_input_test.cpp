// A NaN or infinite input sample may spoil the rest of its own block, never a later
// one: at the end of the block each preamp left with a state that is not finite is
// reset, and from the next block on the core gives, bit for bit, what a core whose
// preamps were reset at that boundary gives. Through the frame-by-frame loop and the
// core's own loop (stretches at rest and gliding runs), in every layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugincore.h"

namespace {

constexpr double kRate = 48000.0;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

struct Layout {
    const char* name;
    ChannelFormatPair formats;
    bool leftOnly; // the bad sample reaches the left input alone
};

struct Case {
    float bad;
    double drive;
    Layout layout;
    uint32_t frames;   // per block
    uint32_t position; // of the bad sample within its block
    bool frameLoop;    // the base's frame-by-frame loop instead of the core's own
    bool gliding;      // the controls glide through the bad block and after it
};

std::string describe(const Case& c)
{
    return std::string(c.layout.name) + ", bad " + std::to_string(c.bad) + ", drive " + std::to_string(c.drive) +
           ", blocks of " + std::to_string(c.frames) + ", at frame " + std::to_string(c.position) +
           (c.frameLoop ? ", frame loop" : ", core loop") + (c.gliding ? ", gliding" : ", still");
}

// A core fed block by block, keeping every output sample and the meters of each block.
struct Player {
    explicit Player(const Case& c) : layout(c.layout.formats), frames(c.frames)
    {
        ResetSettings reset{kRate, 32};
        EXPECT_TRUE(core.resetProcessing(reset));
        core.apiIds.sampleAccurateAutomation = c.frameLoop; // the base's loop then
        // Shelves that cut or boost, a little input gain: every stage shows.
        const double values[][2] = {{controlID::inputLevel_dB, 4.0},        {controlID::saturation, c.drive},
                                    {controlID::lowShelfBoostCut_dB, 6.0},  {controlID::highShelf_fc, 3000.0},
                                    {controlID::highShelfBoostCut_dB, -5.0}, {controlID::outputLevel_dB, -2.0}};
        for (const auto& [id, value] : values)
            core.setParameterValue(static_cast<uint32_t>(id), value);
        core.snapAllSmoothers();
        out.resize(channelCountOf(layout.outputFormat));
    }

    // Starts the glide: new targets for all but the drive.
    void glide()
    {
        const double values[][2] = {{controlID::inputLevel_dB, -3.0},      {controlID::lowShelf_fc, 900.0},
                                    {controlID::lowShelfBoostCut_dB, -4.0}, {controlID::highShelfBoostCut_dB, 7.0},
                                    {controlID::outputLevel_dB, 3.0}};
        for (const auto& [id, value] : values)
            core.setParameterValue(static_cast<uint32_t>(id), value);
    }

    // Block b of the input (each channel `frames` samples from b * frames on).
    void play(const std::vector<std::vector<float>>& input, uint32_t b)
    {
        std::vector<float*> in;
        for (uint32_t c = 0; c < channelCountOf(layout.inputFormat); ++c)
            in.push_back(const_cast<float*>(input[c].data()) + b * frames);
        std::vector<float> block[2];
        std::vector<float*> outPtrs;
        for (size_t c = 0; c < out.size(); ++c) {
            block[c].assign(frames, 0.0f);
            outPtrs.push_back(block[c].data());
        }
        BufferContext buffer;
        buffer.inputBuffers = in.data();
        buffer.outputBuffers = outPtrs.data();
        buffer.inputChannelCount = static_cast<uint32_t>(in.size());
        buffer.outputChannelCount = static_cast<uint32_t>(outPtrs.size());
        buffer.frameCount = frames;
        buffer.mainFormats = layout;
        buffer.transport = &transport;
        ASSERT_TRUE(core.processBuffer(buffer));
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), block[c].begin(), block[c].end());
        meters.push_back({core.parameterById(controlID::leftVUMeterIn)->getValue(),
                          core.parameterById(controlID::leftVUMeterOut)->getValue()});
    }

    PluginCore core;
    ChannelFormatPair layout;
    uint32_t frames;
    HostTransport transport;
    std::vector<std::vector<float>> out;
    std::vector<std::array<float, 2>> meters;
};

// Noise with a sine under it, both channels different.
std::vector<std::vector<float>> testInput(size_t frames)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    std::vector<std::vector<float>> input(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        input[0][i] = noise(random) + static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
        input[1][i] = noise(random) - static_cast<float>(0.4 * std::sin(0.031 * static_cast<double>(i)));
    }
    return input;
}

// With drive above 0 the first stage's curve takes an infinite sample to +-1, as it
// takes the largest finite one: the state stays finite and nothing is reset. A NaN,
// or an infinity times a drive of 0, leaves NaN in the state.
bool leavesStateNotFinite(const Case& c)
{
    return std::isnan(c.bad) || c.drive == 0.0;
}

void runCase(const Case& c)
{
    SCOPED_TRACE(describe(c));
    // Enough blocks before the bad one to fill the filters, and after it to see
    // whatever the bad sample could have left behind.
    const uint32_t before = std::max(2u, 64u / c.frames);
    const uint32_t after = std::max(3u, 256u / c.frames);
    const uint32_t badBlock = before;
    const uint32_t blocks = before + 1 + after;
    const std::vector<std::vector<float>> clean = testInput(static_cast<size_t>(blocks) * c.frames);
    const size_t badFrame = static_cast<size_t>(badBlock) * c.frames + c.position;
    const uint32_t badChannels = c.layout.leftOnly ? 1 : channelCountOf(c.layout.formats.inputFormat);
    auto withSample = [&](float sample) {
        std::vector<std::vector<float>> input = clean;
        for (uint32_t ch = 0; ch < badChannels; ++ch)
            input[ch][badFrame] = sample;
        return input;
    };
    const std::vector<std::vector<float>> bad = withSample(c.bad);

    // The reference: the same input and a reset at the boundary when the state goes
    // bad; otherwise the largest finite sample of the same sign and no reset.
    const bool resets = leavesStateNotFinite(c);
    const std::vector<std::vector<float>> referenceInput = resets ? bad : withSample(std::copysign(kMax, c.bad));
    Player player(c);
    Player reference(c);
    Player untouched(c); // the clean input: what a channel without a bad sample gives
    for (uint32_t b = 0; b < blocks; ++b) {
        if (c.gliding && b == badBlock) {
            player.glide();
            reference.glide();
            untouched.glide();
        }
        if (resets && b == badBlock + 1) {
            ResetSettings reset{kRate, 32};
            ASSERT_TRUE(reference.core.resetProcessing(reset));
        }
        player.play(bad, b);
        reference.play(referenceInput, b);
        untouched.play(clean, b);
    }

    const size_t nextBlock = static_cast<size_t>(badBlock + 1) * c.frames;
    for (size_t ch = 0; ch < player.out.size(); ++ch) {
        // In the left-only stereo case the right channel is never touched.
        const bool right = c.layout.leftOnly && ch == 1;
        const std::vector<float>& expected = right ? untouched.out[ch] : reference.out[ch];
        for (size_t i = right ? 0 : nextBlock; i < player.out[ch].size(); ++i) {
            const float got = player.out[ch][i];
            if (i >= nextBlock) {
                ASSERT_TRUE(std::isfinite(got)) << "channel " << ch << ", frame " << i;
            }
            ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected[i]))
                << "channel " << ch << ", frame " << i << ": " << got << ", expected " << expected[i];
        }
    }
    if (!c.layout.leftOnly) {
        for (uint32_t b = badBlock + 1; b < blocks; ++b)
            for (int m = 0; m < 2; ++m)
                ASSERT_EQ(std::bit_cast<uint32_t>(player.meters[b][m]), std::bit_cast<uint32_t>(reference.meters[b][m]))
                    << "meter " << m << ", block " << b;
    }
}

} // namespace

TEST(NonFiniteInput, LaterBlocksAreThoseOfAPreampResetAtTheBoundary)
{
    const Layout layouts[] = {
        {"mono", {ChannelFormat::Mono, ChannelFormat::Mono}, false},
        {"mono to stereo", {ChannelFormat::Mono, ChannelFormat::Stereo}, false},
        {"stereo", {ChannelFormat::Stereo, ChannelFormat::Stereo}, false},
        {"stereo, left only", {ChannelFormat::Stereo, ChannelFormat::Stereo}, true},
    };
    const float badValues[] = {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
    const double drives[] = {0.0, 1.0, 3.0};
    const uint32_t sizes[] = {1, 37, 256};
    for (const Layout& layout : layouts)
        for (const float bad : badValues)
            for (const double drive : drives)
                for (const uint32_t frames : sizes)
                    for (const uint32_t position : {0u, frames / 2, frames - 1}) {
                        if (frames == 1 && position != 0)
                            continue; // one frame: first, middle and last alike
                        for (const bool frameLoop : {false, true})
                            for (const bool gliding : {false, true}) {
                                runCase({bad, drive, layout, frames, position, frameLoop, gliding});
                                if (HasFatalFailure())
                                    return;
                            }
                    }
}
