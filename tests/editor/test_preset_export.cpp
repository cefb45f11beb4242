// The preset source export: the dialog it runs, the file it writes byte for
// byte, names that would break the written source, the numbers, and what it
// leaves alone (cancel, paths it cannot or must not write, no connector).
#include "gui_fixture.h"

#include "pluginparameter.h"

#include "vstgui/cfileselector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace VSTGUI;
using namespace editortest;

namespace {

// Answers actual values from a table.
class ValueConnector final : public IGUIPluginConnector
{
public:
    // Lifecycle calls all answer true; the export only reads actual values.
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView*) override { return true; }
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override { return true; }
    // A tag missing from the table reads as 0.0, which the export then writes as "0".
    double getActualParameterValue(int32_t tag) override
    {
        const auto it = actual.find(tag);
        return it == actual.end() ? 0.0 : it->second;
    }
    std::map<int32_t, double> actual;
};

// The save dialog, replaced: answers a set path (or cancels) and records how
// it was set up.
struct SelectorScript
{
    // confirm decides whether the stub accepts or cancels; path is what it hands back on accept;
    // runs counts the dialogs shown; the remaining fields copy the dialog's setup as it was when
    // it ran.
    bool confirm = true;
    std::string path;
    int runs = 0;
    CNewFileSelector::Style style = CNewFileSelector::kSelectFile;
    std::string title;
    std::string defaultSaveName;
    std::string initialDirectory;
    // Starts as a non-null value, so a check against the editor's frame only passes once a run has
    // stored the real one.
    CFrame* frame = reinterpret_cast<CFrame*>(1);
};

class StubSelector final : public CNewFileSelector
{
public:
    StubSelector(CFrame* parent, Style style, SelectorScript& s) : CNewFileSelector(parent, style), script(s) {}

protected:
    // Records the setup, then on confirm returns path as the single result, even when path is
    // empty.
    bool runModalInternal() override
    {
        ++script.runs;
        script.style = getStyle();
        script.title = getTitle();
        script.defaultSaveName = getDefaultSaveName();
        script.initialDirectory = getInitialDirectory();
        script.frame = getFrame();
        if (script.confirm)
            result.push_back(script.path);
        return script.confirm;
    }

private:
    // Held by reference, so the script must outlive every stub; it is a fixture member, and the
    // factory is restored in TearDown.
    SelectorScript& script;
};

