#include "output_file.h"

#include "host_session.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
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

// The temporaries not yet renamed or removed, each with its target as the user
// gave it. Creating, renaming and removing a temporary, and the clean-up on a
// signal, each hold the lock, so a signal finds every temporary that exists.
// Never destroyed: a signal may come while static objects are torn down.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::string> temporaries;
};

Registry& registry()
{
    static auto* r = new Registry;
    return *r;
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
    const std::string name = temporaryTemplate(target);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        throw HostError("cannot write " + target.given + ": cannot create a file in " + target.folder + ": "
                        + errorText(errno));
    try {
        r.temporaries.emplace(buffer.data(), target.given);
        tempPath = buffer.data();
    } catch (...) {
        ::close(fd);
        ::unlink(buffer.data());
        r.temporaries.erase(buffer.data());
        throw;
    }
    return fd;
}

bool replaceWithTemporary(const std::string& tempPath, const OutputTarget& target)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (std::rename(tempPath.c_str(), target.path.c_str()) != 0)
        return false;
    r.temporaries.erase(tempPath);
    return true;
}

void removeTemporary(const std::string& tempPath)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    ::unlink(tempPath.c_str());
    r.temporaries.erase(tempPath);
}

void removeTemporariesOnSignals()
{
    sigset_t set;
    sigemptyset(&set);
    bool any = false;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaddset(&set, s);
        any = true;
    }
    if (!any)
        return;
    // Threads started from here on inherit the mask, so the signals reach the
    // waiting thread alone, which is free to take the lock.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (::sigwait(&set, &signal) != 0) {
        }
        auto& r = registry();
        r.mutex.lock();  // kept: nothing is created or renamed any more
        std::string line = std::string("tarvik-host: interrupted by ") + signalName(signal);
        for (const auto& [temporary, given] : r.temporaries) {
            ::unlink(temporary.c_str());
            line += "; " + given + " is left as it was";
        }
        line += "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(128 + signal);
    }).detach();
}

}  // namespace tarvik::host
