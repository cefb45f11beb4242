// The editor view through the Windows module's exports, as a Windows VST3 host
// sees it: host windows of the test's own, the view attached as a child of
// one of them, real input (SendInput) and the UI thread's message loop.
// Under wine it needs a display (see tests/support/wine-display.sh).
#include "harness.h"

#include "win32host.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace harness;
using TarvikTest::HostWindow;
using TarvikTest::pumpFor;
using TarvikTest::pumpUntil;

namespace {

constexpr int kWidth = 749;
constexpr int kHeight = 617;
constexpr ParamID kDrive = 1;
constexpr ParamID kLowGain = 3;
constexpr ParamID kHigh = 4;
// Places in the shipped layout (the centres of the controls).
constexpr int kHighFieldX = 706, kHighFieldY = 81;
constexpr int kLowGainX = 582, kLowGainY = 77;
constexpr int kDriveX = 313, kDriveY = 440;

// The host's side of a view: it records resize requests (Windows hosts offer
// no run loop: the editor runs on the UI thread's messages).
class HostFrame : public IPlugFrame
{
public:
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* r) override
    {
        resizes.push_back (*r);
        return kResultOk;
    }
    HARNESS_UNCOUNTED
    std::vector<ViewRect> resizes;
};

IPlugView* makeView (Plugin& plugin)
{
    return plugin.controller->createView (ViewType::kEditor);
}

// The editor's window in a host window, or null.
HWND editorIn (const HostWindow& host)
{
    for (HWND child = GetWindow (host.get (), GW_CHILD); child; child = GetWindow (child, GW_HWNDNEXT))
        if (child != host.field ())
            return child;
    return nullptr;
}

bool isIvory (uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return r > 180 && g > 170 && b < r;
}

// The faceplate shows in the editor's window.
bool showsThePanel (HWND editor)
{
    return pumpUntil (
        [&] {
            int w = 0, h = 0;
            const auto pixels = TarvikTest::windowPixels (editor, w, h);
            return w == kWidth && h == kHeight && isIvory (pixels[static_cast<size_t> (600) * w + 60]);
        },
        5000);
}

size_t countCalls (const Plugin& plugin, const std::string& prefix)
{
    size_t n = 0;
    for (const auto& call : plugin.handler.calls)
        n += call.rfind (prefix, 0) == 0 ? 1 : 0;
    return n;
}

class EditorViewWin32 : public ::testing::Test
{
protected:
    void SetUp () override { TARVIK_REQUIRE_WINDOWS (); }

    // Places for host windows side by side, none covering another (input
    // goes to the window in front, and a covered part is not painted).
    static constexpr int kPlaces[3][2] = {{0, 0}, {800, 0}, {0, 720}};

    std::unique_ptr<HostWindow> makeHost (int x, int y)
    {
        auto host = std::make_unique<HostWindow> (x, y, kWidth, kHeight);
        return host->get () ? std::move (host) : nullptr;
    }

    // One wheel click on Low Gain in the host's editor, towards the middle:
    // the plug-in takes the new value; other (when given) keeps its own.
    void wheelLowGain (HostWindow& host, Plugin& plugin, Plugin* other, const std::string& what)
    {
        HWND editor = editorIn (host);
        ASSERT_NE (editor, nullptr) << what;
        host.activate ();
        const double before = plugin.controller->getParamNormalized (kLowGain);
        const double otherBefore = other ? other->controller->getParamNormalized (kLowGain) : 0.0;
        TarvikTest::wheel (editor, kLowGainX, kLowGainY, before > 0.5 ? -1 : 1);
        EXPECT_TRUE (pumpUntil ([&] { return plugin.controller->getParamNormalized (kLowGain) != before; }, 3000))
            << what << ": the editor took no wheel step";
        if (other)
        {
            EXPECT_EQ (other->controller->getParamNormalized (kLowGain), otherBefore) << what;
        }
    }

    HostFrame frame;
};

} // namespace

