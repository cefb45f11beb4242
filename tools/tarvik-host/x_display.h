// The tool's own connection to the X display: real input events through the
// XTEST extension, window positions and the screen's pixels. Kept apart from
// the JUCE code because Xlib's headers define macros (None, Bool, KeyPress...)
// that collide with JUCE's names; this header includes no X header.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::host {

class XDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pixels of a screen rectangle, row by row, as 0xRRGGBB.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // True when every pixel has the same colour (an unpainted window).
    bool isUniform() const;
};

enum class Key {
    BackSpace, Return, Shift, Control, Alt,
    Escape, Delete, Home, End, Left, Right, Up, Down, Tab, Space
};

class XDisplay {
public:
    // Opens the display (an empty name means $DISPLAY); throws XDisplayError
    // when it cannot be opened or has no XTEST extension.
    explicit XDisplay(const std::string& name);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    std::string name() const;

    // Waits until the server has handled every request sent so far, fake input
    // included, so that the events are on their way to their clients.
    void sync();

    // Position of the window's top-left corner on the root window.
    void windowOrigin(unsigned long window, int& x, int& y);
    // True when the window holds, at any depth, a viewable window that another
    // client made (an embedded editor's own window).
    bool hasForeignViewableDescendant(unsigned long window);

    // The screen's pixels in a rectangle of the root window, clipped to the
    // screen (pixels outside it read as 0).
    ScreenImage grab(int x, int y, int width, int height);

    void movePointer(int x, int y);
    void button(int number, bool down);
    void key(Key key, bool down);
    // Whether a key of the keyboard map types the character, and whether
    // that key needs Shift for it.
    bool canType(char c);
    bool needsShift(char c);
    // Presses or releases the key that types the character (Shift is the
    // caller's); throws XDisplayError when no key types it.
    void characterKey(char c, bool down);

private:
    struct KeyChoice {
        unsigned keycode = 0;
        bool shift = false;
    };
    bool findKey(char c, KeyChoice& choice);
    bool foreignViewableBelow(unsigned long window, unsigned long ownBase, int depth);

    void* display = nullptr;  // Display*
};

}  // namespace tarvik::host
