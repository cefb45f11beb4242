// Files and the file dialog on Windows (see platformsupport.h). Paths come
// in UTF-8 and go to the system as UTF-16, so any file name works; a path
// that is not valid UTF-8 is refused.

#include "vstgui/platform/platformsupport.h"

#include "vstgui/cframe.h"
#include "vstgui/platform/iplatformframe.h"
#include "vstgui/platform/win32/win32common.h"

#include <windows.h>

#include <shobjidl.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <atomic>

namespace VSTGUI {
namespace {

using Win32::narrow;
using Win32::widen;

// A path that may be replaced: missing, or a regular file on a disk (not
// a folder, a link or junction, a device or a pipe).
bool replaceable (const std::wstring& path, bool& exists)
{
	const DWORD attributes = GetFileAttributesW (path.c_str ());
	exists = attributes != INVALID_FILE_ATTRIBUTES;
	if (!exists)
	{
		const DWORD error = GetLastError ();
		return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
	}
	if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
		return false;
	HANDLE file = CreateFileW (path.c_str (), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return false;
	const bool onDisk = GetFileType (file) == FILE_TYPE_DISK;
	CloseHandle (file);
	return onDisk;
}

bool writeAll (HANDLE file, const std::string& content)
{
	const char* p = content.data ();
	std::size_t left = content.size ();
	while (left > 0)
	{
		const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD> (left);
		DWORD written = 0;
		if (!WriteFile (file, p, chunk, &written, nullptr) || written == 0)
			return false;
		p += written;
		left -= written;
	}
	return true;
}

//------------------------------------------------------------------------
// The system's file dialog (IFileDialog). COM is started on the calling
// thread for the dialog's lifetime when the host has not done so.
class Win32FileSelector : public CNewFileSelector
{
public:
	Win32FileSelector (CFrame* parent, Style style) : CNewFileSelector (parent, style) {}

protected:
	bool runModalInternal () override
	{
		const HRESULT com = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
		const bool chosen = show ();
		if (SUCCEEDED (com))
			CoUninitialize ();
		return chosen;
	}

private:
	HWND ownerWindow () const
	{
		IPlatformFrame* platformFrame = frame ? frame->getPlatformFrame () : nullptr;
		if (!platformFrame || platformFrame->getPlatformType () != kHWND)
			return nullptr;
		return static_cast<HWND> (platformFrame->getPlatformRepresentation ());
	}

	bool show ()
	{
		Win32::ComPtr<IFileDialog> dialog;
		const CLSID& kind = style == kSelectSaveFile ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
		if (FAILED (CoCreateInstance (kind, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
		                              reinterpret_cast<void**> (dialog.put ()))))
			return false;

		FILEOPENDIALOGOPTIONS options = 0;
		dialog->GetOptions (&options);
		options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
		if (style == kSelectSaveFile)
			options |= FOS_OVERWRITEPROMPT;
		else if (style == kSelectDirectory)
			options |= FOS_PICKFOLDERS | FOS_PATHMUSTEXIST;
		else
			options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
		dialog->SetOptions (options);

		std::wstring text;
		if (!title.empty () && widen (title, text))
			dialog->SetTitle (text.c_str ());
		if (style == kSelectSaveFile && !defaultSaveName.empty () && widen (defaultSaveName, text))
			dialog->SetFileName (text.c_str ());
		if (!initialDirectory.empty () && widen (initialDirectory, text))
		{
			// The shell parses only backslashes as separators, and full paths only.
			for (auto& c : text)
				if (c == L'/')
					c = L'\\';
			wchar_t full[MAX_PATH * 4];
			const DWORD length = GetFullPathNameW (text.c_str (), MAX_PATH * 4, full, nullptr);
			if (length > 0 && length < MAX_PATH * 4)
				text.assign (full, length);
			Win32::ComPtr<IShellItem> folder;
			if (SUCCEEDED (SHCreateItemFromParsingName (text.c_str (), nullptr, IID_IShellItem,
			                                            reinterpret_cast<void**> (folder.put ()))))
				dialog->SetFolder (folder.get ());
		}

		// Cancelled: HRESULT_FROM_WIN32 (ERROR_CANCELLED).
		if (FAILED (dialog->Show (ownerWindow ())))
			return false;
		Win32::ComPtr<IShellItem> item;
		if (FAILED (dialog->GetResult (item.put ())) || !item)
			return false;
		PWSTR path = nullptr;
		if (FAILED (item->GetDisplayName (SIGDN_FILESYSPATH, &path)) || !path)
			return false;
		std::string chosen = narrow (path);
		CoTaskMemFree (path);
		if (chosen.empty ())
			return false;
		result.push_back (std::move (chosen));
		return true;
	}
};

} // namespace

namespace PlatformSupport {

std::FILE* openFile (const char* path, bool read, bool write, bool truncate)
{
	std::wstring wide;
	if (!path || !widen (path, wide) || wide.empty ())
		return nullptr;
	int flags = _O_BINARY | _O_NOINHERIT;
	const wchar_t* fmode = L"rb";
	if (write)
	{
		flags |= (read ? _O_RDWR : _O_WRONLY) | _O_CREAT;
		if (truncate)
			flags |= _O_TRUNC;
		fmode = read ? L"r+b" : L"wb";
	}
	else
	{
		flags |= _O_RDONLY;
	}
	// _wsopen_s rather than _wfopen: "wb" always truncates, and an existing
	// file opened for writing without truncation keeps its bytes (_wfdopen
	// never truncates).
	int fd = -1;
	if (_wsopen_s (&fd, wide.c_str (), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0 || fd < 0)
		return nullptr;
	std::FILE* stream = _wfdopen (fd, fmode);
	if (!stream)
		_close (fd);
	return stream;
}

bool seekFile (std::FILE* file, int64_t offset, int whence)
{
	return _fseeki64 (file, offset, whence) == 0;
}

int64_t tellFile (std::FILE* file)
{
	return _ftelli64 (file);
}

bool replaceFile (const std::string& path, const std::string& content)
{
	std::wstring target;
	bool exists = false;
	if (path.empty () || !widen (path, target) || !replaceable (target, exists))
		return false;

	static std::atomic<unsigned> counter {0};
	std::wstring temporary;
	HANDLE file = INVALID_HANDLE_VALUE;
	for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt)
	{
		temporary = target + L".tmp-" + std::to_wstring (GetCurrentProcessId ()) + L"-" +
		            std::to_wstring (counter++);
		file = CreateFileW (temporary.c_str (), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
		                    nullptr);
		if (file == INVALID_HANDLE_VALUE && GetLastError () != ERROR_FILE_EXISTS)
			return false;
	}
	if (file == INVALID_HANDLE_VALUE)
		return false;
	bool ok = writeAll (file, content);
	ok = ok && FlushFileBuffers (file);
	ok = CloseHandle (file) && ok;
	// the target may have changed meanwhile
	ok = ok && replaceable (target, exists);
	ok = ok && MoveFileExW (temporary.c_str (), target.c_str (), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
	if (!ok)
	{
		DeleteFileW (temporary.c_str ());
		return false;
	}
	return true;
}

bool isMissingOrRegularFile (const std::string& path)
{
	std::wstring wide;
	if (path.empty () || !widen (path, wide))
		return false;
	// The device namespace (pipes among it) is never a file, and is not
	// opened: a pipe's server would see a client connect. "\\?\" leads
	// there too unless a drive or "UNC\" follows (a long path).
	const auto separator = [] (wchar_t c) { return c == L'\\' || c == L'/'; };
	if (wide.size () >= 4 && separator (wide[0]) && separator (wide[1]) && separator (wide[3]))
	{
		if (wide[2] == L'.')
			return false;
		if (wide[2] == L'?')
		{
			const std::wstring rest = wide.substr (4);
			const bool drive = rest.size () >= 2 && rest[1] == L':' && iswalpha (rest[0]);
			const bool unc = rest.size () >= 4 && _wcsnicmp (rest.c_str (), L"UNC", 3) == 0 && separator (rest[3]);
			if (!drive && !unc)
				return false;
		}
	}
	const DWORD attributes = GetFileAttributesW (wide.c_str ());
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return GetLastError () == ERROR_FILE_NOT_FOUND;
	if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
		return false;
	// Opened without access (a link leads to its target), to see that it is
	// a file on a disk.
	HANDLE file = CreateFileW (wide.c_str (), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                           OPEN_EXISTING, 0, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return false;
	BY_HANDLE_FILE_INFORMATION information {};
	const bool regular = GetFileType (file) == FILE_TYPE_DISK && GetFileInformationByHandle (file, &information) &&
	                     !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
	CloseHandle (file);
	return regular;
}

CNewFileSelector* createFileSelector (CFrame* parent, CNewFileSelector::Style style)
{
	return new Win32FileSelector (parent, style);
}

} // PlatformSupport
} // VSTGUI