// A UTF-8 path as the file system takes it (on Windows too).
std::filesystem::path fsPath(const std::string& utf8)
{
    // Builds the path from UTF-8 code units, so non-ASCII names are not read in the narrow code
    // page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the written line endings untranslated; a file that cannot be opened reads
    // as an empty string.
    std::ifstream in(fsPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, and the error_code overload does not throw; a failed
    // lookup gives false.
    return std::filesystem::exists(std::filesystem::symlink_status(fsPath(path), error));
}

PluginParameter* parameter(int32_t id, const char* name)
{
    // A double parameter from 0 to 1 with default 0; its name is what the export writes after "//
    // ---".
    return new PluginParameter(id, name, "", ValueKind::Double, 0.0, 1.0, 0.0);
}

PluginParameter* presetSwitch()
{
    // The switch is appended last by setCopies; the test with no other copies shows it adds no
    // setPresetParameter line.
    auto* p = new PluginParameter(WRITE_PRESET_FILE, "Preset", "SWITCH_OFF,SWITCH_ON", "SWITCH_OFF");
    p->presetFlag = true;
    return p;
}

class PresetExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The seed, the fixture's address and a counter make a fresh folder for each test;
        // create_directories returns false for an existing folder, which fails the assertion.
        static int folders = 0;
        const auto made = std::filesystem::temp_directory_path() /
                          ("tarvik_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "_" + std::to_string(folders++));
        ASSERT_TRUE(std::filesystem::create_directories(made));
        // The generic form uses '/' separators, so runExport can append "/" and a name on every
        // platform.
        const std::u8string utf8 = made.generic_u8string();
        folder.assign(utf8.begin(), utf8.end());
        // From here on, every dialog the editor asks for is a stub writing into script; the
        // previous factory is kept for TearDown.
        previous = CNewFileSelector::setFactory(
            [this](CFrame* parent, CNewFileSelector::Style style) { return new StubSelector(parent, style, script); });
        // Without a connector the export shows no dialog, as the last test checks.
        editor.guiConnector = &connector;
    }

    void TearDown() override
    {
        // The factory's lambda captures this, so it must be replaced before the fixture is
        // destroyed; errors while removing the folder are ignored.
        CNewFileSelector::setFactory(previous);
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(folder), ignored);
    }

    // Copies in list order, the "Preset" switch last, as the editor keeps them.
    void setCopies(std::vector<PluginParameter*> copies)
    {
        // Clears the copies the editor already holds before the new list replaces them.
        editor.deleteParameterCopies();
        copies.push_back(presetSwitch());
        editor.parameterCopies = copies;
    }

    // Exports into `file` of the test folder.
    void runExport(const std::string& file)
    {
        // The name is appended after a '/', so it may contain further folders, as
        // "no/such/folder/P.txt" does.
        script.path = folder + "/" + file;
        editor.writePresetSource();
    }
    // The same, and the bytes written.
    std::string exportTo(const std::string& file)
    {
        runExport(file);
        // Reads back from the path the stub handed out, even if the export wrote nothing there.
        return readFile(script.path);
    }

    // getline drops each '\n', so the final "\n\n" gives one empty last line: one parameter
    // exports as seven lines.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::string line;
        std::istringstream in(text);
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    std::string folder;
    SelectorScript script;
    CNewFileSelector::Factory previous;
    ValueConnector connector;
    EditorProbe editor{kShippedDescription};
};

// Exactly 100 bytes, as the worked example asserts.
const std::string kFirstLine =
    "\tint index = 0;\t/*** declare this once at the top of the presets function, comment out otherwise */\n";

} // namespace

TEST_F(PresetExport, WorkedExampleByteForByte)
{
    setCopies({parameter(0, "Input"), parameter(1, "Drive")});
    connector.actual = {{0, -12.5}, {1, 1.47}};
    const std::string bytes = exportTo("Kick.txt");

    // The preset's identifier and quoted name come from the file name without ".txt"; each
    // parameter line gives its id, its actual value and its name, and the block ends with a blank
    // line.
    const std::string expected = kFirstLine
        + "\t// --- Plugin Preset: Kick\n"
          "\tPresetInfo* Kick = new PresetInfo(index++, \"Kick\");\n"
          "\tinitPresetParameters(Kick->presetParameters);\n"
          "\tsetPresetParameter(Kick->presetParameters, 0, -12.5);\t// --- Input\n"
          "\tsetPresetParameter(Kick->presetParameters, 1, 1.47);\t// --- Drive\n"
          "\taddPreset(Kick);\n"
          "\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(kFirstLine.size(), 100u);

    // The dialog: a save dialog on the editor's frame, titled, with the
    // default name and no initial folder, run once.
    EXPECT_EQ(script.runs, 1);
    // The dialog is checked as it was set up when it ran, not after.
    EXPECT_EQ(script.style, CNewFileSelector::kSelectSaveFile);
    EXPECT_EQ(script.title, "Save Preset File");
    EXPECT_EQ(script.defaultSaveName, "Preset_X.txt");
    EXPECT_EQ(script.initialDirectory, "");
    EXPECT_EQ(script.frame, editor.getFrame());
}

