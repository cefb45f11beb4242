#pragma once

// File selection dialog, the platform's own (platform/*/): on Linux an
// external program (zenity, or kdialog) started without a shell, and when
// neither exists the selection ends as cancelled; on Windows the system's
// file dialog. Tests replace the whole selector through setFactory.

#include "vstgui/base.h"

#include <functional>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

class CNewFileSelector : public CBaseObject
{
public:
	enum Style
	{
		kSelectFile,
		kSelectSaveFile,
		kSelectDirectory
	};

	using Factory = std::function<CNewFileSelector* (CFrame* parent, Style style)>;

	// A new selector (count 1), or null when no selector can be made.
	static CNewFileSelector* create (CFrame* parent = nullptr, Style style = kSelectFile);
	// Replaces the selector made by create; an empty factory restores the
	// platform's own. Returns the factory that was installed before.
	static Factory setFactory (Factory factory);

	void setTitle (const std::string& title) { this->title = title; }
	void setDefaultSaveName (const std::string& name) { defaultSaveName = name; }
	void setInitialDirectory (const std::string& path) { initialDirectory = path; }

	const std::string& getTitle () const { return title; }
	const std::string& getDefaultSaveName () const { return defaultSaveName; }
	const std::string& getInitialDirectory () const { return initialDirectory; }
	Style getStyle () const { return style; }
	CFrame* getFrame () const { return frame; }

	// Blocks until the user has chosen or cancelled; true when a file was chosen.
	bool runModal ();

	uint32_t getNumSelectedFiles () const { return static_cast<uint32_t> (result.size ()); }
	// UTF-8 path, or null when the index does not exist.
	const char* getSelectedFile (uint32_t index) const;

protected:
	CNewFileSelector (CFrame* parent, Style style) : frame (parent), style (style) {}
	// Fills `result`; answers whether the user confirmed a choice.
	virtual bool runModalInternal () = 0;

	CFrame* frame;
	Style style;
	std::string title;
	std::string defaultSaveName;
	std::string initialDirectory;
	std::vector<std::string> result;
};

} // VSTGUI
