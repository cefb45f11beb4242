#include "vstgui/cdrawcontext.h"

#include "vstgui/cbitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace VSTGUI {

const CLineStyle kLineSolid {};
const CLineStyle kLineOnOffDash {CLineStyle::kLineCapButt, CLineStyle::kLineJoinMiter, 0., {1., 1.}};

//------------------------------------------------------------------------
CGradient* CGradient::create (double color1Start, double color2Start, const CColor& color1, const CColor& color2)
{
	auto* g = new CGradient;
	g->addColorStop (color1Start, color1);
	g->addColorStop (color2Start, color2);
	return g;
}

void CGradient::addColorStop (double start, const CColor& color)
{
	auto it = std::upper_bound (stops.begin (), stops.end (), start,
	                            [] (double s, const ColorStop& stop) { return s < stop.start; });
	stops.insert (it, {start, color});
}

//------------------------------------------------------------------------
void CGraphicsPath::addRect (const CRect& rect)
{
	elements.push_back ({Element::kRect, rect, {}, 0});
}

void CGraphicsPath::addRoundRect (const CRect& rect, CCoord radius)
{
	elements.push_back ({Element::kRoundRect, rect, {}, radius});
}

void CGraphicsPath::addEllipse (const CRect& rect)
{
	elements.push_back ({Element::kEllipse, rect, {}, 0});
}

void CGraphicsPath::beginSubpath (const CPoint& start)
{
	elements.push_back ({Element::kBeginSubpath, {}, start, 0});
}

void CGraphicsPath::addLine (const CPoint& to)
{
	elements.push_back ({Element::kLine, {}, to, 0});
}

void CGraphicsPath::closeSubpath ()
{
	elements.push_back ({Element::kClose, {}, {}, 0});
}

CRect CGraphicsPath::getBoundingBox () const
{
	CRect box;
	bool first = true;
	auto add = [&] (const CRect& r) {
		if (first)
			box = r;
		else
		{
			box.left = std::min (box.left, r.left);
			box.top = std::min (box.top, r.top);
			box.right = std::max (box.right, r.right);
			box.bottom = std::max (box.bottom, r.bottom);
		}
		first = false;
	};
	for (const auto& e : elements)
	{
		switch (e.type)
		{
			case Element::kRect:
			case Element::kRoundRect:
			case Element::kEllipse: add (e.rect); break;
			case Element::kBeginSubpath:
			case Element::kLine: add (CRect (e.point.x, e.point.y, e.point.x, e.point.y)); break;
			case Element::kClose: break;
		}
	}
	return box;
}

//------------------------------------------------------------------------
std::size_t DrawRecorder::count (DrawRecord::Kind kind) const
{
	return static_cast<std::size_t> (
	    std::count_if (records.begin (), records.end (), [kind] (const DrawRecord& r) { return r.kind == kind; }));
}

std::vector<DrawRecord> DrawRecorder::ofKind (DrawRecord::Kind kind) const
{
	std::vector<DrawRecord> result;
	for (const auto& r : records)
		if (r.kind == kind)
			result.push_back (r);
	return result;
}

//------------------------------------------------------------------------
namespace {

void setMatrix (cairo_t* cr, const CGraphicsTransform& t)
{
	cairo_matrix_t m;
	cairo_matrix_init (&m, t.m11, t.m21, t.m12, t.m22, t.dx, t.dy);
	cairo_set_matrix (cr, &m);
}

void roundRectPath (cairo_t* cr, const CRect& r, CCoord radius)
{
	radius = std::min ({radius, r.getWidth () / 2., r.getHeight () / 2.});
	if (radius <= 0.)
	{
		cairo_rectangle (cr, r.left, r.top, r.getWidth (), r.getHeight ());
		return;
	}
	const double pi = 3.14159265358979323846;
	cairo_new_sub_path (cr);
	cairo_arc (cr, r.right - radius, r.top + radius, radius, -pi / 2., 0.);
	cairo_arc (cr, r.right - radius, r.bottom - radius, radius, 0., pi / 2.);
	cairo_arc (cr, r.left + radius, r.bottom - radius, radius, pi / 2., pi);
	cairo_arc (cr, r.left + radius, r.top + radius, radius, pi, 3. * pi / 2.);
	cairo_close_path (cr);
}

void ellipsePath (cairo_t* cr, const CRect& r)
{
	if (r.getWidth () <= 0. || r.getHeight () <= 0.)
		return;
	cairo_save (cr);
	cairo_translate (cr, r.left + r.getWidth () / 2., r.top + r.getHeight () / 2.);
	cairo_scale (cr, r.getWidth () / 2., r.getHeight () / 2.);
	cairo_new_sub_path (cr);
	cairo_arc (cr, 0., 0., 1., 0., 2. * 3.14159265358979323846);
	cairo_close_path (cr);
	cairo_restore (cr);
}

} // namespace

