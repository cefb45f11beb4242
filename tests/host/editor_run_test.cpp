// `tarvik-host editor` against the built bundle: the tool runs as a child
// process on this test program's own Xvfb, drives the plug-in's editor with
// real X input and host-side changes, and its output is checked: the host's
// gestures and values, the pixels that changed, the screenshot.
#include "spawn_tool.h"
#include "xvfbserver.h"

#include "plugincore.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// ---------------------------------------------------------------------------
// Running the tool

class Folder {
public:
    Folder()
    {
        char name[] = "/tmp/tarvik-editor-run-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            path = name;
    }
    ~Folder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line of the host's event log.
struct Event {
    std::string kind;  // begin, end, edit, value, restart
    std::uint32_t id = 0;
    double normalized = 0.0;
};

// One row of the closing table.
struct Row {
    double normalized = 0.0;
    std::string text;
    int begins = 0;
    int edits = 0;
    int ends = 0;
};

struct Output {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Event> events;
    std::vector<std::pair<std::string, long>> diffs;  // "GRAB CONTROL", differing pixels
    std::map<std::uint32_t, Row> table;
    bool balanced = false;

    // The events of one parameter, in order.
    std::vector<Event> of(std::uint32_t id) const
    {
        std::vector<Event> list;
        for (const auto& e : events)
            if (e.kind != "restart" && e.id == id)
                list.push_back(e);
        return list;
    }
    int count(const std::string& kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind;
        return n;
    }
    // Every diff line of a grab and control, in order.
    std::vector<long> diffList(const std::string& grab, const std::string& control) const
    {
        std::vector<long> list;
        for (const auto& [key, n] : diffs)
            if (key == grab + " " + control)
                list.push_back(n);
        return list;
    }
    // The only diff line of a grab and control; -1 when there is not exactly one.
    long diff(const std::string& grab, const std::string& control) const
    {
        const auto list = diffList(grab, control);
        return list.size() == 1 ? list[0] : -1;
    }
};

std::uint32_t parseId(const std::string& text)
{
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 0));
}

// Characters as shown (UTF-8 code points).
std::size_t shownWidth(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

void parse(Output& o)
{
    std::size_t tableWidth = 0;
    std::istringstream lines(o.out);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty())
            continue;
        if (line.rfind("gestures balanced: ", 0) == 0) {
            o.balanced = w.back() == "yes";
            inTable = false;
        } else if (line == "parameters:") {
            inTable = true;
            std::getline(lines, line);  // the column heads
            tableWidth = shownWidth(line);
        } else if (inTable && w.size() >= 7) {
            // The counts are right-aligned: a row as wide as the heads lines up,
            // texts such as "-∞" included.
            EXPECT_EQ(shownWidth(line), tableWidth) << line;
            // id, name, normalized, text (may hold blanks), begins, edits, ends
            Row row;
            row.normalized = std::stod(w[2]);
            row.begins = std::stoi(w[w.size() - 3]);
            row.edits = std::stoi(w[w.size() - 2]);
            row.ends = std::stoi(w[w.size() - 1]);
            for (std::size_t k = 3; k + 3 < w.size(); ++k)
                row.text += (k > 3 ? " " : "") + w[k];
            o.table[parseId(w[0])] = row;
        } else if (w[0] == "diff" && w.size() == 4) {
            o.diffs.emplace_back(w[1] + " " + w[2], std::stol(w[3]));
        } else if (w[0] == "restart") {
            o.events.push_back({"restart", 0, 0.0});
        } else if ((w[0] == "begin" || w[0] == "end") && w.size() == 3) {
            o.events.push_back({w[0], parseId(w[1]), 0.0});
        } else if ((w[0] == "edit" || w[0] == "value") && w.size() >= 4) {
            o.events.push_back({w[0], parseId(w[1]), std::stod(w[3])});
        } else {
            ADD_FAILURE() << "unexpected output line: " << line;
        }
    }
}

