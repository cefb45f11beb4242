/*
 * Stands in for a window with a backing bitmap plus a dirty region. invalidRect adds to the
 * region; render copies and clears the region, then has BackBuffer::drawRegion paint it through
 * the frame callback. setSize resizes the bitmap and marks everything dirty. Every size passes
 * through pixels(), so width and height stay between 1 and 32768. The mouse state is only what
 * setMouseState stored, and the counters record passes and painted area.
 */
#include "vstgui/platform/offscreen/offscreenframe.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/platform/backbuffer.h"
#include "vstgui/platform/iplatformgraphics.h"

namespace VSTGUI {
namespace {

// Truncates to whole pixels within [1, 32768]: 0.5 and NaN give 1 (NaN fails every comparison),
// 99.9 gives 99, and 40000 gives 32768.
int32 pixels (CCoord extent)
{
	if (!(extent >= 1.)) // also NaN
		return 1;
	if (extent > 32768.)
		return 32768;
	return static_cast<int32> (extent);
}

} // namespace

OffscreenPlatformFrame::OffscreenPlatformFrame (IPlatformFrameCallback* f, const CRect& size)
: frame (f), width (pixels (size.getWidth ())), height (pixels (size.getHeight ()))
{
	// createBitmap may return null, so getPixel and writePNG check image first. Marking everything
	// dirty makes the first render paint the whole frame.
	image = PlatformGraphics::createBitmap (width, height);
	dirty.setAll (width, height);
}

OffscreenPlatformFrame::~OffscreenPlatformFrame () = default;

OffscreenPlatformFrame* OffscreenPlatformFrame::of (const CFrame* frame)
{
	// Null both for a null frame and when the frame's platform frame is of another type.
	return frame ? dynamic_cast<OffscreenPlatformFrame*> (frame->getPlatformFrame ()) : nullptr;
}

bool OffscreenPlatformFrame::getSize (CRect& size) const
{
	size = CRect (0, 0, width, height);
	return true;
}

bool OffscreenPlatformFrame::setSize (const CRect& newSize)
{
	const int32 w = pixels (newSize.getWidth ());
	const int32 h = pixels (newSize.getHeight ());
	// An unchanged size keeps the dirty region as it is.
	if (w == width && h == height)
		return true;
	image = BackBuffer::resize (image.get (), w, h);
	width = w;
	height = h;
	dirty.setAll (width, height);
	return true;
}

bool OffscreenPlatformFrame::invalidRect (const CRect& rect)
{
	return dirty.add (rect, width, height);
}

bool OffscreenPlatformFrame::render ()
{
	if (dirty.isEmpty ())
		return false;
	// The region is copied because dirty is cleared before drawing begins.
	const BackBuffer::DirtyRegion region = dirty;
	// invalidations made while drawing belong to the next pass
	dirty.clear ();
	BackBuffer::drawRegion (image.get (), region, frame, drawRecorder);
	++renderPasses;
	// pixelsDrawn grows by the area of the drawn region, so a full pass at 200 x 100 adds 20000.
	pixelsDrawn += region.area ();
	return true;
}

bool OffscreenPlatformFrame::renderAll ()
{
	dirty.setAll (width, height);
	return render ();
}

bool OffscreenPlatformFrame::getPixel (int32 x, int32 y, CColor& color) const
{
	return image && image->getPixel (x, y, color);
}

bool OffscreenPlatformFrame::writePNG (const std::string& path) const
{
	return image && image->writePNG (path);
}

bool OffscreenPlatformFrame::getCurrentMousePosition (CPoint& position) const
{
	position = mousePosition;
	return true;
}

bool OffscreenPlatformFrame::getCurrentMouseButtons (CButtonState& buttons) const
{
	buttons = mouseButtons;
	return true;
}

void OffscreenPlatformFrame::setMouseState (const CPoint& position, const CButtonState& buttons)
{
	mousePosition = position;
	mouseButtons = buttons;
}

IPlatformFrame* createOffscreenPlatformFrame (IPlatformFrameCallback* frame, const CRect& size, void* /*parent*/,
                                              PlatformType /*type*/, IPlatformFrameConfig* /*config*/)
{
	return new OffscreenPlatformFrame (frame, size);
}

} // VSTGUI
