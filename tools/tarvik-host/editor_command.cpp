/*
 * Runs a plug-in's editor in an X window for the tool's editor command and drives it with scripted
 * actions. The command line becomes EditorOptions holding a list of Actions. EditorRun::resolve
 * then looks up everything each action names, before any window opens: the control in the UI
 * description's "Editor" template and the plug-in's parameters, a list entry, a parameter value or
 * a program. EditorRun::run opens the editor and plays the steps out as X pointer and key events,
 * screenshots, grabs and pixel diffs. Meanwhile an EventLog prints what the plug-in reports, and
 * an AudioEngine thread feeds it audio once a play starts it. A stop signal cuts the steps short
 * and the command then exits with 128 plus the signal.
 */
#include "editor_command.h"

#include "message_loop.h"
#include "names.h"
#include "output_file.h"
#include "signals.h"
#include "stop_signals.h"
#include "x_display.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace tarvik::host::editor {

namespace {

// Exit status for a run that failed after its command line was accepted (HostError and other
// exceptions in runEditorCommand).
constexpr int exitFailure = 1;
// Exit status for a command line that parseCommandLine or parseAction refused.
constexpr int exitUsage = 2;

// One timer period of the editor is 50 ms: after an action the tool waits
// about two of them, so the editor has painted what the action changed.
constexpr int settleMilliseconds = 120;
// After each single input event the tool lets the plug-in take it before the
// next one.
constexpr int eventMilliseconds = 15;
// A drag moves the pointer in steps of at most this many pixels along its longer axis, so the
// control sees a stream of motion events rather than one jump.
constexpr int dragStepPixels = 10;
// The type action presses BackSpace this many times after clicking a field, to clear what the
// field held before the new text goes in.
constexpr int backSpaces = 32;

// Only spaces and tabs count as blanks. A text of blanks only gives an empty string, because
// find_first_not_of returns npos.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits off `count - 1` words at blanks; the last part is the rest of the
// text, blanks included (trimmed at both ends).
std::vector<std::string> splitWords(const std::string& text, std::size_t count)
{
    // Example with count 3: "type Gain 1 dB" gives "type", "Gain" and then the rest "1 dB",
    // because the loop stops once two words are taken. A text with fewer words simply gives fewer
    // parts, and an empty text gives none.
    std::vector<std::string> words;
    std::string rest = trim(text);
    while (!rest.empty() && words.size() + 1 < count) {
        const auto blank = rest.find_first_of(" \t");
        if (blank == std::string::npos) {
            words.push_back(rest);
            rest.clear();
            break;
        }
        words.push_back(rest.substr(0, blank));
        rest = trim(rest.substr(blank));
    }
    if (!rest.empty())
        words.push_back(rest);
    return words;
}

// With npos as the count the loop condition words.size() + 1 < count holds for every realistic
// size, so every blank splits and each word stands alone.
std::vector<std::string> allWords(const std::string& text)
{
    return splitWords(text, std::string::npos);
}

// strtol skips leading whitespace and accepts a sign, so " 5" and "+5" pass. A trailing character,
// an overflow (errno) or a value outside ±1000000 gives nullopt. Because of these bounds the later
// casts to int cannot overflow.
std::optional<long> wholeNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
        return std::nullopt;
    return v;
}

// The error names the argument, the text given and the whole action, e.g. "DX 'x' in 'drag Gain x
// 0' is not a whole number".
int intArgument(const std::string& text, const std::string& what, const std::string& action)
{
    const auto v = wholeNumber(text);
    if (!v)
        throw CommandLineError(what + " '" + text + "' in '" + action + "' is not a whole number");
    return static_cast<int>(*v);
}

// "silence" is accepted besides the names of builtInSignals(). AudioEngine::play makes a silent
// buffer for it instead of calling makeSignal.
bool isSignalName(const std::string& name)
{
    if (name == "silence")
        return true;
    for (const auto& s : builtInSignals())
        if (s.name == name)
            return true;
    return false;
}

// strtod also reads forms such as "inf" or "nan". The isfinite check refuses them, and the
// end-pointer check refuses any trailing text.
double parseOptionNumber(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v))
        throw CommandLineError(what + " '" + text + "' is not a number");
    return v;
}

}  // namespace

// Modifier names joined by '+', each of which must be exactly "shift", "ctrl" or "alt". A repeated
// name only sets its bit again. An empty text, or an empty word as in "shift+", is an unknown
// modifier and throws.
unsigned parseModifiers(const std::string& text)
{
    unsigned mods = 0;
    std::size_t start = 0;
    while (true) {
        const auto plus = text.find('+', start);
        const auto word = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (word == "shift")
            mods |= ModShift;
        else if (word == "ctrl")
            mods |= ModCtrl;
        else if (word == "alt")
            mods |= ModAlt;
        else
            throw CommandLineError("unknown modifier '" + word + "' in '" + text + "' (shift, ctrl, alt joined by +)");
        // The last word has no '+' after it, so find returned npos and the whole list has been
        // read. Example: "ctrl+shift" gives ModCtrl | ModShift.
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    return mods;
}

namespace {

// Space (0x20) counts as printable and so can be typed. Control characters and bytes from 0x7f
// upward are refused.
bool isPrintableAscii(char c)
{
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
}

// Key names are matched without regard to case, so "Return" and "RETURN" both press Return.
// "enter" is another name for the same key.
std::optional<Key> namedKey(const std::string& word)
{
    static const std::pair<const char*, Key> names[] = {
        {"return", Key::Return}, {"enter", Key::Return}, {"escape", Key::Escape}, {"backspace", Key::BackSpace},
        {"delete", Key::Delete}, {"home", Key::Home},     {"end", Key::End},       {"left", Key::Left},
        {"right", Key::Right},   {"up", Key::Up},         {"down", Key::Down},     {"tab", Key::Tab},
        {"space", Key::Space}};
    std::string lower;
    for (char c : word)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [name, key] : names)
        if (lower == name)
            return key;
    return std::nullopt;
}

}  // namespace

// Turns the words after "keys CONTROL" into key strokes, each with its own modifiers. The worked
// cases: "ctrl+a" is 'a' with Ctrl. "shift+tab" is the Tab key with Shift. "space" is the Space
// key. "hello" types five characters. "+3" types '+' and '3'.
std::vector<KeyStroke> parseKeys(const std::vector<std::string>& words)
{
    std::vector<KeyStroke> keys;
    for (const auto& word : words) {
        // MODS+KEY: modifiers before the last '+', a key name or one character
        // after it. A word whose part before it is no list of modifiers
        // ("+3", "1e+3") is text.
        const auto plus = word.rfind('+');
        // The '+' must have something on both sides. "ctrl+" therefore fails the test and is typed
        // as five characters, and "+x" is typed as two.
        if (plus != std::string::npos && plus > 0 && plus + 1 < word.size()) {
            unsigned mods = 0;
            bool modifiers = true;
            // Only parseModifiers' refusal is caught here, which makes the word text. Its error
            // message is dropped.
            try {
                mods = parseModifiers(word.substr(0, plus));
            } catch (const CommandLineError&) {
                modifiers = false;
            }
            if (modifiers) {
                const auto rest = word.substr(plus + 1);
                if (const auto key = namedKey(rest))
                    keys.push_back({key, 0, mods});
                else if (rest.size() == 1 && isPrintableAscii(rest[0]))
                    keys.push_back({std::nullopt, rest[0], mods});
                else
                    throw CommandLineError("'" + word + "': after the modifiers comes one key (a name or a character)");
                continue;
            }
        }
        // A whole word that names a key presses that key, so typing the letters of "tab" needs
        // another route, such as the type action.
        if (const auto key = namedKey(word)) {
            keys.push_back({key, 0, 0});
            continue;
        }
        // Any other word is typed character by character, and a single unprintable byte refuses
        // the whole word.
        for (char c : word) {
            if (!isPrintableAscii(c))
                throw CommandLineError("'" + word + "': only printable ASCII characters can be typed");
            keys.push_back({std::nullopt, c, 0});
        }
    }
    return keys;
}