// `tarvik-host editor BUNDLE --do A1 --do A2 ...` started on the test's
// display, its output in files.
class EditorProcess {
public:
    explicit EditorProcess(const std::vector<std::string>& actions, bool terminalSignals = false)
    {
        std::vector<std::string> args = {TARVIK_HOST_BINARY, "editor", TARVIK_VST3_BUNDLE};
        for (const auto& a : actions) {
            args.push_back("--do");
            args.push_back(a);
        }
        pid = tarviktest::spawnTool(args, folder / "stdout.txt", folder / "stderr.txt", terminalSignals);
        if (pid == -1)
            ADD_FAILURE() << "cannot start " << args[0];
    }
    ~EditorProcess()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
    Folder folder;

    bool running() const
    {
        int raw = 0;
        return pid > 0 && ::waitpid(pid, &raw, WNOHANG) == 0;
    }
    // Waits for the end, at most 90 s, and reads the output.
    Output finish();
};

Output runEditor(const std::vector<std::string>& actions)
{
    EditorProcess process(actions);
    return process.finish();
}

Output EditorProcess::finish()
{
    Output o;
    if (pid == -1)
        return o;
    // A hang is a failure, not a stuck test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            ADD_FAILURE() << "tarvik-host editor did not finish within 90 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = slurp(folder / "stdout.txt");
    o.err = slurp(folder / "stderr.txt");
    parse(o);
    return o;
}

#define EXPECT_CLEAN_RUN(o)                                                                   \
    do {                                                                                      \
        EXPECT_EQ((o).status, 0) << (o).err;                                                  \
        EXPECT_EQ((o).err, "");                                                               \
        EXPECT_TRUE((o).balanced) << (o).out;                                                 \
        EXPECT_EQ((o).table.size(), 12u) << (o).out;                                          \
    } while (0)

// Each test starts the process's own server; with TARVIK_REQUIRE_X11=1 a
// server that cannot start fails the test.
class EditorRun : public ::testing::Test {
protected:
    void SetUp() override { TARVIK_REQUIRE_XVFB(server); }
    TarvikTest::XvfbServer* server = nullptr;
};

// ---------------------------------------------------------------------------
// What the kernel says the values are

const PluginCore& kernel()
{
    static const PluginCore core;
    return core;
}

// The host's normalized value for an actual one: linear over the range,
// clamped to 0..1.
double hostNormalized(std::uint32_t id, double actual)
{
    const PluginParameter* p = kernel().parameterById(id);
    EXPECT_NE(p, nullptr) << id;
    if (p == nullptr)
        return -1.0;
    return std::clamp((actual - p->minValue) / (p->maxValue - p->minValue), 0.0, 1.0);
}

double defaultNormalized(std::uint32_t id)
{
    const PluginParameter* p = kernel().parameterById(id);
    return p == nullptr ? -1.0 : hostNormalized(id, p->defaultValue);
}

// The host holds floats.
constexpr double hostPrecision = 1e-6;

constexpr std::uint32_t driveId = 1;
constexpr std::uint32_t lowGainId = 3;
constexpr std::uint32_t highId = 4;
constexpr std::uint32_t presetsId = 11;

// The gestures of one parameter: the edits between each begin and its end.
std::vector<std::vector<double>> gestures(const Output& o, std::uint32_t id)
{
    std::vector<std::vector<double>> list;
    bool open = false;
    for (const auto& e : o.of(id)) {
        if (e.kind == "begin") {
            EXPECT_FALSE(open) << "a second begin of " << id << " inside a gesture";
            list.emplace_back();
            open = true;
        } else if (e.kind == "end") {
            EXPECT_TRUE(open) << "an end of " << id << " without its begin";
            open = false;
        } else if (e.kind == "edit") {
            EXPECT_TRUE(open) << "an edit of " << id << " outside a gesture";
            if (open)
                list.back().push_back(e.normalized);
        }
    }
    EXPECT_FALSE(open) << "the last gesture of " << id << " has no end";
    return list;
}

