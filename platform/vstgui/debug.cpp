/*
 * Holds one process-wide assertion handler in a static made on first use; doAssert calls it when
 * set and otherwise returns at once.
 */
#include "vstgui/debug.h"

#include <utility>

namespace VSTGUI {
namespace {

AssertionHandler& handlerSlot ()
{
	static AssertionHandler handler;
	return handler;
}

} // namespace

void setAssertionHandler (AssertionHandler handler)
{
	handlerSlot () = std::move (handler);
}

bool hasAssertionHandler ()
{
	return static_cast<bool> (handlerSlot ());
}

void doAssert (const char* file, const char* line, const char* desc) noexcept
{
	auto& handler = handlerSlot ();
	if (!handler)
		return;
	try
	{
		handler (file, line, desc);
	}
	catch (...)
	{
		// never let a handler's exception reach the host
	}
}

} // VSTGUI
