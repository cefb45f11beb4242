// What an open editor costs while audio plays and nobody touches it: the
// shipped editor in a window of a host's (X11 on Linux, a Win32 window on
// Windows), its 50 ms timer on the host's loop, the meters swinging between
// rest and full scale every second as a loud passage comes and goes. Prints
// the process's CPU time per second the editor is open, the paint passes
// and the pixels each pass paints (the two meters are 61 x 262 and 56 x 247
// pixels: 29 814 a pass when only they repaint).
//
//   tarvik_editor_cost [SECONDS]     (default 10; needs a display)
//
// Built for Linux and for Windows alike, with a plain clock (Google
// Benchmark does not exist for Windows here); scripts/bench-editor.sh runs
// both on this machine, the Windows one under wine.
#include "plugincore.h"
#include "plugingui.h"
#include "pluginparameter.h"

#include "vstgui/vstgui.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#ifdef _WIN32
#include "vstgui/platform/win32/win32frame.h"
#include "vstgui/platform/win32/win32runloop.h"

#include <windows.h>
#else
#include "pollrunloop.h"
#include "vstgui/platform/x11/x11frame.h"
#include "vstgui/platform/x11/x11runloop.h"

#include <sys/resource.h>

#include <X11/Xlib.h>
#endif

using namespace VSTGUI;

namespace {

constexpr int32 kMeterInTag = 7;
constexpr int32 kMeterOutTag = 8;
constexpr int kWidth = 749;
constexpr int kHeight = 617;

// The meters' levels: a second loud, a second quiet.
class SwingingMeters final : public IGUIPluginConnector
{
public:
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView*) override { return true; }
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override
    {
        ++ticks;
        return true;
    }
    double getNormalizedParameterValue(int32_t tag) override
    {
        if (tag != kMeterInTag && tag != kMeterOutTag)
            return 0.0;
        return (ticks % 40) < 20 ? 0.9 : 0.0;
    }
    long ticks = 0;
};

class Editor : public PluginGUI
{
public:
    Editor() : PluginGUI("PluginGUI.uidesc") {}
};

// CPU time of the whole process so far, in milliseconds.
double processCpuMs()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
           usage.ru_stime.tv_usec / 1000.0;
#endif
}

struct Painting
{
    uint32 passes = 0;
    uint64 pixels = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(seconds > 0.0))
    {
        std::fprintf(stderr, "usage: tarvik_editor_cost [SECONDS]\n");
        return 2;
    }
    PluginCore core;
    std::unique_ptr<std::vector<PluginParameter*>> parameters(core.cloneParameters(true));
    SwingingMeters connector;

#ifdef _WIN32
    WNDCLASSEXW hostClass{};
    hostClass.cbSize = sizeof(hostClass);
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.lpszClassName = L"TarvikCostHost";
    RegisterClassExW(&hostClass);
    RECT area{0, 0, kWidth, kHeight};
    AdjustWindowRect(&area, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowExW(0, L"TarvikCostHost", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                0, area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!host)
    {
        std::fprintf(stderr, "tarvik_editor_cost: no window (no display?)\n");
        return 1;
    }
    Win32RunLoop loop;
    ScopedRunLoop current(&loop);
    void* parent = host;
    const auto runFor = [](double ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    };
#else
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "tarvik_editor_cost: no X display\n");
        return 1;
    }
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    TarvikTest::PollRunLoop hostLoop;
    X11HostRunLoop loop(&hostLoop);
    ScopedRunLoop current(&loop);
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(host));
    const auto runFor = [&](double ms) { hostLoop.runFor(static_cast<int>(ms)); };
#endif

    Editor editor;
    const int32 platformType = kDefaultNative;
    if (!editor.openGUI("Editor", parent, parameters.get(), platformType, &connector, nullptr))
    {
        std::fprintf(stderr, "tarvik_editor_cost: the editor did not open\n");
        return 1;
    }
    const auto painting = [&] {
        IPlatformFrame* platform = editor.getFrame() ? editor.getFrame()->getPlatformFrame() : nullptr;
#ifdef _WIN32
        auto* backend = dynamic_cast<Win32PlatformFrame*>(platform);
#else
        auto* backend = dynamic_cast<X11PlatformFrame*>(platform);
#endif
        return backend ? Painting{backend->getNumPaintPasses(), backend->getPixelsPainted()} : Painting{};
    };

    runFor(1000); // the first paint, and the meters on their way
    const Painting before = painting();
    const long ticksBefore = connector.ticks;
    const double cpuBefore = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    runFor(seconds * 1000.0);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuMs() - cpuBefore;
    const Painting after = painting();
    editor.closeGUI();

    const uint32 passes = after.passes - before.passes;
    std::printf("open %.1f s: %ld timer ticks, %u paint passes, %.0f pixels a pass, CPU %.1f ms/s\n", elapsed,
                connector.ticks - ticksBefore, passes,
                passes ? static_cast<double>(after.pixels - before.pixels) / passes : 0.0, cpu / elapsed);
#ifdef _WIN32
    DestroyWindow(host);
#else
    XDestroyWindow(display, host);
    XCloseDisplay(display);
#endif
    return 0;
}
