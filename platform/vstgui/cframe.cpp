/*
 * Implements the root of a view tree: opening and closing its platform or offscreen backend,
 * sizing, focus and modal overlay, and the routing of mouse and key events. Each event handler
 * holds an EventScope, which keeps the frame alive and counts nesting; work queued with
 * afterFrameEvents runs when the outermost scope ends. The platform window holds keyboard focus
 * while a focus or modal view exists and gives it back through releaseKeyboardWhenUnused. Backends
 * come from a per-type factory map, else the native creator, else offscreen.
 */
#include "vstgui/cframe.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/debug.h"
#include "vstgui/platform/offscreen/offscreenframe.h"

#include <algorithm>
#include <map>

namespace VSTGUI {

//------------------------------------------------------------------------
// platform factories
//------------------------------------------------------------------------
namespace {

// Factories registered per platform type; open asks these before the native creator.
std::map<PlatformType, PlatformFrameFactory>& factories ()
{
	static std::map<PlatformType, PlatformFrameFactory> map;
	return map;
}

template <class T>
bool contains (const std::vector<T*>& list, T* item)
{
	return std::find (list.begin (), list.end (), item) != list.end ();
}

// Nesting depth of event handling across all frames; UI thread only.
int frameEventDepth = 0;

std::vector<std::function<void ()>>& workAfterFrameEvents ()
{
	static std::vector<std::function<void ()>> work;
	return work;
}

} // namespace

bool isHandlingFrameEvent ()
{
	return frameEventDepth > 0;
}

void afterFrameEvents (std::function<void ()> work)
{
	if (!work)
		return;
	// Outside any event handling nothing is pending, so the work runs at once.
	if (frameEventDepth == 0)
		work ();
	else
		workAfterFrameEvents ().push_back (std::move (work));
}

class CFrame::EventScope
{
public:
	explicit EventScope (CFrame* f) : frame (f) { ++frameEventDepth; }
	~EventScope ()
	{
		frame = nullptr; // a frame closed and let go meanwhile goes first
		// Only the outermost scope drains the queue; inner scopes just lower the count.
		if (--frameEventDepth > 0)
			return;
		auto& pending = workAfterFrameEvents ();
		// Runs queued work in order, removing each item before calling it; the depth is already 0
		// here, so work that calls afterFrameEvents runs its new work at once.
		while (!pending.empty ())
		{
			std::function<void ()> work = std::move (pending.front ());
			pending.erase (pending.begin ());
			work ();
		}
	}
	EventScope (const EventScope&) = delete;
	EventScope& operator= (const EventScope&) = delete;

private:
	SharedPointer<CFrame> frame;
};

void registerPlatformFrameFactory (PlatformType type, PlatformFrameFactory factory)
{
	// An empty factory removes the registration, so native creation applies again.
	if (factory)
		factories ()[type] = factory;
	else
		factories ().erase (type);
}

PlatformFrameFactory getPlatformFrameFactory (PlatformType type)
{
	auto it = factories ().find (type);
	return it == factories ().end () ? nullptr : it->second;
}

PlatformType resolvePlatformType (PlatformType type)
{
#if defined(__linux__)
	// On Linux a default or HWND request becomes an X11 embed window ID; on Windows only the
	// default maps to HWND.
	if (type == kDefaultNative || type == kHWND)
		return kX11EmbedWindowID;
#elif defined(_WIN32)
	if (type == kDefaultNative)
		return kHWND;
#endif
	return type;
}

//------------------------------------------------------------------------
CFrame::CFrame (const CRect& s, VSTGUIEditorInterface* pEditor) : CViewContainer (s), editor (pEditor) {}

CFrame::~CFrame ()
{
	// deleted directly instead of through forget
	if (platformFrame || isAttached ())
		close ();
}

void CFrame::beforeDelete ()
{
	close ();
	CViewContainer::beforeDelete ();
}

bool CFrame::open (void* parent, PlatformType platformType, IPlatformFrameConfig* config)
{
	// Opening twice is refused; close first.
	if (platformFrame)
		return false;
	bool result = true;
	IPlatformFrame* backend = nullptr;
	if (parent)
	{
		const PlatformType type = resolvePlatformType (platformType);
		if (auto factory = getPlatformFrameFactory (type))
			backend = factory (this, size, parent, type, config);
		else
			backend = createNativePlatformFrame (this, size, parent, type, config);
		// Stays true with a null parent, so only a failed creation for a real parent yields false.
		result = backend != nullptr;
	}
	if (!backend)
		backend = createOffscreenPlatformFrame (this, size, nullptr, kOffscreen, config);
	platformFrame.reset (backend);
	// Marks the container attached with no parent, so later additions are reported and
	// invalidation reaches the platform frame.
	CViewContainer::attached (nullptr);
	invalid ();
	return result;
}

void CFrame::close ()
{
	// Re-entry from callbacks during teardown returns at once.
	if (closing)
		return;
	closing = true;
	focusView = nullptr; // no commit while the editor goes away
	setModalView (nullptr);
	clearMouseDownView ();
	removeAll (true);
	CViewContainer::removed (nullptr);
	if (keyboardTaken && platformFrame)
		platformFrame->releaseFocus ();
	keyboardTaken = false;
	platformFrame.reset ();
	closing = false;
}

bool CFrame::setSize (CCoord width, CCoord height)
{
	// Keeps the top-left corner; e.g. a frame at (10,20) resized to 300x200 becomes
	// (10,20,310,220).
	CRect newSize (size.left, size.top, size.left + width, size.top + height);
	if (newSize == size)
		return false;
	if (editor && !editor->beforeSizeChange (newSize, size))
		return false;
	setViewSize (newSize, true);
	return true;
}

void CFrame::setViewSize (const CRect& rect, bool doInvalid)
{
	// The container's own invalidation is suppressed; the frame invalidates once, after the
	// platform window has its new size.
	CViewContainer::setViewSize (rect, false);
	if (platformFrame)
		platformFrame->setSize (rect);
	if (doInvalid)
		invalid ();
}

int32 CFrame::getKnobMode () const
{
	if (!editor)
		return kCircularMode;
	const int32 mode = editor->getKnobMode ();
	return mode == -1 ? static_cast<int32> (kCircularMode) : mode;
}

void CFrame::beginEdit (int32 index)
{
	if (editor)
		editor->beginEdit (index);
}

void CFrame::endEdit (int32 index)
{
	if (editor)
		editor->endEdit (index);
}

void CFrame::idle ()
{
	if (!isAttached ())
		return;
	auto check = [] (CView* view) {
		if (view->isDirty () && view->isVisible ())
			view->invalid ();
	};
	forEachDescendant (check);
	// The modal view is not a child of the frame, so forEachDescendant misses it and it is checked
	// separately.
	if (modalView)
	{
		check (modalView);
		if (auto* c = dynamic_cast<CViewContainer*> (modalView))
			c->forEachDescendant (check);
	}
}

void CFrame::registerMouseObserver (IMouseObserver* observer)
{
	// Null and duplicates are ignored, so each observer is called once per event.
	if (observer && !contains (mouseObservers, observer))
		mouseObservers.push_back (observer);
}

void CFrame::unregisterMouseObserver (IMouseObserver* observer)
{
	mouseObservers.erase (std::remove (mouseObservers.begin (), mouseObservers.end (), observer),
	                      mouseObservers.end ());
}

void CFrame::registerKeyboardHook (IKeyboardHook* hook)
{
	if (hook && !contains (keyboardHooks, hook))
		keyboardHooks.push_back (hook);
}

void CFrame::unregisterKeyboardHook (IKeyboardHook* hook)
{
	keyboardHooks.erase (std::remove (keyboardHooks.begin (), keyboardHooks.end (), hook), keyboardHooks.end ());
}

void CFrame::unregisterViewAddedRemovedObserver (IViewAddedRemovedObserver* observer)
{
	if (viewObserver == observer)
		viewObserver = nullptr;
}

void CFrame::enableTooltips (bool state, uint32 delayTimeInMs)
{
	tooltips = state;
	tooltipDelay = delayTimeInMs;
}

void CFrame::setFocusView (CView* view)
{
	if (view == focusView)
		return;
	// Losing the focus commits an open field, which may close the frame and
	// release the field while it runs.
	SharedPointer<CView> old (focusView);
	focusView = view;
	if (old)
		old->looseFocus ();
	// Checked again because looseFocus may have changed the focus; then that newer choice stands
	// and view gets no takeFocus.
	if (focusView == view && view)
	{
		view->takeFocus ();
		takeKeyboard ();
	}
	else
		releaseKeyboardWhenUnused ();
}

void CFrame::takeKeyboard ()
{
	keyboardTaken = true;
	if (platformFrame)
		platformFrame->takeFocus ();
}

void CFrame::releaseKeyboardWhenUnused ()
{
	// Any of these still needing keys, or a press in progress, keeps the platform focus.
	if (!keyboardTaken || focusView || modalView || keyboardHeld > 0)
		return;
	keyboardTaken = false;
	if (platformFrame)
		platformFrame->releaseFocus ();
}

bool CFrame::setModalView (CView* view)
{
	// Setting the same view again succeeds without change.
	if (view == modalView)
		return true;
	if (view && modalView)
		return false;
	if (modalView)
	{
		// Cleared before removed runs so re-entrant calls see no modal view; silentAttach hides
		// the detach from the view observer.
		CView* old = modalView;
		old->invalid ();
		modalView = nullptr;
		modalHasMouse = false;
		++silentAttach;
		if (old->isAttached ())
			old->removed (this);
		--silentAttach;
		old->setParentView (nullptr);
		// Releases the reference taken when it was set.
		old->forget ();
	}
	if (view)
	{
		if (view->getParentView ())
		{
			vstgui_assert (false, "modal view already has a parent");
			return false;
		}
		// The frame's own reference, released in the branch above.
		view->remember ();
		modalView = view;
		view->setParentView (this);
		if (isAttached ())
		{
			++silentAttach;
			view->attached (this);
			--silentAttach;
			view->invalid ();
		}
		takeKeyboard ();
		if (platformFrame)
			platformFrame->grabPointer ();
	}
	else
	{
		if (platformFrame)
			platformFrame->releasePointer ();
		releaseKeyboardWhenUnused ();
	}
	return true;
}

void CFrame::onViewAdded (CView* view)
{
	// Modal attach and detach run with silentAttach above 0, so they are not reported.
	if (silentAttach == 0 && viewObserver)
		viewObserver->onViewAdded (this, view);
}

void CFrame::onViewRemoved (CView* view)
{
	// A removed focus view is dropped without looseFocus, so the frame never points at a detached
	// view.
	if (view == focusView)
		focusView = nullptr;
	if (silentAttach == 0 && viewObserver)
		viewObserver->onViewRemoved (this, view);
}

bool CFrame::removeAll (bool withForget)
{
	// Cleared first so no release goes to a removed view.
	clearMouseDownView ();
	return CViewContainer::removeAll (withForget);
}

void CFrame::invalidRect (const CRect& rect)
{
	// Empty rects and unopened or detached frames send nothing to the platform.
	if (platformFrame && isAttached () && !rect.isEmpty ())
		platformFrame->invalidRect (rect);
}

void CFrame::invalidChildRect (const CRect& rect)
{
	if (!isAttached ())
		return;
	// Mapped to frame coordinates and clipped to the frame's size, so a rect wholly outside
	// invalidates nothing.
	CRect r = childrenToParent (rect);
	r.bound (size);
	if (!r.isEmpty ())
		invalidRect (r);
}

void CFrame::drawRect (CDrawContext* context, const CRect& updateRect)
{
	CViewContainer::drawRect (context, updateRect);
	// The modal view draws after the tree, so it sits on top.
	if (!modalView || !modalView->isVisible ())
		return;
	// Frame to content coordinates: undo the origin, then apply the inverse transform.
	CRect local (updateRect);
	local.offset (-size.left, -size.top);
	local = transform.inverse ().transformed (local);
	if (!modalView->checkUpdate (local))
		return;
	// The forward mapping, so the modal view draws where its events are mapped from.
	CGraphicsTransform toParent;
	toParent.translate (size.left, size.top);
	toParent.concat (transform);
	CDrawContext::Transform scope (*context, toParent);
	CRect area (local);
	area.bound (modalView->getViewSize ());
	context->saveGlobalState ();
	context->setClipRect (area);
	modalView->drawRect (context, area);
	context->restoreGlobalState ();
}

CPoint CFrame::toContent (const CPoint& framePoint) const
{
	CPoint p (framePoint);
	return parentToChildren (p);
}

bool CFrame::anObserverTakesMouse (const CPoint& where, const CButtonState& buttons, MouseObserverCall call)
{
	// A copy, because observers may change the list while being called.
	for (auto* observer : std::vector<IMouseObserver*> (mouseObservers))
	{
		if (!contains (mouseObservers, observer))
			continue;
		if ((observer->*call) (this, where, buttons) == kMouseEventHandled)
			return true;
	}
	return false;
}

CMouseEventResult CFrame::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	EventScope scope (this);
	// The release check runs on scope exit, after the tree may have set a new focus view.
	struct KeyboardHold
	{
		explicit KeyboardHold (CFrame& f) : frame (f) { ++frame.keyboardHeld; }
		~KeyboardHold ()
		{
			--frame.keyboardHeld;
			frame.releaseKeyboardWhenUnused ();
		}
		CFrame& frame;
	} hold (*this);
	const CPoint p = toContent (where);
	if (anObserverTakesMouse (p, buttons, &IMouseObserver::onMouseDown))
		return kMouseEventHandled;
	if (modalView)
	{
		// Kept alive for the call, since handling may close the modal view.
		SharedPointer<CView> modal (modalView);
		CPoint mp (p);
		const auto result = modal->onMouseDown (mp, buttons);
		// True only when the same modal view is still open and took the press.
		modalHasMouse = modalView == modal.get () &&
		                (result == kMouseEventHandled || result == kMouseMoveEventHandledButDontNeedMoreEvents);
		return result;
	}
	if (focusView)
	{
		// Focus is lost only for a press outside its rect in its own coordinates; e.g. a click
		// inside a focused text field keeps editing.
		CPoint fp (p);
		focusView->frameToLocal (fp);
		if (!focusView->getViewSize ().pointInside (fp))
			setFocusView (nullptr);
	}
	return CViewContainer::onMouseDown (where, buttons);
}

