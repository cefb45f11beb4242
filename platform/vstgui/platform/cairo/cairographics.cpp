/*
 * Implements the bitmap and drawing-device interfaces on cairo image surfaces. A CairoBitmap owns
 * one surface reference. adopt rejects a failed or zero-sized surface before wrapping it, and
 * createBitmap, decodePNG and copy all go through it. A CairoDrawDevice owns a cairo context on a
 * bitmap's surface plus its own reference to that surface, and flushes it when destroyed. Each
 * fill or stroke first rebuilds the cairo path from an element array via appendPath. Pixel reads
 * flush the surface first, so drawing still pending in cairo is in memory.
 */
#include "vstgui/platform/cairo/cairographics.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace VSTGUI {
namespace {

//------------------------------------------------------------------------
// Image
//------------------------------------------------------------------------
class CairoBitmap : public IPlatformBitmap
{
public:
	// Adopts the reference on s.
	explicit CairoBitmap (cairo_surface_t* s) : surface (s) {}
	// Releases the reference adopted in the constructor.
	~CairoBitmap () override { cairo_surface_destroy (surface); }

	// A copy would destroy the same surface twice.
	CairoBitmap (const CairoBitmap&) = delete;
	CairoBitmap& operator= (const CairoBitmap&) = delete;

	cairo_surface_t* get () const { return surface; }