CDrawContext::CDrawContext (cairo_t* c, const CRect& surface) : cr (cairo_reference (c)), surfaceRect (surface)
{
	state.clip = surfaceRect;
	applyState ();
}

CDrawContext::~CDrawContext ()
{
	cairo_destroy (cr);
}

void CDrawContext::applyState ()
{
	setMatrix (cr, state.transform);
	cairo_set_line_width (cr, state.lineWidth);
	cairo_set_antialias (cr, state.drawMode.antiAliased () ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
	switch (state.lineStyle.getLineCap ())
	{
		case CLineStyle::kLineCapButt: cairo_set_line_cap (cr, CAIRO_LINE_CAP_BUTT); break;
		case CLineStyle::kLineCapRound: cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND); break;
		case CLineStyle::kLineCapSquare: cairo_set_line_cap (cr, CAIRO_LINE_CAP_SQUARE); break;
	}
	switch (state.lineStyle.getLineJoin ())
	{
		case CLineStyle::kLineJoinMiter: cairo_set_line_join (cr, CAIRO_LINE_JOIN_MITER); break;
		case CLineStyle::kLineJoinRound: cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND); break;
		case CLineStyle::kLineJoinBevel: cairo_set_line_join (cr, CAIRO_LINE_JOIN_BEVEL); break;
	}
	const auto& dashes = state.lineStyle.getDashLengths ();
	if (dashes.empty ())
		cairo_set_dash (cr, nullptr, 0, 0.);
	else
	{
		std::vector<double> scaled;
		for (auto d : dashes)
			scaled.push_back (d * state.lineWidth);
		cairo_set_dash (cr, scaled.data (), static_cast<int> (scaled.size ()), state.lineStyle.getDashPhase ());
	}
}

void CDrawContext::saveGlobalState ()
{
	cairo_save (cr);
	stateStack.push_back (state);
}

void CDrawContext::restoreGlobalState ()
{
	if (stateStack.empty ())
		return;
	cairo_restore (cr);
	state = stateStack.back ();
	stateStack.pop_back ();
	applyState ();
}

void CDrawContext::setLineStyle (const CLineStyle& style)
{
	state.lineStyle = style;
	applyState ();
}

void CDrawContext::setLineWidth (CCoord width)
{
	state.lineWidth = width;
	applyState ();
}

void CDrawContext::setDrawMode (CDrawMode mode)
{
	state.drawMode = mode;
	applyState ();
}

void CDrawContext::setFillColor (const CColor& color)
{
	state.fillColor = color;
}

void CDrawContext::setFrameColor (const CColor& color)
{
	state.frameColor = color;
}

void CDrawContext::setFontColor (const CColor& color)
{
	state.fontColor = color;
}

void CDrawContext::setFont (const CFontRef font, const CCoord& size, const int32& style)
{
	if (font)
		state.font = CFontDesc (font->getName (), font->getSize (), font->getStyle ());
	if (size > 0)
		state.font.setSize (size);
	if (style >= 0)
		state.font.setStyle (style);
}

void CDrawContext::setGlobalAlpha (float alpha)
{
	state.globalAlpha = std::clamp (alpha, 0.f, 1.f);
}

void CDrawContext::setSourceColor (const CColor& c)
{
	cairo_set_source_rgba (cr, c.normRed (), c.normGreen (), c.normBlue (), c.normAlpha () * state.globalAlpha);
}

void CDrawContext::setClipRect (const CRect& clip)
{
	cairo_rectangle (cr, clip.left, clip.top, clip.getWidth (), clip.getHeight ());
	cairo_clip (cr);
	double x1, y1, x2, y2;
	cairo_save (cr);
	cairo_identity_matrix (cr);
	cairo_clip_extents (cr, &x1, &y1, &x2, &y2);
	cairo_restore (cr);
	state.clip = CRect (x1, y1, x2, y2);
}

