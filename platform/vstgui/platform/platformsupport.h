#pragma once

// What the core of the GUI layer needs from the operating system besides
// windows and drawing: files and the file dialog. One implementation per
// platform, chosen by the build: platform/linux/ and platform/win32/. Paths
// are UTF-8 everywhere.

#include "vstgui/cfileselector.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace VSTGUI {
namespace PlatformSupport {

// Opens path as a binary stdio stream that child processes do not inherit.
// With write the file is created when missing and keeps its bytes unless
// truncate is set; read and write together open it for both. Null on
// failure.
std::FILE* openFile (const char* path, bool read, bool write, bool truncate);
// fseek and ftell with 64-bit positions; seek answers false on failure,
// tell answers -1.
bool seekFile (std::FILE* file, int64_t offset, int whence);
int64_t tellFile (std::FILE* file);

// Writes content to a new file beside path, then renames it over path, so
// that a failure leaves an existing file whole. Only a missing path or a
// regular file is replaced (never a folder, link, device or pipe). False on
// any failure; nothing is left behind then.
bool replaceFile (const std::string& path, const std::string& content);

// True when path names nothing yet, or a regular file (a link is followed):
// the only places a file is written to. False for a folder, a device or a
// pipe (opening a pipe for writing would wait for a reader).
bool isMissingOrRegularFile (const std::string& path);

// The platform's own file dialog (what CNewFileSelector::create makes when
// no factory is installed); null when there is none.
CNewFileSelector* createFileSelector (CFrame* parent, CNewFileSelector::Style style);

} // PlatformSupport
} // VSTGUI
