#pragma once

// Base of every view. A view's size (getViewSize) is in its parent's
// coordinates; mouse points given to a view are in the same coordinates, and
// draw() paints at getViewSize() (the parent pushes its origin and transform
// onto the context).
//
// A view belongs to a container from addView to removeView (getParentView).
// It is "attached" while its chain reaches an open frame (getFrame is then
// set); the frame's view-added/removed observer hears each attach and detach,
// nested views included.

#include "vstgui/base.h"

#include <string>

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;
class IControlListener;

class CView : public CBaseObject
{
public:
	explicit CView (const CRect& size);
	CView (const CView& other);
	~CView () override;

	// drawing
	virtual void draw (CDrawContext* context);
	// Called by the parent with the part to repaint (in the parent's
	// coordinates); the default calls draw.
	virtual void drawRect (CDrawContext* context, const CRect& updateRect);
	virtual bool checkUpdate (const CRect& updateRect) const { return updateRect.rectOverlap (size); }

	// mouse (where: parent coordinates)
	virtual CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseEntered (CPoint& where, const CButtonState& buttons);
	virtual CMouseEventResult onMouseExited (CPoint& where, const CButtonState& buttons);
	// distance: wheel steps (positive away from the user).
	virtual bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons);
	// The default forwards the Y axis to onWheel above and ignores X.
	virtual bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	                      const CButtonState& buttons);
	// keys: 1 handled, -1 not handled
	virtual int32 onKeyDown (VstKeyCode& keyCode);
	virtual int32 onKeyUp (VstKeyCode& keyCode);

	// Half-open test of where against the view size.
	virtual bool hitTest (const CPoint& where, const CButtonState& buttons = -1);

	// size
	const CRect& getViewSize () const { return size; }
	CRect& getViewSize (CRect& rect) const
	{
		rect = size;
		return rect;
	}
	virtual void setViewSize (const CRect& rect, bool invalid = true);
	CCoord getWidth () const { return size.getWidth (); }
	CCoord getHeight () const { return size.getHeight (); }
	virtual void setMouseableArea (const CRect& rect) { mouseableArea = rect; }
	const CRect& getMouseableArea () const { return mouseableArea; }

	// repaint
	// Schedules a repaint of the whole view (nothing while not attached or
	// invisible).
	virtual void invalid ();
	// r in the parent's coordinates.
	virtual void invalidRect (const CRect& rect);
	virtual void setDirty (bool state = true) { dirty = state; }
	virtual bool isDirty () const { return dirty; }

	// tree
	CView* getParentView () const { return parentView; }
	// The frame the view is attached to, or null.
	virtual CFrame* getFrame () const { return parentFrame; }
	bool isAttached () const { return attachedFlag; }
	// Called by the parent container when the chain reaches an open frame
	// (attached) and when it leaves it (removed).
	virtual bool attached (CView* parent);
	virtual bool removed (CView* parent);
	// Set by containers on addView / removeView.
	void setParentView (CView* parent) { parentView = parent; }

	// Subtracts the origins of the enclosing containers: a frame point
	// becomes a point in this view's parent coordinates (no transform).
	CPoint& frameToLocal (CPoint& point) const;
	CPoint& localToFrame (CPoint& point) const;
	// Maps points in this view's parent coordinates to frame (platform) pixels,
	// through every container's origin and transform, the frame's included.
	CGraphicsTransform getGlobalTransform () const;

	// appearance and interaction
	virtual void setVisible (bool state);
	bool isVisible () const { return visible; }
	virtual void setAlphaValue (float alpha);
	float getAlphaValue () const { return alphaValue; }
	virtual void setTransparency (bool state);
	bool getTransparency () const { return transparent; }
	virtual void setMouseEnabled (bool state) { mouseEnabled = state; }
	bool getMouseEnabled () const { return mouseEnabled; }
	virtual void setWantsFocus (bool state) { wantsFocus = state; }
	bool getWantsFocus () const { return wantsFocus; }
	virtual void takeFocus () {}
	virtual void looseFocus () {}

	// The view remembers bitmap and forgets the previous one.
	virtual void setBackground (CBitmap* background);
	CBitmap* getBackground () const { return background; }
	virtual CBitmap* getDrawBackground () const { return background; }

	// Tooltip text (kept only; tooltips are not displayed). Empty = none.
	void setTooltipText (UTF8StringPtr text);
	const std::string& getTooltipText () const { return tooltip; }

	// A controller that lives as long as the view: the view deletes it when
	// it is destroyed. Setting another deletes the previous one.
	void setSubController (IControlListener* controller);
	IControlListener* getSubController () const { return subController; }

	// Copy of the view, or null when the class offers none.
	virtual CView* newCopy () const { return nullptr; }

	// Number of live views (tests check that references are released).
	static int32 getNumInstances ();

protected:
	CRect size;
	CRect mouseableArea;

private:
	CView* parentView {nullptr};
	CFrame* parentFrame {nullptr};
	CBitmap* background {nullptr};
	IControlListener* subController {nullptr};
	std::string tooltip;
	float alphaValue {1.f};
	bool attachedFlag {false};
	bool visible {true};
	bool transparent {false};
	bool mouseEnabled {true};
	bool wantsFocus {false};
	bool dirty {false};
};

} // VSTGUI