TEST_F (EditorViewWin32, TakesExactlyHwndAndOpensAsAChildOfTheHostsWindow)
{
    Plugin plugin;
    IPlugView* view = makeView (plugin);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ (view->isPlatformTypeSupported ("HWND"), kResultTrue);
    for (FIDString other : {"HWNDX", "HWN", "hwnd", kPlatformTypeX11EmbedWindowID, kPlatformTypeNSView, ""})
        EXPECT_EQ (view->isPlatformTypeSupported (other), kInvalidArgument) << other;
    EXPECT_EQ (view->isPlatformTypeSupported (nullptr), kInvalidArgument);

    auto host = makeHost (kPlaces[0][0], kPlaces[0][1]);
    ASSERT_NE (host, nullptr);
    view->setFrame (&frame);
    EXPECT_EQ (view->attached (host->get (), kPlatformTypeX11EmbedWindowID), kInvalidArgument);
    ASSERT_EQ (view->attached (host->get (), kPlatformTypeHWND), kResultOk);
    HWND editor = editorIn (*host);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (GetWindowLongPtrW (editor, GWL_STYLE) & WS_CHILD);
    // Its window class is the module's (the instance handle its entry got).
    EXPECT_EQ (reinterpret_cast<void*> (GetClassLongPtrW (editor, GCLP_HMODULE)), Module::get ().handle);
    ASSERT_EQ (frame.resizes.size (), 1u);
    EXPECT_EQ (frame.resizes[0].right, kWidth);
    EXPECT_EQ (frame.resizes[0].bottom, kHeight);
    EXPECT_TRUE (showsThePanel (editor));

    EXPECT_EQ (view->removed (), kResultOk);
    EXPECT_FALSE (IsWindow (editor));
    EXPECT_EQ (editorIn (*host), nullptr);
    view->release ();
}

// Typed into HIGH's field with Return, the value reaches the plug-in through
// the component handler and the keyboard goes back to the host's window; a
// drag moves Drive and the wheel moves Low Gain.
TEST_F (EditorViewWin32, AFieldTakesTypedHertzAndTheKnobsTakeDragsAndTheWheel)
{
    Plugin plugin;
    auto host = makeHost (kPlaces[0][0], kPlaces[0][1]);
    ASSERT_NE (host, nullptr);
    IPlugView* view = makeView (plugin);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (host->get (), kPlatformTypeHWND), kResultOk);
    HWND editor = editorIn (*host);
    ASSERT_TRUE (showsThePanel (editor));
    host->activate ();
    ASSERT_EQ (GetFocus (), host->field ());

    TarvikTest::click (editor, kHighFieldX, kHighFieldY);
    ASSERT_TRUE (pumpUntil ([&] { return GetFocus () == editor; }, 2000)) << "the open field took no keyboard";
    TarvikTest::typeText (L"3000");
    TarvikTest::tapKey (VK_RETURN);
    ASSERT_TRUE (pumpUntil ([&] { return countCalls (plugin, "end 4") == 1; }, 3000));
    EXPECT_NEAR (plugin.controller->normalizedParamToPlain (kHigh, plugin.controller->getParamNormalized (kHigh)),
                 3000.0, 1e-6);
    ASSERT_EQ (plugin.handler.calls.size (), 3u);
    EXPECT_EQ (plugin.handler.calls[0], "begin 4");
    EXPECT_EQ (plugin.handler.calls[1].rfind ("perform 4 ", 0), 0u);
    EXPECT_EQ (plugin.handler.calls[2], "end 4");
    EXPECT_TRUE (pumpUntil ([&] { return GetFocus () == host->field (); }, 2000))
        << "the keyboard did not go back to the host";

    const double drive = plugin.controller->getParamNormalized (kDrive);
    TarvikTest::drag (editor, kDriveX, kDriveY, 0, -40);
    pumpUntil ([&] { return countCalls (plugin, "end 1") == 1; }, 3000);
    EXPECT_EQ (countCalls (plugin, "begin 1"), 1u);
    EXPECT_GE (countCalls (plugin, "perform 1 "), 1u);
    EXPECT_EQ (countCalls (plugin, "end 1"), 1u);
    EXPECT_GT (plugin.controller->getParamNormalized (kDrive), drive);

    wheelLowGain (*host, plugin, nullptr, "Low Gain");
    EXPECT_EQ (countCalls (plugin, "begin 3"), countCalls (plugin, "end 3"));

    EXPECT_EQ (view->removed (), kResultOk);
    view->release ();
}

// Two views of one instance and a view of another instance, open at once:
// each draws and takes its input; the views of one instance follow each
// other, the other instance keeps its values.
TEST_F (EditorViewWin32, SeveralViewsOfOneAndOfTwoInstancesEachDrawAndTakeInput)
{
    Plugin first;
    Plugin second;
    std::vector<std::unique_ptr<HostWindow>> hosts;
    for (int i = 0; i < 3; ++i)
    {
        hosts.push_back (makeHost (kPlaces[i][0], kPlaces[i][1]));
        ASSERT_NE (hosts.back (), nullptr);
    }
    Plugin* owners[3] = {&first, &first, &second};
    IPlugView* views[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        views[i] = makeView (*owners[i]);
        views[i]->setFrame (&frame);
        ASSERT_EQ (views[i]->attached (hosts[i]->get (), kPlatformTypeHWND), kResultOk) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (showsThePanel (editorIn (*hosts[i]))) << i;

    for (int i = 0; i < 3; ++i)
    {
        Plugin* other = owners[i] == &first ? &second : &first;
        wheelLowGain (*hosts[i], *owners[i], other, "view " + std::to_string (i));
    }
    // The second view of the first instance shows what the first one set.
    int w = 0, h = 0;
    const auto before = TarvikTest::windowPixels (editorIn (*hosts[1]), w, h);
    wheelLowGain (*hosts[0], first, &second, "view 0 again");
    EXPECT_TRUE (pumpUntil (
        [&] {
            int w2 = 0, h2 = 0;
            return TarvikTest::windowPixels (editorIn (*hosts[1]), w2, h2) != before;
        },
        2000))
        << "the other view of the instance did not follow";

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (views[i]->removed (), kResultOk);
        views[i]->release ();
    }
}