CRect& CDrawContext::getClipRect (CRect& clip) const
{
	clip = state.transform.inverse ().transformed (state.clip);
	return clip;
}

void CDrawContext::resetClipRect ()
{
	cairo_reset_clip (cr);
	state.clip = surfaceRect;
}

void CDrawContext::pushTransform (const CGraphicsTransform& t)
{
	stateStack.push_back (state);
	cairo_save (cr);
	state.transform.concat (t);
	applyState ();
}

void CDrawContext::popTransform ()
{
	restoreGlobalState ();
}

CDrawContext::Transform::Transform (CDrawContext& c, const CGraphicsTransform& t)
: context (c), pushed (!t.isInvariant ())
{
	if (pushed)
		context.pushTransform (t);
}

CDrawContext::Transform::~Transform ()
{
	if (pushed)
		context.popTransform ();
}

DrawRecord CDrawContext::makeRecord (DrawRecord::Kind kind) const
{
	DrawRecord r;
	r.kind = kind;
	r.frameColor = state.frameColor;
	r.fillColor = state.fillColor;
	r.fontColor = state.fontColor;
	r.lineWidth = state.lineWidth;
	r.transform = state.transform;
	return r;
}

void CDrawContext::record (DrawRecord&& rec)
{
	if (!drawRecorder)
		return;
	if (rec.deviceRect.isEmpty () && !rec.rect.isEmpty ())
		rec.deviceRect = rec.transform.transformed (rec.rect);
	drawRecorder->records.push_back (std::move (rec));
}

void CDrawContext::fillAndStrokePath (const CDrawStyle drawStyle)
{
	if (drawStyle != kDrawStroked)
	{
		setSourceColor (state.fillColor);
		cairo_fill_preserve (cr);
	}
	if (drawStyle != kDrawFilled)
	{
		setSourceColor (state.frameColor);
		cairo_stroke_preserve (cr);
	}
	cairo_new_path (cr);
}

void CDrawContext::recordShape (DrawRecord::Kind kind, const CRect& rect, const CDrawStyle drawStyle)
{
	if (!drawRecorder)
		return;
	auto r = makeRecord (kind);
	r.rect = rect;
	r.style = drawStyle;
	record (std::move (r));
}

void CDrawContext::drawLine (const CPoint& start, const CPoint& end)
{
	cairo_new_path (cr);
	cairo_move_to (cr, start.x, start.y);
	cairo_line_to (cr, end.x, end.y);
	setSourceColor (state.frameColor);
	cairo_stroke (cr);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::Line);
		r.points = {start, end};
		r.rect = CRect (std::min (start.x, end.x), std::min (start.y, end.y), std::max (start.x, end.x),
		                std::max (start.y, end.y));
		record (std::move (r));
	}
}

void CDrawContext::drawLines (const std::vector<std::pair<CPoint, CPoint>>& lines)
{
	for (const auto& l : lines)
		drawLine (l.first, l.second);
}

void CDrawContext::drawPolygon (const std::vector<CPoint>& polygon, const CDrawStyle drawStyle)
{
	if (polygon.empty ())
		return;
	cairo_new_path (cr);
	cairo_move_to (cr, polygon[0].x, polygon[0].y);
	for (std::size_t i = 1; i < polygon.size (); ++i)
		cairo_line_to (cr, polygon[i].x, polygon[i].y);
	fillAndStrokePath (drawStyle);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::Polygon);
		r.points = polygon;
		r.style = drawStyle;
		CGraphicsPath p;
		p.beginSubpath (polygon[0]);
		for (const auto& pt : polygon)
			p.addLine (pt);
		r.rect = p.getBoundingBox ();
		record (std::move (r));
	}
}

void CDrawContext::drawRect (const CRect& rect, const CDrawStyle drawStyle)
{
	cairo_new_path (cr);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	fillAndStrokePath (drawStyle);
	recordShape (DrawRecord::Kind::Rect, rect, drawStyle);
}

void CDrawContext::drawEllipse (const CRect& rect, const CDrawStyle drawStyle)
{
	cairo_new_path (cr);
	ellipsePath (cr, rect);
	fillAndStrokePath (drawStyle);
	recordShape (DrawRecord::Kind::Ellipse, rect, drawStyle);
}

void CDrawContext::drawPoint (const CPoint& point, const CColor& color)
{
	cairo_new_path (cr);
	cairo_rectangle (cr, point.x, point.y, 1., 1.);
	setSourceColor (color);
	cairo_fill (cr);
}

