// tarvik-host: loads a VST3 bundle the way a DAW does and scans it, renders
// audio through it, round-trips its saved state or drives its editor. Errors
// are one line on stderr with a non-zero exit status.
#include "editor_command.h"
#include "file_render.h"
#include "host_session.h"
#include "output_file.h"
#include "signals.h"
#include "stop_signals.h"
#include "wav_io.h"

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarvik::host;

// Exit status for a failed run: main returns it for a HostError or any other std::exception, and
// runState returns it when its round trip does not hold.
constexpr int exitFailure = 1;
// Exit status for a bad command line. main maps every UsageError to it, so it stays distinct from
// a failure of the plug-in or of a file.
constexpr int exitUsage = 2;

// Printed by printHelp, which replaces the one %SIGNALS% marker with a line for each built-in
// signal before the text is written.
const char* const helpText =
    "usage: tarvik-host <command> <bundle.vst3> [options]\n"
    "\n"
    "Loads a VST3 plug-in bundle the way a DAW does (JUCE's VST3 hosting).\n"
    "\n"
    "commands:\n"
    "  scan     the class (name, vendor, category, version), buses and supported\n"
    "           layouts, every parameter (id, name, units, default, range as the\n"
    "           plug-in shows them, flags) and the program list\n"
    "  render   process audio in blocks and write a 32-bit float WAV file; prints\n"
    "           input and output RMS and peak in dBFS\n"
    "  state    save the state, change every parameter, restore, save again; prints\n"
    "           the sizes and whether the re-saved state is byte-identical\n"
    "  editor   open the plug-in's editor in a window on $DISPLAY (Xvfb will do),\n"
    "           run the --do actions on it and print every parameter event the\n"
    "           host receives (begin, edit, end, value, restart), then a table.\n"
    "           Without --do the editor stays open, processing silence, until its\n"
    "           window is closed or SIGINT (Ctrl-C), SIGTERM or SIGHUP comes\n"
    "\n"
    "render options:\n"
    "  --out FILE            output WAV file (required; never the input file)\n"
    "  --in FILE             input WAV file (mono or stereo), or\n"
    "  --signal NAME         a built-in signal (default sine):\n"
    "%SIGNALS%"
    "  --rate HZ             sample rate (default 48000; an input file keeps its own)\n"
    "  --block N             block size, 1 to 65536 (default 256)\n"
    "  --layout L            mono | mono-stereo | stereo | stereo-mono (default\n"
    "                        stereo); a layout the plug-in refuses falls back to\n"
    "                        one it accepts, with a note. A stereo input into a\n"
    "                        mono one is mixed to mono (with a note)\n"
    "  --preset NAME|INDEX   load a factory program first: its index, its name in the\n"
    "                        program list or in the editor's Presets menu (see\n"
    "                        scan), in any case, space and _ alike; DEFAULT: none\n"
    "  --set ID=VALUE        set a parameter (id or name) to a value in its units,\n"
    "                        or a list entry; repeatable. Bypass=1 is --bypass.\n"
    "                        Not Presets: a host-side value of it loads nothing\n"
    "                        (use --preset)\n"
    "  --automate ID:FROM:TO move a parameter linearly over the render; repeatable\n"
    "                        (not Presets)\n"
    "  --bypass              render with the plug-in's bypass on\n"
    "\n"
    "editor options:\n"
    "  --uidesc FILE         the UI description that places the controls (default:\n"
    "                        the one this build generated)\n"
    "  --rate HZ, --block N  as for render (48000, 256)\n"
    "  --timeout S           how long to wait for the editor's window (default 10)\n"
    "  --do ACTION           one action, in order; repeatable. CONTROL is a parameter\n"
    "                        name (Drive, Low_Gain, Presets, VU_IN) for its knob,\n"
    "                        fader, menu or meter, or NAME/text for its value field:\n"
    "      wait MS                 run the message loop for MS ms\n"
    "      shot FILE               write the window's pixels to a PNG file\n"
    "      grab NAME               keep the window's pixels under NAME\n"
    "      diff NAME CONTROL       print how many pixels of CONTROL differ from NAME\n"
    "      drag CONTROL DX DY [MODS]  drag from the centre; MODS: shift, ctrl, alt\n"
    "                              joined by +\n"
    "      click CONTROL [MODS]    click the centre\n"
    "      wheel CONTROL STEPS     wheel clicks, up (positive) or down (negative)\n"
    "      type CONTROL TEXT       click the field, clear it, type TEXT and Return\n"
    "      keys CONTROL [KEY...]   click the control (a field opens with all of its\n"
    "                              text selected), then press the keys in turn,\n"
    "                              nothing cleared first and no Return added. A\n"
    "                              KEY is Return, Enter, Escape, BackSpace, Delete,\n"
    "                              Home, End, Left, Right, Up, Down, Tab or Space,\n"
    "                              or one character, each with MODS+ before it if\n"
    "                              wanted (shift+Home, ctrl+a); any other word is\n"
    "                              typed as it stands\n"
    "      menu CONTROL ENTRY      open the menu and click the entry (index or text)\n"
    "      set PARAM VALUE         a host-side change, as automation does\n"
    "      program NAME|INDEX      a host program change (names as for --preset)\n"
    "      play SIGNAL|silence     process audio in real time until the editor\n"
    "                              closes, with a built-in signal or silence\n"
    "\n"
    "  -h, --help            this text\n"
    "\n"
    "exit status: 0 success, 1 failure (one line on stderr), 2 bad command line;\n"
    "SIGINT, SIGTERM or SIGHUP: a render ends with 128 + the signal number (0 when\n"
    "it came after OUT was written); an editor with --do skips the rest of its\n"
    "actions and ends with 128 + the signal; an editor without --do closes and\n"
    "exits 0. Files not yet in place are removed. A second signal ends a run\n"
    "that is slow to stop\n";

