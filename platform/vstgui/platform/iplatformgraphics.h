#pragma once

// The drawing back end under CDrawContext, CBitmap, the shared images and
// the offscreen frame. Everything above this header is free of the back
// end's types; the build links exactly one back end (cairo on Linux, in
// platform/cairo/), which implements the factory functions at the end.
//
// - IPlatformBitmap: an image in memory (32-bit ARGB, premultiplied alpha),
//   independent of any drawing target. Images are shared between bitmaps
//   and editors (std::shared_ptr), and are never changed while shared.
// - IPlatformDrawDevice: draws into one bitmap. It keeps the transform,
//   the clip and the line settings; colours, fonts and alpha come with each
//   call, already combined with the context's global alpha. What it drew is
//   in the bitmap's pixels after flush() or once the device is gone.
//
// The shape of it fits back ends that hold device resources (a bitmap drawn
// with a render target is uploaded per target and cached), draw text
// through layouts rather than paths, and draw offscreen into a bitmap
// render target: nothing here hands out pixels or paths of the back end.

#include "vstgui/cdrawcontext.h"
#include "vstgui/cfont.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class IPlatformDrawDevice;

// Colour of one drawing call: components 0..1, alpha already multiplied by
// the context's global alpha.
struct DeviceColor
{
	double red {0.};
	double green {0.};
	double blue {0.};
	double alpha {1.};
};

struct DeviceGradientStop
{
	double offset {0.};
	DeviceColor color;
};

enum class DeviceFillRule
{
	kNonZero,
	kEvenOdd
};

//------------------------------------------------------------------------
class IPlatformBitmap
{
public:
	virtual ~IPlatformBitmap () = default;

	virtual int32 getWidth () const = 0;
	virtual int32 getHeight () const = 0;
	// Unpremultiplied pixel; false outside the image.
	virtual bool getPixel (int32 x, int32 y, CColor& color) const = 0;
	// Every pixel, row by row, as premultiplied 0xAARRGGBB.
	virtual std::vector<uint32> readPixels () const = 0;
	// Writes the image as a PNG file; false when that fails.
	virtual bool writePNG (const std::string& path) const = 0;
	// A new, unshared image with the same pixels; null when it cannot be made.
	virtual std::shared_ptr<IPlatformBitmap> copy () const = 0;
	// A device drawing into this image, or null when none can be made.
	virtual std::unique_ptr<IPlatformDrawDevice> createDrawDevice () = 0;
};

//------------------------------------------------------------------------
class IPlatformDrawDevice
{
public:
	using PathElement = CGraphicsPath::Element;

	virtual ~IPlatformDrawDevice () = default;

	// Transform (local -> bitmap pixels), line settings and antialiasing of
	// the shapes drawn from now on. Dashes are in line widths.
	virtual void setState (const CGraphicsTransform& transform, const CLineStyle& lineStyle, CCoord lineWidth,
	                       bool antialias) = 0;
	// Saves and restores the transform, the line settings and the clip.
	virtual void saveState () = 0;
	virtual void restoreState () = 0;

	// Intersects the clip with rect (local coordinates); answers the clip's
	// bounding box in bitmap pixels.
	virtual CRect clipToRect (const CRect& rect) = 0;
	// No clip (until restoreState brings a saved one back).
	virtual void resetClip () = 0;

	// The path (local coordinates): filled with fill under rule when fill is
	// given, then stroked with stroke when that is given. Sub-paths are open
	// unless a kClose element closes them.
	virtual void drawPath (const PathElement* elements, std::size_t count, const DeviceColor* fill,
	                       DeviceFillRule rule, const DeviceColor* stroke) = 0;
	// Fills the path with a linear gradient from start to end (local coordinates).
	virtual void fillLinearGradient (const PathElement* elements, std::size_t count,
	                                 const DeviceGradientStop* stops, std::size_t stopCount, const CPoint& start,
	                                 const CPoint& end, DeviceFillRule rule) = 0;
	// The part of bitmap from offset, unscaled, clipped to dest, with alpha (0..1).
	virtual void drawBitmap (const IPlatformBitmap& bitmap, const CRect& dest, const CPoint& offset,
	                         double alpha) = 0;
	// Makes rect fully transparent.
	virtual void clearRect (const CRect& rect) = 0;

	// Text in UTF-8. The font has a family name and a size above 0; a family
	// the system lacks is drawn in a substitute (getFontFamilyFallbacks), so
	// that text never goes blank.
	virtual void getFontMetrics (const CFontDesc& font, CCoord& ascent, CCoord& descent) = 0;
	// Advance width of the text.
	virtual CCoord getStringWidth (const CFontDesc& font, UTF8StringPtr text) = 0;
	// The text with its baseline starting at point.
	virtual void drawString (const CFontDesc& font, UTF8StringPtr text, const CPoint& point,
	                         const DeviceColor& color, bool antialias) = 0;

	// Everything drawn so far is in the bitmap's pixels afterwards.
	virtual void flush () = 0;
};

// The colour of a premultiplied 0xAARRGGBB pixel, unpremultiplied (rounded
// to the nearest; what a back end's getPixel answers).
inline CColor unpremultipliedColor (uint32 argb)
{
	const uint32 a = (argb >> 24) & 0xFF;
	uint32 r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
	if (a > 0 && a < 255)
	{
		r = (r * 255 + a / 2) / a;
		g = (g * 255 + a / 2) / a;
		b = (b * 255 + a / 2) / a;
	}
	const auto channel = [] (uint32 v) { return static_cast<uint8> (v < 255u ? v : 255u); };
	return CColor (channel (r), channel (g), channel (b), static_cast<uint8> (a));
}

//------------------------------------------------------------------------
// The back end linked into this build.
namespace PlatformGraphics {

// A transparent image of that size in pixels; null when either side is
// below 1 or the memory cannot be had.
std::shared_ptr<IPlatformBitmap> createBitmap (int32 width, int32 height);
// The image of a PNG file in memory; null when the bytes are not a PNG.
std::shared_ptr<IPlatformBitmap> decodePNG (const void* data, std::size_t size);
// The family the system shows its own user interface in: the last choice of
// getFontFamilyFallbacks.
std::string getDefaultUIFontFamily ();

} // PlatformGraphics
} // VSTGUI