	int32 getWidth () const override { return cairo_image_surface_get_width (surface); }
	int32 getHeight () const override { return cairo_image_surface_get_height (surface); }
	bool getPixel (int32 x, int32 y, CColor& color) const override;
	std::vector<uint32> readPixels () const override;
	bool writePNG (const std::string& path) const override;
	std::shared_ptr<IPlatformBitmap> copy () const override;
	std::unique_ptr<IPlatformDrawDevice> createDrawDevice () override;

private:
	cairo_surface_t* surface;
};

// A bitmap for a new surface; null (and the surface destroyed) when cairo
// could not make it.
std::shared_ptr<IPlatformBitmap> adopt (cairo_surface_t* surface)
{
	if (!surface)
		return nullptr;
	// cairo reports a failed creation through a surface whose status is an error, not through
	// null; that surface still needs destroying.
	if (cairo_surface_status (surface) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width (surface) <= 0 ||
	    cairo_image_surface_get_height (surface) <= 0)
	{
		cairo_surface_destroy (surface);
		return nullptr;
	}
	return std::make_shared<CairoBitmap> (surface);
}

bool CairoBitmap::getPixel (int32 x, int32 y, CColor& color) const
{
	const int w = cairo_image_surface_get_width (surface);
	const int h = cairo_image_surface_get_height (surface);
	if (x < 0 || y < 0 || x >= w || y >= h)
		return false;
	const auto format = cairo_image_surface_get_format (surface);
	if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
		return false;
	cairo_surface_flush (surface);
	// Rows are addressed by stride, which may exceed width times 4.
	const unsigned char* row = cairo_image_surface_get_data (surface) + y * cairo_image_surface_get_stride (surface);
	const uint32_t px = reinterpret_cast<const uint32_t*> (row)[x];
	// In RGB24 the top byte is unused, so it is forced to 0xFF to read as opaque. Example:
	// 0x00336699 becomes 0xFF336699, giving (0x33, 0x66, 0x99, 255).
	color = unpremultipliedColor (format == CAIRO_FORMAT_RGB24 ? px | 0xFF000000u : px);
	return true;
}

std::vector<uint32> CairoBitmap::readPixels () const
{
	const auto format = cairo_image_surface_get_format (surface);
	if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
		return {};
	cairo_surface_flush (surface);
	const int w = cairo_image_surface_get_width (surface);
	const int h = cairo_image_surface_get_height (surface);
	const int stride = cairo_image_surface_get_stride (surface);
	const unsigned char* data = cairo_image_surface_get_data (surface);
	// The output is packed with exactly w pixels per row, dropping the stride padding.
	std::vector<uint32> pixels (static_cast<std::size_t> (w) * static_cast<std::size_t> (h));
	// OR-ed into every pixel: makes RGB24 opaque and leaves ARGB32 unchanged.
	const uint32 opaque = format == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0u;
	for (int y = 0; y < h; ++y)
	{
		const auto* row = reinterpret_cast<const uint32_t*> (data + static_cast<std::size_t> (y) * stride);
		uint32* out = pixels.data () + static_cast<std::size_t> (y) * w;
		for (int x = 0; x < w; ++x)
			out[x] = row[x] | opaque;
	}
	return pixels;
}

bool CairoBitmap::writePNG (const std::string& path) const
{
	cairo_surface_flush (surface);
	return cairo_surface_write_to_png (surface, path.c_str ()) == CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<IPlatformBitmap> CairoBitmap::copy () const
{
	// The copy is always ARGB32, even when the source is RGB24.
	auto result = adopt (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, getWidth (), getHeight ()));
	if (!result)
		return nullptr;
	cairo_surface_t* target = static_cast<CairoBitmap&> (*result).get ();
	cairo_t* cr = cairo_create (target);
	// SOURCE replaces the target pixels instead of blending over them, so alpha is copied exactly.
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface (cr, surface, 0, 0);
	cairo_paint (cr);
	// The status is read while the context still exists; a failed paint drops the new image.
	const bool ok = cairo_status (cr) == CAIRO_STATUS_SUCCESS;
	cairo_destroy (cr);
	cairo_surface_flush (target);
	return ok ? result : nullptr;
}

//------------------------------------------------------------------------
// Device
//------------------------------------------------------------------------
constexpr double kPi = 3.14159265358979323846;

void setMatrix (cairo_t* cr, const CGraphicsTransform& t)
{
	cairo_matrix_t m;
	// cairo_matrix_init takes xx, yx, xy, yy, x0, y0, giving x' = m11·x + m12·y + dx and y' =
	// m21·x + m22·y + dy.
	cairo_matrix_init (&m, t.m11, t.m21, t.m12, t.m22, t.dx, t.dy);
	cairo_set_matrix (cr, &m);
}

void roundRectPath (cairo_t* cr, const CRect& r, CCoord radius)
{
	// The radius is clamped to half the shorter side. A 10 x 4 rectangle asked for radius 5 gets
	// 2, making semicircular ends. A zero or negative result, including from an empty rectangle,
	// falls back to a plain rectangle.
	radius = std::min ({radius, r.getWidth () / 2., r.getHeight () / 2.});
	if (radius <= 0.)
	{
		cairo_rectangle (cr, r.left, r.top, r.getWidth (), r.getHeight ());
		return;
	}
	// A new sub-path keeps the first arc from being joined by a line to the previous current
	// point. The corners follow in order: top right, bottom right, bottom left, top left.
	cairo_new_sub_path (cr);
	cairo_arc (cr, r.right - radius, r.top + radius, radius, -kPi / 2., 0.);
	cairo_arc (cr, r.right - radius, r.bottom - radius, radius, 0., kPi / 2.);
	cairo_arc (cr, r.left + radius, r.bottom - radius, radius, kPi / 2., kPi);
	cairo_arc (cr, r.left + radius, r.top + radius, radius, kPi, 3. * kPi / 2.);
	cairo_close_path (cr);
}

void ellipsePath (cairo_t* cr, const CRect& r)
{
	// Scaling by a zero side would make the matrix singular and put the context into an error
	// state.
	if (r.getWidth () <= 0. || r.getHeight () <= 0.)
		return;
	// The arc is added to the path in device space. Restoring afterwards undoes the translate and
	// scale but keeps the unit circle stretched into the ellipse.
	cairo_save (cr);
	cairo_translate (cr, r.left + r.getWidth () / 2., r.top + r.getHeight () / 2.);
	cairo_scale (cr, r.getWidth () / 2., r.getHeight () / 2.);
	cairo_new_sub_path (cr);
	cairo_arc (cr, 0., 0., 1., 0., 2. * kPi);
	cairo_close_path (cr);
	cairo_restore (cr);
}

cairo_fill_rule_t fillRule (DeviceFillRule rule)
{
	return rule == DeviceFillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

class CairoDrawDevice : public IPlatformDrawDevice
{
public:
	// The device holds its own reference to the target so the destructor can still flush it after
	// the context is gone.
	explicit CairoDrawDevice (cairo_t* c) : cr (c), target (cairo_surface_reference (cairo_get_target (c))) {}
	~CairoDrawDevice () override
	{
		// The context is destroyed first, then the surface is flushed, then the device's reference
		// is dropped.
		cairo_destroy (cr);
		cairo_surface_flush (target);
		cairo_surface_destroy (target);
	}

	CairoDrawDevice (const CairoDrawDevice&) = delete;
	CairoDrawDevice& operator= (const CairoDrawDevice&) = delete;

	void setState (const CGraphicsTransform& transform, const CLineStyle& lineStyle, CCoord lineWidth,
	               bool antialias) override;
	void saveState () override { cairo_save (cr); }
	void restoreState () override { cairo_restore (cr); }
	CRect clipToRect (const CRect& rect) override;
	void resetClip () override { cairo_reset_clip (cr); }
	void drawPath (const PathElement* elements, std::size_t count, const DeviceColor* fill, DeviceFillRule rule,
	               const DeviceColor* stroke) override;
	void fillLinearGradient (const PathElement* elements, std::size_t count, const DeviceGradientStop* stops,
	                         std::size_t stopCount, const CPoint& start, const CPoint& end,
	                         DeviceFillRule rule) override;
	void drawBitmap (const IPlatformBitmap& bitmap, const CRect& dest, const CPoint& offset, double alpha) override;
	void clearRect (const CRect& rect) override;
	void getFontMetrics (const CFontDesc& font, CCoord& ascent, CCoord& descent) override;
	CCoord getStringWidth (const CFontDesc& font, UTF8StringPtr text) override;
	void drawString (const CFontDesc& font, UTF8StringPtr text, const CPoint& point, const DeviceColor& color,
	                 bool antialias) override;
	void flush () override { cairo_surface_flush (target); }

private:
	void setSource (const DeviceColor& c) { cairo_set_source_rgba (cr, c.red, c.green, c.blue, c.alpha); }
	void appendPath (const PathElement* elements, std::size_t count);
	// The toy API through fontconfig: a family the machine lacks is matched
	// by fontconfig's own substitution (metric aliases such as Arial ->
	// Liberation Sans, then the default sans-serif family), so some face
	// always draws.
	void selectFont (const CFontDesc& font);

	cairo_t* cr;
	cairo_surface_t* target;
};

void CairoDrawDevice::setState (const CGraphicsTransform& transform, const CLineStyle& lineStyle, CCoord lineWidth,
                                bool antialias)
{
	setMatrix (cr, transform);
	cairo_set_line_width (cr, lineWidth);
	cairo_set_antialias (cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
	switch (lineStyle.getLineCap ())
	{
		case CLineStyle::kLineCapButt: cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT); break;
		case CLineStyle::kLineCapRound: cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND); break;
		case CLineStyle::kLineCapSquare: cairo_set_line_cap (cr, CAIRO_LINE_CAP_SQUARE); break;
	}
	switch (lineStyle.getLineJoin ())
	{
		case CLineStyle::kLineJoinMiter: cairo_set_line_join (cr, CAIRO_LINE_JOIN_MITER); break;
		case CLineStyle::kLineJoinRound: cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND); break;
		case CLineStyle::kLineJoinBevel: cairo_set_line_join (cr, CAIRO_LINE_JOIN_BEVEL); break;
	}
	const auto& dashes = lineStyle.getDashLengths ();
	if (dashes.empty ())
		cairo_set_dash (cr, nullptr, 0, 0.);
	else
	{
		// Dash lengths come in line widths. Example: {2, 1} at width 3 becomes 6 on, 3 off.
		std::vector<double> scaled;
		for (auto d : dashes)
			scaled.push_back (d * lineWidth);
		cairo_set_dash (cr, scaled.data (), static_cast<int> (scaled.size ()), lineStyle.getDashPhase ());
	}
}

