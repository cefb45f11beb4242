// `tarvik-host editor`: opens the plug-in's own editor in a JUCE window on an
// X display, drives it with real X input events and host-side changes, and
// prints what the host received; without actions it shows the editor until
// its window is closed or a signal comes. The command line, the actions and the
// control lookup in the UI description are plain functions, testable without
// a display.
#pragma once

#include "host_session.h"
#include "x_display.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::host::editor {

// A bad command line (exit status 2).
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Height of one row of the editor's open option-menu list; must match the GUI
// layer's own value (a test compares the two).
constexpr double popupRowHeight = 18.0;

enum class ActionKind { Wait, Shot, Grab, Diff, Drag, Click, Wheel, Type, Keys, Menu, Set, Program, Play };

enum Modifier : unsigned { ModShift = 1u, ModCtrl = 2u, ModAlt = 4u };

// One key of a keys action: a named key (Return, Home, ...) or the key that
// types a character, with modifiers held around it.
struct KeyStroke {
    std::optional<Key> key;   // none: the character's key
    char character = 0;
    unsigned modifiers = 0;

    bool operator==(const KeyStroke&) const = default;
};

struct Action {
    ActionKind kind = ActionKind::Wait;
    std::string text;         // the action as given
    std::string control;      // drag, click, wheel, type, keys, menu, diff: the control
    std::string argument;     // shot: file; grab, diff: grab name; type: text; menu: entry;
                              // set: parameter; program: name or index; play: signal
    std::string value;        // set: the value
    int milliseconds = 0;     // wait
    int dx = 0;               // drag
    int dy = 0;
    int steps = 0;            // wheel: positive up, negative down
    unsigned modifiers = 0;   // drag, click
    std::vector<KeyStroke> keys;  // keys: in order
};

// One --do text; throws CommandLineError for an unknown action or bad words.
Action parseAction(const std::string& text);
// "shift", "ctrl", "alt" joined by '+'; throws CommandLineError.
unsigned parseModifiers(const std::string& text);
// The words of a keys action after its control: a key name (Return, Enter,
// Escape, BackSpace, Delete, Home, End, Left, Right, Up, Down, Tab, Space;
// any case) or one character, either with modifiers before it (shift+Home,
// ctrl+a), presses that key; any other word types its characters in turn.
// Throws CommandLineError for a character that cannot be typed.
std::vector<KeyStroke> parseKeys(const std::vector<std::string>& words);

struct EditorOptions {
    std::string bundle;
    std::string uidesc;          // empty: the document this build generated
    double sampleRate = 48000.0;
    int blockSize = 256;
    double timeoutSeconds = 10.0;
    std::vector<Action> actions;
};

// The words after "editor"; throws CommandLineError.
EditorOptions parseCommandLine(const std::vector<std::string>& args);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

struct LayoutView {
    std::string viewClass;
    int tag = -1;
    Rect bounds;             // in the editor's coordinates

    // A text field that shows a parameter's value.
    bool isValueField() const;
};

// The views of the UI description's "Editor" template, in document order,
// with their rectangles in the editor's coordinates.
struct EditorLayout {
    int width = 0;
    int height = 0;
    std::vector<LayoutView> views;

    // Throws HostError for a file that cannot be read or parsed, or that has
    // no "Editor" template.
    static EditorLayout load(const std::string& path);
    static EditorLayout parse(const std::string& document, const std::string& where);
};

// The document this build generated (empty when the build did not say).
std::string defaultUidescPath();

struct ParameterName {
    std::uint32_t id = 0;
    std::string name;
};

struct ControlTarget {
    std::uint32_t id = 0;
    std::string parameterName;
    bool valueField = false;
    LayoutView view;
};

// NAME or NAME/text; the parameter by name (case, blanks, '_' and '-'
// ignored) or by id, then the first view of its tag (NAME: the first that is
// not a value field; NAME/text: the first value field). Throws HostError
// "unknown control" when either is missing.
ControlTarget findControl(const EditorLayout& layout, const std::vector<ParameterName>& parameters,
                          const std::string& control);

// An entry of a list by index or by text (compared like names); throws HostError.
int findEntry(const std::vector<std::string>& entries, const std::string& key);

struct Point {
    int x = 0;
    int y = 0;
};

// Where to click the row of an entry in the menu's open list, in the
// editor's coordinates: the rows lie directly below the menu. Throws
// HostError when the list would not fit below it (the GUI layer then places
// it elsewhere).
Point menuRowPoint(const EditorLayout& layout, const Rect& menu, int entry, int entryCount);

// Runs the command; prints its own errors and returns the exit status.
int runEditorCommand(const std::vector<std::string>& args);

}  // namespace tarvik::host::editor