// ---------------------------------------------------------------------------

TEST_F(EditorRun, DraggingDriveUpIsOneGestureThatMovesOnlyTheDriveFader)
{
    const auto o = runEditor({"grab a", "drag Drive 0 -100", "diff a Drive", "diff a Input", "diff a Output"});
    EXPECT_CLEAN_RUN(o);

    const auto drive = gestures(o, driveId);
    ASSERT_EQ(drive.size(), 1u) << o.out;
    ASSERT_GE(drive[0].size(), 1u);
    for (std::size_t k = 1; k < drive[0].size(); ++k)
        EXPECT_GT(drive[0][k], drive[0][k - 1]) << "the edits rise with the drag";
    for (const auto& e : o.of(driveId))
        EXPECT_NE(e.kind, "value") << "Drive came back as a value line";

    // 100 px up is half the range; one pixel is 1/200 of it.
    const double expected = defaultNormalized(driveId) + 0.5;
    EXPECT_NEAR(o.table.at(driveId).normalized, expected, 1.0 / 200.0);
    EXPECT_EQ(o.table.at(driveId).normalized, drive[0].back());
    EXPECT_EQ(o.table.at(driveId).begins, 1);
    EXPECT_EQ(o.table.at(driveId).ends, 1);

    EXPECT_GT(o.diff("a", "Drive"), 0);
    EXPECT_EQ(o.diff("a", "Input"), 0);
    EXPECT_EQ(o.diff("a", "Output"), 0);
    // Nothing else reached the host as an edit.
    for (const auto& [id, row] : o.table)
        if (id != driveId) {
            EXPECT_EQ(row.begins + row.edits + row.ends, 0) << id;
        }
}

// Host-side changes: the controls of the changed values repaint, the others
// stay as they were.
struct HostChange {
    const char* name;
    const char* action;
    std::vector<std::pair<const char*, bool>> controls;  // control, whether its pixels change
    int restarts;                                         // the host hears of moved values once
};

// Names the case in test listings.
void PrintTo(const HostChange& c, std::ostream* os) { *os << c.action; }

class EditorHostChange : public EditorRun, public ::testing::WithParamInterface<HostChange> {};

TEST_P(EditorHostChange, RepaintsTheControlsOfTheChangedValuesOnly)
{
    const auto& c = GetParam();
    std::vector<std::string> actions = {"grab a", c.action};
    for (const auto& [control, changed] : c.controls)
        actions.push_back(std::string("diff a ") + control);
    const auto o = runEditor(actions);
    EXPECT_CLEAN_RUN(o);
    for (const auto& [control, changed] : c.controls) {
        SCOPED_TRACE(control);
        const long n = o.diff("a", control);
        ASSERT_GE(n, 0) << o.out;
        if (changed)
            EXPECT_GT(n, 0);
        else
            EXPECT_EQ(n, 0);
    }
    // A host-side change is not an edit of the plug-in.
    EXPECT_EQ(o.count("begin") + o.count("edit") + o.count("end"), 0) << o.out;
    EXPECT_EQ(o.count("restart"), c.restarts) << o.out;
}

// DRUM_BUSS keeps High at its default of 2000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Host, EditorHostChange,
    ::testing::Values(HostChange{"SetLowGain", "set Low_Gain 10",
                                 {{"Low_Gain", true}, {"Low_Gain/text", true}, {"Drive", false},
                                  {"High", false}, {"Presets", false}},
                                 0},
                      HostChange{"ProgramDrumBuss", "program DRUM_BUSS",
                                 {{"Presets", true}, {"Drive", true}, {"Input", true}, {"Low_Gain/text", true},
                                  {"High", false}, {"High/text", false}, {"VU_IN", false}},
                                 1}),
    [](const ::testing::TestParamInfo<HostChange>& info) { return std::string(info.param.name); });