// Parses one --do text. The verb is the first word. How the rest is split depends on the verb:
// verbs whose last argument may hold blanks (shot, type, menu, set, program) use splitWords with a
// fixed count, and the others split at every blank. Numeric ranges are checked here, so a bad
// action fails before the plug-in is loaded.
Action parseAction(const std::string& text)
{
    Action a;
    a.text = trim(text);
    const auto verb = splitWords(a.text, 2);
    if (verb.empty())
        throw CommandLineError("empty --do action");
    const std::string& name = verb[0];
    // Every complaint about the action names it first.
    auto refuse = [&](const std::string& why) { throw CommandLineError("'" + a.text + "': " + why); };
    // The need helper checks the word count, the verb included, against min..max and refuses with
    // the usage text otherwise. npos as max allows any number of words.
    auto need = [&](const std::vector<std::string>& words, std::size_t min, std::size_t max, const char* usage) {
        if (words.size() < min || words.size() > max)
            refuse(std::string("usage is ") + usage);
    };

    // Each branch sets kind and only the fields its ActionKind uses. The rest keep Action's
    // defaults.
    if (name == "wait") {
        const auto w = allWords(a.text);
        need(w, 2, 2, "wait MS");
        a.kind = ActionKind::Wait;
        a.milliseconds = intArgument(w[1], "time", a.text);
        // At most ten minutes: 600000 ms.
        if (a.milliseconds < 0 || a.milliseconds > 600000)
            refuse("the time must be 0 to 600000 ms");
    } else if (name == "shot") {
        // The file name is everything after "shot", so a path with blanks stays whole.
        const auto w = splitWords(a.text, 2);
        need(w, 2, 2, "shot FILE");
        a.kind = ActionKind::Shot;
        a.argument = w[1];
    } else if (name == "grab") {
        const auto w = allWords(a.text);
        need(w, 2, 2, "grab NAME");
        a.kind = ActionKind::Grab;
        a.argument = w[1];
    } else if (name == "diff") {
        const auto w = allWords(a.text);
        need(w, 3, 3, "diff NAME CONTROL");
        a.kind = ActionKind::Diff;
        a.argument = w[1];
        a.control = w[2];
    } else if (name == "drag") {
        const auto w = allWords(a.text);
        need(w, 4, 5, "drag CONTROL DX DY [MODS]");
        a.kind = ActionKind::Drag;
        a.control = w[1];
        a.dx = intArgument(w[2], "DX", a.text);
        a.dy = intArgument(w[3], "DY", a.text);
        if (std::abs(a.dx) > 10000 || std::abs(a.dy) > 10000)
            refuse("a drag moves at most 10000 px");
        if (w.size() == 5)
            a.modifiers = parseModifiers(w[4]);
    } else if (name == "click") {
        const auto w = allWords(a.text);
        need(w, 2, 3, "click CONTROL [MODS]");
        a.kind = ActionKind::Click;
        a.control = w[1];
        if (w.size() == 3)
            a.modifiers = parseModifiers(w[2]);
    } else if (name == "wheel") {
        const auto w = allWords(a.text);
        need(w, 3, 3, "wheel CONTROL STEPS");
        a.kind = ActionKind::Wheel;
        a.control = w[1];
        a.steps = intArgument(w[2], "STEPS", a.text);
        if (a.steps == 0 || std::abs(a.steps) > 1000)
            refuse("STEPS must be 1 to 1000 clicks up or down (negative)");
    } else if (name == "type") {
        // A count of 3 keeps blanks inside the text, so "type Name My Preset" types "My Preset".
        const auto w = splitWords(a.text, 3);
        need(w, 2, 3, "type CONTROL TEXT");
        a.kind = ActionKind::Type;
        a.control = w[1];
        // With no text the field is still cleared and Return is still pressed, so an empty entry
        // can be committed.
        a.argument = w.size() == 3 ? w[2] : std::string();
        for (char c : a.argument)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
                refuse("only printable ASCII characters can be typed");
    } else if (name == "keys") {
        const auto w = allWords(a.text);
        // Two words at least (the verb and the control). With no keys the action only clicks the
        // control.
        need(w, 2, std::string::npos, "keys CONTROL [KEY...]");
        a.kind = ActionKind::Keys;
        a.control = w[1];
        a.keys = parseKeys(std::vector<std::string>(w.begin() + 2, w.end()));
    } else if (name == "menu") {
        // The entry is the rest of the text and may hold blanks. findEntry later reads it as an
        // index when it is a whole number and as an entry's text otherwise.
        const auto w = splitWords(a.text, 3);
        need(w, 3, 3, "menu CONTROL ENTRY");
        a.kind = ActionKind::Menu;
        a.control = w[1];
        a.argument = w[2];
    } else if (name == "set") {
        const auto w = splitWords(a.text, 3);
        need(w, 3, 3, "set PARAM VALUE");
        a.kind = ActionKind::Set;
        a.argument = w[1];
        a.value = w[2];
    } else if (name == "program") {
        const auto w = splitWords(a.text, 2);
        need(w, 2, 2, "program NAME|INDEX");
        a.kind = ActionKind::Program;
        a.argument = w[1];
    } else if (name == "play") {
        const auto w = allWords(a.text);
        need(w, 2, 2, "play SIGNAL (or play silence)");
        a.kind = ActionKind::Play;
        a.argument = w[1];
        // A signal name is checked while parsing, so a misspelt one fails before the plug-in is
        // loaded.
        if (!isSignalName(a.argument))
            refuse("unknown signal '" + a.argument + "' (see --help)");
    } else {
        throw CommandLineError("unknown action '" + name
                               + "' (wait, shot, grab, diff, drag, click, wheel, type, keys, menu, set, program, play)");
    }
    return a;
}

