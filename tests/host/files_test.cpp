// tarvik-host through its command line: what happens to an existing output
// target, which inputs are read (and how a damaged one is reported), that
// chosen settings hold from the first rendered sample, and the scan table.
#include "file_render.h"
#include "host_session.h"
#include "output_file.h"
#include "signals.h"
#include "stop_signals.h"
#include "wav_io.h"
#include "spawn_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace tarvik::host;

// A fresh folder per test, removed at the end.
class Folder {
public:
    Folder()
    {
        char name[] = "/tmp/tarvik-host-files-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::system(("chmod -R u+rwX '" + path + "'; rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Entries other than . and .. (of the folder or of a folder in it), sorted.
    std::vector<std::string> entries(const std::string& sub = "") const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir((sub.empty() ? path : *this / sub).c_str())) {
            while (auto* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string path;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// A tarvik-host command on the bundle with the given arguments; shellPrefix
// runs first in the same shell (limits, traps).
Run host(const std::string& verb, const Folder& folder, const std::string& arguments, const std::string& shellPrefix = "")
{
    // The time limit turns a hang (say, on a FIFO) into a failure.
    const std::string command = shellPrefix + " timeout 60 '" + TARVIK_HOST_BINARY + "' " + verb + " '" + TARVIK_VST3_BUNDLE + "' "
                                + arguments + " >'" + (folder / "stdout.txt") + "' 2>'" + (folder / "stderr.txt") + "'";
    Run run;
    const int raw = std::system(("(" + command + ")").c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(folder / "stdout.txt");
    run.err = slurp(folder / "stderr.txt");
    ::unlink((folder / "stdout.txt").c_str());
    ::unlink((folder / "stderr.txt").c_str());
    return run;
}

Run render(const Folder& folder, const std::string& arguments, const std::string& shellPrefix = "")
{
    return host("render", folder, arguments, shellPrefix);
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A WAV file's bytes. Samples are interleaved, in -1 .. 1, and stored in the
// given format; dataBytes overrides the data chunk's size field.
struct WavLayout {
    int code = 3;             // 1 PCM, 3 float, or any other code
    int bits = 32;
    int channels = 2;
    std::uint32_t rate = 48000;
    bool extensible = false;
    std::int64_t dataBytes = -1;
    std::int64_t riffBytes = -1;  // overrides the RIFF size field
    bool unpaddedChunks = false;  // an odd-sized LIST chunk without its pad byte before fmt and before data
    std::string beforeData;       // bytes put right before the data chunk
};

void put(std::string& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string wavBytes(const WavLayout& layout, const std::vector<double>& samples)
{
    std::string data;
    for (double x : samples) {
        if (layout.code == 3 && layout.bits == 32) {
            const float f = static_cast<float>(x);
            data.append(reinterpret_cast<const char*>(&f), 4);
        } else if (layout.code == 3 && layout.bits == 64) {
            data.append(reinterpret_cast<const char*>(&x), 8);
        } else {
            const double scale = std::ldexp(1.0, layout.bits - 1);
            const auto v = static_cast<std::int64_t>(std::lround(std::min(x * scale, scale - 1)));
            put(data, static_cast<std::uint64_t>(layout.bits == 8 ? v + 128 : v), layout.bits / 8);
        }
    }
    const int align = layout.channels * layout.bits / 8;
    std::string fmt;
    put(fmt, layout.extensible ? 0xFFFE : static_cast<std::uint64_t>(layout.code), 2);
    put(fmt, static_cast<std::uint64_t>(layout.channels), 2);
    put(fmt, layout.rate, 4);
    put(fmt, static_cast<std::uint64_t>(layout.rate) * static_cast<std::uint64_t>(align), 4);
    put(fmt, static_cast<std::uint64_t>(align), 2);
    put(fmt, static_cast<std::uint64_t>(layout.bits), 2);
    if (layout.extensible) {
        put(fmt, 22, 2);
        put(fmt, static_cast<std::uint64_t>(layout.bits), 2);  // valid bits
        put(fmt, layout.channels == 2 ? 3 : 4, 4);              // channel mask
        put(fmt, static_cast<std::uint64_t>(layout.code), 2);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    const std::uint64_t dataSize = layout.dataBytes >= 0 ? static_cast<std::uint64_t>(layout.dataBytes) : data.size();
    const std::string odd = layout.unpaddedChunks ? std::string("LIST\x03\x00\x00\x00" "abc", 11) : "";
    std::string body = "WAVE" + odd + "fmt ";
    put(body, fmt.size(), 4);
    body += fmt + odd + layout.beforeData + "data";
    put(body, dataSize, 4);
    std::string out = "RIFF";
    put(out, layout.riffBytes >= 0 ? static_cast<std::uint64_t>(layout.riffBytes) : body.size() + data.size(), 4);
    return out + body + data;
}

// Two different channels, interleaved: drum hits and the bass pluck.
std::vector<double> stereoSamples(int frames)
{
    const auto left = makeSignal("drums", 48000.0);
    const auto right = makeSignal("pluck", 48000.0);
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(i < left.getNumSamples() ? std::sin(0.37 * i) * 0.1 + 0.5 * left.getSample(0, i) : 0.0);
        samples.push_back(i < right.getNumSamples() ? 0.5 * right.getSample(0, i) : 0.0);
    }
    return samples;
}

double maxDifference(const juce::AudioBuffer<float>& a, int offsetA, const juce::AudioBuffer<float>& b, int offsetB,
                     int frames)
{
    double worst = 0.0;
    for (int c = 0; c < std::min(a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < frames; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(a.getSample(c, offsetA + i)) - b.getSample(c, offsetB + i)));
    return worst;
}

bool isFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool isLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A command prefix that runs the tool as a user without special rights: as
// root, the user nobody (when setpriv is there); else the user as is. None
// when there is no such way.
std::optional<std::string> unprivileged()
{
    if (::geteuid() != 0)
        return "";
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
        return std::nullopt;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

std::string folderPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

TEST(HostFiles, OutputTargetsAreReplacedWholeOrLeftAlone)
{
    const std::string old = "old contents, not a WAV file\n";
    struct Case {
        const char* name;
        std::function<void(const Folder&)> setUp;
        std::string out;         // the --out argument, in the folder
        std::string shellPrefix;
        int status;
        const char* message;     // in stderr when refused
        std::function<void(const Folder&)> check;
        struct {
            bool asUser = false;          // run without special rights (see unprivileged())
            bool otherOwner = false;      // needs a file of another user (made as root)
            const char* input = nullptr;  // an input file in the folder instead of the sine
        } how;
    };
    auto renderedWav = [](const std::string& path) {
        const auto wav = readWav(path);
        EXPECT_EQ(wav.audio.getNumChannels(), 2) << path;
        EXPECT_EQ(wav.audio.getNumSamples(), 96000) << path;  // the 2 s sine
    };
    // For the rows run as another user: a folder they may enter, holding sub/
    // with the old file in it (each of the given mode), and an input whose last
    // frame is damaged, so a refusal that came only after rendering would name
    // the damage instead.
    auto oldFileIn = [&](const Folder& f, mode_t folderMode, mode_t fileMode) {
        ::chmod(f.path.c_str(), 0755);
        std::vector<double> samples(2 * 4800, 0.25);
        samples.back() = std::nan("");
        spit(f / "late.wav", wavBytes({}, samples));
        ::mkdir((f / "sub").c_str(), 0700);
        spit(f / "sub/o.wav", old);
        ::chmod((f / "sub/o.wav").c_str(), fileMode);
        ::chmod((f / "sub").c_str(), folderMode);
    };
    auto oldKept = [&](const Folder& f) { EXPECT_EQ(slurp(f / "sub/o.wav"), old); };
    const std::string longName = std::string(251, 'n') + ".wav";  // 255 bytes, the longest a name may be
    const std::vector<Case> cases = {
        {"FIFO", [](const Folder& f) { ::mkfifo((f / "o.wav").c_str(), 0644); }, "o.wav", "", 1,
         "not a regular file", [](const Folder& f) { EXPECT_TRUE(isFifo(f / "o.wav")); }, {}},
        {"folder", [](const Folder& f) { ::mkdir((f / "o.wav").c_str(), 0755); }, "o.wav", "", 1,
         "not a regular file", [](const Folder& f) { EXPECT_TRUE(isFolder(f / "o.wav")); }, {}},
        {"regular file", [&](const Folder& f) { spit(f / "o.wav", old); }, "o.wav", "", 0, nullptr,
         [&](const Folder& f) { renderedWav(f / "o.wav"); }, {}},
        {"symbolic link to a regular file",
         [&](const Folder& f) {
             spit(f / "real.wav", old);
             ASSERT_EQ(::symlink("real.wav", (f / "o.wav").c_str()), 0);
         },
         "o.wav", "", 0, nullptr,
         [&](const Folder& f) {
             EXPECT_TRUE(isLink(f / "o.wav"));
             renderedWav(f / "real.wav");
         },
         {}},
        {"name of 255 bytes", [&](const Folder& f) { spit(f / longName, old); }, longName, "", 0, nullptr,
         [&](const Folder& f) { renderedWav(f / longName); }, {}},
        {"folder that does not exist", [](const Folder&) {}, "no/such/o.wav", "", 1, "no folder", nullptr, {}},
        // Fails after the temporary file exists: the old file stays byte for byte.
        {"file-size limit", [&](const Folder& f) { spit(f / "o.wav", old); }, "o.wav", "trap '' XFSZ; ulimit -f 64;", 1,
         "File too large", [&](const Folder& f) { EXPECT_EQ(slurp(f / "o.wav"), old); }, {}},
        // What the final rename needs is checked before rendering.
        {"file the user may not write", [&](const Folder& f) { oldFileIn(f, 0777, 0444); }, "sub/o.wav", "", 1,
         "Permission denied", oldKept, {true, false, "late.wav"}},
        {"folder the user may not write", [&](const Folder& f) { oldFileIn(f, 0555, 0666); }, "sub/o.wav", "", 1,
         "Permission denied", oldKept, {true, false, "late.wav"}},
        {"another user's file in a sticky folder", [&](const Folder& f) { oldFileIn(f, 01777, 0666); }, "sub/o.wav", "",
         1, "Operation not permitted", oldKept, {true, true, "late.wav"}},
        {"own file in a sticky folder",
         [&](const Folder& f) {
             oldFileIn(f, 01777, 0644);
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown((f / "sub/o.wav").c_str(), 65534, 65534), 0);
             }
         },
         "sub/o.wav", "", 0, nullptr, [&](const Folder& f) { renderedWav(f / "sub/o.wav"); }, {true, false, nullptr}},
    };
    const auto asUser = unprivileged();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.how.otherOwner && ::geteuid() != 0) {
            std::printf("skipped \"%s\": making another user's file needs root\n", c.name);
            continue;
        }
        if (c.how.asUser && !asUser) {
            std::printf("skipped \"%s\": running as root, and no setpriv to run as another user\n", c.name);
            continue;
        }
        Folder folder;
        c.setUp(folder);
        const auto sub = folderPart(c.out);
        const auto before = folder.entries();
        const auto beforeSub = folder.entries(sub);
        const std::string input = c.how.input == nullptr ? "--signal sine" : "--in '" + (folder / c.how.input) + "'";
        const auto run = render(folder, input + " --out '" + (folder / c.out) + "'",
                                c.shellPrefix + (c.how.asUser ? *asUser : ""));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.message != nullptr) {
            EXPECT_EQ(lines(run.err), 1) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(run.err.rfind("tarvik-host: cannot write " + (folder / c.out) + ": ", 0), 0u) << run.err;
            EXPECT_EQ(run.out, "");  // levels are printed for a render that succeeded
        } else {
            EXPECT_EQ(run.err, "");
        }
        if (c.check)
            c.check(folder);
        // No temporary file left.
        EXPECT_EQ(folder.entries(), before) << "files appeared or went away";
        EXPECT_EQ(folder.entries(sub), beforeSub) << "files appeared or went away in " << sub;
    }
}

// A render stopped by SIGINT, SIGTERM or SIGHUP (Ctrl-C, kill, a closed
// terminal) removes its temporary file, says so in one line and exits with
// 128 + the signal; the old target stays byte for byte.
TEST(HostFiles, InterruptedRenderLeavesTheOldFileAndNoTemporary)
{
    Folder folder;
    Folder logs;
    // Silence from a sparse 16-bit file of over three hours: rendering it takes
    // far longer than the test waits, under any load.
    WavLayout layout;
    layout.code = 1;
    layout.bits = 16;
    layout.channels = 1;
    layout.dataBytes = 1ll << 30;
    const auto head = wavBytes(layout, {});
    spit(folder / "long.wav", head);
    ASSERT_EQ(::truncate((folder / "long.wav").c_str(), static_cast<off_t>(head.size() + (1ll << 30))), 0);
    const std::string old = "old contents, not a WAV file\n";
    const std::string out = folder / "o.wav";

    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        spit(out, old);
        const auto before = folder.entries();

        std::vector<std::string> args = {TARVIK_HOST_BINARY, "render", TARVIK_VST3_BUNDLE, "--in", folder / "long.wav",
                                         "--out", out, "--layout", "mono"};
        const pid_t pid = tarviktest::spawnTool(args, logs / "stdout.txt", logs / "stderr.txt", true);
        ASSERT_NE(pid, -1);

        // Rendering is under way once the temporary holds more than its header
        // (the plug-in is loaded by then); the signal comes a second later.
        using Clock = std::chrono::steady_clock;
        auto started = [&] {
            for (const auto& entry : folder.entries()) {
                struct stat st {};
                if (entry.rfind(".o.wav.tarvik-", 0) == 0 && ::stat((folder / entry).c_str(), &st) == 0
                    && st.st_size > (1 << 20))
                    return true;
            }
            return false;
        };
        int status = 0;
        bool ended = false;
        for (const auto deadline = Clock::now() + std::chrono::seconds(60); !started() && Clock::now() < deadline;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(ended) << "the render ended early: " << slurp(logs / "stderr.txt");
        if (!ended) {
            EXPECT_TRUE(started()) << "no temporary file grew within 60 s";
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ::kill(pid, signal);
            for (const auto deadline = Clock::now() + std::chrono::seconds(30); !ended && Clock::now() < deadline;) {
                ended = ::waitpid(pid, &status, WNOHANG) == pid;
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!ended) {
                ADD_FAILURE() << "still running 30 s after the signal";
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(slurp(logs / "stderr.txt"), "tarvik-host: interrupted by " + std::string(name) + "; " + out
                                                  + " is left as it was\n");
        EXPECT_EQ(slurp(logs / "stdout.txt"), "");
        EXPECT_EQ(slurp(out), old);
        EXPECT_EQ(folder.entries(), before) << "files appeared or went away";
    }
}

// The clean-up on SIGINT, SIGTERM and SIGHUP in a child process: `steps`
// creates, renames or removes temporaries (changing the working directory as it
// likes), then the signal comes. Answers the child's wait status; its stderr
// goes to errPath.
int signalledAfter(const std::function<void()>& steps, int signal, const std::string& errPath)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal(s, SIG_DFL);
        try {
            // The child starts with the outputs of its parent's earlier tests
            // registered: they are not its own.
            forgetOutputs();
            handleStopSignals();
            steps();
        } catch (const std::exception& e) {
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, e.what(), std::strlen(e.what()));
            ::_exit(99);
        }
        ::kill(::getpid(), signal);
        ::sleep(30);
        ::_exit(98);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

// The temporary is removed whatever the working directory is when the signal
// comes (a plug-in module's loader changes it for a moment), and the line says
// what became of the target: written once the rename is done, with status 0
// (the work was done), else left as it was, with 128 + the signal.
TEST(HostFiles, ASignalRemovesTheTemporaryAndSaysWhatBecameOfTheTarget)
{
    Folder folder;
    Folder logs;
    const std::string old = "old contents\n";
    const std::string fresh = "new contents\n";
    // A relative target, its temporary created in the folder; the working
    // directory is elsewhere from then on.
    auto create = [&](std::string& temp) {
        if (::chdir(folder.path.c_str()) != 0)
            throw std::runtime_error("chdir");
        const auto target = checkOutputTarget("o.wav");
        const int fd = createTemporary(target, temp);
        [[maybe_unused]] const auto n = ::write(fd, fresh.data(), fresh.size());
        ::close(fd);
        if (::chdir("/") != 0)
            throw std::runtime_error("chdir");
        return target;
    };
    struct Case {
        const char* name;
        int signal;
        std::function<void()> steps;
        int status;
        std::string line;
        const std::string* contents;
    };
    const std::vector<Case> cases = {
        {"before anything was created", SIGINT, [] {}, 130, "tarvik-host: interrupted by SIGINT\n", &old},
        {"before the rename", SIGTERM, [&] { std::string temp; create(temp); }, 143,
         "tarvik-host: interrupted by SIGTERM; o.wav is left as it was\n", &old},
        {"after the rename", SIGINT,
         [&] {
             std::string temp;
             const auto target = create(temp);
             replaceWithTemporary(temp, target);
         },
         0, "tarvik-host: interrupted by SIGINT; o.wav was written\n", &fresh},
        {"after a failure removed the temporary", SIGHUP,
         [&] {
             std::string temp;
             create(temp);
             removeTemporary(temp);
         },
         129, "tarvik-host: interrupted by SIGHUP; o.wav is left as it was\n", &old},
        {"one written, then one not yet", SIGTERM,
         [&] {
             std::string temp;
             const auto target = create(temp);
             replaceWithTemporary(temp, target);
             create(temp);
         },
         143, "tarvik-host: interrupted by SIGTERM; o.wav is left as it was\n", &fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(folder / "o.wav", old);
        const int status = signalledAfter(c.steps, c.signal, logs / "stderr.txt");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(slurp(logs / "stderr.txt"), c.line);
        EXPECT_EQ(slurp(folder / "o.wav"), *c.contents);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"o.wav"}) << "a temporary stayed";
    }
}

// Output that is not finite although the input was is the plug-in's fault: the
// render stops before that block is written, and the old file stays.
TEST(HostFiles, NonFiniteOutputStopsTheRenderAndKeepsTheOldFile)
{
    Folder folder;
    spit(folder / "o.wav", "old");
    juce::AudioBuffer<float> generated(1, 512);
    generated.clear();
    {
        WavWriter writer(folder / "o.wav");
        FileRenderIO io(nullptr, generated, writer, 48000.0, 512);
        io.start(Layout::Stereo);
        juce::AudioBuffer<float> block(2, 256);
        block.clear();
        io.writeOutput(block, 256);
        block.setSample(1, 44, std::numeric_limits<float>::infinity());
        block.setSample(0, 45, std::nanf(""));
        try {
            io.writeOutput(block, 256);
            ADD_FAILURE() << "no error";
        } catch (const HostError& e) {
            EXPECT_STREQ(e.what(), "the plug-in produced a non-finite output from finite input: "
                                   "the sample at frame 300 of channel 2 is infinite");
        }
    }
    EXPECT_EQ(slurp(folder / "o.wav"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"o.wav"});
}

TEST(HostFiles, InputFilesAreReadOrRefusedWithTheirOwnMessage)
{
    const auto samples = stereoSamples(2400);
    Folder folder;
    auto renderFile = [&](const std::string& name, const std::string& bytes, const std::string& extra = "") {
        spit(folder / name, bytes);
        return render(folder, "--in '" + (folder / name) + "' --out '" + (folder / (name + ".out.wav")) + "' " + extra);
    };

    // The reference: 32-bit float, as written.
    ASSERT_EQ(renderFile("float32.wav", wavBytes({}, samples)).status, 0);
    const auto reference = readWav(folder / "float32.wav.out.wav");
    ASSERT_EQ(reference.audio.getNumSamples(), 2400);

    // Formats that are read give the reference's output (their samples are the
    // same floats: 64-bit values rounded, 24-bit integers exactly).
    std::vector<double> quantised24;
    for (double x : samples)
        quantised24.push_back(std::lround(x * 8388608.0) / 8388608.0);
    ASSERT_EQ(renderFile("float32-24.wav", wavBytes({}, quantised24)).status, 0);
    const auto reference24 = readWav(folder / "float32-24.wav.out.wav");
    struct Good {
        const char* name;
        WavLayout layout;
        const std::vector<double>* samples;
        const WavData* expected;
    };
    WavLayout f64;
    f64.bits = 64;
    WavLayout ext24;
    ext24.code = 1;
    ext24.bits = 24;
    ext24.extensible = true;
    WavLayout extFloat;
    extFloat.extensible = true;
    // Odd-sized chunks whose writer left out the pad byte; the extensible format
    // chunk's size makes the padded position look like a chunk name ("mt (").
    WavLayout unpadded = extFloat;
    unpadded.unpaddedChunks = true;
    for (const auto& g : {Good{"float64", f64, &samples, &reference}, Good{"extensible PCM 24", ext24, &quantised24, &reference24},
                          Good{"extensible float", extFloat, &samples, &reference},
                          Good{"chunks without pad bytes", unpadded, &samples, &reference}}) {
        SCOPED_TRACE(g.name);
        const auto run = renderFile(std::string(g.name) + ".wav", wavBytes(g.layout, *g.samples));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto out = readWav(folder / (std::string(g.name) + ".wav.out.wav"));
        ASSERT_EQ(out.audio.getNumSamples(), 2400);
        EXPECT_EQ(maxDifference(out.audio, 0, g.expected->audio, 0, 2400), 0.0);
    }

    // Truncated data: the whole frames present are rendered, with one warning.
    struct Short {
        const char* name;
        std::int64_t claimedBytes;
        std::size_t keptBytes;   // data bytes actually in the file
        long long headerFrames;
        int frames;
    };
    const std::string full = wavBytes({}, samples);
    const std::size_t header = full.size() - samples.size() * 4;
    for (const auto& s : {Short{"cut short", 2400 * 8, 1000 * 8 + 5, 2400, 1000},
                          Short{"size larger than the file", 0xFFFFFFF8ll, 2400 * 8, 0xFFFFFFF8ll / 8, 2400},
                          Short{"header never finished", 0, 2400 * 8 + 3, 0, 2400}}) {
        SCOPED_TRACE(s.name);
        WavLayout layout;
        layout.dataBytes = s.claimedBytes;
        if (s.claimedBytes == 0)
            layout.riffBytes = 0;  // a recorder that crashed leaves both sizes at 0
        const auto bytes = wavBytes(layout, samples).substr(0, header + s.keptBytes);
        const auto run = renderFile("short.wav", bytes);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string warning = "tarvik-host: warning: " + (folder / "short.wav") + ": header says "
                                    + std::to_string(s.headerFrames) + " frames, the file holds "
                                    + std::to_string(s.frames) + "; rendering " + std::to_string(s.frames) + "\n";
        EXPECT_EQ(run.err, warning);
        const auto out = readWav(folder / "short.wav.out.wav");
        EXPECT_EQ(out.audio.getNumSamples(), s.frames);
        EXPECT_EQ(out.headerFrames, s.frames);
        EXPECT_EQ(maxDifference(out.audio, 0, reference.audio, 0, s.frames), 0.0);
    }

    // Refused, each with its own message naming the file; an existing output
    // stays as it was. A sample that is not a finite number is damage, named by
    // its frame (from 0) and channel (from 1), the earliest in time.
    struct Bad {
        const char* name;
        std::string bytes;
        const char* message;
    };
    auto with = [&](auto change) {
        WavLayout layout;
        change(layout);
        return wavBytes(layout, std::vector<double>(static_cast<std::size_t>(layout.channels) * 100, 0.25));
    };
    const std::vector<Bad> bad = {
        {"6 channels", with([](WavLayout& s) { s.channels = 6; }), "has 6 channels; tarvik-host renders mono or stereo"},
        {"rate 0", with([](WavLayout& s) { s.rate = 0; }), "sample rate is 0"},
        {"ADPCM", with([](WavLayout& s) { s.code = 2; s.bits = 16; }), "unsupported format code 0x0002"},
        {"12-bit PCM", with([](WavLayout& s) { s.code = 1; s.bits = 12; }), "unsupported bit depth 12"},
        {"not RIFF", "RIFX and then some bytes that are no WAV file", "not a RIFF/WAVE file"},
        {"no data", with([](WavLayout&) {}).substr(0, 36), "no data chunk"},  // RIFF header and format chunk only
        {"empty data chunk at the end", wavBytes({}, {}), "no samples"},
        {"empty data chunk before another chunk", wavBytes({}, {}) + std::string("LIST\x04\x00\x00\x00" "INFO", 12),
         "no samples"},
        {"NaN in a later block", [] {
             std::vector<double> s(2 * 600, 0.25);
             s[2 * 300 + 1] = std::nan("");
             return wavBytes({}, s);
         }(), "damaged: the sample at frame 300 of channel 2 is NaN"},
        {"infinity before a NaN, 64-bit", [] {
             std::vector<double> s(2 * 100, 0.25);
             s[2 * 4] = std::nan("");
             s[2 * 3 + 1] = -std::numeric_limits<double>::infinity();
             WavLayout layout;
             layout.bits = 64;
             return wavBytes(layout, s);
         }(), "damaged: the sample at frame 3 of channel 2 is infinite"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        spit(folder / "kept.wav", "kept");
        spit(folder / "bad.wav", b.bytes);
        const auto run = render(folder, "--in '" + (folder / "bad.wav") + "' --out '" + (folder / "kept.wav") + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(folder / "bad.wav"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");  // levels are printed for a render that succeeded
        EXPECT_EQ(slurp(folder / "kept.wav"), "kept");
    }

    // Longer than a WAV file can take as 32-bit float output: refused before
    // rendering (a sparse input file, its data never read).
    {
        WavLayout layout;
        layout.code = 1;
        layout.bits = 16;
        layout.dataBytes = 0xFFFFFF00ll;
        const auto head = wavBytes(layout, {});
        spit(folder / "huge.wav", head);
        ASSERT_EQ(::truncate((folder / "huge.wav").c_str(), static_cast<off_t>(head.size() + 0xFFFFFF00ll)), 0);
        spit(folder / "kept.wav", "kept");
        const auto run = render(folder, "--in '" + (folder / "huge.wav") + "' --out '" + (folder / "kept.wav") + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("more than a WAV file holds"), std::string::npos) << run.err;
        EXPECT_EQ(slurp(folder / "kept.wav"), "kept");
        ::unlink((folder / "huge.wav").c_str());
    }
    const auto left = folder.entries();
    for (const auto& name : left)
        EXPECT_EQ(name.find(".tarvik-"), std::string::npos) << name;
}

// An odd-sized chunk right before the data chunk, with or without its pad
// byte. Without it, the padded position reads as "ata" plus the low byte of
// the data size and a size made of the other size bytes and the first audio
// byte: a plausible header when that low byte is printable and the audio starts
// with a zero byte (silence). A pad byte is 0, so a header right after the
// chunk wins when the byte there is not 0.
TEST(HostFiles, AnOddChunkBeforeTheDataIsReadWithOrWithoutItsPadByte)
{
    Folder folder;
    WavLayout layout;
    layout.code = 1;
    layout.bits = 16;
    for (const int dataBytes : {100, 76900, 128, 4096}) {  // low bytes 'd', 'd', 0x80, 0x00
        for (const bool silentStart : {true, false}) {
            const int frames = dataBytes / 4;
            std::vector<double> samples;
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < 2; ++c)
                    samples.push_back(i == 0 ? (silentStart ? 0.0 : 9830 / 32768.0) : std::lround(0.4 * std::sin(0.1 * i + c) * 32768.0) / 32768.0);
            for (const int chunkBytes : {3, 5}) {
                for (const bool padded : {false, true}) {
                    SCOPED_TRACE(std::to_string(dataBytes) + " data bytes, " + (silentStart ? "silent" : "audible")
                                 + " start, " + std::to_string(chunkBytes) + "-byte chunk, "
                                 + (padded ? "padded" : "no pad byte"));
                    layout.beforeData = "LIST";
                    put(layout.beforeData, static_cast<std::uint64_t>(chunkBytes), 4);
                    layout.beforeData += std::string("abcde").substr(0, static_cast<std::size_t>(chunkBytes));
                    if (padded)
                        layout.beforeData += '\0';
                    spit(folder / "in.wav", wavBytes(layout, samples));
                    try {
                        const auto wav = readWav(folder / "in.wav");
                        ASSERT_EQ(wav.audio.getNumSamples(), frames);
                        ASSERT_EQ(wav.headerFrames, frames);
                        for (int i = 0; i < frames; ++i)
                            for (int c = 0; c < 2; ++c)
                                ASSERT_EQ(wav.audio.getSample(c, i), static_cast<float>(samples[static_cast<std::size_t>(2 * i + c)]))
                                    << "frame " << i << " channel " << c;
                    } catch (const HostError& e) {
                        ADD_FAILURE() << e.what();
                    }
                }
            }
        }
    }
}

// The output is never the input file, by whatever name it is given: the
// render is refused with one line before anything is read or written.
TEST(HostFiles, TheInputFileIsNeverTheOutput)
{
    Folder folder;
    WavLayout pcm24;
    pcm24.code = 1;
    pcm24.bits = 24;
    const auto take = wavBytes(pcm24, stereoSamples(4800));
    spit(folder / "take.wav", take);
    ASSERT_EQ(::link((folder / "take.wav").c_str(), (folder / "hard.wav").c_str()), 0);
    ASSERT_EQ(::symlink("take.wav", (folder / "soft.wav").c_str()), 0);
    const auto before = folder.entries();
    const std::string inFolder = "cd '" + folder.path + "' &&";
    const std::string fromParent = "../" + folder.path.substr(folder.path.rfind('/') + 1) + "/take.wav";
    for (const std::string& args : {std::string("--in take.wav --out take.wav"), std::string("--in take.wav --out ./take.wav"),
                                    "--in ./take.wav --out " + fromParent, std::string("--in take.wav --out hard.wav"),
                                    std::string("--in take.wav --out soft.wav"), std::string("--in soft.wav --out take.wav")}) {
        SCOPED_TRACE(args);
        const auto run = render(folder, args, inFolder);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(slurp(folder / "take.wav"), take);
        EXPECT_EQ(folder.entries(), before) << "files appeared or went away";
    }
}

// Setting the bypass parameter bypasses the plug-in from the first sample, as
// --bypass does: a 24-bit file comes out bit for bit, even under a preset that
// changes the sound a lot. Its id and name both reach it; 0 leaves it off.
TEST(HostFiles, SettingBypassPassesTheInputThroughBitForBit)
{
    Folder folder;
    WavLayout pcm24;
    pcm24.code = 1;
    pcm24.bits = 24;
    std::vector<double> samples;
    for (double x : stereoSamples(4800))
        samples.push_back(std::lround(x * 8388608.0) / 8388608.0);
    spit(folder / "in.wav", wavBytes(pcm24, samples));
    const auto input = readWav(folder / "in.wav");
    for (const char* setting : {"--set Bypass=1", "--set 0x20000=1", "--set 131072=1", "--bypass", "--set bypass=0"}) {
        SCOPED_TRACE(setting);
        const bool bypassed = std::string(setting) != "--set bypass=0";
        const auto run = render(folder, "--in '" + (folder / "in.wav") + "' --out '" + (folder / "out.wav")
                                            + "' --preset DRUM_BUSS " + setting);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("preset:  DRUM_BUSS (bypassed)\n") != std::string::npos, bypassed) << run.out;
        const auto output = readWav(folder / "out.wav");
        ASSERT_EQ(output.audio.getNumSamples(), 4800);
        if (bypassed)
            EXPECT_EQ(maxDifference(output.audio, 0, input.audio, 0, 4800), 0.0);
        else
            EXPECT_GT(maxDifference(output.audio, 0, input.audio, 0, 4800), 0.01);
    }
    const auto run = render(folder, "--signal sine --out '" + (folder / "out.wav") + "' --bypass --set Bypass=0");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("contradict"), std::string::npos) << run.err;
}

// A stereo file rendered with mono input is mixed to mono, and a note says so.
TEST(HostFiles, AStereoFileIntoAMonoInputIsMixedWithANote)
{
    Folder folder;
    spit(folder / "stereo.wav", wavBytes({}, stereoSamples(480)));
    WavLayout mono;
    mono.channels = 1;
    spit(folder / "mono.wav", wavBytes(mono, std::vector<double>(480, 0.25)));
    struct Case {
        const char* input;
        const char* layout;
        bool note;
    };
    for (const auto& c : {Case{"stereo", "mono", true}, Case{"stereo", "mono-stereo", true},
                          Case{"stereo", "stereo", false}, Case{"mono", "mono", false}}) {
        SCOPED_TRACE(std::string(c.input) + " file, " + c.layout + " layout");
        const auto run = render(folder, "--in '" + (folder / c.input) + ".wav' --out '" + (folder / "out.wav")
                                            + "' --layout " + c.layout);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const bool noted = run.out.find("note:    the layout takes mono input: the two channels of " + (folder / c.input)
                                        + ".wav are mixed to one (their mean)\n")
                           != std::string::npos;
        EXPECT_EQ(noted, c.note) << run.out;
        EXPECT_EQ(run.out.find("note:") == run.out.rfind("note:"), true) << "more than one note: " << run.out;
    }
}

// A preset or fixed values hold from the first sample: the start of a render
// equals, sample for sample, the same input rendered after one second of
// silence under the same settings (by then any glide is long over).
TEST(HostFiles, SettingsAreInForceFromTheFirstSample)
{
    const auto samples = stereoSamples(4800);
    std::vector<double> delayed(48000 * 2, 0.0);
    delayed.insert(delayed.end(), samples.begin(), samples.end());
    Folder folder;
    spit(folder / "in.wav", wavBytes({}, samples));
    spit(folder / "delayed.wav", wavBytes({}, delayed));
    for (const char* settings : {"--preset DRUM_BUSS", "--set Drive=2.6 --set 'Low Gain=9' --set Output=-4",
                                 "--preset KICK_IN --set Input=-6 --block 64"}) {
        SCOPED_TRACE(settings);
        for (const char* name : {"in", "delayed"}) {
            const auto run = render(folder, "--in '" + (folder / name) + ".wav' --out '" + (folder / name) + ".out.wav' "
                                                + settings);
            ASSERT_EQ(run.status, 0) << run.err;
        }
        const auto direct = readWav(folder / "in.out.wav");
        const auto late = readWav(folder / "delayed.out.wav");
        ASSERT_EQ(late.audio.getNumSamples(), 48000 + 4800);
        juce::AudioBuffer<float> silence(2, 480);
        silence.clear();
        EXPECT_GT(maxDifference(direct.audio, 0, silence, 0, 480), 1e-3);  // not silence
        EXPECT_EQ(maxDifference(direct.audio, 0, late.audio, 48000, 480), 0.0);  // the first 10 ms
    }
}

// Every row of the parameter table starts its columns at the same displayed
// position, also where a text holds characters of more than one byte ("-inf"
// written with the minus and infinity signs).
TEST(HostCommandLine, ScanColumnsLineUpWithNonAsciiTexts)
{
    Folder folder;
    const auto run = host("scan", folder, "");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    bool inTable = false;
    std::vector<std::size_t> header;
    int rows = 0;
    int nonAscii = 0;
    // Displayed positions where a column starts: a non-space after two spaces.
    auto starts = [](const std::string& text) {
        std::vector<std::size_t> at;
        std::size_t shown = 0;
        int spaces = 0;
        for (unsigned char c : text) {
            if ((c & 0xC0) == 0x80)
                continue;
            if (c == ' ') {
                ++spaces;
            } else {
                if (spaces >= 2)
                    at.push_back(shown);
                spaces = 0;
            }
            ++shown;
        }
        return at;
    };
    while (std::getline(lines, line)) {
        if (line.rfind("parameters:", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (line.rfind("  ", 0) != 0)
            break;
        if (header.empty()) {
            header = starts(line);
            continue;
        }
        if (line.find("\xE2\x88\x9E") != std::string::npos)  // the infinity sign
            ++nonAscii;
        // Empty cells (no units) leave a start out; every start a row has is one of the header's.
        for (std::size_t at : starts(line))
            EXPECT_TRUE(std::find(header.begin(), header.end(), at) != header.end()) << "column at " << at << ": " << line;
        ++rows;
    }
    EXPECT_EQ(header.size(), 7u);
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(nonAscii, 2);
}

}  // namespace