TEST_F(EditorRun, PresetFromTheMenuSetsThePresetsValuesInOneRestart)
{
    const auto o = runEditor({"menu Presets DRUM_BUSS"});
    EXPECT_CLEAN_RUN(o);

    EXPECT_EQ(o.count("restart"), 1) << o.out;
    // Only the list itself is an edit of the user's; the preset's values come
    // back through the host's re-read, which the plug-in asks for once the
    // edit is over: the values, then the restart, follow the gesture's end.
    const auto at = [&](const std::string& kind, std::uint32_t id) {
        const auto it = std::find_if(o.events.begin(), o.events.end(),
                                     [&](const Event& e) { return e.kind == kind && e.id == id; });
        return it - o.events.begin();
    };
    const auto end = at("end", presetsId);
    const auto restart = at("restart", 0);
    ASSERT_LT(restart, static_cast<std::ptrdiff_t>(o.events.size())) << o.out;
    EXPECT_LT(end, at("value", 0)) << o.out;
    EXPECT_LT(at("value", 0), restart) << o.out;
    EXPECT_EQ(restart + 1, static_cast<std::ptrdiff_t>(o.events.size())) << o.out;
    for (auto k = end + 1; k < restart; ++k) {
        const Event& e = o.events[static_cast<std::size_t>(k)];
        EXPECT_EQ(e.kind, "value") << o.out;
        if (e.id == presetsId) {
            EXPECT_NEAR(e.normalized, 0.3, hostPrecision) << "a stale re-read";
        }
    }
    const auto presets = gestures(o, presetsId);
    ASSERT_EQ(presets.size(), 1u) << o.out;
    ASSERT_FALSE(presets[0].empty());
    EXPECT_NEAR(presets[0].back(), 0.3, hostPrecision);
    for (const auto& [id, row] : o.table)
        if (id != presetsId) {
            EXPECT_EQ(row.begins + row.edits + row.ends, 0) << id;
        }

    const PresetInfo* preset = nullptr;
    for (std::uint32_t k = 0; k < kernel().presetCount(); ++k)
        if (kernel().presetAt(k)->name == "DRUM_BUSS")
            preset = kernel().presetAt(k);
    ASSERT_NE(preset, nullptr);
    int checked = 0;
    for (const PresetValue& v : preset->presetParameters) {
        if (v.controlID > 6)
            continue;
        SCOPED_TRACE("control " + std::to_string(v.controlID));
        // Drive's 4.37 lies above its range: the host holds the top.
        EXPECT_NEAR(o.table.at(v.controlID).normalized, hostNormalized(v.controlID, v.value), hostPrecision);
        ++checked;
    }
    EXPECT_EQ(checked, 7);
    EXPECT_EQ(o.table.at(driveId).normalized, 1.0);
    EXPECT_NEAR(o.table.at(presetsId).normalized, 0.3, hostPrecision);
    EXPECT_EQ(o.table.at(presetsId).text, "DRUM BUSS");
}

TEST_F(EditorRun, MetersMoveWhileAudioPlaysAndComeBackToRestAfterSilence)
{
    // A fresh editor's meters rest from their first paint; a grab taken while
    // they still moved would fail the last comparison, never pass it wrongly.
    const auto o = runEditor({"wait 500", "grab rest", "play sine", "wait 1000", "diff rest VU_IN",
                              "diff rest VU_OUT", "play silence", "wait 4000", "diff rest VU_IN"});
    // (The needles take about three seconds to fall back from the sine's level.)
    EXPECT_CLEAN_RUN(o);
    EXPECT_GT(o.diff("rest", "VU_OUT"), 0) << "VU OUT stood still while the sine played";
    const auto vuIn = o.diffList("rest", "VU_IN");
    ASSERT_EQ(vuIn.size(), 2u) << o.out;
    EXPECT_GT(vuIn[0], 0) << "VU IN stood still while the sine played";
    EXPECT_EQ(vuIn[1], 0) << "VU IN is not back at rest after the silence";
}

