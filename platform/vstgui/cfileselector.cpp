/*
 * Creates file selectors through an installable factory that falls back to the platform's own, and
 * runs the subclass's dialog so the selection list is empty unless a run was confirmed with at
 * least one path.
 */
#include "vstgui/cfileselector.h"

#include "vstgui/platform/platformsupport.h"

namespace VSTGUI {

namespace {

CNewFileSelector::Factory& installedFactory ()
{
	static CNewFileSelector::Factory factory;
	return factory;
}

} // namespace

CNewFileSelector* CNewFileSelector::create (CFrame* parent, Style style)
{
	if (const auto& factory = installedFactory ())
		return factory (parent, style);
	return PlatformSupport::createFileSelector (parent, style);
}

CNewFileSelector::Factory CNewFileSelector::setFactory (Factory factory)
{
	auto previous = std::move (installedFactory ());
	installedFactory () = std::move (factory);
	return previous;
}

bool CNewFileSelector::runModal ()
{
	result.clear ();
	// A confirmed run that produced no path still counts as cancelled.
	if (runModalInternal () && !result.empty ())
		return true;
	result.clear ();
	return false;
}

const char* CNewFileSelector::getSelectedFile (uint32_t index) const
{
	return index < result.size () ? result[index].c_str () : nullptr;
}

} // VSTGUI
