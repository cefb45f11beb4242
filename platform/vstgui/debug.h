#pragma once

// Assertion hook. The layer reports broken invariants (endEdit below zero,
// forget on a dead object, a view added twice, ...) through vstgui_assert.
// Without a handler nothing happens. A handler never throws into the caller:
// exceptions it raises are swallowed.

#include <functional>

namespace VSTGUI {

using AssertionHandler = std::function<void (const char* file, const char* line, const char* desc)>;

void setAssertionHandler (AssertionHandler handler);
bool hasAssertionHandler ();
void doAssert (const char* file, const char* line, const char* desc) noexcept;

namespace Detail {
constexpr const char* assertDescription (const char* condition, const char* desc)
{
	return (desc && desc[0]) ? desc : condition;
}
} // Detail

} // VSTGUI

#define VSTGUI_ASSERT_STR2(x) #x
#define VSTGUI_ASSERT_STR(x) VSTGUI_ASSERT_STR2 (x)

// vstgui_assert (condition) or vstgui_assert (condition, "description")
#define vstgui_assert(cond, ...)                                                           \
	do                                                                                     \
	{                                                                                      \
		if (!(cond))                                                                       \
			::VSTGUI::doAssert (__FILE__, VSTGUI_ASSERT_STR (__LINE__),                    \
			                    ::VSTGUI::Detail::assertDescription (#cond, "" __VA_ARGS__)); \
	} while (false)