TEST_F(EditorRun, TypedValueAndWheelClicksAreGesturesOfTheirOwn)
{
    const auto o = runEditor({"grab a", "type Low_Gain/text 6", "diff a Low_Gain", "wheel High 2"});
    EXPECT_CLEAN_RUN(o);

    const auto typed = gestures(o, lowGainId);
    ASSERT_EQ(typed.size(), 1u) << o.out;
    ASSERT_EQ(typed[0].size(), 1u) << o.out;
    EXPECT_NEAR(typed[0][0], hostNormalized(lowGainId, 6.0), hostPrecision);
    EXPECT_EQ(o.table.at(lowGainId).text, "6.00");
    EXPECT_GT(o.diff("a", "Low_Gain"), 0) << "the knob did not follow the field";

    // Each click up is 0.1 of the range, a gesture with one edit.
    const auto wheel = gestures(o, highId);
    ASSERT_EQ(wheel.size(), 2u) << o.out;
    const double start = defaultNormalized(highId);
    for (std::size_t k = 0; k < wheel.size(); ++k) {
        SCOPED_TRACE("click " + std::to_string(k + 1));
        ASSERT_EQ(wheel[k].size(), 1u);
        EXPECT_NEAR(wheel[k][0], start + 0.1 * static_cast<double>(k + 1), hostPrecision);
    }
    EXPECT_NEAR(o.table.at(highId).normalized, start + 0.2, hostPrecision);
}

// A click into a field selects its text: what is typed replaces it. Keys
// move the caret and edit the text in place; Escape leaves the value alone.
TEST_F(EditorRun, TypingIntoAFieldReplacesItsTextOrEditsItInPlace)
{
    const auto o = runEditor({"keys High/text 3000 Return", "keys Low/text End BackSpace BackSpace BackSpace BackSpace 5 Return",
                              "keys Low_Gain/text Home Delete 7 Return", "keys Input/text 5 Escape",
                              "keys Output/text End shift+Home ctrl+a -6 Return",
                              // a double click: the second click keeps the text selected
                              "click High_Gain/text", "keys High_Gain/text 3 Return"});
    EXPECT_CLEAN_RUN(o);

    struct Case {
        std::uint32_t id;
        double actual;
        const char* text;
    };
    for (const Case& c : {Case{highId, 3000.0, "3000.00"}, Case{2, 500.05, "500.05"}, Case{lowGainId, 7.0, "7.00"},
                          Case{6, -6.0, "-6.00"}, Case{5, 3.0, "3.00"}}) {
        SCOPED_TRACE(c.text);
        const auto typed = gestures(o, c.id);
        ASSERT_EQ(typed.size(), 1u) << o.out;
        ASSERT_EQ(typed[0].size(), 1u) << o.out;
        EXPECT_NEAR(typed[0][0], hostNormalized(c.id, c.actual), hostPrecision);
        EXPECT_EQ(o.table.at(c.id).text, c.text);
    }
    EXPECT_TRUE(gestures(o, 0).empty()) << "Escape sent the typed value";
    EXPECT_NEAR(o.table.at(0).normalized, defaultNormalized(0), hostPrecision);
}

// A field the user opened but did not change writes nothing when it closes,
// though the host changed the value meanwhile (a program change, a value
// set); text that gives no new value makes no gesture.
TEST_F(EditorRun, FieldsWriteOnlyNewValuesTheUserTyped)
{
    const auto program = runEditor({"keys High/text", "program BASS_AMP", "wait 200", "click Drive", "wait 200"});
    EXPECT_CLEAN_RUN(program);
    EXPECT_TRUE(gestures(program, highId).empty()) << program.out;
    EXPECT_EQ(program.table.at(highId).text, "1000.00");

    const auto set = runEditor({"keys High/text", "set High 5000", "wait 100", "keys High/text Return",
                                "keys Low_Gain/text abc Return", "keys Low_Gain/text 0 Return",
                                "keys Output/text 1e309 Return", "keys Output/text 1e309 Return"});
    EXPECT_CLEAN_RUN(set);
    EXPECT_TRUE(gestures(set, highId).empty()) << set.out;
    EXPECT_EQ(set.table.at(highId).text, "5000.00");
    EXPECT_TRUE(gestures(set, lowGainId).empty()) << set.out;
    EXPECT_EQ(set.table.at(lowGainId).text, "0.00");
    // Beyond the range: the end, once.
    const auto output = gestures(set, 6);
    ASSERT_EQ(output.size(), 1u) << set.out;
    EXPECT_EQ(output[0], std::vector<double>{1.0});
}