// Both -h or --help anywhere on the line and the help command reach this; it fills in the signal
// list and writes everything to stdout.
void printHelp()
{
    std::string text = helpText;
    std::string signals;
    for (const auto& s : builtInSignals()) {
        std::string name = s.name;
        // Makes each name exactly 9 characters so the descriptions line up: "sine" gets five
        // spaces, and a name longer than 9 is cut to 9.
        name.resize(9, ' ');
        signals += "                          " + name + s.description + "\n";
    }
    // The 9 is the length of "%SIGNALS%". find relies on helpText holding the marker exactly once.
    text.replace(text.find("%SIGNALS%"), 9, signals);
    std::fputs(text.c_str(), stdout);
}

// Thrown for every command-line mistake. main catches it before HostError and std::exception and
// exits with exitUsage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A cursor over the command words after the program name. Callers check empty() before peek() or
// next(), which index without checking.
class Arguments {
public:
    Arguments(int argc, char** argv) : args(argv + 1, argv + argc) {}

    bool empty() const { return position >= args.size(); }
    const std::string& peek() const { return args[position]; }
    std::string next() { return args[position++]; }
    // Takes the word after an option as its value. "--out" as the last word then becomes a usage
    // error instead of a read past the end.
    std::string value(const std::string& option)
    {
        if (empty())
            throw UsageError("option " + option + " needs a value");
        return next();
    }

private:
    // A copy of argv[1..argc); position is the index of the next unread word.
    std::vector<std::string> args;
    std::size_t position = 0;
};

// Accepts only text that strtod consumes entirely and that is finite. "48000" passes, while "48k"
// (parsing stops at 'k'), "" and "inf" throw UsageError naming what.
double parseDouble(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v))
        throw UsageError(what + " '" + text + "' is not a number");
    return v;
}

// Base 10, whole text only, bounded to ±1e9 so the cast to int cannot overflow. Each caller checks
// its own range, as the block size is limited to 1..65536 later.
int parseInt(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000000L || v > 1000000000L)
        throw UsageError(what + " '" + text + "' is not a whole number");
    return static_cast<int>(v);
}

// Left-aligned in a column of the given width, counted in displayed characters
// (UTF-8 code points), so that texts such as "−∞" line up.
std::string column(const std::string& text, std::size_t width)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per code
    // point. "−∞" is 6 bytes but counts as 2 shown, so width 10 appends 8 spaces.
    std::size_t shown = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++shown;
    // Text already as wide as the column, or wider, is returned whole rather than cut, so an
    // overlong cell pushes the rest of its row to the right.
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

