#pragma once

// Synthetic input for an embedded window: events sent straight to the window
// (XSendEvent) and flushed, as a test drives a view without the server's
// pointer or focus; and real input through the server (XTEST), which goes
// where the pointer and the keyboard focus are, as a user's does. Include
// after everything else, like Xlib itself (it defines None, Bool, Status, ...).

#include <X11/Xlib.h>

namespace TarvikTest {

// Sends the event to the window with the given event mask.
void sendToWindow (Display* display, Window window, XEvent event, long mask);

// A button press or release (type ButtonPress or ButtonRelease) at a window pixel.
void sendButton (Display* display, Window window, int type, unsigned int number, unsigned int state, int x,
                 int y);

// A pointer motion to a window pixel.
void sendMotion (Display* display, Window window, unsigned int state, int x, int y);

// A key press of the key the server's keyboard map gives the symbol.
void sendKeyPress (Display* display, Window window, KeySym sym, unsigned int state);

// Real input (XTEST), flushed. A click moves the pointer to a root pixel,
// then presses and releases the button back to back, with no delay between
// them (as a touchpad tap gives).
bool hasXTest (Display* display);
void fakeClick (Display* display, int rootX, int rootY, unsigned int button = 1);
// A pointer motion to a root pixel, and a press (down) or release of a
// button where the pointer is; flushed.
void fakeMotion (Display* display, int rootX, int rootY);
void fakeButton (Display* display, unsigned int button, bool down);
// A press and release of the key the server's keyboard map gives the symbol.
void fakeKey (Display* display, KeySym sym);

// The window's only child (an embedded editor's own window) once the server
// has handled every request sent so far; 0 when it has none or several.
Window onlyChildOf (Display* display, Window window);

} // namespace TarvikTest
