// The single-producer, single-consumer block queue on one thread: capacity and
// growth, order across block changes and wraps, reuse of drained blocks, and
// the elements still queued at destruction.

#include "spscblockqueue.h"
#include "viewmessagerecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

using SampleQueue = SPSCBlockQueue<double>;
using MessageQueue = SPSCBlockQueue<ViewMessageRecord, 32>;

ViewMessageRecord message(int i)
{
    ViewMessageRecord m;
    m.messageType = SET_VIEW_ALPHA;
    m.messageValue = i;
    // Longer than any short-string buffer, so a leak would show.
    m.queryText = "message number " + std::to_string(i) + " with a text that lives on the heap";
    return m;
}

// Counts live instances: every construction and destruction, copies included.
struct Counted
{
    static inline int live = 0;
    int value = 0;
    Counted() { ++live; }
    explicit Counted(int v) : value(v) { ++live; }
    Counted(const Counted& o) : value(o.value) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

} // namespace

TEST(BlockQueue, CapacityOfANewQueue)
{
    struct Case
    {
        std::size_t request;
        std::vector<std::size_t> blocks;
    } const cases[] = {
        {0, {1}},
        {1, {2}},
        {15, {16}}, // the views' request: 15 usable slots
        {16, {32}},
        {8191, {8192}}, // twice the largest block is still one block
        {8192, {4096, 4096, 4096, 4096}}, // (8192 + 8189) / 4095 blocks
        {20000, {4096, 4096, 4096, 4096, 4096, 4096}},
    };
    for (const Case& c : cases)
    {
        SampleQueue queue(c.request);
        EXPECT_EQ(queue.blockSizes(), c.blocks) << c.request;
        EXPECT_EQ(queue.getBlocksAllocated(), c.blocks.size()) << c.request;
        // The request fits without growth.
        for (std::size_t i = 0; i < c.request; ++i)
            ASSERT_TRUE(queue.tryPush(double(i)));
        EXPECT_EQ(queue.getBlocksAllocated(), c.blocks.size()) << c.request;
        double out = -1;
        for (std::size_t i = 0; i < c.request; ++i)
        {
            ASSERT_TRUE(queue.tryPop(out));
            ASSERT_EQ(out, double(i));
        }
        EXPECT_FALSE(queue.tryPop(out));
        EXPECT_EQ(out, double(c.request) - 1); // unchanged by the failed pop
    }
}

TEST(BlockQueue, GrowthDoublesUpToTheLargestBlockThenKeepsOrder)
{
    // Samples: 15 fit, the 16th push adds a block of 32 slots, then 64, ...
    SampleQueue samples(15);
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(samples.tryPush(i));
    EXPECT_EQ(samples.getBlocksAllocated(), 1u);
    ASSERT_TRUE(samples.tryPush(15));
    EXPECT_EQ(samples.blockSizes(), (std::vector<std::size_t>{16, 32}));
    for (int i = 16; i < 9000; ++i)
        ASSERT_TRUE(samples.tryPush(i));
    EXPECT_EQ(samples.blockSizes(),
              (std::vector<std::size_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 4096}));
    double sample = -1;
    for (int i = 0; i < 9000; ++i)
    {
        ASSERT_TRUE(samples.tryPop(sample));
        ASSERT_EQ(sample, i);
    }
    EXPECT_FALSE(samples.tryPop(sample));

    // Messages grow to blocks of 32 slots and no further.
    MessageQueue messages(15);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(messages.tryPush(message(i)));
    EXPECT_EQ(messages.blockSizes(), (std::vector<std::size_t>{16, 32, 32, 32}));
    ViewMessageRecord m;
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(messages.tryPop(m));
        ASSERT_EQ(m.messageValue, i);
        ASSERT_EQ(m.queryText, message(i).queryText);
    }
    EXPECT_FALSE(messages.tryPop(m));
}

TEST(BlockQueue, InterleavedPushesAndPopsKeepOrderAcrossWraps)
{
    // Bursts of pushes and pops, checked against a plain FIFO: the producer
    // wraps inside blocks and into blocks the consumer has emptied.
    MessageQueue queue(15);
    std::deque<int> model;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> burst(0, 45);
    int next = 0;
    ViewMessageRecord m;
    for (int round = 0; round < 4000; ++round)
    {
        for (int n = burst(random); n > 0; --n)
        {
            ASSERT_TRUE(queue.tryPush(message(next)));
            model.push_back(next++);
        }
        for (int n = burst(random); n > 0; --n)
        {
            if (model.empty())
            {
                ASSERT_FALSE(queue.tryPop(m));
                break;
            }
            ASSERT_TRUE(queue.tryPop(m));
            ASSERT_EQ(m.messageValue, model.front()) << round;
            model.pop_front();
        }
    }
    while (!model.empty())
    {
        ASSERT_TRUE(queue.tryPop(m));
        ASSERT_EQ(m.messageValue, model.front());
        model.pop_front();
    }
    EXPECT_FALSE(queue.tryPop(m));
    // The ring grew only as far as the largest backlog needed.
    EXPECT_LT(queue.getBlocksAllocated(), 40u);
}

TEST(BlockQueue, ADrainedQueueReusesItsBlocks)
{
    SampleQueue queue(15);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(queue.tryPush(i));
    const std::vector<std::size_t> grown{16, 32, 64}; // 15 + 31 + 63 = 109 slots
    ASSERT_EQ(queue.blockSizes(), grown);
    double out;
    for (int round = 0; round < 20; ++round)
    {
        while (queue.tryPop(out))
        {
        }
        // Every slot of every block can be filled again without allocating.
        for (int i = 0; i < 109; ++i)
            ASSERT_TRUE(queue.tryPush(round * 1000 + i));
        EXPECT_EQ(queue.getBlocksAllocated(), 3u) << round;
        for (int i = 0; i < 109; ++i)
        {
            ASSERT_TRUE(queue.tryPop(out));
            ASSERT_EQ(out, round * 1000 + i);
        }
    }
    // One more than the ring holds adds a block.
    for (int i = 0; i < 110; ++i)
        ASSERT_TRUE(queue.tryPush(i));
    EXPECT_EQ(queue.getBlocksAllocated(), 4u);
}

TEST(BlockQueue, ElementsLiveFromPushToPopAndDieWithTheQueue)
{
    {
        SPSCBlockQueue<Counted, 32> queue(15);
        EXPECT_EQ(Counted::live, 0); // slots hold no object until a push
        for (int i = 0; i < 70; ++i)
            ASSERT_TRUE(queue.tryPush(Counted(i)));
        EXPECT_EQ(Counted::live, 70);
        Counted out;
        for (int i = 0; i < 25; ++i)
        {
            ASSERT_TRUE(queue.tryPop(out));
            ASSERT_EQ(out.value, i);
        }
        EXPECT_EQ(Counted::live, 45 + 1);
    }
    EXPECT_EQ(Counted::live, 0);

    // Queued messages free their strings (the leak checker watches).
    MessageQueue messages(15);
    for (int i = 0; i < 50; ++i)
        messages.tryPush(message(i));
}

TEST(BlockQueue, ABlockBeyondTheAddressSpaceIsRefused)
{
    // 16 slots of 2^60 bytes overflow a size_t: the queue must not allocate a
    // wrapped-around small block and write past it.
    struct Huge
    {
        char bytes[std::size_t(1) << 60];
    };
    EXPECT_THROW(SPSCBlockQueue<Huge> queue(15), std::bad_alloc);
}