// The first argument is the bundle, and the options follow in any order. Each option takes the
// next argument as its value. The ranges are checked after the loop, so they cover the
// EditorOptions defaults as well as the given values.
EditorOptions parseCommandLine(const std::vector<std::string>& args)
{
    EditorOptions options;
    std::size_t i = 0;
    // rfind with position 0 tests only for a "--" prefix, so an option in place of the bundle path
    // is refused.
    if (args.empty() || args[0].rfind("--", 0) == 0)
        throw CommandLineError("editor needs the path of a .vst3 bundle");
    options.bundle = args[i++];
    // Consumes the argument after an option. An option that comes last, with no value, throws
    // instead of reading past the end.
    auto value = [&](const std::string& option) -> const std::string& {
        if (i >= args.size())
            throw CommandLineError("option " + option + " needs a value");
        return args[i++];
    };
    // Names of grab actions seen so far. A diff must name a grab given earlier on the command
    // line, because the actions run in this order and the diff looks the grab up by name.
    std::set<std::string> grabs;
    while (i < args.size()) {
        const auto option = args[i++];
        if (option == "--uidesc")
            options.uidesc = value(option);
        else if (option == "--rate")
            options.sampleRate = parseOptionNumber(value(option), "rate");
        else if (option == "--block") {
            const auto& text = value(option);
            const auto v = wholeNumber(text);
            if (!v)
                throw CommandLineError("block size '" + text + "' is not a whole number");
            options.blockSize = static_cast<int>(*v);
        } else if (option == "--timeout")
            options.timeoutSeconds = parseOptionNumber(value(option), "timeout");
        else if (option == "--do") {
            auto action = parseAction(value(option));
            if (action.kind == ActionKind::Grab)
                grabs.insert(action.argument);
            if (action.kind == ActionKind::Diff && grabs.count(action.argument) == 0)
                throw CommandLineError("'" + action.text + "': no grab named '" + action.argument + "' before it");
            options.actions.push_back(std::move(action));
        } else
            throw CommandLineError("unknown editor option '" + option + "'");
    }
    // The negated comparisons below also refuse a NaN, for which every comparison is false.
    if (options.blockSize < 1 || options.blockSize > 65536)
        throw CommandLineError("block size must be 1 to 65536");
    if (!(options.sampleRate >= 1000.0 && options.sampleRate <= 768000.0))
        throw CommandLineError("rate must be 1000 to 768000 Hz");
    if (!(options.timeoutSeconds > 0.0 && options.timeoutSeconds <= 600.0))
        throw CommandLineError("timeout must be more than 0 and at most 600 s");
    return options;
}

// ---------------------------------------------------------------------------
// The UI description

bool LayoutView::isValueField() const
{
    // These are the view classes that show a parameter as text. findControl picks among them for a
    // control named with "/text".
    return viewClass == "CTextEdit" || viewClass == "CTextLabel" || viewClass == "CParamDisplay";
}

namespace {

// "526 ,24" -> 526, 24.
bool parsePair(const juce::String& text, int& a, int& b)
{
    // On any failure a and b are left as they were, so callers that start from 0 keep 0.
    const auto comma = text.indexOfChar(',');
    if (comma < 0)
        return false;
    const auto first = text.substring(0, comma).trim();
    const auto second = text.substring(comma + 1).trim();
    // Only digits, sign characters and '.' may appear, so a form such as "1e3" is refused. The
    // values are rounded, e.g. "10.6, -3" gives 11 and -3.
    if (first.isEmpty() || second.isEmpty() || !first.containsOnly("-+0123456789.")
        || !second.containsOnly("-+0123456789."))
        return false;
    a = static_cast<int>(std::lround(first.getDoubleValue()));
    b = static_cast<int>(std::lround(second.getDoubleValue()));
    return true;
}

// Walks the "view" children depth first and appends each view before its own children. Bounds
// become absolute by adding the container's origin: a container at 10, 20 with a child at origin
// 5, 5 puts the child at 15, 25. findControl relies on this order, because it takes the first
// match.
void collectViews(const juce::XmlElement& container, int originX, int originY,
                  const std::map<std::string, int>& tags, std::vector<LayoutView>& out)
{
    for (const auto* child : container.getChildWithTagNameIterator("view")) {
        LayoutView view;
        view.viewClass = child->getStringAttribute("class").toStdString();
        int x = 0, y = 0, w = 0, h = 0;
        // A missing or unreadable origin or size counts as 0, 0.
        parsePair(child->getStringAttribute("origin", "0, 0"), x, y);
        parsePair(child->getStringAttribute("size", "0, 0"), w, h);
        view.bounds = {originX + x, originY + y, w, h};
        // The control tag is looked up first by name in the control-tags table and otherwise read
        // as a number. A name found in neither leaves the view's tag as LayoutView sets it.
        const auto tagName = child->getStringAttribute("control-tag").trim().toStdString();
        if (!tagName.empty()) {
            if (const auto it = tags.find(tagName); it != tags.end())
                view.tag = it->second;
            else if (const auto number = wholeNumber(tagName))
                view.tag = static_cast<int>(*number);
        }
        out.push_back(view);
        // A container's children are placed relative to it.
        collectViews(*child, view.bounds.x, view.bounds.y, tags, out);
    }
}

}  // namespace

// Reads a VSTGUI UI description and keeps only the "Editor" template: its size and every view
// under it with absolute bounds and resolved tag. The text is decoded as UTF-8. where is used only
// in error messages.
EditorLayout EditorLayout::parse(const std::string& document, const std::string& where)
{
    juce::XmlDocument parser(juce::String::fromUTF8(document.data(), static_cast<int>(document.size())));
    const auto root = parser.getDocumentElement();
    if (root == nullptr)
        throw HostError("cannot parse the UI description " + where + ": " + parser.getLastParseError().toStdString());
    if (!root->hasTagName("vstgui-ui-description"))
        throw HostError("not a UI description: " + where);

    // Maps control-tag names to numbers. A tag that is not a whole number is skipped, and a name
    // that appears twice keeps its later number.
    std::map<std::string, int> tags;
    if (const auto* list = root->getChildByName("control-tags"))
        for (const auto* tag : list->getChildWithTagNameIterator("control-tag")) {
            const auto number = wholeNumber(tag->getStringAttribute("tag").trim().toStdString());
            if (number)
                tags[tag->getStringAttribute("name").toStdString()] = static_cast<int>(*number);
        }

    // The first template named "Editor" is used and any later one is ignored.
    for (const auto* t : root->getChildWithTagNameIterator("template")) {
        if (t->getStringAttribute("name") != "Editor")
            continue;
        EditorLayout layout;
        // A size that is missing, unreadable or not positive is an error, because menuRowPoint
        // checks popup lists against the height and the window capture uses the layout.
        if (!parsePair(t->getStringAttribute("size"), layout.width, layout.height) || layout.width <= 0
            || layout.height <= 0)
            throw HostError("the \"Editor\" template of " + where + " has no size");
        collectViews(*t, 0, 0, tags, layout.views);
        return layout;
    }
    throw HostError("the UI description " + where + " has no \"Editor\" template");
}

// A relative path is resolved against the current working directory. An empty path means the build
// knows no default, and the message points to --uidesc.
EditorLayout EditorLayout::load(const std::string& path)
{
    if (path.empty())
        throw HostError("no UI description known to this build (give --uidesc FILE)");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    if (!file.existsAsFile())
        throw HostError("no UI description at " + path + " (give --uidesc FILE)");
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        throw HostError("cannot read the UI description " + path);
    return parse(bytes.toString().toStdString(), path);
}

// TARVIK_DEFAULT_UIDESC is fixed when the tool is built. Without it the path is empty, and
// EditorLayout::load turns that into its "no UI description known" error.
std::string defaultUidescPath()
{
#ifdef TARVIK_DEFAULT_UIDESC
    return TARVIK_DEFAULT_UIDESC;
#else
    return {};
#endif
}

