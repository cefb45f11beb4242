#include "output_file.h"

#include "host_session.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tarvik::host {

namespace {

std::string errorText(int error) { return std::strerror(error); }

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every output since the start (or since forgetOutputs), in the order their
// temporaries were created: the target as the user gave it, the temporary's
// folder (a descriptor, kept until the temporary is renamed or removed) and
// name, and what became of it. Creating, renaming and removing a temporary,
// and abandoning them all on a signal, each hold the lock, so a signal finds
// every temporary that exists and knows whether its rename is done. Never
// destroyed: a signal may come while static objects are torn down.
enum class Outcome { Pending, Written, LeftAlone };

struct Output {
    std::string tempPath;
    std::string given;
    int folder = -1;
    std::string name;
    Outcome outcome = Outcome::Pending;
};

struct Registry {
    std::mutex mutex;
    std::vector<Output> outputs;
    bool abandoned = false;  // a stop signal came: nothing is created or renamed any more

    Output* find(const std::string& tempPath)
    {
        for (auto& o : outputs)
            if (o.tempPath == tempPath)
                return &o;
        return nullptr;
    }

    // Under the lock.
    void removePending()
    {
        for (auto& output : outputs) {
            if (output.outcome != Outcome::Pending)
                continue;
            ::unlinkat(output.folder, output.name.c_str(), 0);
            ::close(output.folder);
            output.folder = -1;
            output.outcome = Outcome::LeftAlone;
        }
        abandoned = true;
    }

    OutputsReport report() const
    {
        OutputsReport r;
        r.allWritten = !outputs.empty();
        for (const auto& output : outputs) {
            const bool written = output.outcome == Outcome::Written;
            r.text += "; " + output.given + (written ? " was written" : " is left as it was");
            r.allWritten = r.allWritten && written;
        }
        return r;
    }
};

Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}

// Creates (O_CREAT | O_EXCL) a file in the folder, named after the template's
// last component with its trailing XXXXXX replaced, as mkstemp does; sets name.
// Answers the descriptor, or -1 with errno set.
int createIn(int folder, const std::string& pattern, std::string& name)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    name = nameOf(pattern);
    const std::size_t x = name.size() - 6;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        for (std::size_t i = 0; i < 6; ++i)
            name[x + i] = letters[random[i] % (sizeof letters - 1)];
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

}  // namespace

