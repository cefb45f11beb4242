// Files the tool writes (rendered WAV files, screenshots) replace their target
// whole: the new file is written beside it under a temporary name and renamed
// over it once complete. OutputFile does that for every kind of file; below it
// are its parts: which file a path names, the checks made before anything is
// written, and the temporaries themselves, which an interrupted run removes
// (see stop_signals.h). A temporary is created, renamed and removed through a
// descriptor of its folder taken when it is created, so a relative path keeps
// naming the same file while the working directory changes (a plug-in module's
// loader changes it for a moment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvik::host {

// The file an output replaces.
struct OutputTarget {
    std::string given;   // the path as the user gave it, for messages
    std::string path;    // the file replaced: the given path, or where a symbolic link leads
    std::string folder;  // the folder of path, where the temporary goes
    bool exists = false;
    unsigned mode = 0;   // of the existing file
    unsigned user = 0;
    unsigned group = 0;
};

// Checks a path before anything is written: absent, or a regular file (also
// through a symbolic link, which stays and whose file is replaced) that the
// user may write, in a folder where the user may create it or replace it.
// Throws HostError ("cannot write PATH: reason").
OutputTarget checkOutputTarget(const std::string& path);

// One file written in place of its target. Created, it has checked the target
// and made the temporary beside it; commit() puts it in place; destroyed
// before that, it removes the temporary and the target stays as it was. Every
// failure throws HostError ("cannot write PATH: reason") after removing the
// temporary.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const OutputTarget& target() const { return checked; }

    // Writes the bytes at the offset (past the end, the file grows).
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // The new file takes the owner (where allowed) and the permissions of the
    // file it replaces, or the usual permissions of a new file; it is synced
    // to the disk, closed and renamed over the target.
    void commit();
    // Removes the temporary and throws HostError with the reason.
    [[noreturn]] void fail(const std::string& reason);

private:
    OutputTarget checked;
    std::string tempPath;
    int fd = -1;
    bool committed = false;
};

// The mkstemp template of the temporary beside the target: ".NAME.tarvik-XXXXXX",
// NAME shortened (or left out) where the whole would exceed the longest name or
// path the folder takes, so any legal target name has a temporary.
std::string temporaryTemplate(const OutputTarget& target);

// Creates the temporary file (O_CREAT | O_EXCL, named after temporaryTemplate)
// and registers it for removal on interruption; returns its descriptor and sets
// tempPath, the name by which the functions below know it. Throws HostError,
// also once the outputs were abandoned.
int createTemporary(const OutputTarget& target, std::string& tempPath);

// Renames the temporary over the target, unless something other than a
// regular file has taken the target's place meanwhile. Throws HostError
// ("cannot write PATH: reason"); the temporary is then still there. Once it
// returns, the target counts as written.
void replaceWithTemporary(const std::string& tempPath, const OutputTarget& target);

// Removes the temporary (unless it was renamed); its target counts as left as
// it was.
void removeTemporary(const std::string& tempPath);

// Every output so far, as the end of an interruption line: "; OUT was
// written" once its rename is done, else "; OUT is left as it was" (empty
// without outputs). allWritten: there were outputs and every one was written.
struct OutputsReport {
    std::string text;
    bool allWritten = false;
};

// On a stop signal: removes every temporary not yet renamed and refuses new
// temporaries and renames from now on (they throw HostError); answers what
// became of the outputs.
OutputsReport abandonOutputs();

// The same, then one line on stderr ("tarvik-host: interrupted by SIGINT"
// and the report) and the end of the process: status 0 when every output was
// written (the work was done before the signal), else 128 + the signal.
// Nothing is created or renamed between the report and the end.
[[noreturn]] void abandonOutputsAndExit(int signal);

// The line an interrupted run prints, from the report: "tarvik-host:
// interrupted by SIGINT; OUT is left as it was\n".
std::string interruptionLine(int signal, const OutputsReport& report);

// Forgets the outputs registered so far without touching their files: for a
// process forked from one that wrote files (tests).
void forgetOutputs();

}  // namespace tarvik::host
