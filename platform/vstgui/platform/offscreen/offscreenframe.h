#pragma once

// Headless platform frame: no window, a backing image instead. Invalid
// rectangles accumulate into a dirty region (a few separate rectangles);
// render() paints it into the backing image in one pass (a view invalidated
// as a whole is drawn once per pass), so a frame repaints from its last
// drawn state without drawing any view again.

#include "vstgui/platform/backbuffer.h"
#include "vstgui/platform/iplatformgraphics.h"

#include <string>

namespace VSTGUI {

class CFrame;
class DrawRecorder;

class OffscreenPlatformFrame : public IPlatformFrame
{
public:
	OffscreenPlatformFrame (IPlatformFrameCallback* frame, const CRect& size);
	~OffscreenPlatformFrame () override;

	// The offscreen backend of frame, or null when it has another one.
	static OffscreenPlatformFrame* of (const CFrame* frame);

	PlatformType getPlatformType () const override { return kOffscreen; }
	void* getPlatformRepresentation () const override { return nullptr; }
	bool getSize (CRect& size) const override;
	// Truncates to whole pixels, at least 1 x 1; keeps the old content at the
	// top left and marks everything dirty.
	bool setSize (const CRect& newSize) override;
	bool invalidRect (const CRect& rect) override;
	bool getCurrentMousePosition (CPoint& mousePosition) const override;
	bool getCurrentMouseButtons (CButtonState& buttons) const override;

	// The dirty region, and its bounding box in pixels (empty when clean).
	const BackBuffer::DirtyRegion& getDirtyRegion () const { return dirty; }
	CRect getDirtyRect () const { return dirty.bounds (); }
	bool isDirty () const { return !dirty.isEmpty (); }
	// Paints the dirty region into the backing image (one pass) and clears
	// the region. False when nothing was dirty.
	bool render ();
	// Marks everything dirty and renders.
	bool renderAll ();

	// While set, the drawing calls of render() are recorded.
	void setDrawRecorder (DrawRecorder* recorder) { drawRecorder = recorder; }
	uint32 getNumRenderPasses () const { return renderPasses; }
	// Pixels painted by all render passes so far.
	uint64 getPixelsDrawn () const { return pixelsDrawn; }

	// The backing image (null when it could not be made).
	IPlatformBitmap* getBitmap () const { return image.get (); }
	int32 getWidth () const { return width; }
	int32 getHeight () const { return height; }
	bool getPixel (int32 x, int32 y, CColor& color) const;
	bool writePNG (const std::string& path) const;

	// Last pointer position seen by the synthetic entry points (tests set it).
	void setMouseState (const CPoint& position, const CButtonState& buttons);

private:
	IPlatformFrameCallback* frame;
	std::shared_ptr<IPlatformBitmap> image;
	int32 width {1};
	int32 height {1};
	BackBuffer::DirtyRegion dirty;
	DrawRecorder* drawRecorder {nullptr};
	uint32 renderPasses {0};
	uint64 pixelsDrawn {0};
	CPoint mousePosition;
	CButtonState mouseButtons;
};

// Factory used by CFrame::open for a null parent.
IPlatformFrame* createOffscreenPlatformFrame (IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                              PlatformType type, IPlatformFrameConfig* config);

} // VSTGUI