CMouseEventResult CFrame::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	EventScope scope (this);
	const CPoint p = toContent (where);
	if (anObserverTakesMouse (p, buttons, &IMouseObserver::onMouseMoved))
		return kMouseEventHandled;
	if (modalView)
	{
		SharedPointer<CView> modal (modalView);
		CPoint mp (p);
		return modal->onMouseMoved (mp, buttons);
	}
	return CViewContainer::onMouseMoved (where, buttons);
}

CMouseEventResult CFrame::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	EventScope scope (this);
	if (modalView)
	{
		SharedPointer<CView> modal (modalView);
		CPoint mp = toContent (where);
		// A release ends the modal view's press whatever its handler answers.
		modalHasMouse = false;
		return modal->onMouseUp (mp, buttons);
	}
	return CViewContainer::onMouseUp (where, buttons);
}

CMouseEventResult CFrame::onMouseExited (CPoint&, const CButtonState&)
{
	return kMouseEventHandled;
}

bool CFrame::onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                      const CButtonState& buttons)
{
	EventScope scope (this);
	if (modalView)
	{
		SharedPointer<CView> modal (modalView);
		return modal->onWheel (toContent (where), axis, distance, buttons);
	}
	return CViewContainer::onWheel (where, axis, distance, buttons);
}

int32 CFrame::onKeyDown (VstKeyCode& keyCode)
{
	return dispatchKey (keyCode, &IKeyboardHook::onKeyDown, &CView::onKeyDown);
}

