#pragma once

// The process's one X connection, shared by every X11 frame and counted:
// the first acquire opens it (on $DISPLAY), the last release closes it.
// Everything runs on the UI thread.

#include "vstgui/platform/x11/x11events.h"

#include <vector>

typedef struct _XDisplay Display;

namespace VSTGUI {

class X11PlatformFrame;

class X11Display
{
public:
	// The shared connection with one more reference, or null when no X
	// server can be reached.
	static X11Display* acquire ();
	void release ();
	// The open connection, or null (tests check the sharing through it).
	static X11Display* current ();

	Display* get () const { return display; }
	int getFileDescriptor () const;
	int32 getNumReferences () const { return references; }
	const X11::ModifierMasks& getModifierMasks () const { return modifierMasks; }
	unsigned long getWakeUpAtom () const { return wakeUpAtom; }
	unsigned long getXEmbedInfoAtom () const { return xembedInfoAtom; }

	void addFrame (X11PlatformFrame* frame);
	void removeFrame (X11PlatformFrame* frame);

	// Reads every pending event and hands it to the frame of its window, then
	// paints every dirty frame and flushes. Re-entrant calls do nothing.
	void dispatchEvents ();
	bool isDispatching () const { return dispatching; }
	// Makes the connection's descriptor readable soon (a message to window,
	// one of the frames), so that the run loop calls dispatchEvents. At most
	// one such message is in flight.
	void requestDispatch (unsigned long window);

	// Collects the X errors of this connection (instead of Xlib's default,
	// which ends the process) while it exists; errors of other connections
	// go to the handler that was installed before.
	class ErrorTrap
	{
	public:
		explicit ErrorTrap (X11Display& display);
		~ErrorTrap ();
		ErrorTrap (const ErrorTrap&) = delete;
		ErrorTrap& operator= (const ErrorTrap&) = delete;
		// Waits for the server to process every request so far; true when one
		// of them failed since the trap was set.
		bool failed ();

	private:
		X11Display& display;
		unsigned long firstSerial;
	};

private:
	explicit X11Display (Display* display);
	~X11Display ();
	void readModifierMasks ();

	Display* display;
	int32 references {0};
	X11::ModifierMasks modifierMasks;
	unsigned long wakeUpAtom {0};
	unsigned long xembedInfoAtom {0};
	std::vector<X11PlatformFrame*> frames;
	bool dispatching {false};
	unsigned long wakeUpWindow {0}; // target of the message in flight, or 0
};

} // VSTGUI