void CDrawContext::drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	cairo_surface_t* source = bitmap ? bitmap->getSurface () : nullptr;
	if (!source || dest.isEmpty ())
		return;
	cairo_save (cr);
	cairo_new_path (cr);
	cairo_rectangle (cr, dest.left, dest.top, dest.getWidth (), dest.getHeight ());
	cairo_clip (cr);
	cairo_set_source_surface (cr, source, dest.left - offset.x, dest.top - offset.y);
	cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_GOOD);
	cairo_paint_with_alpha (cr, std::clamp (alpha, 0.f, 1.f) * state.globalAlpha);
	cairo_restore (cr);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::Bitmap);
		r.bitmap = bitmap;
		r.rect = dest;
		r.offset = offset;
		r.alpha = alpha;
		record (std::move (r));
	}
}

void CDrawContext::clearRect (const CRect& rect)
{
	cairo_save (cr);
	cairo_new_path (cr);
	cairo_rectangle (cr, rect.left, rect.top, rect.getWidth (), rect.getHeight ());
	cairo_set_operator (cr, CAIRO_OPERATOR_CLEAR);
	cairo_fill (cr);
	cairo_restore (cr);
}

void CDrawContext::applyFont ()
{
	const auto& f = state.font;
	const std::string name = f.getName ().empty () ? std::string ("Arial") : f.getName ();
	cairo_select_font_face (cr, name.c_str (),
	                        (f.getStyle () & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
	                        (f.getStyle () & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size (cr, f.getSize () > 0 ? f.getSize () : 12.);
}

void CDrawContext::getFontMetrics (CCoord& ascent, CCoord& descent)
{
	applyFont ();
	cairo_font_extents_t fe;
	cairo_font_extents (cr, &fe);
	ascent = fe.ascent;
	descent = fe.descent;
}

CCoord CDrawContext::getStringWidth (UTF8StringPtr string)
{
	if (!string || !*string)
		return 0.;
	applyFont ();
	cairo_text_extents_t te;
	cairo_text_extents (cr, string, &te);
	return te.x_advance;
}

void CDrawContext::drawString (UTF8StringPtr string, const CPoint& point, bool antialias)
{
	if (!string || !*string)
		return;
	applyFont ();
	cairo_save (cr);
	cairo_font_options_t* options = cairo_font_options_create ();
	cairo_font_options_set_antialias (options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
	cairo_set_font_options (cr, options);
	cairo_font_options_destroy (options);
	setSourceColor (state.fontColor);
	cairo_new_path (cr);
	cairo_move_to (cr, point.x, point.y);
	cairo_show_text (cr, string);
	cairo_new_path (cr);
	cairo_restore (cr);
}

void CDrawContext::drawString (UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign, bool antialias)
{
	if (!string || !*string)
		return;
	CCoord ascent = 0, descent = 0;
	getFontMetrics (ascent, descent);
	const CCoord x = CDrawMethods::alignedLeft (rect, getStringWidth (string), hAlign);
	const CCoord y = rect.top + rect.getHeight () / 2. + (ascent - descent) / 2.;
	drawString (string, CPoint (x, y), antialias);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::String);
		r.rect = rect;
		r.text = string;
		r.points = {CPoint (x, y)};
		record (std::move (r));
	}
}

CGraphicsPath* CDrawContext::createGraphicsPath ()
{
	return new CGraphicsPath;
}

CGraphicsPath* CDrawContext::createRoundRectGraphicsPath (const CRect& rect, CCoord radius)
{
	auto* path = new CGraphicsPath;
	path->addRoundRect (rect, radius);
	return path;
}

void CDrawContext::applyPath (const CGraphicsPath& path)
{
	cairo_new_path (cr);
	for (const auto& e : path.getElements ())
	{
		switch (e.type)
		{
			case CGraphicsPath::Element::kRect:
				cairo_rectangle (cr, e.rect.left, e.rect.top, e.rect.getWidth (), e.rect.getHeight ());
				break;
			case CGraphicsPath::Element::kRoundRect: roundRectPath (cr, e.rect, e.radius); break;
			case CGraphicsPath::Element::kEllipse: ellipsePath (cr, e.rect); break;
			case CGraphicsPath::Element::kBeginSubpath: cairo_move_to (cr, e.point.x, e.point.y); break;
			case CGraphicsPath::Element::kLine: cairo_line_to (cr, e.point.x, e.point.y); break;
			case CGraphicsPath::Element::kClose: cairo_close_path (cr); break;
		}
	}
}

void CDrawContext::drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode, CGraphicsTransform* transformation)
{
	if (!path)
		return;
	if (transformation)
		pushTransform (*transformation);
	applyPath (*path);
	if (mode == kPathStroked)
	{
		setSourceColor (state.frameColor);
		cairo_stroke (cr);
	}
	else
	{
		cairo_set_fill_rule (cr, mode == kPathFilledEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
		setSourceColor (state.fillColor);
		cairo_fill (cr);
		cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
	}
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::Path);
		r.rect = path->getBoundingBox ();
		r.style = mode == kPathStroked ? kDrawStroked : kDrawFilled;
		record (std::move (r));
	}
	if (transformation)
		popTransform ();
}