int32 CFrame::onKeyUp (VstKeyCode& keyCode)
{
	return dispatchKey (keyCode, &IKeyboardHook::onKeyUp, &CView::onKeyUp);
}

int32 CFrame::dispatchKey (VstKeyCode& keyCode, KeyHookCall hookCall, KeyViewCall viewCall)
{
	EventScope scope (this);
	// A copy, so hooks can unregister during the call; only 1 consumes the key.
	for (auto* hook : std::vector<IKeyboardHook*> (keyboardHooks))
		if (contains (keyboardHooks, hook) && (hook->*hookCall) (keyCode, this) == 1)
			return 1;
	// The modal view takes keys ahead of the focus view; -1 when neither exists.
	if (CView* target = modalView ? modalView : focusView)
	{
		SharedPointer<CView> keep (target);
		return (target->*viewCall) (keyCode);
	}
	return -1;
}

//------------------------------------------------------------------------
bool CFrame::platformDrawRect (CDrawContext* context, const CRect& rect)
{
	// Without a context nothing is drawn and false goes back to the platform.
	if (!context)
		return false;
	// Clipped to the platform's dirty rect, and restored afterwards so the context is left as it
	// came.
	context->saveGlobalState ();
	context->setClipRect (rect);
	drawRect (context, rect);
	context->restoreGlobalState ();
	return true;
}

