// A barrier for tests that start threads together: a mutex and a condition
// variable, plain on every platform (libstdc++ 12's std::barrier loses wake-ups
// with mingw-w64's threads under wine). Header-only.
#pragma once

#include <condition_variable>
#include <mutex>

namespace tarviktest {

class Gate
{
public:
    explicit Gate (int count) : expected (count) {}

    void arriveAndWait ()
    {
        std::unique_lock<std::mutex> lock (mutex);
        const unsigned phase = generation;
        if (++arrived == expected)
            advance ();
        else
            wake.wait (lock, [&] { return generation != phase; });
    }

    /** Arrives and leaves: later phases wait for one thread fewer. */
    void arriveAndDrop ()
    {
        std::lock_guard<std::mutex> lock (mutex);
        --expected;
        if (arrived >= expected)
            advance ();
    }

private:
    void advance ()
    {
        arrived = 0;
        ++generation;
        wake.notify_all ();
    }

    std::mutex mutex;
    std::condition_variable wake;
    int expected;
    int arrived = 0;
    unsigned generation = 0;
};

} // namespace tarviktest