void CDrawContext::fillLinearGradient (CGraphicsPath* path, const CGradient& gradient, const CPoint& startPoint,
                                       const CPoint& endPoint, bool evenOdd, CGraphicsTransform* transformation)
{
	if (!path)
		return;
	if (transformation)
		pushTransform (*transformation);
	applyPath (*path);
	cairo_pattern_t* pattern = cairo_pattern_create_linear (startPoint.x, startPoint.y, endPoint.x, endPoint.y);
	for (const auto& stop : gradient.getColorStops ())
		cairo_pattern_add_color_stop_rgba (pattern, stop.start, stop.color.normRed (), stop.color.normGreen (),
		                                   stop.color.normBlue (), stop.color.normAlpha () * state.globalAlpha);
	cairo_set_source (cr, pattern);
	cairo_set_fill_rule (cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
	cairo_fill (cr);
	cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
	cairo_pattern_destroy (pattern);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::GradientPath);
		r.rect = path->getBoundingBox ();
		r.points = {startPoint, endPoint};
		r.style = kDrawFilled;
		record (std::move (r));
	}
	if (transformation)
		popTransform ();
}

//------------------------------------------------------------------------
bool readSurfacePixel (cairo_surface_t* surface, int32 x, int32 y, CColor& color)
{
	if (!surface || cairo_surface_get_type (surface) != CAIRO_SURFACE_TYPE_IMAGE)
		return false;
	const int w = cairo_image_surface_get_width (surface);
	const int h = cairo_image_surface_get_height (surface);
	if (x < 0 || y < 0 || x >= w || y >= h)
		return false;
	const auto format = cairo_image_surface_get_format (surface);
	if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
		return false;
	cairo_surface_flush (surface);
	const unsigned char* row = cairo_image_surface_get_data (surface) + y * cairo_image_surface_get_stride (surface);
	uint32_t px = reinterpret_cast<const uint32_t*> (row)[x];
	uint32_t a = format == CAIRO_FORMAT_RGB24 ? 255u : (px >> 24) & 0xFF;
	uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
	if (a > 0 && a < 255)
	{
		r = (r * 255 + a / 2) / a;
		g = (g * 255 + a / 2) / a;
		b = (b * 255 + a / 2) / a;
	}
	color = CColor (static_cast<uint8> (std::min (r, 255u)), static_cast<uint8> (std::min (g, 255u)),
	                static_cast<uint8> (std::min (b, 255u)), static_cast<uint8> (a));
	return true;
}

bool writeSurfacePNG (cairo_surface_t* surface, const std::string& path)
{
	cairo_surface_flush (surface);
	return cairo_surface_write_to_png (surface, path.c_str ()) == CAIRO_STATUS_SUCCESS;
}

//------------------------------------------------------------------------
namespace {

cairo_t* createCairo (cairo_surface_t* surface)
{
	return cairo_create (surface);
}

cairo_surface_t* createImage (CCoord width, CCoord height)
{
	const int w = std::max (1, width > 0 ? static_cast<int> (width) : 1);
	const int h = std::max (1, height > 0 ? static_cast<int> (height) : 1);
	return cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, h);
}

cairo_surface_t* bitmapSurface (CBitmap* bitmap)
{
	cairo_surface_t* s = bitmap ? bitmap->getWritableSurface () : nullptr;
	return s ? cairo_surface_reference (s) : createImage (1, 1);
}

} // namespace