// Resolves a control name from an action to a parameter and a view in the layout. A "/text" suffix
// asks for the parameter's value field. The name is matched with looseKey against the parameter
// names, and otherwise read as a parameter id.
ControlTarget findControl(const EditorLayout& layout, const std::vector<ParameterName>& parameters,
                          const std::string& control)
{
    std::string key = control;
    bool valueField = false;
    const std::string suffix = "/text";
    // The size test leaves a non-empty key in front of the suffix, so "/text" alone is not taken
    // as a suffix.
    if (key.size() > suffix.size() && looseKey(key.substr(key.size() - suffix.size())) == "/text") {
        valueField = true;
        key.resize(key.size() - suffix.size());
    }

    // A name that looseKey reduces to nothing matches no parameter. The first parameter whose name
    // matches wins.
    const ParameterName* parameter = nullptr;
    for (const auto& p : parameters)
        if (looseKey(p.name) == looseKey(key) && !looseKey(key).empty()) {
            parameter = &p;
            break;
        }
    // Negative numbers are refused before the cast to an id.
    if (parameter == nullptr)
        if (const auto id = wholeNumber(key); id && *id >= 0)
            for (const auto& p : parameters)
                if (p.id == static_cast<std::uint32_t>(*id)) {
                    parameter = &p;
                    break;
                }
    if (parameter == nullptr)
        throw HostError("unknown control '" + control + "': the plug-in has no parameter of that name");

    // First choice: a view with the parameter's tag whose kind matches, meaning a value field for
    // "/text" and any other view otherwise. Views are searched in layout order.
    const LayoutView* found = nullptr;
    for (const auto& view : layout.views)
        if (view.tag >= 0 && static_cast<std::uint32_t>(view.tag) == parameter->id && view.isValueField() == valueField) {
            found = &view;
            break;
        }
    // A plain name falls back to any view with the tag, e.g. when the only view of a parameter is
    // its text field. A "/text" name has no fallback.
    if (found == nullptr && !valueField)
        for (const auto& view : layout.views)
            if (view.tag >= 0 && static_cast<std::uint32_t>(view.tag) == parameter->id) {
                found = &view;
                break;
            }
    if (found == nullptr)
        throw HostError("unknown control '" + control + "': the editor has no " + (valueField ? "value field" : "view")
                        + " for " + parameter->name);
    return {parameter->id, parameter->name, valueField, *found};
}

// A whole number is an index, checked against the list: with 3 entries "2" is accepted and "5"
// fails with "0 to 2". As a result an entry whose text is itself a number can only be chosen by
// position. Any other key is matched with looseKey, and the first match wins.
int findEntry(const std::vector<std::string>& entries, const std::string& key)
{
    const auto count = static_cast<long>(entries.size());
    if (const auto index = wholeNumber(key)) {
        if (*index < 0 || *index >= count)
            throw HostError("entry " + key + " does not exist (0 to " + std::to_string(count - 1) + ")");
        return static_cast<int>(*index);
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (looseKey(entries[i]) == looseKey(key))
            return static_cast<int>(i);
    throw HostError("no entry '" + key + "' in the list");
}

// The popup list is taken to open directly below the menu, one popupRowHeight per entry. The point
// is the menu's horizontal centre and the middle of the entry's row, in window coordinates.
Point menuRowPoint(const EditorLayout& layout, const Rect& menu, int entry, int entryCount)
{
    if (entry < 0 || entry >= entryCount)
        throw HostError("entry " + std::to_string(entry) + " is not in the list");
    const double top = menu.bottom();
    // The whole list must fit above the layout's bottom edge, or the row position worked out here
    // would not be where the list is drawn.
    if (top + popupRowHeight * entryCount > layout.height)
        throw HostError("the list of " + std::to_string(entryCount) + " entries would not fit below the menu");
    // Worked case: if the menu's bottom were 44 and popupRowHeight 18, entry 2 would be at y =
    // floor(44 + 18 × 2.5) = 89. max(1, width) keeps a zero-width menu at its left edge plus 0.
    return {menu.x + std::max(1, menu.width) / 2,
            static_cast<int>(std::floor(top + popupRowHeight * (entry + 0.5)))};
}

// ---------------------------------------------------------------------------
// Running the editor

namespace {

// Blanks become underscores so that every printed line splits into fields at blanks, the name
// included.
std::string displayName(juce::AudioProcessorParameter& p)
{
    std::string name = p.getName(128).toStdString();
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Left-aligned in a column of the given width, counted in displayed
// characters (UTF-8 code points), so that texts such as "−∞" line up.
std::string column(const std::string& text, std::size_t width)
{
    // Counts only bytes that do not start with the bits 10 (UTF-8 continuation bytes), one per
    // code point. "−∞" is six bytes but two code points, so a width of 16 pads it with 14 spaces.
    std::size_t shown = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++shown;
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string formatNormalized(float v)
{
    char text[32];
    // Nine significant digits are enough to tell any two float values apart, so the printed
    // normalized value stands for the float exactly.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// The host side's record of what the plug-in told it, printed as it happens.
//
// A value change reaches the host as a change of JUCE's parameter, whether
// the plug-in sent it with performEdit or the host re-read it after the
// plug-in asked for a restart; JUCE re-reads every parameter in list order,
// then reports the restart. Changes are therefore held back until the next
// gesture, restart or step of the tool, and a run of all parameters in order
// that ends in a restart is printed as re-read values.
class EventLog : public juce::AudioProcessorListener {
public:
    // counts and open get one slot per parameter at construction. An index outside that size is
    // ignored by every callback. The listener is added last and removed in the destructor, so
    // changes made before the log exists are not recorded.
    EventLog(HostSession& s) : session(s)
    {
        const auto& params = session.plugin().getParameters();
        counts.resize(static_cast<std::size_t>(params.size()));
        open.resize(static_cast<std::size_t>(params.size()), 0);
        session.plugin().addListener(this);
    }

    ~EventLog() override { session.plugin().removeListener(this); }

    // JUCE may call this from whichever thread changed the parameter, the audio thread included,
    // so the change is only queued under the mutex. The inGesture flag is taken now, when the
    // change happens, not when it is printed.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!valid(index))
            return;
        pending.push_back({index, value, open[static_cast<std::size_t>(index)] > 0});
    }

    // Only a change of parameter info or of program counts as a restart. The queue is inspected
    // before it is printed, so a full re-read shows as "value" lines just before the "restart"
    // line.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.parameterInfoChanged && !details.programChanged)
            return;
        const std::lock_guard<std::mutex> lock(mutex);
        markReread();
        flushLocked();
        std::printf("restart\n");
        std::fflush(stdout);
    }

    // Pending changes are printed before the "begin" line, so the output keeps the order in which
    // things happened.
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!valid(index))
            return;
        flushLocked();
        ++open[static_cast<std::size_t>(index)];
        ++counts[static_cast<std::size_t>(index)].begins;
        printGesture("begin", index);
    }

    // The open count never goes below 0, so an end without a begin does not make later changes
    // count as edits. It is still counted in ends, which the summary then shows as unbalanced.
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!valid(index))
            return;
        flushLocked();
        auto& n = open[static_cast<std::size_t>(index)];
        n = std::max(0, n - 1);
        ++counts[static_cast<std::size_t>(index)].ends;
        printGesture("end", index);
    }

    // EditorRun calls this after each step and at the end, so queued changes are printed before
    // the tool moves on.
    void flush()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        flushLocked();
    }

    // The table of every parameter, and whether every begin has its end.
    void printSummary()
    {
        // Pending changes are printed first, so the table follows the last change lines.
        flush();
        const auto& params = session.plugin().getParameters();
        bool balanced = true;
        std::printf("parameters:\n");
        std::printf("  %-10s  %-16s  %-12s  %-16s  %6s  %6s  %6s\n", "id", "name", "normalized", "text", "begins",
                    "edits", "ends");
        // balanced holds only when every parameter has as many ends as begins. Each row's id is
        // printed in decimal, or in hex once it exceeds 0xFFFF.
        for (int i = 0; i < params.size(); ++i) {
            auto* p = params[i];
            const auto& c = counts[static_cast<std::size_t>(i)];
            balanced = balanced && c.begins == c.ends;
            const auto id = session.parameterId(*p);
            char idText[32];
            std::snprintf(idText, sizeof idText, id > 0xFFFF ? "0x%X" : "%u", id);
            // The text column is padded by column() rather than by printf, because printf would
            // pad by bytes and misalign non-ASCII texts.
            std::printf("  %-10s  %-16s  %-12s  %s  %6d  %6d  %6d\n", idText, displayName(*p).c_str(),
                        formatNormalized(p->getValue()).c_str(), column(session.valueText(*p), 16).c_str(), c.begins,
                        c.edits, c.ends);
        }
        std::printf("gestures balanced: %s\n", balanced ? "yes" : "no");
        std::fflush(stdout);
    }

