#pragma once

// Root of a view tree, placed in a platform window (or offscreen).
//
// Event path (platform and synthetic events alike): the point in frame
// pixels is mapped through the inverse of the frame's transform; mouse down
// and moved go first to the mouse observers, and an observer answering
// kMouseEventHandled consumes the event. Then a modal view (popup) gets
// everything; otherwise a press outside the focus view takes the focus away
// (committing an open text field), and the view tree handles the event: the
// view that takes a press gets the moves and the release.

#include "vstgui/cviewcontainer.h"
#include "vstgui/platform/iplatformframe.h"

#include <functional>
#include <memory>
#include <vector>

namespace VSTGUI {

class CFrame;

//------------------------------------------------------------------------
// What a frame's event leads to may close its editor and let it go: a host
// that closes the view from inside an edit the editor reports. The code that
// handles the event still runs on the editor then, so an editor let go
// while a frame handles an event is destroyed once the outermost event
// handling has returned. UI thread only.
bool isHandlingFrameEvent ();
// Runs work now, or, while a frame handles an event, once the outermost
// event handling has returned.
void afterFrameEvents (std::function<void ()> work);

//------------------------------------------------------------------------
class VSTGUIEditorInterface
{
public:
	virtual ~VSTGUIEditorInterface () = default;

	virtual void doIdleStuff () {}
	// kCircularMode, kRelativCircularMode or kLinearMode; -1: the default
	// (circular).
	virtual int32 getKnobMode () const { return -1; }
	virtual void beginEdit (int32 /*index*/) {}
	virtual void endEdit (int32 /*index*/) {}
	virtual bool beforeSizeChange (const CRect& /*newSize*/, const CRect& /*oldSize*/) { return true; }
	virtual CFrame* getFrame () const { return frame; }

protected:
	VSTGUIEditorInterface () = default;

	CFrame* frame {nullptr};
};

//------------------------------------------------------------------------
class IMouseObserver
{
public:
	virtual ~IMouseObserver () = default;
	virtual void onMouseEntered (CView* view, CFrame* frame) = 0;
	virtual void onMouseExited (CView* view, CFrame* frame) = 0;
	// where: frame coordinates after the inverse of the frame's transform.
	virtual CMouseEventResult onMouseMoved (CFrame* /*frame*/, const CPoint& /*where*/,
	                                        const CButtonState& /*buttons*/)
	{
		return kMouseEventNotHandled;
	}
	virtual CMouseEventResult onMouseDown (CFrame* /*frame*/, const CPoint& /*where*/,
	                                       const CButtonState& /*buttons*/)
	{
		return kMouseEventNotHandled;
	}
};

class IKeyboardHook
{
public:
	virtual ~IKeyboardHook () = default;
	// 1: consumed; -1: not handled.
	virtual int32 onKeyDown (const VstKeyCode& code, CFrame* frame) = 0;
	virtual int32 onKeyUp (const VstKeyCode& code, CFrame* frame) = 0;
};

class IViewAddedRemovedObserver
{
public:
	virtual ~IViewAddedRemovedObserver () = default;
	virtual void onViewAdded (CFrame* frame, CView* view) = 0;
	virtual void onViewRemoved (CFrame* frame, CView* view) = 0;
};

//------------------------------------------------------------------------
class CFrame : public CViewContainer, public IPlatformFrameCallback
{
public:
	// The editor is held by raw pointer (never remembered).
	CFrame (const CRect& size, VSTGUIEditorInterface* editor);
	~CFrame () override;

	// Opens the frame in parent (a native window of platformType). A null
	// parent opens the offscreen backend. Afterwards the frame counts as
	// attached: views added from now on are reported to the observer. When no
	// backend exists for the type, the frame opens offscreen and the answer
	// is false.
	bool open (void* parent, PlatformType platformType = kDefaultNative, IPlatformFrameConfig* config = nullptr);
	// Removes every view (reported to the observer) and closes the platform
	// window. The frame object stays (release it with forget). May be called
	// while the frame handles an event: the event's handling goes on with
	// detached views and no platform window.
	void close ();
	bool isOpen () const { return platformFrame != nullptr; }
	IPlatformFrame* getPlatformFrame () const { return platformFrame.get (); }

	// Frame size in pixels. False when unchanged or refused by the editor's
	// beforeSizeChange.
	bool setSize (CCoord width, CCoord height);
	void setViewSize (const CRect& rect, bool invalid = true) override;

	VSTGUIEditorInterface* getEditor () const { return editor; }
	// The editor's knob mode; circular without an editor or for -1.
	int32 getKnobMode () const;
	// Relayed to the editor (a control's first begin and last end).
	void beginEdit (int32 index);
	void endEdit (int32 index);
	// Invalidates every dirty (and visible) view.
	void idle ();