// Loads the bundle, takes a single scan result and prints it as labelled lines followed by tables
// of buses, layouts, parameters and programs. Its only return is 0; failures reach main as
// exceptions.
int runScan(const std::string& bundle)
{
    HostSession session(bundle);
    const auto info = session.scan();

    std::printf("classes:    %d (the first is loaded)\n", info.classCount);
    std::printf("class:      %s\n", info.name.c_str());
    std::printf("vendor:     %s\n", info.vendor.c_str());
    std::printf("category:   %s (%s)\n", info.category.c_str(), info.isInstrument ? "instrument" : "effect");
    std::printf("version:    %s\n", info.version.c_str());
    std::printf("identifier: %s\n", info.uid.c_str());
    // An infinite tail prints as "endless". The temporary string from to_string lives to the end
    // of the full expression, so its c_str() stays valid during printf.
    std::printf("latency:    %d samples; tail: %s\n", info.latencySamples,
                std::isinf(info.tailSeconds) ? "endless" : (std::to_string(info.tailSeconds) + " s").c_str());
    std::printf("midi input: %s\n", info.acceptsMidi ? "yes" : "no");
    std::printf("buses:\n");
    for (const auto& bus : info.buses)
        std::printf("  %-6s \"%s\", %d channel%s\n", bus.isInput ? "input" : "output", bus.name.c_str(),
                    bus.channels, bus.channels == 1 ? "" : "s");
    std::printf("layouts:\n");
    // Each layout prints as mono for a channel count of 1 and as stereo otherwise, together with
    // whether the plug-in accepted it.
    for (const auto& [layout, ok] : info.layouts) {
        const auto ch = channelsOf(layout);
        std::printf("  %s in, %s out: %s\n", ch.inputs == 1 ? "mono" : "stereo", ch.outputs == 1 ? "mono" : "stereo",
                    ok ? "supported" : "refused");
    }
    std::printf("parameters: %zu\n", info.parameters.size());
    // Prints one table row with a fixed display width per column. The header row goes through the
    // same lambda, so headers line up with the values under them.
    auto row = [](const std::string& id, const std::string& name, const std::string& units, const std::string& def,
                  const std::string& min, const std::string& max, const std::string& flags) {
        std::printf("  %s  %s  %s  %s  %s  %s  %s\n", column(id, 10).c_str(), column(name, 16).c_str(),
                    column(units, 6).c_str(), column(def, 14).c_str(), column(min, 14).c_str(),
                    column(max, 14).c_str(), flags.c_str());
    };
    row("id", "name", "units", "default", "min", "max", "flags");
    for (const auto& p : info.parameters) {
        std::vector<std::string> words;
        if (p.automatable)
            words.emplace_back("automatable");
        if (p.readOnly)
            words.emplace_back("read-only");
        if (p.isList)
            words.emplace_back("list");
        if (p.isBypass)
            words.emplace_back("bypass");
        if (p.isProgramChange)
            words.emplace_back("program-change");
        // A step count appears only when positive, e.g. "steps=3" after the other flags, and the
        // flags are joined by commas with no spaces.
        if (p.steps > 0)
            words.push_back("steps=" + std::to_string(p.steps));
        std::string flags;
        for (const auto& w : words) {
            if (!flags.empty())
                flags += ',';
            flags += w;
        }
        char id[32];
        // Ids above 0xFFFF print in hex and smaller ones in decimal: 42 prints as "42", 74565 as
        // "0x12345".
        std::snprintf(id, sizeof id, p.id > 0xFFFF ? "0x%X" : "%u", p.id);
        row(id, p.name, p.units, p.defaultText, p.minText, p.maxText, flags);
    }
    // Beside each program, the entry of the editor's Presets menu that loads
    // it: --preset and the editor tool's program action take either name.
    std::printf("programs: %zu\n", info.programs.size());
    for (std::size_t i = 0; i < info.programs.size(); ++i) {
        // programMenuNames is indexed in step with programs, so it needs at least as many entries.
        // An empty name means the editor's menu has no entry for that program.
        const auto& menu = info.programMenuNames[i];
        std::printf("  %2zu  %s%s\n", i, column(info.programs[i], 16).c_str(),
                    menu.empty() ? "(not in the editor's menu)" : ("editor menu: " + menu).c_str());
    }
    return 0;
}