private:
    // One queued parameter change. reread is set only by markReread, and marks a value the host
    // re-read rather than one the plug-in edited.
    struct Change {
        int index;
        float value;
        bool inGesture;
        bool reread = false;
    };
    // Per-parameter totals for the summary: gesture begins, edits made inside a gesture, and
    // gesture ends.
    struct Counts {
        int begins = 0;
        int edits = 0;
        int ends = 0;
    };

    // Checking against counts' size keeps every later indexing of counts, open and the parameter
    // list in range.
    bool valid(int index) const { return index >= 0 && static_cast<std::size_t>(index) < counts.size(); }

    // Marks the tail of the queue as re-read when its last n entries are exactly the parameters 0
    // to n-1 in order, which is the pattern of JUCE re-reading every parameter. Example with 3
    // parameters: a queue with indexes 2, 0, 1, 2 marks its last three entries, and the first 2
    // keeps its own flag.
    void markReread()
    {
        const auto n = counts.size();
        // A queue shorter than the parameter list cannot hold a full re-read, so nothing is
        // marked.
        if (pending.size() < n)
            return;
        const auto first = pending.size() - n;
        for (std::size_t k = 0; k < n; ++k)
            if (pending[first + k].index != static_cast<int>(k))
                return;
        for (std::size_t k = first; k < pending.size(); ++k)
            pending[k].reread = true;
    }

    // Caller holds the mutex. Each queued change becomes one line: "edit" or "value", then id,
    // name, normalized value and the parameter's own text for that value. The queue is emptied
    // afterwards.
    void flushLocked()
    {
        const auto& params = session.plugin().getParameters();
        for (const auto& c : pending) {
            auto* p = params[c.index];
            // Only a change inside an open gesture that was not part of a re-read counts as an
            // edit, and only edits add to the summary's edits column.
            const bool edit = c.inGesture && !c.reread;
            if (edit)
                ++counts[static_cast<std::size_t>(c.index)].edits;
            std::printf("%s %u %s %s %s\n", edit ? "edit" : "value", session.parameterId(*p),
                        displayName(*p).c_str(), formatNormalized(c.value).c_str(),
                        p->getText(c.value, 64).toStdString().c_str());
        }
        pending.clear();
        std::fflush(stdout);
    }

    void printGesture(const char* word, int index)
    {
        auto* p = session.plugin().getParameters()[index];
        std::printf("%s %u %s\n", word, session.parameterId(*p), displayName(*p).c_str());
        std::fflush(stdout);
    }

    HostSession& session;
    std::mutex mutex;
    std::vector<Change> pending;
    std::vector<Counts> counts;
    std::vector<int> open;
};

// The "engine": an audio thread of the tool's own that processes block after
// block in real time (paced by the clock, no sound device) with a looping
// signal or silence, from the first play action until the editor closes.
class AudioEngine {
public:
    // Nothing runs until play is called, and the destructor's stop joins the thread.
    AudioEngine(HostSession& s, double rate, int block) : session(s), sampleRate(rate), blockSize(block) {}
    ~AudioEngine() { stop(); }

    // Called from the message thread. A new signal's buffer is made once and kept in the map, and
    // the audio thread only reads it through the current pointer. The unique_ptr keeps that buffer
    // at the same address while the map grows.
    void play(const std::string& signal)
    {
        // Silence is a cleared mono buffer one block long. Every other name gets the looping
        // signal from makeSignal at the engine's rate.
        auto it = signals.find(signal);
        if (it == signals.end()) {
            juce::AudioBuffer<float> buffer;
            if (signal == "silence") {
                buffer.setSize(1, blockSize);
                buffer.clear();
            } else {
                buffer = makeSignal(signal, sampleRate);
            }
            it = signals.emplace(signal, std::make_unique<juce::AudioBuffer<float>>(std::move(buffer))).first;
        }
        // current is stored before the thread first starts, so run never reads a null source.
        current.store(it->second.get());
        // The thread starts on the first play only. Later plays just switch the buffer, which the
        // thread picks up at its next block.
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
    }