TEST_F(PresetExport, NumbersInTheStreamsDefaultFormWhateverTheGlobalLocale)
{
    // A global locale with a decimal comma and digit grouping, as a host may set.
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // Installs a global locale with a comma as the decimal point and '.' grouping by three; the
    // output below must still read 2000, not "2.000", and 752.06 with a point.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));

    // The null copy is skipped; id -1 is written as 4294967295, that is 2^32 - 1, its unsigned
    // 32-bit value.
    setCopies({parameter(0, "Zero"), nullptr, parameter(2, "Neg"), parameter(3, "Round"), parameter(4, "Whole"),
               parameter(5, "Big"), parameter(-1, "Unsigned"), parameter(7, "Tiny")});
    // The default stream form keeps six significant digits: 752.059998 becomes 752.06, 1000000
    // becomes 1e+06 and 1.0e-7 becomes 1e-07.
    connector.actual = {{0, 0.0}, {2, -23.51}, {3, 752.059998}, {4, 2000.0}, {5, 1000000.0}, {-1, 0.5},
                        {7, 1.0e-7}};
    const auto l = lines(exportTo("n.txt"));
    // The global locale is restored before any assertion that could end the test early.
    std::locale::global(before);

    const std::vector<std::string> values = {
        "\tsetPresetParameter(n->presetParameters, 0, 0);\t// --- Zero",
        "\tsetPresetParameter(n->presetParameters, 2, -23.51);\t// --- Neg",
        "\tsetPresetParameter(n->presetParameters, 3, 752.06);\t// --- Round",
        "\tsetPresetParameter(n->presetParameters, 4, 2000);\t// --- Whole",
        "\tsetPresetParameter(n->presetParameters, 5, 1e+06);\t// --- Big",
        "\tsetPresetParameter(n->presetParameters, 4294967295, 0.5);\t// --- Unsigned",
        "\tsetPresetParameter(n->presetParameters, 7, 1e-07);\t// --- Tiny",
    };
    // Four header lines, one line per non-null copy, then addPreset and the blank line.
    ASSERT_EQ(l.size(), 4 + values.size() + 2); // the null copy is skipped
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(l[4 + i], values[i]);
    EXPECT_EQ(l[4 + values.size()], "\taddPreset(n);");
}

TEST_F(PresetExport, FileNamesGiveIdentifiersAndQuotedNamesThatCompile)
{
    struct Case
    {
        const char* file;
        const char* identifier;
        const char* quoted; // between the quotes
    };
    // ".txt" is stripped once; characters that cannot appear in an identifier become '_'; a
    // leading digit gets a '_' prefix; an empty name falls back to Preset_X; reserved or clashing
    // words get a trailing '_'; the quoted name escapes '"' and writes a newline as \012.
    const Case cases[] = {
        {"Kick.txt", "Kick", "Kick"},
        {"Snare", "Snare", "Snare"},
        {"My.Preset.txt", "My_Preset", "My.Preset"},
        {"My Preset.txt", "My_Preset", "My Preset"},
        {"1kick.txt", "_1kick", "1kick"},
        {".txt", "Preset_X", ""},
#ifndef _WIN32 // names Windows does not allow, or reads as a folder
        {"a\"b.txt", "a_b", "a\\\"b"},
        {"back\\slash.txt", "slash", "slash"}, // '\' separates like '/'
        {"line\nbreak.txt", "line_break", "line\\012break"},
#endif
        {"index.txt", "index_", "index"},
        {"class.txt", "class_", "class"},
        {"addPreset.txt", "addPreset_", "addPreset"},
        {"Gr\xc3\xbcn.txt", "Gr__n", "Gr\xc3\xbcn"},
    };
    // The same copies serve every case; each export writes a new file.
    setCopies({parameter(0, "Input")});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string id = c.identifier;
        const auto l = lines(exportTo(c.file));
        ASSERT_EQ(l.size(), 7u);
        EXPECT_EQ(l[1], "\t// --- Plugin Preset: " + id);
        EXPECT_EQ(l[2], "\tPresetInfo* " + id + " = new PresetInfo(index++, \"" + c.quoted + "\");");
        EXPECT_EQ(l[3], "\tinitPresetParameters(" + id + "->presetParameters);");
        EXPECT_EQ(l[4], "\tsetPresetParameter(" + id + "->presetParameters, 0, 0);\t// --- Input");
        EXPECT_EQ(l[5], "\taddPreset(" + id + ");");
        EXPECT_EQ(l[6], "");
    }
}