// Parses and checks the render options, opens the output and any input, then loads the plug-in. It
// resolves the preset, --set and --automate through the session, renders, commits the output and
// prints a summary with levels.
int runRender(const std::string& bundle, Arguments& args)
{
    std::string outPath;
    std::string inPath;
    std::string signal;
    std::string preset;
    // Kept optional to tell whether --rate was given: an input file's own rate wins, and a note
    // appears only when an explicit rate differs from it.
    std::optional<double> rate;
    int block = 256;
    Layout layout = Layout::Stereo;
    bool bypass = false;
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::vector<std::string>> automations;

    // Options may come in any order. For single-valued options the last occurrence wins, while
    // --set and --automate accumulate in order.
    while (!args.empty()) {
        const auto option = args.next();
        if (option == "--out")
            outPath = args.value(option);
        else if (option == "--in")
            inPath = args.value(option);
        else if (option == "--signal")
            signal = args.value(option);
        else if (option == "--rate")
            rate = parseDouble(args.value(option), "rate");
        else if (option == "--block")
            block = parseInt(args.value(option), "block size");
        else if (option == "--layout") {
            const auto text = args.value(option);
            const auto parsed = parseLayout(text);
            if (!parsed)
                throw UsageError("unknown layout '" + text + "' (mono, mono-stereo, stereo, stereo-mono)");
            layout = *parsed;
        } else if (option == "--preset")
            preset = args.value(option);
        else if (option == "--set") {
            const auto text = args.value(option);
            const auto eq = text.find('=');
            // Splits at the first '=' and refuses a missing '=', an empty id or an empty value.
            // "Drive=3" gives ("Drive", "3"), a value may itself hold '=', and "=3" and "Drive="
            // are refused.
            if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
                throw UsageError("--set wants ID=VALUE, not '" + text + "'");
            sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
        } else if (option == "--automate") {
            const auto text = args.value(option);
            // ID:FROM:TO, split at the last two colons (values may not hold one).
            const auto second = text.rfind(':');
            // The guard on second == 0 keeps second - 1 from wrapping. For "Drive:0:10", second is
            // 7 and first is 5, giving "Drive", "0" and "10"; an id may therefore contain colons.
            const auto first = second == std::string::npos || second == 0 ? std::string::npos : text.rfind(':', second - 1);
            // Refuses an empty id, an empty FROM (adjacent colons) or an empty TO (trailing
            // colon).
            if (first == std::string::npos || first == 0 || second == first + 1 || second + 1 == text.size())
                throw UsageError("--automate wants ID:FROM:TO, not '" + text + "'");
            automations.push_back({text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)});
        } else if (option == "--bypass")
            bypass = true;
        else
            throw UsageError("unknown render option '" + option + "'");
    }
    if (outPath.empty())
        throw UsageError("render needs --out FILE");
    if (!inPath.empty() && !signal.empty())
        throw UsageError("give --in or --signal, not both");
    // Checked here because parseInt allows anything within ±1e9.
    if (block < 1 || block > 65536)
        throw UsageError("block size must be 1 to 65536");
    // The rate is already known to be finite; this limits it to 1 kHz through 768 kHz.
    if (rate && !(*rate >= 1000.0 && *rate <= 768000.0))
        throw UsageError("rate must be 1000 to 768000 Hz");

    // The render never replaces its input: the same file by any name (another
    // spelling, a hard or a symbolic link) is refused before anything is read.
    if (!inPath.empty()) {
        // The comparison runs only when both paths exist. A missing output is fine, and a missing
        // input is left for WavReader to report.
        struct stat in {};
        struct stat out {};
        if (::stat(inPath.c_str(), &in) == 0 && ::stat(outPath.c_str(), &out) == 0 && in.st_dev == out.st_dev
            && in.st_ino == out.st_ino)
            throw UsageError("--out " + outPath + " is the input file " + inPath
                             + ": the render would replace it; write to another file");
    }

    // Files first: a bad output target or input is reported before the plug-in
    // is loaded. The output is written beside the target under a temporary name
    // and replaces it only when complete.
    WavWriter writer(outPath);
    std::unique_ptr<WavReader> reader;
    juce::AudioBuffer<float> generated;
    std::string inputName;
    double sampleRate = 0.0;
    std::int64_t frames = 0;
    int inputChannels = 0;
    if (!inPath.empty()) {
        reader = std::make_unique<WavReader>(inPath);
        const auto& format = reader->format();
        // More than two channels is a HostError, exiting 1, not a usage error: the command line
        // was valid, the file is not renderable.
        if (format.channels > 2)
            throw HostError("cannot render " + inPath + ": it has " + std::to_string(format.channels)
                            + " channels; tarvik-host renders mono or stereo input (1 or 2 channels)");
        // A file shorter than its header claims still renders the frames it actually holds, after
        // a warning giving both counts.
        if (reader->truncated())
            std::fprintf(stderr, "tarvik-host: warning: %s: header says %lld frames, the file holds %lld; rendering %lld\n",
                         inPath.c_str(), static_cast<long long>(format.headerFrames),
                         static_cast<long long>(format.frames), static_cast<long long>(format.frames));
        inputName = inPath;
        sampleRate = format.sampleRate;
        frames = format.frames;
        inputChannels = format.channels;
        if (rate && *rate != sampleRate)
            std::fprintf(stderr, "tarvik-host: note: %s is at %g Hz; rendering at that rate\n", inPath.c_str(),
                         sampleRate);
    } else {
        sampleRate = rate.value_or(48000.0);
        // Without --in or --signal the sine is rendered, at --rate or 48000 Hz. frames and
        // inputChannels come from the generated buffer.
        inputName = signal.empty() ? "sine" : signal;
        generated = makeSignal(inputName, sampleRate);
        frames = generated.getNumSamples();
        inputChannels = generated.getNumChannels();
    }

    HostSession session(bundle);
    RenderOptions options;
    options.sampleRate = sampleRate;
    options.blockSize = block;
    options.layout = layout;
    // Looked up only when --preset was given. Otherwise options.program stays empty and the
    // summary prints DEFAULT.
    if (!preset.empty())
        options.program = session.findProgram(preset);
    // A host-side value of the editor's "Presets" menu moves only its label
    // and loads nothing: refused, so a render never quietly ignores it.
    const auto refuseMenu = [&session](juce::AudioProcessorParameter* p, const std::string& option) {
        if (p != nullptr && p == session.presetMenuParameter())
            throw UsageError(option + " " + p->getName(128).toStdString()
                             + ": setting it from a host moves only the editor menu's label and loads no preset;"
                               " use --preset NAME");
    };
    std::optional<bool> bypassSet;
    std::string bypassKey;
    for (const auto& [key, value] : sets) {
        // Each --set is resolved by id or name, checked against the Presets menu, and converted by
        // the session into a normalized value.
        auto* p = session.findParameter(key);
        refuseMenu(p, "--set");
        const float normalized = session.normalizedFor(*p, value);
        // The bypass is the host's switch, as --bypass turns it: on from the
        // first sample above 0.5, as the plug-in reads it.
        if (p == session.plugin().getBypassParameter()) {
            // A --set on the bypass is left out of options.sets and folded into the bypass flag.
            // When several --set options name it, the last one decides.
            bypassSet = normalized > 0.5f;
            bypassKey = key;
        } else
            options.sets.emplace_back(p, normalized);
    }
    if (bypassSet) {
        // --bypass together with a set above 0.5 agrees; only --bypass with a set at or below 0.5
        // contradicts. A set above 0.5 without --bypass turns bypass on.
        if (bypass && !*bypassSet)
            throw UsageError("--bypass and --set " + bypassKey + "=0 contradict each other");
        bypass = *bypassSet;
    }
    options.bypass = bypass;
    for (const auto& a : automations) {
        auto* p = session.findParameter(a[0]);
        refuseMenu(p, "--automate");
        // Both endpoints are converted to normalized values up front, so the render only
        // interpolates between two numbers.
        options.automations.push_back({p, session.normalizedFor(*p, a[1]), session.normalizedFor(*p, a[2])});
    }

    // Every failure, a non-finite sample included, ends the render before the
    // commit; the level lines below are printed for a render that succeeded.
    FileRenderIO io(reader.get(), generated, writer, sampleRate, frames);
    // The returned layout can differ from the requested one when the plug-in refuses it;
    // layoutNote then explains the fallback.
    const auto result = session.render(frames, inputChannels, io, options);
    // Reached only when render returns normally. An exception from render skips the commit, so the
    // target file is never replaced by a partial render.
    writer.commit();

    const auto in = io.inputLevels();
    const auto out = io.outputLevels();
    const auto ch = channelsOf(result.layout);
    if (!result.layoutNote.empty())
        std::printf("note:    %s\n", result.layoutNote.c_str());
    // Printed when the input file or signal has two channels but the layout actually used takes
    // one.
    if (inputChannels == 2 && ch.inputs == 1)
        std::printf("note:    the layout takes mono input: the two channels of %s are mixed to one (their mean)\n",
                    inputName.c_str());
    // Names the loaded program from its index, or prints DEFAULT, and marks a bypassed render.
    std::printf("preset:  %s%s\n",
                options.program ? session.plugin().getProgramName(*options.program).toRawUTF8() : "DEFAULT",
                bypass ? " (bypassed)" : "");
    std::printf("layout:  %s in, %s out; %g Hz, block %d\n", ch.inputs == 1 ? "mono" : "stereo",
                ch.outputs == 1 ? "mono" : "stereo", sampleRate, block);
    std::printf("input:   %s: RMS %s dBFS, peak %s dBFS\n", inputName.c_str(), formatDb(in.rmsDb).c_str(),
                formatDb(in.peakDb).c_str());
    std::printf("output:  %s: RMS %s dBFS, peak %s dBFS\n", outPath.c_str(), formatDb(out.rmsDb).c_str(),
                formatDb(out.peakDb).c_str());
    return 0;
}

