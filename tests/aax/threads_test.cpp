// The host side and the render side at once: a render thread processes blocks
// while the test thread sends batches, idles, saves and restores chunks and reads
// every parameter's value and text. Also built and run under the thread
// sanitizer by scripts/test-tsan.sh.
#include "aaxhost.h"

#include <gtest/gtest.h>

#include "messageloop.h"

#include <string>
#include <vector>

using namespace aaxhost;

TEST(AaxThreads, HostSideAndRenderRunTogether)
{
    Instance instance(StereoToStereo);
    const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "12"};
    int32_t count = 0;
    instance.parameters->GetNumberOfParameters(&count);
    std::vector<std::string> all;
    for (int32_t i = 0; i < count; ++i) {
        const char* id = nullptr;
        instance.parameters->GetParameterIdentifier(i, &id);
        all.emplace_back(id);
    }
    const std::vector<uint8_t> saved = instance.saveChunk();
    {
        RenderRunner runner(instance, 64, 2000);
        int round = 0;
        while (runner.rendered.load() < 2000) {
            ++round;
            std::vector<std::pair<std::string, double>> batch;
            for (int k = 0; k < 3; ++k)
                batch.emplace_back(ids[(round + k) % 8], ((round * 7 + k) % 100) / 100.0);
            if (round % 50 == 0)
                batch.emplace_back("MasterBypassID", (round / 50) % 2 ? 1.0 : 0.0);
            instance.update(batch);
            if (round % 3 == 0)
                instance.idle();
            if (round % 40 == 0)
                instance.restoreChunk(round % 80 ? instance.saveChunk() : saved);
            for (const std::string& id : all) {
                const double n = instance.normalized(id);
                ASSERT_GE(n, 0.0);
                ASSERT_LE(n, 1.0);
                ASSERT_NE(instance.text(id, n), "<error>");
            }
        }
        runner.join();
        EXPECT_TRUE(runner.finite);
    }
    instance.idle();
    EXPECT_EQ(Module::get().services.count(), 0u);
}

#ifndef TARVIK_NO_EDITOR
TEST(AaxThreads, TheEditorTicksAndFollowsTheHostWhileBlocksAreRendered)
{
    Instance instance(StereoToStereo);
    ManualRunLoop loop;
    ViewContainer container;
    container.runLoop = &loop;
    Editor editor(instance);
    testing::internal::CaptureStderr();
    ASSERT_EQ(editor.setContainer(&container), AAX_SUCCESS);
#ifdef _WIN32
    // The editor's timer is the UI thread's own: its ticks come from this
    // thread's message loop.
    ASSERT_EQ(loop.timerCount(), 0u);
#else
    ASSERT_EQ(loop.timerCount(), 1u);
#endif
    {
        RenderRunner runner(instance, 64, 2000);
        int round = 0;
        while (runner.rendered.load() < 2000) {
            ++round;
            // Each tick reads the meters the render publishes.
#ifdef _WIN32
            tarviktest::pumpMessagesUntil([] { return false; }, 50);
#else
            loop.advance(50);
#endif
            instance.update({{"1", (round % 10) / 10.0}, {"4", (round % 7) / 7.0}});
            if (round % 3 == 0)
                instance.idle();
        }
        runner.join();
        EXPECT_TRUE(runner.finite);
    }
    ASSERT_EQ(editor.setContainer(nullptr), AAX_SUCCESS);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(Module::get().services.count(), 0u);
}
#endif