TEST_F(PresetExport, OnlyTheSwitchGivesTheFirstFourLines)
{
    setCopies({});
    // With only the switch, the file stops after initPresetParameters: no addPreset and no
    // trailing blank line.
    EXPECT_EQ(exportTo("Only.txt"), kFirstLine
                                        + "\t// --- Plugin Preset: Only\n"
                                          "\tPresetInfo* Only = new PresetInfo(index++, \"Only\");\n"
                                          "\tinitPresetParameters(Only->presetParameters);\n");
}

TEST_F(PresetExport, AnExistingFileIsReplaced)
{
    const std::string path = folder + "/Kick.txt";
    // The temporary stream closes at the end of the statement, so the 5000 bytes are on disk
    // before the export runs.
    std::ofstream(fsPath(path), std::ios::binary) << std::string(5000, '#');
    setCopies({parameter(0, "Input")});
    const auto bytes = exportTo("Kick.txt");
    // The old content is longer than the export, so finding no '#' shows the file was truncated,
    // not overwritten in place.
    EXPECT_EQ(bytes.find('#'), std::string::npos);
    EXPECT_EQ(bytes.substr(0, kFirstLine.size()), kFirstLine);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\n\n");
}

TEST_F(PresetExport, NothingIsWrittenWithoutAChoiceAPlaceOrAConnector)
{
    setCopies({parameter(0, "Input")});

    script.confirm = false;
    runExport("Cancelled.txt");
    EXPECT_EQ(script.runs, 1);
    EXPECT_FALSE(exists(folder + "/Cancelled.txt"));
    script.confirm = true;

    // A confirmed dialog with an empty path.
    script.path.clear();
    // The confirmed empty path still counts as a run.
    editor.writePresetSource();
    EXPECT_EQ(script.runs, 2);

    // A missing folder, and a folder in place of the file.
    runExport("no/such/folder/P.txt");
    EXPECT_FALSE(exists(folder + "/no"));
    ASSERT_TRUE(std::filesystem::create_directory(fsPath(folder + "/dir.txt")));
    // A folder named like the file is neither replaced nor written into; runs is now 4.
    runExport("dir.txt");
    EXPECT_EQ(script.runs, 4);

    // A pipe is not opened: that would block the UI thread until a reader came.
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((folder + "/pipe.txt").c_str(), 0644), 0);
    // Opening a FIFO for writing with no reader would block, so this call returning at all shows
    // the export did not open it.
    runExport("pipe.txt");
#else
    const std::string pipeName = "\\\\.\\pipe\\tarvik_export_" + std::to_string(GetCurrentProcessId());
    // An inbound, overlapped pipe, so that ConnectNamedPipe below returns at once instead of
    // waiting for a client.
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1,
                                   0, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    script.path = pipeName;
    editor.writePresetSource();
    OVERLAPPED waiting {};
    waiting.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // With no client, an overlapped connect fails with ERROR_IO_PENDING; had the export opened the
    // pipe, the error would be ERROR_PIPE_CONNECTED instead.
    EXPECT_FALSE(ConnectNamedPipe(pipe, &waiting));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "the export connected to the pipe";
    // The pending connect is cancelled before its event and the pipe are closed.
    CancelIo(pipe);
    CloseHandle(waiting.hEvent);
    CloseHandle(pipe);
#endif
    // Both platform branches show exactly one dialog.
    EXPECT_EQ(script.runs, 5);

    // No selector at all.
    CNewFileSelector::setFactory([](CFrame*, CNewFileSelector::Style) -> CNewFileSelector* { return nullptr; });
    // A factory that makes no selector must leave the export without a dialog and without a crash.
    editor.writePresetSource();
    CNewFileSelector::setFactory(
        [this](CFrame* parent, CNewFileSelector::Style style) { return new StubSelector(parent, style, script); });

    // No connector: not even the dialog.
    editor.guiConnector = nullptr;
    // Without a connector, runs stays at 5: not even the dialog is shown, and no file appears.
    runExport("NoConnector.txt");
    EXPECT_EQ(script.runs, 5);
    EXPECT_FALSE(exists(folder + "/NoConnector.txt"));
}