    // Safe to call twice: a joined thread is no longer joinable. The destructor relies on this
    // after EditorRun::run has already stopped the engine.
    void stop()
    {
        stopping.store(true);
        if (thread.joinable())
            thread.join();
    }

private:
    // Processes one stereo block per period of wall-clock time. Example: 64 samples at 48000 Hz
    // make a period of about 1.33 ms, and the slice of 20 ms covers about 15 blocks per wake-up.
    // With 4096 samples the period of about 85 ms is itself the slice.
    void run()
    {
        using clock = std::chrono::steady_clock;
        // The work buffer is stereo while a signal buffer is mono: channel 0 of the source goes to
        // both channels.
        juce::AudioBuffer<float> work(2, blockSize);
        const juce::AudioBuffer<float>* source = nullptr;
        int position = 0;
        const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(blockSize / sampleRate));
        // One wake-up processes the blocks that fell due since the last, at
        // least 20 ms apart: the thread does not wake for every small block.
        const auto slice = std::max(period, std::chrono::duration_cast<clock::duration>(std::chrono::milliseconds(20)));
        auto next = clock::now();  // when the next block is due
        while (!stopping.load()) {
            auto now = clock::now();
            if (next < now - std::chrono::seconds(1))
                next = now;  // far behind (a stalled machine): start the clock again
            while (next <= now && !stopping.load()) {
                const auto* wanted = current.load();
                // A switch of signal starts the new buffer from its first sample.
                if (wanted != source) {
                    source = wanted;
                    position = 0;
                }
                const int length = source->getNumSamples();
                for (int i = 0; i < blockSize; ++i) {
                    const float x = length > 0 ? source->getSample(0, position) : 0.0f;
                    work.setSample(0, i, x);
                    work.setSample(1, i, x);
                    // The read position wraps at the signal's length, so the signal loops across
                    // block boundaries.
                    position = length > 0 ? (position + 1) % length : 0;
                }
                session.processBlock(work, false);
                next += period;
            }
            // Sleeps until the next block is due, but at least one slice, so a small block size
            // does not wake the thread every period.
            std::this_thread::sleep_until(std::max(next, now + slice));
        }
    }

    HostSession& session;
    double sampleRate;
    int blockSize;
    // Every buffer ever played stays here until the engine is destroyed, so a pointer the audio
    // thread still holds stays valid.
    std::map<std::string, std::unique_ptr<juce::AudioBuffer<float>>> signals;
    // The buffer the audio thread reads. It is written by play on the message thread and read once
    // per block by run.
    std::atomic<const juce::AudioBuffer<float>*> current{nullptr};
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// A top-level window that holds the plug-in's editor and takes its size:
// plain, without decorations, for a run of actions; with a close callback, a
// window with a title bar and a close button, whose closing (the window
// manager's close, WM_DELETE_WINDOW) calls the callback.
class EditorWindow : public juce::Component {
public:
    // The editor is placed at 0, 0 and the window takes its size, at least 1 × 1. The window
    // itself sits at the screen's top-left corner.
    EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> e, const juce::String& title,
                 std::function<void()> closed)
        : editor(std::move(e)), onClose(std::move(closed))
    {
        setName(title);
        setOpaque(true);
        addAndMakeVisible(*editor);
        editor->setTopLeftPosition(0, 0);
        setSize(std::max(1, editor->getWidth()), std::max(1, editor->getHeight()));
        setTopLeftPosition(0, 0);
        // Title bar and close button only when there is a close callback, i.e. when the editor is
        // shown without actions. Otherwise the window has no decorations.
        addToDesktop(onClose ? juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton : 0);
        setVisible(true);
    }

    void userTriedToCloseWindow() override
    {
        if (onClose)
            onClose();
    }

    ~EditorWindow() override
    {
        // The editor goes first: its host window calls the view's removed().
        removeChildComponent(editor.get());
        editor.reset();
        removeFromDesktop();
    }

    // When the plug-in resizes its editor, the window follows, so captures and windowRect cover
    // the whole editor.
    void childBoundsChanged(juce::Component* child) override
    {
        if (child == editor.get())
            setSize(std::max(1, child->getWidth()), std::max(1, child->getHeight()));
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    // The peer's native handle as an integer, as the XDisplay calls take it. Valid only while the
    // window is on the desktop.
    unsigned long nativeWindow() const
    {
        return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(getWindowHandle()));
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::function<void()> onClose;
};

// One action with everything it names looked up before the editor opens.
struct Step {
    // The parsed action. Which of the following fields are filled depends on its kind.
    Action action;
    // Set by resolve for actions that aim at a control: drag, click, wheel, type, keys, menu and
    // diff.
    std::optional<ControlTarget> target;
    // For a menu action: the entry's row in window coordinates, from menuRowPoint.
    Point menuRow;
    // For a set action: the parameter and the normalized value it gets.
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalized = 0.0f;
    // For a program action: the program index passed to setCurrentProgram.
    int program = 0;
};

// Writes the PNG as every file of the tool is written (see OutputFile): a
// failure leaves an existing file whole.
void writePng(const std::string& path, const ScreenImage& pixels)
{
    OutputFile file(path);
    // A zero-sized capture still gives a valid 1 × 1 image, black because it is cleared. Each
    // pixel gets full alpha added before it is stored.
    juce::Image image(juce::Image::RGB, std::max(1, pixels.width), std::max(1, pixels.height), true);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour(x, y, juce::Colour(0xff000000u | pixels.at(x, y)));
    }
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    // The inner scope above ends the BitmapData before the image is encoded. On an encoding
    // failure file.fail ends the write before commit.
    if (!format.writeImageToStream(image, png))
        file.fail("cannot encode the screenshot");
    file.writeAt(0, png.getData(), png.getDataSize());
    file.commit();
}

// Drives one editor session. resolve looks up every action while the plug-in is loaded but before
// it is prepared. run then opens the editor window and performs the steps. The window and the
// grabs live in this object for the length of run.
class EditorRun {
public:
    EditorRun(HostSession& s, const EditorOptions& o, const EditorLayout& l, MessageLoop& m)
        : session(s), options(o), layout(l), messages(m)
    {
    }

    // Every naming error (unknown control, entry, parameter value, program, or an output path that
    // checkOutputTarget refuses) throws here, before a window is opened or any input is sent.
    std::vector<Step> resolve()
    {
        std::vector<ParameterName> names;
        for (auto* p : session.plugin().getParameters())
            names.push_back({session.parameterId(*p), p->getName(128).toStdString()});

        std::vector<Step> steps;
        for (const auto& action : options.actions) {
            Step step;
            step.action = action;
            switch (action.kind) {
            case ActionKind::Drag:
            case ActionKind::Click:
            case ActionKind::Wheel:
            case ActionKind::Type:
            case ActionKind::Keys:
            case ActionKind::Menu:
            case ActionKind::Diff:
                step.target = findControl(layout, names, action.control);
                break;
            default:
                break;
            }
            // The menu's parameter is found again by its id as text. Its entries decide the row,
            // and a parameter without entries cannot be a menu.
            if (action.kind == ActionKind::Menu) {
                auto* p = session.findParameter(std::to_string(step.target->id));
                const auto entries = listEntries(*p);
                if (entries.empty())
                    throw HostError("'" + action.text + "': " + step.target->parameterName + " is not a list");
                // A failure of findEntry or menuRowPoint is re-thrown with the action and
                // parameter names in the message.
                try {
                    step.menuRow = menuRowPoint(layout, step.target->view.bounds,
                                                findEntry(entries, action.argument), static_cast<int>(entries.size()));
                } catch (const HostError& e) {
                    throw HostError("'" + action.text + "': " + e.what() + " of " + step.target->parameterName);
                }
            } else if (action.kind == ActionKind::Set) {
                step.parameter = session.findParameter(action.argument);
                step.normalized = session.normalizedFor(*step.parameter, action.value);
            } else if (action.kind == ActionKind::Program) {
                const auto program = session.findProgram(action.argument);
                step.program = program.value_or(0);
            } else if (action.kind == ActionKind::Shot) {
                // The shot's output path is checked now, so a bad path fails before the editor
                // runs rather than after earlier steps.
                checkOutputTarget(action.argument);
            }
            steps.push_back(std::move(step));
        }
        return steps;
    }