// Wheel clicks beyond either end of the range are no edits: every begin has
// one edit and one end.
TEST_F(EditorRun, WheelClicksPastTheEndsOfTheRangeAreNoGestures)
{
    const auto o = runEditor({"wheel Drive 20", "wheel Drive -20"});
    EXPECT_CLEAN_RUN(o);
    const auto& drive = o.table.at(driveId);
    EXPECT_EQ(drive.normalized, 0.0);
    // Up from 1.0 (a third) to the top, then down to the bottom.
    EXPECT_GE(drive.begins, 7 + 10);
    EXPECT_LE(drive.begins, 8 + 11);
    EXPECT_EQ(drive.edits, drive.begins);
    EXPECT_EQ(drive.ends, drive.begins);
    for (const auto& g : gestures(o, driveId))
        EXPECT_EQ(g.size(), 1u);
}

TEST_F(EditorRun, CtrlClickResetsToTheDefaultInAGestureOfItsOwn)
{
    const auto o = runEditor({"drag Drive 0 -50", "click Drive ctrl"});
    EXPECT_CLEAN_RUN(o);

    const double home = defaultNormalized(driveId);
    const auto drive = gestures(o, driveId);
    ASSERT_EQ(drive.size(), 2u) << o.out;
    ASSERT_FALSE(drive[0].empty());
    EXPECT_GT(drive[0].back(), home + 0.2);
    ASSERT_FALSE(drive[1].empty());
    EXPECT_NEAR(drive[1].back(), home, hostPrecision);
    EXPECT_NEAR(o.table.at(driveId).normalized, home, hostPrecision);
    EXPECT_EQ(o.table.at(driveId).text, "1.00");
}

TEST_F(EditorRun, ScreenshotIsTheEditorsSizeWithTheFaceplateShowing)
{
    Folder folder;
    // A new file, an existing one that the shot replaces whole, and a symbolic
    // link to a file, which is followed as render follows it (the link stays).
    const std::string fresh = folder / "editor shot.png";
    const std::string existing = folder / "old.png";
    const std::string link = folder / "link.png";
    const std::string linked = folder / "linked.png";
    std::ofstream(existing) << "not a picture\n";
    ::chmod(existing.c_str(), 0640);
    std::ofstream(linked) << "not a picture\n";
    ASSERT_EQ(::symlink("linked.png", link.c_str()), 0);
    const auto o = runEditor({"shot " + fresh, "shot " + existing, "shot " + link});
    EXPECT_CLEAN_RUN(o);

    struct stat st {};
    EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    for (const auto& png : {fresh, existing, linked}) {
        SCOPED_TRACE(png);
        const auto image = juce::ImageFileFormat::loadFrom(juce::File(png));
        ASSERT_TRUE(image.isValid()) << "no PNG at " << png;
        EXPECT_EQ(image.getWidth(), 749);
        EXPECT_EQ(image.getHeight(), 617);
        // The panel's corners show the faceplate's ivory, inside the screws.
        for (const auto& [x, y] : {std::pair{60, 600}, std::pair{40, 12}, std::pair{700, 605}}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const auto c = image.getPixelAt(x, y);
            EXPECT_GT(c.getRed(), 180);
            EXPECT_GT(c.getGreen(), 170);
            EXPECT_LT(c.getBlue(), c.getRed());
        }
    }
    // A new file gets the usual permissions, a replaced one keeps its own;
    // no temporary file is left behind.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::system(("test $(ls -A '" + folder.path + "' | wc -l) -eq 4").c_str()), 0);
}

