// Counts every global allocation while the core processes blocks: the audio
// path must not allocate. Lives in its own executable because it replaces the
// global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#ifdef _WIN32
#include <malloc.h>
#endif

#include "plugincore.h"

namespace {

// Switched on only around processBuffer, so allocations made while building the core, the vectors
// and the parameters are not counted.
std::atomic<bool> counting{false};
// Reset before each block and summed into counted afterwards.
std::atomic<int> allocations{0};

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, so a zero-size request asks for one byte rather than throwing
    // bad_alloc.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Serves the aligned forms of new, counting them the same way as plain allocations.
void* allocateAligned(std::size_t size, std::align_val_t align)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
#ifdef _WIN32
    if (void* p = _aligned_malloc(size ? size : 1, a)) // msvcrt has no aligned_alloc
        return p;
#else
    // aligned_alloc expects a size that is a multiple of the alignment, so the size is rounded up:
    // size 10 with alignment 16 gives (10 + 15) / 16 * 16 = 16.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
#endif
    throw std::bad_alloc();
}

// Memory from _aligned_malloc must go back through _aligned_free, so every aligned delete comes
// here while plain deletes use free.
void freeAligned(void* p)
{
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Reports no events and delivers none, so a block does no MIDI work.
class SilentMidi : public IMidiEventQueue {
public:
    uint32_t countEvents() override { return 0; }
    bool deliverEventsAt(uint32_t) override { return false; }
};

} // namespace

// Replacing the global forms sends every new in the executable through the counter, including
// allocations made inside the core.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }

TEST(ProcessBufferAllocation, BlocksAllocateNothing)
{
    PluginCore core;
    ResetSettings reset{48000.0, 32};
    // Reset runs before counting starts, so any buffers it allocates stay outside the count.
    core.resetProcessing(reset);

    constexpr uint32_t frames = 512;
    std::vector<float> inL(frames, 0.25f), inR(frames, -0.125f), outL(frames), outR(frames);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    HostTransport transport;
    SilentMidi midi;
    BufferContext buffer;
    buffer.inputBuffers = inputs;
    buffer.outputBuffers = outputs;
    buffer.inputChannelCount = 2;
    buffer.outputChannelCount = 2;
    buffer.frameCount = frames;
    buffer.mainFormats = {ChannelFormat::Stereo, ChannelFormat::Stereo};
    buffer.transport = &transport;
    buffer.midiQueue = &midi;

    int counted = 0;
    // Four blocks, each with different settings, so every redesign path runs at least once under
    // counting.
    for (int block = 0; block < 4; ++block) {
        // Move every smoothed control so that filters and gains are redesigned.
        core.setParameterValue(controlID::inputLevel_dB, -3.0 * block);
        core.setParameterValue(controlID::saturation, 0.5 + 0.5 * block);
        core.setParameterValue(controlID::lowShelf_fc, 100.0 + 200.0 * block);
        core.setParameterValue(controlID::lowShelfBoostCut_dB, 4.0 * block);
        core.setParameterValue(controlID::highShelf_fc, 1500.0 + 500.0 * block);
        core.setParameterValue(controlID::highShelfBoostCut_dB, -4.0 * block);
        core.setParameterValue(controlID::outputLevel_dB, -2.0 * block);
        // A NaN sample in one block: resetting the preamp it spoils allocates nothing either.
        inL[100] = block == 2 ? std::numeric_limits<float>::quiet_NaN() : 0.25f;

        // Counting brackets the processBuffer call alone; the parameter changes above it are not
        // counted.
        allocations.store(0);
        counting.store(true);
        const bool processed = core.processBuffer(buffer);
        counting.store(false);
        counted += allocations.load();
        EXPECT_TRUE(processed);
    }
    // The total over all four blocks must be zero.
    EXPECT_EQ(counted, 0);
    // The nonzero input must reach the output, which shows the audio path actually ran.
    EXPECT_NE(outL[frames - 1], 0.0f);
}