    // Answers false when a stop signal cut the actions short.
    bool run(const std::vector<Step>& steps, XDisplay& x, EventLog& log)
    {
        // The engine is made here but only starts at the first play. With no steps it starts on
        // silence.
        AudioEngine engine(session, options.sampleRate, options.blockSize);
        bool complete = true;
        {
            // While the editor is up a signal stops the message loop, and the
            // run ends here; once it closes, a signal ends the process.
            const StopOnSignals stopOnSignals(messages);
            open(x);
            log.flush();
            if (steps.empty()) {
                // Shown until its window is closed or a signal comes,
                // processing silence as a host's stopped transport does.
                engine.play("silence");
                messages.runUntilStopped();
            }
            // A stop signal ends the steps between actions. The action under way finishes.
            for (const auto& step : steps) {
                if (messages.stopRequested())
                    break;
                perform(step, x, engine);
                log.flush();
            }
            // A run without steps ends only by a close or a signal, and either counts as complete.
            complete = steps.empty() || !messages.stopRequested();
        }
        window.reset();  // the host closes the editor
        engine.stop();   // the engine runs until the editor has closed
        log.flush();
        return complete;
    }

private:
    // The texts of a list parameter's entries; empty when it is not a list.
    std::vector<std::string> listEntries(juce::AudioProcessorParameter& p)
    {
        // Entry k of a discrete parameter with n steps has the normalized value k / (n - 1): for 3
        // steps these are 0, 0.5 and 1.
        std::vector<std::string> entries;
        const int steps = p.getNumSteps();
        // A parameter that is not discrete, or that has fewer than 2 or more than 1000 steps,
        // yields no entries and is not a list.
        if (!p.isDiscrete() || steps < 2 || steps > 1000)
            return entries;
        for (int k = 0; k < steps; ++k)
            entries.push_back(p.getText(static_cast<float>(k) / static_cast<float>(steps - 1), 128).toStdString());
        return entries;
    }

    void loop(int milliseconds) { messages.runFor(milliseconds); }

    // Opens the editor and returns once it is shown and painted, or once a stop signal comes
    // during the opening. The scale factor of 1 makes the editor's pixels match the X coordinates
    // used by windowRect, captures and view bounds.
    void open(XDisplay& x)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        // JUCE repaints a window's own components on a clock at the display's
        // refresh rate, 100 Hz where it is not told one (it is built here
        // without XRandR). This window's only content is the plug-in's own X
        // window, which the plug-in paints on its own timer; behind it lies a
        // black backing, for which 20 Hz is plenty. The clock is set when the
        // window is made.
        auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
        for (auto& display : displays.displays)
            display.verticalFrequencyHz = 20.0;
        // Made through JUCE's editor cache. The window owns it from here on.
        std::unique_ptr<juce::AudioProcessorEditor> editor(session.plugin().createEditorIfNeeded());
        if (editor == nullptr)
            throw HostError("the plug-in offers no editor");
        // Without actions the window is there to be looked at and closed.
        std::function<void()> closed;
        // Only a run without actions gets a close button, and closing it stops the message loop
        // that runUntilStopped waits on.
        if (options.actions.empty())
            closed = [this] { messages.requestStop(); };
        window = std::make_unique<EditorWindow>(std::move(editor), juce::String(session.description().name), closed);

        // The same deadline covers both the mapping and the painting of the window.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + options.timeoutSeconds * 1000.0;
        bool mapped = false;
        while (juce::Time::getMillisecondCounterHiRes() < deadline) {
            if (!messages.runFor(20))
                return;  // stopped while it opens: closed as it is
            x.sync();
            // The editor counts as shown once JUCE has a peer and hasForeignViewableDescendant
            // finds a window under its native window.
            if (window->getPeer() != nullptr && x.hasForeignViewableDescendant(window->nativeWindow())) {
                mapped = true;
                break;
            }
        }
        if (!mapped)
            throw HostError("the editor's window did not appear within " + juce::String(options.timeoutSeconds).toStdString()
                            + " s");
        // Mapped; an unpainted window shows one colour. Painting is waited for
        // within the same time limit, and a panel that stays one colour is
        // taken as it is.
        while (juce::Time::getMillisecondCounterHiRes() < deadline && !messages.stopRequested()) {
            loop(20);
            if (!capture(x).isUniform())
                break;
        }
        loop(settleMilliseconds);
    }

    // Syncs with the X server before the position is asked for, so the answer reflects every
    // request made so far. The width and height are JUCE's own, which follow the editor.
    Rect windowRect(XDisplay& x)
    {
        int wx = 0, wy = 0;
        x.sync();
        x.windowOrigin(window->nativeWindow(), wx, wy);
        return {wx, wy, window->getWidth(), window->getHeight()};
    }

    ScreenImage capture(XDisplay& x)
    {
        const auto r = windowRect(x);
        return x.grab(r.x, r.y, r.width, r.height);
    }

    // sync sends the event to the server. The loop then gives the plug-in about 15 ms on the
    // message thread to take it.
    void settleEvent(XDisplay& x)
    {
        x.sync();
        loop(eventMilliseconds);
    }

    // Modifier keys are pressed and released in the same order: Shift, Ctrl, Alt. A single settle
    // follows all of them.
    void modifiers(XDisplay& x, unsigned mods, bool down)
    {
        const std::pair<unsigned, Key> keys[] = {{ModShift, Key::Shift}, {ModCtrl, Key::Control}, {ModAlt, Key::Alt}};
        for (const auto& [bit, key] : keys)
            if ((mods & bit) != 0)
                x.key(key, down);
        settleEvent(x);
    }

    // The pointer reaches the spot before the modifiers go down, and the modifiers come up only
    // after the button is released, so the control sees a click with those modifiers.
    void click(XDisplay& x, int sx, int sy, unsigned mods)
    {
        x.movePointer(sx, sy);
        settleEvent(x);
        modifiers(x, mods, true);
        x.button(1, true);
        settleEvent(x);
        x.button(1, false);
        settleEvent(x);
        modifiers(x, mods, false);
    }

    // Presses and releases one key, its modifiers held around it (and Shift
    // when the keyboard needs it for the character).
    void press(XDisplay& x, const KeyStroke& k, const std::string& action)
    {
        // A character the keyboard cannot produce is an error. A character that needs Shift gets
        // it on top of any given modifiers. A named key is sent with only the modifiers given.
        unsigned mods = k.modifiers;
        if (!k.key) {
            if (!x.canType(k.character))
                throw HostError("'" + action + "': the keyboard cannot type '" + std::string(1, k.character) + "'");
            if (x.needsShift(k.character))
                mods |= ModShift;
        }
        if (mods != 0)
            modifiers(x, mods, true);
        if (k.key) {
            x.key(*k.key, true);
            x.key(*k.key, false);
        } else {
            x.characterKey(k.character, true);
            x.characterKey(k.character, false);
        }
        settleEvent(x);
        if (mods != 0)
            modifiers(x, mods, false);
    }

    // Runs one step at the window's current position, so view bounds, which are relative to the
    // window, become screen points. Wait, shot, grab and diff return at once. Every input action,
    // and set, program and play, ends with a settle wait so the editor has painted the result.
    void perform(const Step& step, XDisplay& x, AudioEngine& engine)
    {
        const auto& a = step.action;
        const auto origin = windowRect(x);
        const auto centre = [&] {
            const auto& b = step.target->view.bounds;
            return Point{origin.x + b.centreX(), origin.y + b.centreY()};
        };
        switch (a.kind) {
        case ActionKind::Wait:
            loop(a.milliseconds);
            return;
        case ActionKind::Shot:
            writePng(a.argument, capture(x));
            return;
        case ActionKind::Grab:
            grabs[a.argument] = capture(x);
            return;
        // Counts the pixels that differ between now and the named grab inside the control's
        // bounds, clipped to both images. The grab exists because parseCommandLine requires it
        // earlier and the steps run in order.
        case ActionKind::Diff: {
            const auto now = capture(x);
            const auto& before = grabs.at(a.argument);
            const auto& b = step.target->view.bounds;
            long count = 0;
            for (int yy = std::max(0, b.y); yy < std::min(b.bottom(), std::min(now.height, before.height)); ++yy)
                for (int xx = std::max(0, b.x); xx < std::min(b.right(), std::min(now.width, before.width)); ++xx)
                    if (now.at(xx, yy) != before.at(xx, yy))
                        ++count;
            std::printf("diff %s %s %ld\n", a.argument.c_str(), a.control.c_str(), count);
            std::fflush(stdout);
            return;
        }
        case ActionKind::Drag: {
            const auto c = centre();
            x.movePointer(c.x, c.y);
            settleEvent(x);
            modifiers(x, a.modifiers, true);
            x.button(1, true);
            settleEvent(x);
            // Example: dx 25, dy -4 gives a distance of 25, so three steps: to +8/-1, +17/-3 and
            // +25/-4 from the centre. Each step is rounded from the total, so the last always
            // lands exactly on dx, dy.
            const int distance = std::max(std::abs(a.dx), std::abs(a.dy));
            const int count = std::max(1, (distance + dragStepPixels - 1) / dragStepPixels);
            for (int i = 1; i <= count; ++i) {
                x.movePointer(c.x + static_cast<int>(std::lround(static_cast<double>(a.dx) * i / count)),
                              c.y + static_cast<int>(std::lround(static_cast<double>(a.dy) * i / count)));
                settleEvent(x);
            }
            x.button(1, false);
            settleEvent(x);
            modifiers(x, a.modifiers, false);
            break;
        }
        case ActionKind::Click: {
            const auto c = centre();
            click(x, c.x, c.y, a.modifiers);
            break;
        }
        case ActionKind::Wheel: {
            const auto c = centre();
            x.movePointer(c.x, c.y);
            settleEvent(x);
            // Positive steps use button 4 and negative steps button 5, the X wheel buttons for up
            // and down. Each click is a press and a release.
            const int buttonNumber = a.steps > 0 ? 4 : 5;
            for (int i = 0; i < std::abs(a.steps); ++i) {
                x.button(buttonNumber, true);
                settleEvent(x);
                x.button(buttonNumber, false);
                settleEvent(x);
            }
            break;
        }
        case ActionKind::Type: {
            const auto c = centre();
            click(x, c.x, c.y, 0);
            // The field is focused by the click first. The BackSpaces then clear up to 32
            // characters before the new text, which Return commits.
            for (int i = 0; i < backSpaces; ++i) {
                x.key(Key::BackSpace, true);
                x.key(Key::BackSpace, false);
                settleEvent(x);
            }
            for (char ch : a.argument)
                press(x, {std::nullopt, ch, 0}, a.text);
            press(x, {Key::Return, 0, 0}, a.text);
            break;
        }
        case ActionKind::Keys: {
            const auto c = centre();
            click(x, c.x, c.y, 0);
            for (const auto& k : a.keys)
                press(x, k, a.text);
            break;
        }
        case ActionKind::Menu: {
            const auto c = centre();
            click(x, c.x, c.y, 0);
            // The wait lets the popup open before its row is clicked. The row point from resolve
            // is added to the window's origin.
            loop(settleMilliseconds);
            click(x, origin.x + step.menuRow.x, origin.y + step.menuRow.y, 0);
            break;
        }
        case ActionKind::Set:
            // As automation does: the value only, no listener call.
            step.parameter->setValue(step.normalized);
            break;
        case ActionKind::Program:
            session.plugin().setCurrentProgram(step.program);
            break;
        case ActionKind::Play:
            engine.play(a.argument);
            break;
        }
        loop(settleMilliseconds);
    }

    HostSession& session;
    const EditorOptions& options;
    const EditorLayout& layout;
    MessageLoop& messages;
    // Made by open and destroyed at the end of run. Its destruction closes the plug-in's editor.
    std::unique_ptr<EditorWindow> window;
    // Screen images kept by grab actions under their names, for later diff actions.
    std::map<std::string, ScreenImage> grabs;
};