COffscreenContext::COffscreenContext (cairo_surface_t* s, int32 w, int32 h)
: CDrawContext (createCairo (s), CRect (0, 0, w, h)), surface (s), width (w), height (h)
{
	// the base took its own reference on the cairo context
	cairo_destroy (cr);
}

COffscreenContext::COffscreenContext (CCoord w, CCoord h)
: COffscreenContext (createImage (w, h), std::max (1, w > 0 ? static_cast<int32> (w) : 1),
                     std::max (1, h > 0 ? static_cast<int32> (h) : 1))
{
}

COffscreenContext::COffscreenContext (CBitmap* bitmap)
: COffscreenContext (bitmapSurface (bitmap), 0, 0)
{
	width = cairo_image_surface_get_width (surface);
	height = cairo_image_surface_get_height (surface);
	surfaceRect = CRect (0, 0, width, height);
	state.clip = surfaceRect;
}

COffscreenContext::~COffscreenContext ()
{
	cairo_surface_flush (surface);
	cairo_surface_destroy (surface);
}

SharedPointer<COffscreenContext> COffscreenContext::create (CCoord w, CCoord h)
{
	return owned (new COffscreenContext (w, h));
}

bool COffscreenContext::getPixel (int32 x, int32 y, CColor& color) const
{
	return readSurfacePixel (surface, x, y, color);
}

bool COffscreenContext::writePNG (const std::string& path) const
{
	return writeSurfacePNG (surface, path);
}

//------------------------------------------------------------------------
namespace CDrawMethods {

CCoord alignedLeft (const CRect& area, CCoord width, CHoriTxtAlign align)
{
	if (align == kCenterText)
		return area.left + (area.getWidth () - width) / 2.;
	if (align == kRightText)
		return area.right - width;
	return area.left;
}

void drawIconAndText (CDrawContext* context, CBitmap* iconToDraw, IconPosition iconPosition,
                      CHoriTxtAlign textAlignment, CCoord textIconMargin, CRect drawRect, const UTF8String& title,
                      CFontRef font, CColor textColor)
{
	if (!context)
		return;
	context->setFont (font);
	context->setFontColor (textColor);
	const bool hasIcon = iconToDraw && iconToDraw->getWidth () > 0 && iconToDraw->getHeight () > 0;
	if (!hasIcon)
	{
		context->drawString (title.c_str (), drawRect, textAlignment);
		return;
	}
	const CCoord iw = iconToDraw->getWidth ();
	const CCoord ih = iconToDraw->getHeight ();
	const CCoord textWidth = title.empty () ? 0. : context->getStringWidth (title.c_str ());
	const CCoord gap = title.empty () ? 0. : textIconMargin;
	switch (iconPosition)
	{
		case kIconLeft:
		case kIconRight:
		{
			const CCoord x = alignedLeft (drawRect, iw + gap + textWidth, textAlignment);
			const CCoord iconX = iconPosition == kIconLeft ? x : x + textWidth + gap;
			const CCoord textX = iconPosition == kIconLeft ? x + iw + gap : x;
			const CRect iconRect (iconX, drawRect.top + (drawRect.getHeight () - ih) / 2., iconX + iw,
			                      drawRect.top + (drawRect.getHeight () + ih) / 2.);
			iconToDraw->draw (context, iconRect);
			if (!title.empty ())
				context->drawString (title.c_str (),
				                     CRect (textX, drawRect.top, textX + textWidth, drawRect.bottom), kLeftText);
			break;
		}
		case kIconCenterAbove:
		case kIconCenterBelow:
		{
			CCoord ascent = 0, descent = 0;
			context->getFontMetrics (ascent, descent);
			const CCoord textHeight = title.empty () ? 0. : ascent + descent;
			const CCoord blockTop = drawRect.top + (drawRect.getHeight () - (ih + gap + textHeight)) / 2.;
			const CCoord iconTop = iconPosition == kIconCenterAbove ? blockTop : blockTop + textHeight + gap;
			const CCoord textTop = iconPosition == kIconCenterAbove ? blockTop + ih + gap : blockTop;
			const CCoord iconX = drawRect.left + (drawRect.getWidth () - iw) / 2.;
			iconToDraw->draw (context, CRect (iconX, iconTop, iconX + iw, iconTop + ih));
			if (!title.empty ())
				context->drawString (title.c_str (),
				                     CRect (drawRect.left, textTop, drawRect.right, textTop + textHeight),
				                     textAlignment);
			break;
		}
	}
}

} // CDrawMethods
} // VSTGUI
