#include "vstgui/cfileselector.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VSTGUI {

namespace {

CNewFileSelector::Factory& installedFactory ()
{
	static CNewFileSelector::Factory factory;
	return factory;
}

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
	if (pipe2 (fds, O_CLOEXEC) != 0)
		return false;

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
	posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

	std::vector<char*> argv;
	argv.reserve (args.size () + 1);
	for (const auto& a : args)
		argv.push_back (const_cast<char*> (a.c_str ()));
	argv.push_back (nullptr);

	pid_t pid = 0;
	int err = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), environ);
	posix_spawn_file_actions_destroy (&actions);
	::close (fds[1]);
	if (err != 0)
	{
		::close (fds[0]);
		return false;
	}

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

	int status = 0;
	while (waitpid (pid, &status, 0) < 0)
	{
		if (errno != EINTR)
		{
			status = -1;
			break;
		}
	}
	exitStatus = (status != -1 && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
	return true;
}

class LinuxFileSelector : public CNewFileSelector
{
public:
	LinuxFileSelector (CFrame* parent, Style style) : CNewFileSelector (parent, style) {}

protected:
	bool runModalInternal () override
	{
		for (const char* program : {"zenity", "kdialog"})
		{
			auto args = FileSelectorDetail::dialogArguments (program, style, title, defaultSaveName,
			                                                 initialDirectory);
			int exitStatus = -1;
			std::string output;
			if (!runProgram (args, exitStatus, output))
				continue; // not installed: try the next one
			if (exitStatus != 0)
				return false; // the user cancelled
			auto end = output.find ('\n');
			std::string path = output.substr (0, end);
			if (path.empty ())
				return false;
			result.push_back (std::move (path));
			return true;
		}
		return false;
	}
};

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
		std::string start = style == CNewFileSelector::kSelectSaveFile
		                        ? joinPath (initialDirectory, defaultSaveName)
		                        : initialDirectory;
		if (!start.empty ())
			args.push_back ("--filename=" + start);
	}
	else if (program == "kdialog")
	{
		args = {"kdialog"};
		if (!title.empty ())
		{
			args.emplace_back ("--title");
			args.push_back (title);
		}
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

CNewFileSelector* CNewFileSelector::create (CFrame* parent, Style style)
{
	if (const auto& factory = installedFactory ())
		return factory (parent, style);
	return new LinuxFileSelector (parent, style);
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
