#pragma once

// View with children. Children's sizes are relative to the container's top
// left corner, then mapped through the container's transform (the frame uses
// it for scaling). Children are drawn in the order they were added; events go
// to the topmost visible, mouse-enabled child under the point.

#include "vstgui/cview.h"

#include <vector>

namespace VSTGUI {

class CViewContainer : public CView
{
public:
	explicit CViewContainer (const CRect& size);
	~CViewContainer () override;

	// Takes over the caller's reference (no remember). False (with an
	// assertion) for null, a view that already has a parent, or this.
	// pBefore: insert before that child (null: at the end).
	virtual bool addView (CView* view, CView* pBefore = nullptr);
	// Detaches the child; forgets it when withForget.
	virtual bool removeView (CView* view, bool withForget = true);
	virtual bool removeAll (bool withForget = true);
	bool isChild (CView* view, bool deep = false) const;
	uint32 getNbViews () const { return static_cast<uint32> (children.size ()); }
	CView* getView (uint32 index) const { return index < children.size () ? children[index] : nullptr; }
	const std::vector<CView*>& getChildren () const { return children; }
	// Topmost visible child under where (parent coordinates of this container).
	// deep: descend into child containers; mouseEnabledOnly: skip views that
	// are not mouse-enabled.
	CView* getViewAt (const CPoint& where, bool deep = false, bool mouseEnabledOnly = false) const;

	// background
	virtual void setBackgroundColor (const CColor& color);
	const CColor& getBackgroundColor () const { return backgroundColor; }
	virtual void setBackgroundColorDrawStyle (CDrawStyle style);
	CDrawStyle getBackgroundColorDrawStyle () const { return backgroundColorDrawStyle; }
	virtual void setBackgroundOffset (const CPoint& offset) { backgroundOffset = offset; }
	const CPoint& getBackgroundOffset () const { return backgroundOffset; }

	// Transform of the children (applied after their own sizes, before this
	// container's origin).
	virtual void setTransform (const CGraphicsTransform& t);
	const CGraphicsTransform& getTransform () const { return transform; }
	// Point in this container's parent coordinates -> children's coordinates.
	CPoint& parentToChildren (CPoint& point) const;
	// Rectangle in children's coordinates -> this container's parent coordinates.
	CRect childrenToParent (const CRect& rect) const;

	// CView
	void draw (CDrawContext* context) override;
	void drawRect (CDrawContext* context, const CRect& updateRect) override;
	virtual void drawBackgroundRect (CDrawContext* context, const CRect& updateRect);
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
	              const CButtonState& buttons) override;
	using CView::onWheel;
	bool hitTest (const CPoint& where, const CButtonState& buttons = -1) override;
	bool attached (CView* parent) override;
	bool removed (CView* parent) override;
	// A rectangle given by a child (in children's coordinates) goes up mapped.
	virtual void invalidChildRect (const CRect& rect);

	// Child that took the last press and gets the moves and the release.
	CView* getMouseDownView () const { return mouseDownView; }
	void clearMouseDownView ();

	// Calls f for every descendant, depth first, parents before children.
	template <class F>
	void forEachDescendant (F&& f) const
	{
		for (auto* child : std::vector<CView*> (children))
		{
			f (child);
			if (auto* c = dynamic_cast<CViewContainer*> (child))
				c->forEachDescendant (f);
		}
	}

protected:
	void beforeDelete () override;
	// The topmost visible, mouse-enabled child whose hit test takes the point
	// (children's coordinates), or null.
	CView* topmostViewTakingMouse (const CPoint& local, const CButtonState& buttons);

	std::vector<CView*> children; // one reference each
	CView* mouseDownView {nullptr};
	bool mouseDownWantsMoves {true};
	CGraphicsTransform transform;
	CColor backgroundColor {kBlackCColor};
	CDrawStyle backgroundColorDrawStyle {kDrawFilledAndStroked};
	CPoint backgroundOffset;
};

} // VSTGUI
