// Files and the file dialog on Linux (see platformsupport.h).

#include "vstgui/platform/iplatformframe.h"
#include "vstgui/platform/linux/linuxfileselector.h"
#include "vstgui/platform/platformsupport.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

// The calling process's environment, passed unchanged to every program that runProgram starts.
extern char** environ;

namespace VSTGUI {

namespace {

// Joins the two parts with exactly one slash, and an empty part yields the other one unchanged:
// ("/home/u", "a.txt") gives "/home/u/a.txt", ("/", "a") gives "/a", and ("", "a") gives "a".
std::string joinPath (const std::string& directory, const std::string& name)
{
	if (directory.empty ())
		return name;
	if (name.empty ())
		return directory;
	if (directory.back () == '/')
		return directory + name;
	return directory + "/" + name;
}

// Runs `args` (args[0] is looked up in PATH) with stdout on a pipe. Answers
// false when the program cannot be started; otherwise true, with its exit
// status and everything it printed.
bool runProgram (const std::vector<std::string>& args, int& exitStatus, std::string& output)
{
	int fds[2];
	// Both ends are closed when the child runs its program. The dup2 below gives the child a copy
	// on its stdout, and dup2 clears that flag on the copy, so that stdout copy is the only write
	// end the child keeps.
	if (pipe2 (fds, O_CLOEXEC) != 0)
		return false;

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	// The dialog's stdin and stderr go to /dev/null, so only what it prints on stdout reaches the
	// pipe and the output parsed by the caller.
	posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
	posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

	// The pointers point into the strings of args, so they stay valid for as long as args lives,
	// which covers the spawn call.
	std::vector<char*> argv;
	argv.reserve (args.size () + 1);
	for (const auto& a : args)
		argv.push_back (const_cast<char*> (a.c_str ()));
	argv.push_back (nullptr);

	pid_t pid = 0;
	// posix_spawnp looks up argv[0] in PATH and returns an error number instead of setting errno;
	// any non-zero value is treated as "not started".
	int err = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), environ);
	// The parent then closes its own write end. While it held one, the read loop below would never
	// see end of file.
	posix_spawn_file_actions_destroy (&actions);
	::close (fds[1]);
	if (err != 0)
	{
		::close (fds[0]);
		return false;
	}

	// Collects output until end of file (n == 0) or an error other than EINTR. An interrupted read
	// is retried, and any other error simply ends the output early.
	char buffer[4096];
	for (;;)
	{
		ssize_t n = ::read (fds[0], buffer, sizeof (buffer));
		if (n > 0)
		{
			output.append (buffer, static_cast<std::size_t> (n));
			continue;
		}
		if (n < 0 && errno == EINTR)
			continue;
		break;
	}
	::close (fds[0]);

	// The child is always reaped, even after a read error. An interrupted wait is retried, and any
	// other failure marks the status as -1.
	int status = 0;
	while (waitpid (pid, &status, 0) < 0)
	{
		if (errno != EINTR)
		{
			status = -1;
			break;
		}
	}
	// Gives -1 both when the wait failed and when the child did not exit normally, for example
	// when it was killed by a signal.
	exitStatus = (status != -1 && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
	return true;
}

// Shows the dialog by running an external program and taking one path from what that program
// prints.
class LinuxFileSelector : public CNewFileSelector
{
public:
	LinuxFileSelector (CFrame* parent, Style style) : CNewFileSelector (parent, style) {}

protected:
	bool runModalInternal () override
	{
		// Tries zenity first. kdialog runs only when zenity could not be started at all.
		for (const char* program : {"zenity", "kdialog"})
		{
			auto args = FileSelectorDetail::dialogArguments (program, style, title, defaultSaveName,
			                                                 initialDirectory);
			int exitStatus = -1;
			std::string output;
			if (!runProgram (args, exitStatus, output))
				continue; // not installed: try the next one
			// Any non-zero status, including -1 from a signal, ends the selection here, without
			// trying kdialog.
			if (exitStatus != 0)
				return false; // the user cancelled
			// Only the first line counts, so "/tmp/a.txt\n" gives "/tmp/a.txt". Output without a
			// newline is taken whole, because find returns npos and substr then keeps everything.
			auto end = output.find ('\n');
			std::string path = output.substr (0, end);
			if (path.empty ())
				return false;
			result.push_back (std::move (path));
			return true;
		}
		// Reached only when neither program could be started.
		return false;
	}
};

// write may store fewer bytes than asked, so the loop advances by what was written until nothing
// is left. EINTR is retried, any other error answers false, and empty content answers true without
// writing.
bool writeAll (int fd, const std::string& content)
{
	const char* p = content.data ();
	std::size_t left = content.size ();
	while (left > 0)
	{
		const ssize_t n = ::write (fd, p, left);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		p += n;
		left -= static_cast<std::size_t> (n);
	}
	return true;
}

// A path that may be replaced: missing, or a regular file (not a link).
bool replaceable (const std::string& path, struct stat& info, bool& exists)
{
	// lstat does not follow links, so a symbolic link reports its own type and fails S_ISREG. A
	// failed lstat counts as replaceable only for ENOENT; an error such as EACCES answers false.
	exists = ::lstat (path.c_str (), &info) == 0;
	if (!exists)
		return errno == ENOENT;
	return S_ISREG (info.st_mode);
}

} // namespace

