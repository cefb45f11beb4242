// The block queue between two threads: a million elements arrive complete and
// in order. Also built on its own and run under the thread sanitizer by
// scripts/test-tsan.sh.

#include "spscblockqueue.h"
#include "viewmessagerecord.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <type_traits>

using namespace VSTGUI;

namespace {

constexpr int kElements = 1000000;

// The producer pushes 0 .. kElements - 1 made by make; the consumer checks each
// with check, in order. Small initial blocks make the ring grow while both
// threads run; short bursts make the producer wrap into emptied blocks.
template <typename Queue, typename Make, typename Check>
void runPair(Queue& queue, Make make, Check check)
{
    std::thread producer([&] {
        for (int i = 0; i < kElements; ++i)
        {
            while (!queue.tryPush(make(i)))
                std::this_thread::yield();
            if (i % 4096 == 0)
                std::this_thread::yield();
        }
    });
    std::decay_t<decltype(make(0))> out{};
    int expected = 0;
    int failures = 0;
    while (expected < kElements)
    {
        if (!queue.tryPop(out))
        {
            std::this_thread::yield();
            continue;
        }
        if (!check(out, expected) && ++failures < 5)
            ADD_FAILURE() << "element " << expected << " arrived wrong";
        ++expected;
    }
    producer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(queue.tryPop(out));
}

} // namespace

TEST(BlockQueueThreads, AMillionSamplesInOrder)
{
    SPSCBlockQueue<double> queue(15);
    runPair(
        queue, [](int i) { return double(i); }, [](double v, int i) { return v == double(i); });
}

TEST(BlockQueueThreads, AMillionMessagesInOrder)
{
    SPSCBlockQueue<ViewMessageRecord, 32> queue(15);
    runPair(
        queue,
        [](int i) {
            ViewMessageRecord m;
            m.messageValue = i;
            m.queryText = std::to_string(i) + " travels with its text across threads";
            return m;
        },
        [](const ViewMessageRecord& m, int i) {
            return m.messageValue == i && m.queryText == std::to_string(i) + " travels with its text across threads";
        });
}
