// One host asking the built bundle for its factory from several threads at once
// while references come and go, and creating instances on all of them, as
// parallel scanning and instantiation do. The module is entered once, on the main
// thread, as a host loads it; it is left at process exit. Also run in the
// sanitizer builds (the thread sanitizer stage too), where a factory used after
// it was freed, a factory made twice or an SDK object registered twice (reported
// when the module's objects are destroyed at exit) fails the run.
#include "harness.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using namespace harness;

namespace {

TEST (ModuleThreads, EightThreadsShareOneFactoryAndCreateInstances)
{
    Module& module = Module::get ();
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (module.symbol ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    std::barrier gate (kThreads);
    std::vector<IPluginFactory*> firstFactories (kThreads, nullptr);

    auto run = [&] (int t) {
        // All threads make the first call together: one factory for all of them.
        gate.arrive_and_wait ();
        firstFactories[static_cast<size_t> (t)] = getFactory ();
        gate.arrive_and_wait ();
        if (firstFactories[static_cast<size_t> (t)])
            firstFactories[static_cast<size_t> (t)]->release ();
        gate.arrive_and_wait ();

        // Then each thread gets the factory, makes and initialises an instance,
        // and drops both again, so that the factory's last reference goes now
        // on one thread while another asks for it.
        for (int round = 0; round < kRounds; ++round)
        {
            IPluginFactory* factory = getFactory ();
            ASSERT_NE (factory, nullptr) << "thread " << t << " round " << round;
            PClassInfo info;
            ASSERT_EQ (factory->getClassInfo (0, &info), kResultOk);
            void* obj = nullptr;
            const tresult created = factory->createInstance (info.cid, IComponent::iid, &obj);
            // Half the rounds drop the factory before the instance is done with.
            if (round % 2)
                factory->release ();
            ASSERT_EQ (created, kResultOk);
            auto* component = static_cast<IComponent*> (obj);
            EXPECT_EQ (component->initialize (nullptr), kResultOk);
            EXPECT_EQ (component->getBusCount (kAudio, kOutput), 1);
            EXPECT_EQ (component->terminate (), kResultOk);
            EXPECT_EQ (component->release (), 0u);
            if (round % 2 == 0)
                factory->release ();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (run, t);
    for (std::thread& thread : threads)
        thread.join ();

    ASSERT_NE (firstFactories[0], nullptr);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ (firstFactories[static_cast<size_t> (t)], firstFactories[0]) << "thread " << t;
}

} // namespace
