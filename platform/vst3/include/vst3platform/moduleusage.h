// How many times the host has entered the module, shared by the Linux entry
// (ModuleEntry/ModuleExit) and the Windows one (InitDll/ExitDll).
//
// Entries and exits are one at a time: the first entry runs the module's start
// hook and a second caller waits until it has finished (and sees the module
// started, or gets the same failure); the last balanced exit runs the end hook.
// A host may enter from several threads at once (parallel scanning); every
// entry is counted.
#pragma once

#include <mutex>

namespace Steinberg {

class ModuleUsage
{
public:
    /** Counts an entry. The first one (count 0) calls start () under the lock and
        counts only when it answers true; the answer is the entry's result. */
    template <typename Start>
    bool enter (Start&& start)
    {
        std::lock_guard<std::mutex> guard (lock);
        if (entries > 0)
        {
            ++entries;
            return true;
        }
        if (!start ())
            return false;
        entries = 1;
        return true;
    }

    /** Counts an exit. Without an entry to balance: false. The last one calls
        end () under the lock and answers its result; the others answer true. */
    template <typename End>
    bool leave (End&& end)
    {
        std::lock_guard<std::mutex> guard (lock);
        if (entries <= 0)
            return false;
        if (--entries > 0)
            return true;
        return end ();
    }

    /** Entries not yet balanced by an exit. */
    int count ()
    {
        std::lock_guard<std::mutex> guard (lock);
        return entries;
    }

private:
    std::mutex lock;
    int entries = 0;
};

/** The module's one counter (a function-local object: usable from DllMain and
    static initialisers). */
ModuleUsage& moduleUsage ();

} // namespace Steinberg