// A host that closes or lets go of the view from inside an edit the editor
// reports to it (the begin of a drag; the end of a value taken with Return):
// the view closes there and then, its window goes, the host hears nothing
// more of it but the end of the edit it had open, and an editor of another
// instance still takes its input.
TEST_F (EditorViewWin32, TheHostMayCloseTheViewInsideAnEditItHears)
{
    auto host = makeHost (kPlaces[0][0], kPlaces[0][1]);
    auto witnessHost = makeHost (kPlaces[1][0], kPlaces[1][1]);
    ASSERT_TRUE (host && witnessHost);
    Plugin closing;
    Plugin other;
    IPlugView* witness = makeView (other);
    witness->setFrame (&frame);
    ASSERT_EQ (witness->attached (witnessHost->get (), kPlatformTypeHWND), kResultOk);
    int round = 0;
    for (const char* during : {"begin", "end"})
    {
        for (const bool close : {true, false})
        {
            for (const bool release : {false, true})
            {
                if (!close && !release)
                    continue;
                const std::string what = std::string ("inside ") + during + (close ? ", closed" : "") +
                                         (release ? ", released" : "");
                ++round;
                IPlugView* view = makeView (closing);
                view->setFrame (&frame);
                ASSERT_EQ (view->attached (host->get (), kPlatformTypeHWND), kResultOk) << what;
                HWND editor = editorIn (*host);
                ASSERT_TRUE (showsThePanel (editor)) << what;
                host->activate ();

                bool acted = false;
                size_t callsBeforeClosing = 0;
                closing.handler.onCall = [&] (const std::string& call) {
                    if (acted || call.rfind (during, 0) != 0)
                        return;
                    acted = true;
                    callsBeforeClosing = closing.handler.calls.size ();
                    if (close)
                        view->removed ();
                    if (release)
                        view->release ();
                };
                if (std::string (during) == "begin")
                    TarvikTest::drag (editor, kDriveX, kDriveY, 0, -30);
                else
                {
                    TarvikTest::click (editor, kHighFieldX, kHighFieldY);
                    // A new value each round: one the field already shows is no edit.
                    TarvikTest::typeText (std::to_wstring (2500 + round));
                    TarvikTest::tapKey (VK_RETURN);
                }
                pumpUntil ([&] { return acted; }, 3000);
                closing.handler.onCall = nullptr;
                ASSERT_TRUE (acted) << what << ": no such edit";
                EXPECT_TRUE (pumpUntil ([&] { return !IsWindow (editor); }, 2000)) << what << ": the window stayed";
                for (size_t i = callsBeforeClosing; i < closing.handler.calls.size (); ++i)
                    EXPECT_EQ (closing.handler.calls[i].rfind ("end ", 0), 0u)
                        << what << ": after closing the host heard " << closing.handler.calls[i];
                if (!release)
                    view->release ();
                wheelLowGain (*witnessHost, other, &closing, what + ": the other editor");
                pumpFor (600); // no double click with the next round's press
            }
        }
    }
    EXPECT_EQ (witness->removed (), kResultOk);
    witness->release ();
}

// The host destroys its window, and the editor's with it, before it removes
// the view: the view closes later without harm.
TEST_F (EditorViewWin32, TheHostMayDestroyItsWindowBeforeRemovingTheView)
{
    Plugin plugin;
    auto host = makeHost (kPlaces[0][0], kPlaces[0][1]);
    ASSERT_NE (host, nullptr);
    IPlugView* view = makeView (plugin);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (host->get (), kPlatformTypeHWND), kResultOk);
    HWND editor = editorIn (*host);
    ASSERT_TRUE (showsThePanel (editor));
    host->destroy ();
    EXPECT_FALSE (IsWindow (editor));
    pumpFor (200); // the editor's timer ticks on without a window
    EXPECT_EQ (view->removed (), kResultOk);
    view->release ();
    pumpFor (100);
}