// A signal while screenshots are written: the temporary goes, the other
// actions are skipped, one line says what became of the file, and the status
// is 128 + the signal. The file, if there, is a whole picture.
TEST_F(EditorRun, ASignalDuringAScreenshotLeavesNoTemporary)
{
    Folder folder;
    const std::string shot = folder / "shot.png";
    EditorProcess process(std::vector<std::string>(200, "shot " + shot), true);
    ASSERT_GT(process.pid, 0);
    auto temporaries = [&] {
        return std::system(("ls -A '" + folder.path + "' | grep -q '^\\.shot\\.png\\.tarvik-'").c_str()) == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!temporaries() && process.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(process.running()) << "the run ended before its first screenshot";
    EXPECT_EQ(::kill(process.pid, SIGTERM), 0);
    const auto o = process.finish();
    EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
    const std::string line = "tarvik-host: interrupted by SIGTERM; " + shot;
    EXPECT_TRUE(o.err == line + " was written\n" || o.err == line + " is left as it was\n") << o.err;
    EXPECT_EQ(o.out.find("parameters:"), std::string::npos) << o.out;
    EXPECT_FALSE(temporaries());
    struct stat st {};
    if (::stat(shot.c_str(), &st) == 0) {
        EXPECT_TRUE(juce::ImageFileFormat::loadFrom(juce::File(shot)).isValid());
    }
}

// ---------------------------------------------------------------------------
// Without actions: shown until closed

// The viewable top-level windows of the display that the process owns
// (_NET_WM_PID).
std::vector<unsigned long> toolWindows(const std::string& display, pid_t pid);
// Asks the window to close as a window manager's close button does
// (WM_DELETE_WINDOW).
bool askToClose(const std::string& display, unsigned long window);

struct Ending {
    const char* name;
    int signal;  // 0: the window is closed
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class EditorShown : public EditorRun, public ::testing::WithParamInterface<Ending> {};

TEST_P(EditorShown, StaysOpenUntilClosedThenPrintsTheTable)
{
    EditorProcess process({}, true);
    ASSERT_GT(process.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<unsigned long> windows;
    while (windows.empty() && process.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        windows = toolWindows(server->getName(), process.pid);
    }
    if (windows.size() != 1u) {
        const auto o = process.finish();
        FAIL() << "the editor's window did not appear; the tool said: " << o.err << o.out;
    }
    // Open well past the time the actions' runs take to close.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(process.running()) << "the editor closed by itself";
    EXPECT_EQ(toolWindows(server->getName(), process.pid).size(), 1u);

    if (GetParam().signal != 0)
        EXPECT_EQ(::kill(process.pid, GetParam().signal), 0);
    else
        EXPECT_TRUE(askToClose(server->getName(), windows[0]));
    const auto o = process.finish();
    EXPECT_CLEAN_RUN(o);
    EXPECT_EQ(o.count("begin"), 0) << o.out;
    EXPECT_EQ(o.table.at(driveId).text, "1.00");
    EXPECT_TRUE(toolWindows(server->getName(), process.pid).empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, EditorShown,
                         ::testing::Values(Ending{"window_closed", 0}, Ending{"SIGINT", SIGINT},
                                           Ending{"SIGTERM", SIGTERM}, Ending{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Xlib last: its macros (None, Bool, Status) would clash with the code above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

std::vector<unsigned long> toolWindows(const std::string& display, pid_t pid)
{
    std::vector<unsigned long> found;
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return found;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success
                && data != nullptr && format == 32 && items == 1
                && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found.push_back(children[i]);
            if (data != nullptr)
                XFree(data);
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(d);
    return found;
}

bool askToClose(const std::string& display, unsigned long window)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return sent;
}

}  // namespace