OutputTarget checkOutputTarget(const std::string& path)
{
    auto fail = [&](const std::string& reason) -> void { throw HostError("cannot write " + path + ": " + reason); };
    OutputTarget target;
    target.given = path;
    target.path = path;
    if (path.empty())
        fail("no file name");
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // The link stays; the file it points to is replaced.
            char* real = ::realpath(path.c_str(), nullptr);
            if (real == nullptr)
                fail(errno == ENOENT ? "a symbolic link to a missing file" : errorText(errno));
            target.path = real;
            std::free(real);
            if (::stat(target.path.c_str(), &st) != 0)
                fail(errorText(errno));
        }
        if (!S_ISREG(st.st_mode))
            fail("not a regular file");
        if (::access(target.path.c_str(), W_OK) != 0)
            fail(errorText(errno));
        target.exists = true;
        target.mode = st.st_mode & 07777;
        target.user = st.st_uid;
        target.group = st.st_gid;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        fail(errorText(errno));
    }

    target.folder = folderOf(target.path);
    struct stat dir {};
    if (::stat(target.folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        fail("no folder " + target.folder);
    // What the final rename needs, checked now rather than after the work: write
    // access to the folder and, in a sticky folder (such as /tmp), to own the
    // file replaced or the folder (root may replace any). The messages are the
    // ones the rename would give.
    if (::faccessat(AT_FDCWD, target.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        fail(errorText(errno));
    const uid_t me = ::geteuid();
    if (target.exists && (dir.st_mode & S_ISVTX) != 0 && me != 0 && me != target.user && me != dir.st_uid)
        fail(errorText(EPERM));
    return target;
}

std::string temporaryTemplate(const OutputTarget& target)
{
    static const std::string suffix = ".tarvik-XXXXXX";
    const std::string name = nameOf(target.path);
    const std::string prefix = target.folder == "/" ? "/" : target.folder + "/";
    long nameMax = ::pathconf(target.folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const long pathMax = PATH_MAX - 1;  // without the terminating NUL
    const long room = std::min(nameMax, pathMax - static_cast<long>(prefix.size())) - 1
                      - static_cast<long>(suffix.size());
    std::size_t keep = room > 0 ? std::min(name.size(), static_cast<std::size_t>(room)) : 0;
    // A shortened name ends on a whole UTF-8 character.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return prefix + "." + name.substr(0, keep) + suffix;
}

int createTemporary(const OutputTarget& target, std::string& tempPath)
{
    const std::string pattern = temporaryTemplate(target);
    auto fail = [&](const std::string& reason) {
        throw HostError("cannot write " + target.given + ": " + reason);
    };
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (r.abandoned)
        fail("interrupted");
    const int folder = ::open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        fail("cannot create a file in " + target.folder + ": " + errorText(errno));
    std::string name;
    const int fd = createIn(folder, pattern, name);
    if (fd < 0) {
        const int error = errno;
        ::close(folder);
        fail("cannot create a file in " + target.folder + ": " + errorText(error));
    }
    try {
        // A target written again is reported by its latest attempt.
        const auto path = pattern.substr(0, pattern.size() - name.size()) + name;
        r.outputs.erase(std::remove_if(r.outputs.begin(), r.outputs.end(),
                                       [&](const Output& o) {
                                           return o.given == target.given && o.outcome != Outcome::Pending;
                                       }),
                        r.outputs.end());
        r.outputs.push_back({path, target.given, folder, name, Outcome::Pending});
        tempPath = path;
    } catch (...) {
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
        ::close(folder);
        throw;
    }
    return fd;
}

void replaceWithTemporary(const std::string& tempPath, const OutputTarget& target)
{
    auto fail = [&](const std::string& reason) {
        throw HostError("cannot write " + target.given + ": " + reason);
    };
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (r.abandoned)
        fail("interrupted");
    auto* output = r.find(tempPath);
    if (output == nullptr || output->outcome != Outcome::Pending)
        fail("internal: no such temporary file");
    // The target lies in the temporary's folder (see checkOutputTarget). It
    // was a regular file or absent when checked; whatever else took its place
    // since then stays.
    const auto name = nameOf(target.path);
    struct stat st {};
    if (::fstatat(output->folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        fail("it exists and is not a regular file");
    if (::renameat(output->folder, output->name.c_str(), output->folder, name.c_str()) != 0)
        fail(errorText(errno));
    ::close(output->folder);
    output->folder = -1;
    output->outcome = Outcome::Written;
}

void removeTemporary(const std::string& tempPath)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    auto* output = r.find(tempPath);
    if (output == nullptr || output->outcome != Outcome::Pending)
        return;
    ::unlinkat(output->folder, output->name.c_str(), 0);
    ::close(output->folder);
    output->folder = -1;
    output->outcome = Outcome::LeftAlone;
}

OutputsReport abandonOutputs()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.removePending();
    return r.report();
}

void abandonOutputsAndExit(int signal)
{
    auto& r = registry();
    r.mutex.lock();  // kept to the end: nothing is created or renamed any more
    r.removePending();
    const auto report = r.report();
    const auto line = interruptionLine(signal, report);
    [[maybe_unused]] const auto printed = ::write(STDERR_FILENO, line.data(), line.size());
    // Once every output is in place the work was done: the signal came too
    // late to stop it, and a script may keep what it asked for.
    ::_exit(report.allWritten ? 0 : 128 + signal);
}

std::string interruptionLine(int signal, const OutputsReport& report)
{
    return std::string("tarvik-host: interrupted by ") + signalName(signal) + report.text + "\n";
}

void forgetOutputs()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& output : r.outputs)
        if (output.folder >= 0)
            ::close(output.folder);
    r.outputs.clear();
    r.abandoned = false;
}

// ---------------------------------------------------------------------------

OutputFile::OutputFile(const std::string& path) : checked(checkOutputTarget(path))
{
    fd = createTemporary(checked, tempPath);
}

OutputFile::~OutputFile()
{
    if (committed)
        return;
    if (fd >= 0)
        ::close(fd);
    removeTemporary(tempPath);
}

void OutputFile::fail(const std::string& reason)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        removeTemporary(tempPath);
        tempPath.clear();
    }
    throw HostError("cannot write " + checked.given + ": " + reason);
}

void OutputFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    if (fd < 0)
        throw HostError("internal: " + checked.given + " written after it was closed");
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const auto n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errorText(errno) : "write error");
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

void OutputFile::commit()
{
    if (fd < 0 || committed)
        throw HostError("internal: " + checked.given + " committed twice");
    // The temporary was made private: it takes the owner (where allowed) and
    // the permissions of the file it replaces, or the usual permissions of a
    // new file.
    mode_t mode = static_cast<mode_t>(checked.mode);
    if (checked.exists) {
        if (::fchown(fd, static_cast<uid_t>(checked.user), static_cast<gid_t>(checked.group)) != 0)
            mode &= 0777;  // no set-id bits on a file of another owner
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        fail(errorText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        fail(errorText(errno));
    try {
        replaceWithTemporary(tempPath, checked);
    } catch (const HostError&) {
        removeTemporary(tempPath);
        tempPath.clear();
        throw;
    }
    committed = true;
}

}  // namespace tarvik::host