namespace FileSelectorDetail {

std::vector<std::string> dialogArguments (const std::string& program, CNewFileSelector::Style style,
                                          const std::string& title,
                                          const std::string& defaultSaveName,
                                          const std::string& initialDirectory)
{
	std::vector<std::string> args;
	if (program == "zenity")
	{
		// For a save, zenity also asks before overwriting. A directory pick adds --directory, and
		// the open style adds nothing.
		args = {"zenity", "--file-selection"};
		if (style == CNewFileSelector::kSelectSaveFile)
		{
			args.emplace_back ("--save");
			args.emplace_back ("--confirm-overwrite");
		}
		else if (style == CNewFileSelector::kSelectDirectory)
			args.emplace_back ("--directory");
		if (!title.empty ())
			args.push_back ("--title=" + title);
		// For a save, the start is the directory joined with the default name: "/home/u" and
		// "song.wav" give "/home/u/song.wav". When the result is empty, no --filename is passed.
		std::string start = style == CNewFileSelector::kSelectSaveFile
		                        ? joinPath (initialDirectory, defaultSaveName)
		                        : initialDirectory;
		if (!start.empty ())
			args.push_back ("--filename=" + start);
	}
	else if (program == "kdialog")
	{
		// kdialog takes the title before the action, and the start location as a positional
		// argument after it. "." stands in for an empty directory, so a save named "a.txt" with no
		// directory starts at "./a.txt".
		args = {"kdialog"};
		if (!title.empty ())
		{
			args.emplace_back ("--title");
			args.push_back (title);
		}
		// A style not listed here gets no action argument, only the program name and any title.
		switch (style)
		{
			case CNewFileSelector::kSelectSaveFile:
				args.emplace_back ("--getsavefilename");
				args.push_back (joinPath (initialDirectory.empty () ? "." : initialDirectory,
				                          defaultSaveName));
				break;
			case CNewFileSelector::kSelectDirectory:
				args.emplace_back ("--getexistingdirectory");
				args.push_back (initialDirectory.empty () ? "." : initialDirectory);
				break;
			case CNewFileSelector::kSelectFile:
				args.emplace_back ("--getopenfilename");
				args.push_back (initialDirectory.empty () ? "." : initialDirectory);
				break;
		}
	}
	return args;
}

} // FileSelectorDetail

