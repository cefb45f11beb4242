#pragma once

// Bitmap sliders. The handle follows the pointer from where it is clicked
// ("free click"); the fine modifier slows it down by the zoom factor.

#include "vstgui/controls/ccontrol.h"

namespace VSTGUI {

class CSlider : public CControl
{
public:
	CSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
	         CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint (0, 0),
	         int32_t style = kLeft | kHorizontal);
	CSlider (const CSlider& other);
	~CSlider () override;

	// A style of only an origin flag (kLeft, kRight, kTop, kBottom) implies
	// the matching orientation.
	void setStyle (int32_t style);
	int32_t getStyle () const { return style; }
	bool isVertical () const { return (style & kVertical) != 0; }

	void setHandle (CBitmap* bitmap);
	CBitmap* getHandle () const { return handle; }
	void setOffsetHandle (const CPoint& offset);
	const CPoint& getOffsetHandle () const { return offsetHandle; }
	void setOffset (const CPoint& value) { offset = value; }
	const CPoint& getOffset () const { return offset; }
	void setZoomFactor (float factor) { zoomFactor = factor; }
	float getZoomFactor () const { return zoomFactor; }

	// Handle travel in pixels along the slider's axis.
	CCoord getHandleRange () const { return rangeHandle; }
	CCoord getMinPos () const { return minPos; }

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	bool onWheel (const CPoint& where, const float& distance, const CButtonState& buttons) override;
	using CControl::onWheel;
	void setViewSize (const CRect& rect, bool invalid = true) override;
	CView* newCopy () const override;

protected:
	void updateHandleTravel ();
	// Position of a point along the axis, growing with the value.
	CCoord axisPosition (const CPoint& where) const;
	CCoord handleExtent () const;

	CBitmap* handle {nullptr};
	CPoint offset;
	CPoint offsetHandle;
	int32_t style;
	CCoord minPos;
	CCoord rangeHandle;
	float zoomFactor {10.f};

	// drag state
	float dragBaseValue {0.f};
	CCoord dragBasePosition {0.};
	bool dragFine {false};
};

class CHorizontalSlider : public CSlider
{
public:
	CHorizontalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos,
	                   int32_t maxPos, CBitmap* handle, CBitmap* background,
	                   const CPoint& offset = CPoint (0, 0), int32_t style = kLeft);
};

class CVerticalSlider : public CSlider
{
public:
	CVerticalSlider (const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos,
	                 int32_t maxPos, CBitmap* handle, CBitmap* background,
	                 const CPoint& offset = CPoint (0, 0), int32_t style = kBottom);
};

} // VSTGUI