CRect CairoDrawDevice::clipToRect (const CRect& clip)
{
	cairo_rectangle (cr, clip.left, clip.top, clip.getWidth (), clip.getHeight ());
	cairo_clip (cr);
	double x1, y1, x2, y2;
	cairo_save (cr);
	// The extents are taken under the identity matrix so they come out in bitmap pixels. The
	// save/restore pair only brings back the transform; the clip set above was in place before the
	// save, so it stays.
	cairo_identity_matrix (cr);
	cairo_clip_extents (cr, &x1, &y1, &x2, &y2);
	cairo_restore (cr);
	return CRect (x1, y1, x2, y2);
}

void CairoDrawDevice::appendPath (const PathElement* elements, std::size_t count)
{
	// Discards any path left over from earlier calls.
	cairo_new_path (cr);
	for (std::size_t i = 0; i < count; ++i)
	{
		const auto& e = elements[i];
		switch (e.type)
		{
			case PathElement::kRect: cairo_rectangle (cr, e.rect.left, e.rect.top, e.rect.getWidth (), e.rect.getHeight ()); break;
			case PathElement::kRoundRect: roundRectPath (cr, e.rect, e.radius); break;
			case PathElement::kEllipse: ellipsePath (cr, e.rect); break;
			case PathElement::kBeginSubpath: cairo_move_to (cr, e.point.x, e.point.y); break;
			case PathElement::kLine: cairo_line_to (cr, e.point.x, e.point.y); break;
			case PathElement::kClose: cairo_close_path (cr); break;
		}
	}
}

