// One process of the module-entry test: eight threads load the built module and
// enter it at the same moment, as a host that scans or instantiates in parallel
// does, then each gets the factory, makes and initialises one instance, drops it
// and leaves the module again. Exit status 0 when every call answered as it
// should; a failed check prints one line and exits 1. Faults that show only when
// the process ends (an SDK object made twice and released twice by its exit-time
// deleter, a sanitizer's report) end the process with another status.
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <dlfcn.h>

#include <atomic>
#include <barrier>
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
    std::barrier gate (kThreads);

    auto run = [&] (int t) {
        gate.arrive_and_wait ();
        void* handle = dlopen (TARVIK_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            gate.arrive_and_wait ();
            gate.arrive_and_drop ();
            return fail (t, "dlopen failed");
        }
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        auto exit = reinterpret_cast<bool (*) ()> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (dlsym (handle, "GetPluginFactory"));
        if (!entry || !exit || !getFactory)
        {
            gate.arrive_and_wait ();
            gate.arrive_and_drop ();
            return fail (t, "an entry point is missing");
        }
        // The loader serialises dlopen; the entries themselves start together.
        gate.arrive_and_wait ();
        if (!entry (handle))
            fail (t, "ModuleEntry answered false");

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
        gate.arrive_and_wait ();
        if (!exit ())
            fail (t, "ModuleExit answered false");
        dlclose (handle);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back (run, t);
    for (std::thread& thread : threads)
        thread.join ();

    // All eight left: one more exit has nothing to balance.
    if (void* handle = dlopen (TARVIK_VST3_MODULE, RTLD_NOW | RTLD_NOLOAD))
    {
        auto exit = reinterpret_cast<bool (*) ()> (dlsym (handle, "ModuleExit"));
        if (exit && exit ())
            fail (-1, "a ninth ModuleExit answered true");
        dlclose (handle);
    }
    return failures.load () == 0 ? 0 : 1;
}