// Runs the save, change, restore, re-save cycle in the session and prints each size and verdict.
int runState(const std::string& bundle)
{
    HostSession session(bundle);
    const auto report = session.stateRoundTrip();
    std::printf("saved:     %zu bytes (the plug-in's component state: %zu bytes)\n", report.savedBytes,
                report.componentBytes);
    std::printf("changed:   %zu bytes, %s\n", report.changedBytes,
                report.changeAltersState ? "differs from the saved state" : "SAME as the saved state");
    std::printf("restored:  %s\n", report.valuesRestored ? "every parameter value came back" : "values DIFFER");
    for (const auto& name : report.mismatches)
        std::printf("           not restored: %s\n", name.c_str());
    std::printf("re-saved:  %zu bytes, %s\n", report.resavedBytes,
                report.identical ? "byte-identical" : "DIFFERENT from the first save");
    // Returns 0 only when all three hold: the re-save is byte-identical, every value came back,
    // and changing the parameters did alter the saved state. If the change had not altered the
    // state, an identical re-save would show nothing.
    return report.identical && report.valuesRestored && report.changeAltersState ? 0 : exitFailure;
}

int run(int argc, char** argv)
{
    // Help is looked for in every argument first, so "render x --out y --help" prints help instead
    // of reporting an option error.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printHelp();
            return 0;
        }
    }
    Arguments args(argc, argv);
    if (args.empty())
        throw UsageError("no command (try --help)");
    const auto command = args.next();
    if (command == "help") {
        printHelp();
        return 0;
    }
    // The editor command gets every word after its name, bundle included, and parses them itself.
    // argv + 2 is in range because a command word was read.
    if (command == "editor")
        return editor::runEditorCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (command != "scan" && command != "render" && command != "state")
        throw UsageError("unknown command '" + command + "' (scan, render, state, editor; try --help)");
    // rfind("--", 0) == 0 tests for a leading "--". "render --out x" is then refused rather than
    // taking "--out" as the bundle path.
    if (args.empty() || args.peek().rfind("--", 0) == 0)
        throw UsageError(command + " needs the path of a .vst3 bundle");
    const auto bundle = args.next();

    // render consumes the remaining options itself; scan and state take none, so anything left
    // over is a usage error.
    if (command == "render")
        return runRender(bundle, args);
    if (!args.empty())
        throw UsageError("unexpected argument '" + args.peek() + "' for " + command);
    return command == "scan" ? runScan(bundle) : runState(bundle);
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write fails instead of ending the process, so the
    // temporary output file is removed and the error reported.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        // An interrupted render or editor removes its unfinished output. Set
        // up first, before JUCE or the plug-in start threads of their own.
        if (argc > 1 && (std::string(argv[1]) == "render" || std::string(argv[1]) == "editor"))
            handleStopSignals();
        // Lives until run returns or throws, so it is destroyed before a catch clause prints the
        // error.
        const JuceScope juce;
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarvik-host: %s\n", e.what());
        return exitUsage;
    } catch (const HostError& e) {
        std::fprintf(stderr, "tarvik-host: %s\n", e.what());
        return exitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvik-host: %s\n", e.what());
        return exitFailure;
    }
}