void CairoDrawDevice::drawPath (const PathElement* elements, std::size_t count, const DeviceColor* fill,
                                DeviceFillRule rule, const DeviceColor* stroke)
{
	appendPath (elements, count);
	if (fill)
	{
		cairo_set_fill_rule (cr, fillRule (rule));
		setSource (*fill);
		// The path is preserved for the stroke. The fill rule returns to cairo's default
		// afterwards, so later fills do not inherit even-odd.
		cairo_fill_preserve (cr);
		cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
	}
	if (stroke)
	{
		setSource (*stroke);
		cairo_stroke_preserve (cr);
	}
	// Clears the preserved path so the next call starts empty.
	cairo_new_path (cr);
}

void CairoDrawDevice::fillLinearGradient (const PathElement* elements, std::size_t count,
                                          const DeviceGradientStop* stops, std::size_t stopCount,
                                          const CPoint& start, const CPoint& end, DeviceFillRule rule)
{
	appendPath (elements, count);
	cairo_pattern_t* pattern = cairo_pattern_create_linear (start.x, start.y, end.x, end.y);
	for (std::size_t i = 0; i < stopCount; ++i)
	{
		const auto& c = stops[i].color;
		cairo_pattern_add_color_stop_rgba (pattern, stops[i].offset, c.red, c.green, c.blue, c.alpha);
	}
	// The context takes its own reference to the pattern, so destroying it after the fill is fine.
	cairo_set_source (cr, pattern);
	cairo_set_fill_rule (cr, fillRule (rule));
	cairo_fill (cr);
	cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
	cairo_pattern_destroy (pattern);
}

void CairoDrawDevice::drawBitmap (const IPlatformBitmap& bitmap, const CRect& dest, const CPoint& offset,
                                  double alpha)
{
	// A bitmap from another back end has no surface and draws nothing.
	cairo_surface_t* source = CairoGraphics::getSurface (bitmap);
	if (!source || dest.isEmpty ())
		return;
	cairo_save (cr);
	cairo_new_path (cr);
	cairo_rectangle (cr, dest.left, dest.top, dest.getWidth (), dest.getHeight ());
	cairo_clip (cr);
	// Places the surface so that bitmap point offset lands on dest's top left. Example: dest at
	// (10,10) with offset (4,0) puts the surface at (6,10).
	cairo_set_source_surface (cr, source, dest.left - offset.x, dest.top - offset.y);
	// Selects a better-quality filter than nearest-neighbour for the case where the device
	// transform scales the image.
	cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_GOOD);
	cairo_paint_with_alpha (cr, alpha);
	cairo_restore (cr);
}

void CairoDrawDevice::clearRect (const CRect& rect)
{
	cairo_save (cr);
	cairo_new_path (cr);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	// CLEAR makes the filled area fully transparent whatever the source. restore brings back the
	// previous operator and clip.
	cairo_set_operator (cr, CAIRO_OPERATOR_CLEAR);
	cairo_fill (cr);
	cairo_restore (cr);
}

