/*
 * Replaces the global allocation and deallocation functions so a test can make allocations fail
 * after a set count. Every throwing and nothrow form of new ends up in the single-object throwing
 * form, which counts down allocationsLeft and otherwise allocates with malloc. Every delete form
 * hands memory back to free.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace tarviktest {

std::atomic<long> allocationsLeft {-1};

} // namespace tarviktest

using tarviktest::allocationsLeft;

void* operator new (std::size_t size)
{
	long left = allocationsLeft.load (std::memory_order_relaxed);
	// Decrements only while the count is positive, retrying if another thread changed it first; -1
	// is never touched. E.g. 2 lets two allocations through, and then 0 makes this and every later
	// one throw until a test resets it.
	while (left > 0 && !allocationsLeft.compare_exchange_weak (left, left - 1, std::memory_order_relaxed))
	{
	}
	if (left == 0)
		throw std::bad_alloc ();
	// A zero-byte request still asks malloc for one byte, because operator new must return a
	// distinct non-null pointer.
	if (void* p = std::malloc (size ? size : 1))
		return p;
	throw std::bad_alloc ();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
	// The nothrow forms reuse the counting path and turn its bad_alloc into null.
	try
	{
		return ::operator new (size);
	}
	catch (...)
	{
		return nullptr;
	}
}

void* operator new[] (std::size_t size)
{
	return ::operator new (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
	try
	{
		return ::operator new (size);
	}
	catch (...)
	{
		return nullptr;
	}
}

// The replacements allocate with malloc and free with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete (void* p) noexcept
{
	std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
	std::free (p);
}

void operator delete[] (void* p) noexcept
{
	std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
	std::free (p);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
	std::free (p);
}

void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
	std::free (p);
}