namespace PlatformSupport {

std::FILE* openFile (const char* path, bool read, bool write, bool truncate)
{
	// The flags build an open() call that mirrors the requested stdio mode. Read-only gives
	// O_RDONLY with "rb"; write adds O_CREAT, and O_TRUNC only when truncate is set.
	int flags = O_CLOEXEC;
	const char* fmode = "rb";
	if (write)
	{
		flags |= (read ? O_RDWR : O_WRONLY) | O_CREAT;
		if (truncate)
			flags |= O_TRUNC;
		// The stdio mode must match the descriptor's access: "r+b" for O_RDWR and "wb" for
		// O_WRONLY.
		fmode = read ? "r+b" : "wb";
	}
	else
	{
		flags |= O_RDONLY;
	}
	// open() rather than fopen(): fopen's "wb" always truncates, and an
	// existing file opened for writing without truncation keeps its bytes
	// (fdopen never truncates).
	int fd = ::open (path, flags, 0666);
	if (fd < 0)
		return nullptr;
	std::FILE* stream = ::fdopen (fd, fmode);
	// When fdopen fails, the descriptor is closed here so it does not leak. On success the stream
	// owns it, and fclose closes both.
	if (!stream)
		::close (fd);
	return stream;
}

bool seekFile (std::FILE* file, int64_t offset, int whence)
{
	// fseeko and ftello take off_t instead of long. tellFile passes ftello's -1 failure value
	// through unchanged.
	return fseeko (file, static_cast<off_t> (offset), whence) == 0;
}

int64_t tellFile (std::FILE* file)
{
	return static_cast<int64_t> (ftello (file));
}

bool replaceFile (const std::string& path, const std::string& content)
{
	struct stat target {};
	bool exists = false;
	// The first check also captures the existing file's mode, which the new file copies before the
	// rename.
	if (path.empty () || !replaceable (path, target, exists))
		return false;

	// The counter is shared by every call and every thread, and the pid separates processes:
	// "/d/f.png" becomes, for example, "/d/f.png.tmp-1234-0". O_EXCL refuses a name that already
	// exists, and up to 100 names are tried.
	static std::atomic<unsigned> counter {0};
	std::string temporary;
	int fd = -1;
	for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
	{
		temporary = path + ".tmp-" + std::to_string (::getpid ()) + "-" + std::to_string (counter++);
		fd = ::open (temporary.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		// Any error other than EEXIST ends the attempt at once, leaving nothing behind.
		if (fd < 0 && errno != EEXIST)
			return false;
	}
	if (fd < 0)
		return false;
	bool ok = writeAll (fd, content);
	// The replacement keeps the old file's permission bits, including the setuid, setgid and
	// sticky bits. A new file keeps 0666 minus the umask.
	if (ok && exists)
		ok = ::fchmod (fd, target.st_mode & 07777) == 0;
	// The data reaches the disk before the name is switched to it. close always runs, even after a
	// failure, and its own failure also counts.
	ok = ok && ::fsync (fd) == 0;
	ok = (::close (fd) == 0) && ok;
	// the target may have changed meanwhile
	ok = ok && replaceable (path, target, exists);
	// The temporary file sits in the same folder as the target, so rename swaps the name in one
	// step on the same filesystem.
	ok = ok && ::rename (temporary.c_str (), path.c_str ()) == 0;
	if (!ok)
	{
		::unlink (temporary.c_str ());
		return false;
	}
	// The folder is synced so that the rename itself persists. "a.png" gives ".", "/a.png" gives
	// "/", and "/d/a.png" gives "/d". A failure at this step does not change the result.
	const auto slash = path.find_last_of ('/');
	const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr (0, slash);
	const int dir = ::open (folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir >= 0)
	{
		::fsync (dir);
		::close (dir);
	}
	return true;
}

bool isMissingOrRegularFile (const std::string& path)
{
	// Unlike replaceable, stat follows links, so a link to a regular file counts as a regular
	// file.
	struct stat st {};
	if (::stat (path.c_str (), &st) != 0)
		return errno == ENOENT;
	return S_ISREG (st.st_mode);
}

CNewFileSelector* createFileSelector (CFrame* parent, CNewFileSelector::Style style)
{
	// The caller owns the returned selector.
	return new LinuxFileSelector (parent, style);
}

} // PlatformSupport

// The X11 backend is a library of its own, which registers its factory.
IPlatformFrame* createNativePlatformFrame (IPlatformFrameCallback*, const CRect&, void*, PlatformType,
                                          IPlatformFrameConfig*)
{
	return nullptr;
}

} // VSTGUI
