// Files the tool writes (rendered WAV files, screenshots) replace their target
// whole: the new file is written beside it under a temporary name and renamed
// over it once complete. This is the shared part: which file a path names, the
// checks made before anything is written, and the temporaries themselves, which
// an interrupted run removes. A temporary is created, renamed and removed through
// a descriptor of its folder taken when it is created, so a relative path keeps
// naming the same file while the working directory changes (a plug-in module's
// loader changes it for a moment).
#pragma once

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

// The mkstemp template of the temporary beside the target: ".NAME.tarvik-XXXXXX",
// NAME shortened (or left out) where the whole would exceed the longest name or
// path the folder takes, so any legal target name has a temporary.
std::string temporaryTemplate(const OutputTarget& target);

// Creates the temporary file (O_CREAT | O_EXCL, named after temporaryTemplate)
// and registers it for removal on interruption; returns its descriptor and sets
// tempPath, the name by which the functions below know it. Throws HostError.
int createTemporary(const OutputTarget& target, std::string& tempPath);

// Renames the temporary over the target; returns false with errno set when the
// rename fails (the temporary is then still there, still registered). Once it
// returns true, the target counts as written.
bool replaceWithTemporary(const std::string& tempPath, const OutputTarget& target);

// Removes the temporary (unless it was renamed); its target counts as left as
// it was.
void removeTemporary(const std::string& tempPath);

// From now on SIGINT, SIGTERM and SIGHUP end the process: the temporaries not
// yet renamed are removed and one line on stderr names the signal and says of
// each target what happened to it ("OUT was written" once its rename is done,
// else "OUT is left as it was"). The exit status is 0 when there are targets
// and every one was written (the work was done before the signal), else 128 +
// the signal. A signal that is ignored when this is called stays ignored
// (nohup). Call before any other thread is started: the signals are blocked in
// this thread, and a thread of its own waits for them.
void removeTemporariesOnSignals();

}  // namespace tarvik::host