CMouseEventResult CFrame::platformOnMouseDown (CPoint& where, const CButtonState& buttons)
{
	return onMouseDown (where, buttons);
}

CMouseEventResult CFrame::platformOnMouseMoved (CPoint& where, const CButtonState& buttons)
{
	return onMouseMoved (where, buttons);
}

CMouseEventResult CFrame::platformOnMouseUp (CPoint& where, const CButtonState& buttons)
{
	return onMouseUp (where, buttons);
}

CMouseEventResult CFrame::platformOnMouseExited (CPoint& where, const CButtonState& buttons)
{
	return onMouseExited (where, buttons);
}

bool CFrame::platformOnMouseWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                   const CButtonState& buttons)
{
	return onWheel (where, axis, distance, buttons);
}

bool CFrame::platformOnKeyDown (VstKeyCode& keyCode)
{
	// Only 1 counts as handled; -1 and any other value report unhandled.
	return onKeyDown (keyCode) == 1;
}

bool CFrame::platformOnKeyUp (VstKeyCode& keyCode)
{
	return onKeyUp (keyCode) == 1;
}

void CFrame::platformOnActivate (bool /*state*/) {}

void CFrame::platformOnFocusLost ()
{
	EventScope scope (this);
	setFocusView (nullptr);
	// An open list closes with no change.
	setModalView (nullptr);
}

} // VSTGUI
