#include "x_display.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // the connection's resource-id mask
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef min
#undef max

namespace tarvik::host {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// While a guard lives, an X error becomes a quiet failure of the request that
// caused it (a window that vanished while it was being looked at) instead of
// the end of the process. The handler is process-wide, so the guard puts the
// previous one (JUCE's or the plug-in's) back after syncing its own requests.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

class ErrorGuard {
public:
    explicit ErrorGuard(Display* d) : display(d), previous(XSetErrorHandler(ignoreXError)) {}
    ~ErrorGuard()
    {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    ErrorGuard(const ErrorGuard&) = delete;
    ErrorGuard& operator=(const ErrorGuard&) = delete;

private:
    Display* display;
    XErrorHandler previous;
};

unsigned long clientBase(Display* d, unsigned long id)
{
    // A resource id carries its client's base in the bits outside the mask.
    return id & ~reinterpret_cast<struct _XDisplay*>(d)->resource_mask;
}

KeySym keysymOf(Key key)
{
    switch (key) {
    case Key::BackSpace: return XK_BackSpace;
    case Key::Return: return XK_Return;
    case Key::Shift: return XK_Shift_L;
    case Key::Control: return XK_Control_L;
    case Key::Alt: return XK_Alt_L;
    case Key::Escape: return XK_Escape;
    case Key::Delete: return XK_Delete;
    case Key::Home: return XK_Home;
    case Key::End: return XK_End;
    case Key::Left: return XK_Left;
    case Key::Right: return XK_Right;
    case Key::Up: return XK_Up;
    case Key::Down: return XK_Down;
    case Key::Tab: return XK_Tab;
    case Key::Space: return XK_space;
    }
    return NoSymbol;
}

int channelShift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const unsigned long bits = mask >> channelShift(mask);
    const unsigned long v = (pixel & mask) >> channelShift(mask);
    return static_cast<std::uint32_t>(bits == 255 ? v : (v * 255 + bits / 2) / bits);
}

}  // namespace

bool ScreenImage::isUniform() const
{
    return std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels.front(); });
}

XDisplay::XDisplay(const std::string& name)
{
    // This process is the host. JUCE installs its quiet X error handler only
    // in its own applications; without one, Xlib's default handler would end
    // the process on the first stray error of a host window (JUCE sets window
    // manager properties that a bare X server such as Xvfb does not know).
    XSetErrorHandler(ignoreXError);
    display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display == nullptr)
        throw XDisplayError("cannot open the X display '" + (name.empty() ? std::string("$DISPLAY") : name) + "'");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy(display), &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(dpy(display));
        display = nullptr;
        throw XDisplayError("the X display '" + name + "' has no XTEST extension for input events");
    }
    // JUCE looks the window-manager protocol atoms up without creating them
    // when it first connects. On a server that no window manager has touched
    // (a fresh Xvfb) they do not exist yet, and a request to close the
    // window (WM_DELETE_WINDOW) would go unnoticed; this connection, open
    // for the whole run, makes them first.
    for (const char* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS"})
        XInternAtom(dpy(display), atom, False);
    XSync(dpy(display), False);
}

XDisplay::~XDisplay()
{
    if (display != nullptr)
        XCloseDisplay(dpy(display));
}

std::string XDisplay::name() const { return DisplayString(dpy(display)); }

void XDisplay::sync() { XSync(dpy(display), False); }

void XDisplay::windowOrigin(unsigned long window, int& x, int& y)
{
    Window child = 0;
    x = y = 0;
    const ErrorGuard guard(dpy(display));
    XTranslateCoordinates(dpy(display), window, DefaultRootWindow(dpy(display)), 0, 0, &x, &y, &child);
}

bool XDisplay::foreignViewableBelow(unsigned long window, unsigned long ownBase, int depth)
{
    if (depth > 8)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy(display), window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy(display), children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        found = clientBase(dpy(display), children[i]) != ownBase
                || foreignViewableBelow(children[i], ownBase, depth + 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool XDisplay::hasForeignViewableDescendant(unsigned long window)
{
    const ErrorGuard guard(dpy(display));
    return foreignViewableBelow(window, clientBase(dpy(display), window), 0);
}

ScreenImage XDisplay::grab(int x, int y, int width, int height)
{
    ScreenImage image;
    image.width = std::max(0, width);
    image.height = std::max(0, height);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0u);

    Display* d = dpy(display);
    const int screenW = DisplayWidth(d, DefaultScreen(d));
    const int screenH = DisplayHeight(d, DefaultScreen(d));
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + image.width, screenW), y1 = std::min(y + image.height, screenH);
    if (x1 <= x0 || y1 <= y0)
        return image;
    const ErrorGuard guard(d);
    XImage* xi = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                           static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (xi == nullptr)
        throw XDisplayError("cannot read the screen's pixels");
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) {
            const unsigned long p = XGetPixel(xi, col - x0, row - y0);
            image.pixels[static_cast<std::size_t>(row - y) * image.width + (col - x)] =
                (channel(p, xi->red_mask) << 16) | (channel(p, xi->green_mask) << 8) | channel(p, xi->blue_mask);
        }
    XDestroyImage(xi);
    return image;
}

void XDisplay::movePointer(int x, int y)
{
    XTestFakeMotionEvent(dpy(display), DefaultScreen(dpy(display)), x, y, CurrentTime);
}

void XDisplay::button(int number, bool down)
{
    XTestFakeButtonEvent(dpy(display), static_cast<unsigned>(number), down ? True : False, CurrentTime);
}

void XDisplay::key(Key key, bool down)
{
    const KeyCode code = XKeysymToKeycode(dpy(display), keysymOf(key));
    if (code == 0)
        throw XDisplayError("the X keyboard map has no key for a needed key");
    XTestFakeKeyEvent(dpy(display), code, down ? True : False, CurrentTime);
}

bool XDisplay::findKey(char c, KeyChoice& choice)
{
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e)
        return false;
    // Printable ASCII characters are their own Latin-1 keysyms.
    const KeySym wanted = u;
    const KeyCode code = XKeysymToKeycode(dpy(display), wanted);
    if (code == 0)
        return false;
    for (int level = 0; level < 2; ++level)
        if (XkbKeycodeToKeysym(dpy(display), code, 0, level) == wanted) {
            choice.keycode = code;
            choice.shift = level == 1;
            return true;
        }
    return false;
}

bool XDisplay::canType(char c)
{
    KeyChoice choice;
    return findKey(c, choice);
}

bool XDisplay::needsShift(char c)
{
    KeyChoice choice;
    return findKey(c, choice) && choice.shift;
}

void XDisplay::characterKey(char c, bool down)
{
    KeyChoice choice;
    if (!findKey(c, choice))
        throw XDisplayError(std::string("the X keyboard map has no key that types '") + c + "'");
    XTestFakeKeyEvent(dpy(display), choice.keycode, down ? True : False, CurrentTime);
}

}  // namespace tarvik::host