void CairoDrawDevice::selectFont (const CFontDesc& f)
{
	cairo_select_font_face (cr, f.getName ().c_str (),
	                        (f.getStyle () & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
	                        (f.getStyle () & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size (cr, f.getSize ());
}

void CairoDrawDevice::getFontMetrics (const CFontDesc& font, CCoord& ascent, CCoord& descent)
{
	selectFont (font);
	cairo_font_extents_t fe;
	cairo_font_extents (cr, &fe);
	ascent = fe.ascent;
	descent = fe.descent;
}

CCoord CairoDrawDevice::getStringWidth (const CFontDesc& font, UTF8StringPtr text)
{
	selectFont (font);
	cairo_text_extents_t te;
	cairo_text_extents (cr, text, &te);
	// Advance width, not the ink bounding box: trailing spaces count.
	return te.x_advance;
}

void CairoDrawDevice::drawString (const CFontDesc& font, UTF8StringPtr text, const CPoint& point,
                                  const DeviceColor& color, bool antialias)
{
	selectFont (font);
	cairo_save (cr);
	// The font options sit inside save/restore, so the antialias choice does not carry over to
	// later text.
	cairo_font_options_t* options = cairo_font_options_create ();
	cairo_font_options_set_antialias (options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
	cairo_set_font_options (cr, options);
	cairo_font_options_destroy (options);
	setSource (color);
	cairo_new_path (cr);
	cairo_move_to (cr, point.x, point.y);
	cairo_show_text (cr, text);
	cairo_new_path (cr);
	cairo_restore (cr);
}

std::unique_ptr<IPlatformDrawDevice> CairoBitmap::createDrawDevice ()
{
	cairo_t* cr = cairo_create (surface);
	// cairo_create returns a context in an error state rather than null; it still has to be
	// destroyed.
	if (cairo_status (cr) != CAIRO_STATUS_SUCCESS)
	{
		cairo_destroy (cr);
		return nullptr;
	}
	return std::make_unique<CairoDrawDevice> (cr);
}

//------------------------------------------------------------------------
// PNG
//------------------------------------------------------------------------
struct PngReader
{
	const unsigned char* data;
	std::size_t size;
	std::size_t pos;
};

cairo_status_t readPng (void* closure, unsigned char* out, unsigned int length)
{
	auto* reader = static_cast<PngReader*> (closure);
	// Comparing against the remaining bytes avoids overflowing pos + length, given pos never
	// exceeds size. A short read makes cairo give an error surface, which adopt rejects.
	if (length > reader->size - reader->pos)
		return CAIRO_STATUS_READ_ERROR;
	std::memcpy (out, reader->data + reader->pos, length);
	reader->pos += length;
	return CAIRO_STATUS_SUCCESS;
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

//------------------------------------------------------------------------
namespace CairoGraphics {

cairo_surface_t* getSurface (const IPlatformBitmap& bitmap)
{
	// Any other back end's bitmap yields null.
	const auto* cairoBitmap = dynamic_cast<const CairoBitmap*> (&bitmap);
	return cairoBitmap ? cairoBitmap->get () : nullptr;
}

} // CairoGraphics

namespace PlatformGraphics {

std::shared_ptr<IPlatformBitmap> createBitmap (int32 width, int32 height)
{
	// Sizes below 1 are refused before cairo is asked.
	if (width < 1 || height < 1)
		return nullptr;
	return adopt (cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height));
}

std::shared_ptr<IPlatformBitmap> decodePNG (const void* data, std::size_t size)
{
	// Bytes without the PNG signature are refused before cairo reads them.
	if (!data || size < sizeof (kPngSignature) || std::memcmp (data, kPngSignature, sizeof (kPngSignature)) != 0)
		return nullptr;
	// The reader lives on the stack; cairo consumes the stream entirely within the call.
	PngReader reader {static_cast<const unsigned char*> (data), size, 0};
	return adopt (cairo_image_surface_create_from_png_stream (readPng, &reader));
}

std::string getDefaultUIFontFamily ()
{
	return "sans-serif";
}

} // PlatformGraphics
} // VSTGUI
