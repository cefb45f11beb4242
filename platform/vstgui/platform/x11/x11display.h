#pragma once

// The process's one X connection, shared by every X11 frame and counted:
// the first acquire opens it (on $DISPLAY), the last release closes it.
// Everything runs on the UI thread.
//
// The connection's descriptor and its wake-up descriptor are registered
// once, through the run loop of one frame, whatever the number of frames and
// the loops they came with (a host loop refuses a descriptor twice, and
// several loop objects may stand for one host loop): see SharedDescriptors.
// Its dispatch serves every frame.

#include "vstgui/platform/x11/x11events.h"
#include "vstgui/runloop.h"

#include <memory>
#include <vector>

typedef struct _XDisplay Display;
typedef struct _cairo_device cairo_device_t;

namespace VSTGUI {

class SharedDescriptors;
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
	// Becomes readable when the connection needs a dispatch that the X
	// descriptor alone would not announce (see requestDispatch).
	int getWakeUpFileDescriptor () const { return wakeUpFd; }
	unsigned long getXEmbedInfoAtom () const { return xembedInfoAtom; }

	// cairo's device for this connection (from a frame's window surface);
	// finished before the connection closes, so that its caches go with it.
	void setCairoDevice (cairo_device_t* device);

	// The frame takes part in dispatches from now on; loop is the run loop it
	// opened with (which must outlive its removal). The connection's
	// descriptors are registered with loop when no frame's loop holds them.
	// False (and the frame is not added) when loop refuses them.
	bool addFrame (X11PlatformFrame* frame, IRunLoop* loop);
	// When the registration was made through the frame's run loop, it moves
	// to another frame's, or goes with the last frame. When the loops of all
	// the others refuse it, they get no events (until a frame whose loop
	// takes it opens): a line on the standard error stream says so, and
	// receivesEvents answers false.
	void removeFrame (X11PlatformFrame* frame);
	// The open frames get events: a run loop holds the registration.
	bool receivesEvents () const;
	// For tests: the run loop that holds the registration, or null.
	IRunLoop* getRegisteredLoop () const;
	// The open frame whose window this is, or null.
	X11PlatformFrame* findFrame (unsigned long window) const;

	// Reads every pending event and hands it to the frame of its window, then
	// paints every dirty frame and flushes. Re-entrant calls do nothing.
	void dispatchEvents ();
	bool isDispatching () const { return dispatching; }
	// Makes the wake-up descriptor readable, so that the run loop calls
	// dispatchEvents soon: a frame became dirty outside a dispatch, or Xlib
	// read events into its queue (any flush or round trip may), where they no
	// longer make the X descriptor readable.
	void requestDispatch ();
	// requestDispatch when events wait in Xlib's queue (outside a dispatch).
	void checkQueue ();

	// The connection broke (the server went away); Xlib would end the process
	// after this. Its descriptors leave the run loops, so no dispatch runs any
	// more (Xlib takes only a few more requests on a broken connection), the
	// open frames stay blank until they close, and frames that open fail. A
	// line on the standard error stream says so.
	void connectionLost ();

	// Collects the X errors of this connection (instead of Xlib's default,
	// which ends the process) while it exists; errors of other connections
	// go down the handlers that were installed before ours.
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

	struct Dispatcher : IRunLoopEventHandler
	{
		explicit Dispatcher (X11Display* d) : display (d) {}
		void onEvent () override { display->dispatchEvents (); }
		X11Display* display;
	};

	Display* display;
	int32 references {0};
	X11::ModifierMasks modifierMasks;
	cairo_device_t* cairoDevice {nullptr};
	int wakeUpFd {-1};
	bool wakeUpPending {false};
	unsigned long xembedInfoAtom {0};
	std::vector<X11PlatformFrame*> frames;
	bool dispatching {false};
	Dispatcher dispatcher {this};
	std::unique_ptr<SharedDescriptors> loopRegistrations;
};

} // VSTGUI
