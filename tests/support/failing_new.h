#pragma once

// A test program that links failing_new.cpp replaces the global operator new
// and delete: an allocation fails (std::bad_alloc, or null from the nothrow
// forms) once a given number of allocations have succeeded. Memory comes from
// malloc and goes back with free.

#include <atomic>

namespace tarviktest {

// Allocations that may still succeed before the next one fails; -1: never fail.
extern std::atomic<long> allocationsLeft;

} // namespace tarviktest
