// One process of the module-entry test: eight threads load the built module and
// enter it (ModuleEntry, or InitDll on Windows) at the same moment, as a host
// that scans or instantiates in parallel does, then each gets the factory,
// makes and initialises one instance, drops it and leaves the module again. Exit status 0 when every call answered as it
// should; a failed check prints one line and exits 1. Faults that show only when
// the process ends (an SDK object made twice and released twice by its exit-time
// deleter, a sanitizer's report) end the process with another status.
#include "pluginmodule.h"
#include "threadgate.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#ifndef TARVIK_VST3_MODULE
#error "TARVIK_VST3_MODULE must name the built module"
#endif

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::atomic<int> failures {0};


void fail (int thread, const char* what)
{
    std::fprintf (stderr, "thread %d: %s\n", thread, what);
    failures.fetch_add (1);
}

} // namespace

int main ()
{
    constexpr int kThreads = 8;
    tarviktest::Gate gate (kThreads);

    auto run = [&] (int t) {
        using tarviktest::LoadedLibrary;
        using tarviktest::Vst3Entry;
        gate.arriveAndWait ();
        LoadedLibrary library (TARVIK_VST3_MODULE);
        auto getFactory = library.function<IPluginFactory* (PLUGIN_API*) ()> ("GetPluginFactory");
        if (!library.get () || !getFactory)
        {
            gate.arriveAndWait ();
            gate.arriveAndDrop ();
            return fail (t, library.get () ? "GetPluginFactory is missing" : "the module did not load");
        }
        // The loader serialises the loads; the entries themselves start together.
        gate.arriveAndWait ();
        if (!Vst3Entry::enter (library))
            fail (t, "the module entry answered false");

        // Straight on, as a host does once the entry has returned.
        if (IPluginFactory* factory = getFactory ())
        {
            PClassInfo info {};
            void* obj = nullptr;
            if (factory->getClassInfo (0, &info) != kResultOk ||
                factory->createInstance (info.cid, IComponent::iid, &obj) != kResultOk || !obj)
                fail (t, "no instance");
            else
            {
                auto* component = static_cast<IComponent*> (obj);
                if (component->initialize (nullptr) != kResultOk)
                    fail (t, "initialize failed");
                component->terminate ();
                component->release ();
            }
            factory->release ();
        }
        else
            fail (t, "no factory");

        // Every entry was counted: each exit is balanced by one.
        gate.arriveAndWait ();
        if (!Vst3Entry::leave (library))
            fail (t, "the module exit answered false");
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (run, t);
    for (std::thread& thread : threads)
        thread.join ();

    // All eight left: one more exit has nothing to balance.
    {
        tarviktest::LoadedLibrary library (TARVIK_VST3_MODULE);
        if (library.get () && tarviktest::Vst3Entry::leave (library))
            fail (-1, "a ninth module exit answered true");
    }
    return failures.load () == 0 ? 0 : 1;
}