// A run of actions stopped by a signal: the line a render prints, and 128 +
// the signal (files written before it stay; one under way is not written).
int interrupted()
{
    // The signal's number gives the exit status, e.g. 130 for SIGINT (2).
    const int signal = receivedStopSignal();
    std::fputs(interruptionLine(signal, abandonOutputs()).c_str(), stderr);
    return 128 + signal;
}

// The order is fixed: the display is checked, the plug-in loaded, the layout read and the steps
// resolved, all before the plug-in is prepared or an X connection is opened. The log lives through
// the whole run, and the summary is printed only for a run that was not cut short.
int runEditor(const EditorOptions& options)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        throw HostError("no $DISPLAY: the editor needs an X display (try xvfb-run -a)");

    // Without actions the editor stays until it is closed; a signal closes it
    // as well, and the run ends as usual. With actions a signal skips the rest.
    MessageLoop messages;

    // Loading the bundle comes first, because resolve needs the plug-in's parameters and programs.
    HostSession session(options.bundle);
    const auto layout = EditorLayout::load(options.uidesc.empty() ? defaultUidescPath() : options.uidesc);
    EditorRun run(session, options, layout, messages);
    // Resolution throws before prepare, so a bad action ends the command without processing any
    // audio.
    const auto steps = run.resolve();

    // Prepared as the other commands prepare it; the engine paces its blocks
    // by the clock, and the mode the plug-in was set up with stays the mode
    // it processes in.
    session.prepare(options.sampleRate, options.blockSize, Layout::Stereo);
    if (!session.plugin().hasEditor())
        throw HostError("the plug-in offers no editor");

    // The X connection is used for input events, syncs and screen grabs on the display named by
    // $DISPLAY.
    XDisplay x(display);
    // Created after prepare, so only what happens from the opening of the editor onwards is
    // recorded.
    EventLog log(session);
    if (!run.run(steps, x, log))
        return interrupted();
    // Unbalanced gestures are a finding about the plug-in, reported in the
    // table's last line; the run itself succeeded.
    log.printSummary();
    session.release();
    return 0;
}

}  // namespace

// Entry point of the editor command. Usage errors end with exitUsage, other errors with
// exitFailure, and an error caused by a stop signal ends as an interruption.
int runEditorCommand(const std::vector<std::string>& args)
{
    try {
        return runEditor(parseCommandLine(args));
    } catch (const CommandLineError& e) {
        std::fprintf(stderr, "tarvik-host: %s\n", e.what());
        // The message goes to stderr with the tool's name in front, and stdout keeps only the
        // event lines.
        return exitUsage;
    } catch (const std::exception& e) {
        // A file refused because a signal came while it was written.
        if (receivedStopSignal() != 0)
            return interrupted();
        std::fprintf(stderr, "tarvik-host: %s\n", e.what());
        return exitFailure;
    }
}

}  // namespace tarvik::host::editor
