// The system's file dialog on Windows, answered from a second thread as a
// user would answer it (needs a display: under wine, an X server).

#if defined(_WIN32)

#include "vstgui/cfileselector.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <process.h>
#include <string>
#include <thread>

using namespace VSTGUI;
namespace fs = std::filesystem;

namespace {

std::string utf8 (const fs::path& path)
{
	const std::u8string text = path.u8string ();
	return std::string (text.begin (), text.end ());
}

// This process's top-level window with that title (other test programs
// under the same wine server show dialogs of the same title), or null.
HWND windowOfThisProcess (const wchar_t* title)
{
	HWND window = nullptr;
	while ((window = FindWindowExW (nullptr, window, nullptr, title)))
	{
		DWORD process = 0;
		GetWindowThreadProcessId (window, &process);
		if (process == GetCurrentProcessId ())
			return window;
	}
	return nullptr;
}

// Waits (at most 20 s) for this process's window with that title, then
// sends it the command of a dialog button. False when no such window came.
bool pressButton (const wchar_t* title, WPARAM button)
{
	for (int i = 0; i < 400; ++i)
	{
		if (HWND window = windowOfThisProcess (title))
		{
			Sleep (100); // let it finish showing
			return PostMessageW (window, WM_COMMAND, button, 0) != 0;
		}
		Sleep (50);
	}
	return false;
}

// Runs the selector while a second thread presses the button of its dialog.
bool runAnswered (CNewFileSelector& selector, WPARAM button, bool& pressed)
{
	std::thread answer ([&] { pressed = pressButton (L"Save Preset File \u00e9", button); });
	const bool chosen = selector.runModal ();
	answer.join ();
	return chosen;
}

CNewFileSelector* saveDialog (const fs::path& folder)
{
	auto* selector = CNewFileSelector::create (nullptr, CNewFileSelector::kSelectSaveFile);
	if (selector)
	{
		selector->setTitle ("Save Preset File \xc3\xa9");
		selector->setDefaultSaveName ("Preset_X.txt");
		selector->setInitialDirectory (utf8 (folder));
	}
	return selector;
}

fs::path makeFolder ()
{
	// Absolute, with its drive: the dialog answers full paths.
	auto folder =
	    fs::absolute (fs::path (TARVIK_TEST_OUTPUT_DIR) / (L"dialog \u00e9t\u00e9 " + std::to_wstring (::_getpid ())));
	fs::remove_all (folder);
	fs::create_directories (folder);
	return folder;
}

} // namespace

TEST (Win32FileSelector, SaveAnswersTheDefaultNameInTheInitialFolder)
{
	const fs::path folder = makeFolder ();
	auto* selector = saveDialog (folder);
	ASSERT_NE (selector, nullptr);
	bool pressed = false;
	const bool chosen = runAnswered (*selector, IDOK, pressed);
	EXPECT_TRUE (pressed) << "no dialog came up";
	ASSERT_TRUE (chosen);
	ASSERT_EQ (selector->getNumSelectedFiles (), 1u);
	const std::string path = selector->getSelectedFile (0);
	const std::u8string text (path.begin (), path.end ());
	EXPECT_EQ (fs::path (text).lexically_normal ().make_preferred (),
	           (folder / "Preset_X.txt").lexically_normal ().make_preferred ())
	    << path;
	selector->forget ();
	fs::remove_all (folder);
}

TEST (Win32FileSelector, CancelSelectsNothing)
{
	const fs::path folder = makeFolder ();
	auto* selector = saveDialog (folder);
	ASSERT_NE (selector, nullptr);
	bool pressed = false;
	EXPECT_FALSE (runAnswered (*selector, IDCANCEL, pressed));
	EXPECT_TRUE (pressed) << "no dialog came up";
	EXPECT_EQ (selector->getNumSelectedFiles (), 0u);
	EXPECT_EQ (selector->getSelectedFile (0), nullptr);
	selector->forget ();
	fs::remove_all (folder);
}

#endif