	// observers (raw pointers; callers unregister before they go)
	void registerMouseObserver (IMouseObserver* observer);
	void unregisterMouseObserver (IMouseObserver* observer);
	void registerKeyboardHook (IKeyboardHook* hook);
	void unregisterKeyboardHook (IKeyboardHook* hook);
	// One observer; a new one replaces the previous (null removes).
	void setViewAddedRemovedObserver (IViewAddedRemovedObserver* observer) { viewObserver = observer; }
	IViewAddedRemovedObserver* getViewAddedRemovedObserver () const { return viewObserver; }
	void registerViewAddedRemovedObserver (IViewAddedRemovedObserver* observer) { viewObserver = observer; }
	void unregisterViewAddedRemovedObserver (IViewAddedRemovedObserver* observer);

	void enableTooltips (bool state, uint32 delayTimeInMs = 1000);
	bool tooltipsEnabled () const { return tooltips; }
	uint32 getTooltipDelay () const { return tooltipDelay; }
	void setFocusDrawingEnabled (bool state) { focusDrawing = state; }
	bool focusDrawingEnabled () const { return focusDrawing; }

	// Focus view (keys go to it). Changing it calls looseFocus on the old one
	// and takeFocus on the new one. While a focus view or a modal view is
	// there, the platform window holds the keyboard focus; once neither is,
	// it gives the focus back (after a mouse press: once the press has been
	// handled, so that a click from one field into another keeps it).
	void setFocusView (CView* view);
	CView* getFocusView () const { return focusView; }

	// Modal overlay (popup list): drawn above everything, gets every mouse and
	// key event (with the platform's pointer grab, also the presses outside
	// the frame); it is not reported to the view observer. The frame remembers
	// it; null closes it. False when another modal view is open. A loss of the
	// platform window's focus closes it.
	bool setModalView (CView* view);
	CView* getModalView () const { return modalView; }

	// Called by views on attach and detach (reported to the observer).
	void onViewAdded (CView* view);
	void onViewRemoved (CView* view);

	// CView / CViewContainer
	CFrame* getFrame () const override { return const_cast<CFrame*> (this); }
	void invalidRect (const CRect& rect) override;
	void invalidChildRect (const CRect& rect) override;
	void drawRect (CDrawContext* context, const CRect& updateRect) override;
	// The frame's own handlers take frame pixels; see the event path above.
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseExited (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;
	using CViewContainer::onWheel;
	int32 onKeyDown (VstKeyCode& keyCode) override;
	int32 onKeyUp (VstKeyCode& keyCode) override;
	bool removeAll (bool withForget = true) override;

	// IPlatformFrameCallback (also the entry points for synthetic events)
	bool platformDrawRect (CDrawContext* context, const CRect& rect) override;
	CMouseEventResult platformOnMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult platformOnMouseExited (CPoint& where, const CButtonState& buttons) override;
	bool platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                           const CButtonState& buttons) override;
	bool platformOnKeyDown (VstKeyCode& keyCode) override;
	bool platformOnKeyUp (VstKeyCode& keyCode) override;
	void platformOnActivate (bool state) override;
	void platformOnFocusLost () override;

protected:
	void beforeDelete () override;

private:
	// Keeps the frame alive while it handles an event and counts the event
	// for isHandlingFrameEvent.
	class EventScope;

	void detachAll ();
	CPoint toContent (const CPoint& framePoint) const;
	// Offers a mouse event (content coordinates) to the mouse observers in
	// turn, skipping one that an earlier observer removed; true when one
	// handled it.
	using MouseObserverCall = CMouseEventResult (IMouseObserver::*) (CFrame*, const CPoint&, const CButtonState&);
	bool anObserverTakesMouse (const CPoint& where, const CButtonState& buttons, MouseObserverCall call);
	// A key goes to the keyboard hooks first (one that an earlier hook removed
	// is skipped), then to the modal view, or else to the focus view.
	using KeyHookCall = int32 (IKeyboardHook::*) (const VstKeyCode&, CFrame*);
	using KeyViewCall = int32 (CView::*) (VstKeyCode&);
	int32 dispatchKey (VstKeyCode& keyCode, KeyHookCall hookCall, KeyViewCall viewCall);
	// The platform window's keyboard focus follows the focus and modal views.
	void takeKeyboard ();
	void releaseKeyboardWhenUnused ();

	VSTGUIEditorInterface* editor;
	std::unique_ptr<IPlatformFrame> platformFrame;
	std::vector<IMouseObserver*> mouseObservers;
	std::vector<IKeyboardHook*> keyboardHooks;
	IViewAddedRemovedObserver* viewObserver {nullptr};
	CView* focusView {nullptr};
	CView* modalView {nullptr};
	bool modalHasMouse {false};
	bool tooltips {false};
	uint32 tooltipDelay {1000};
	bool focusDrawing {false};
	bool closing {false};
	bool keyboardTaken {false};
	int32 keyboardHeld {0}; // no release while a mouse press is handled
	int32 silentAttach {0};
};

} // VSTGUI
