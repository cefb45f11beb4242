/*
 * Implements the drawing context declared in cdrawcontext.h, plus the gradient, path, recorder and
 * offscreen types it uses. CDrawContext keeps a State value and a stack of saved States. Line
 * style, width, draw mode and transform are pushed to the platform device through applyState
 * whenever they change. Colours and global alpha are instead turned into DeviceColor values on
 * each draw call. Each draw method builds CGraphicsPath::Element arrays for the device and, when a
 * DrawRecorder is attached, appends a DrawRecord that snapshots the state. COffscreenContext pairs
 * the context with an image-backed device and flushes that device before the image is read.
 */
#include "vstgui/cdrawcontext.h"

#include "vstgui/cbitmap.h"
#include "vstgui/platform/iplatformgraphics.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

// Default-constructed style: butt caps, miter joins, zero dash phase and no dash lengths.
const CLineStyle kLineSolid {};
// Same cap, join and phase as kLineSolid, with dash lengths of 1 on and 1 off.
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
	// upper_bound keeps stops sorted by start and puts a stop after any existing ones with the
	// same start. With stops at 0 and 1, adding 0.5 lands between them, and a second 0.5 lands
	// after the first.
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

// Unions element rectangles, and the single points of line and subpath elements. A path with no
// elements, or only close elements, yields a default-constructed CRect.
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
			// A point becomes a zero-size rectangle, so it only widens the box.
			case Element::kLine: add (CRect (e.point.x, e.point.y, e.point.x, e.point.y)); break;
			case Element::kClose: break;
		}
	}
	return box;
}

//------------------------------------------------------------------------
std::size_t DrawRecorder::count (DrawRecord::Kind kind) const
{
	// Linear scan over every record; ofKind below is also linear and returns copies.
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

// Stands in when no device could be made: draws nothing.
class NullDrawDevice : public IPlatformDrawDevice
{
public:
	void setState (const CGraphicsTransform&, const CLineStyle&, CCoord, bool) override {}
	void saveState () override {}
	void restoreState () override {}
	CRect clipToRect (const CRect&) override { return {}; }
	void resetClip () override {}
	void drawPath (const PathElement*, std::size_t, const DeviceColor*, DeviceFillRule, const DeviceColor*) override {}
	void fillLinearGradient (const PathElement*, std::size_t, const DeviceGradientStop*, std::size_t, const CPoint&,
	                         const CPoint&, DeviceFillRule) override
	{
	}
	void drawBitmap (const IPlatformBitmap&, const CRect&, const CPoint&, double) override {}
	void clearRect (const CRect&) override {}
	void getFontMetrics (const CFontDesc&, CCoord& ascent, CCoord& descent) override { ascent = descent = 0.; }
	CCoord getStringWidth (const CFontDesc&, UTF8StringPtr) override { return 0.; }
	void drawString (const CFontDesc&, UTF8StringPtr, const CPoint&, const DeviceColor&, bool) override {}
	void flush () override {}
};

using PathElement = CGraphicsPath::Element;

} // namespace

// A null device is replaced by NullDrawDevice, so device is never null and later methods call it
// without checks. The clip starts as the whole surface, and applyState sends the initial line and
// transform state to the device.
CDrawContext::CDrawContext (std::unique_ptr<IPlatformDrawDevice> d, const CRect& surface)
: device (d ? std::move (d) : std::make_unique<NullDrawDevice> ()), surfaceRect (surface)
{
	state.clip = surfaceRect;
	applyState ();
}

CDrawContext::~CDrawContext () = default;

void CDrawContext::applyState ()
{
	// Only transform, line style, line width and antialiasing live on the device side. Colours,
	// font and alpha are passed with each call.
	device->setState (state.transform, state.lineStyle, state.lineWidth, state.drawMode.antiAliased ());
}

void CDrawContext::saveGlobalState ()
{
	device->saveState ();
	stateStack.push_back (state);
}

// An unmatched restore returns before touching the device, so device saves and restores stay
// balanced with stateStack.
void CDrawContext::restoreGlobalState ()
{
	if (stateStack.empty ())
		return;
	device->restoreState ();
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

// Colour setters only update state; the new colour reaches the device on the next draw call.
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

// With a font, the name, size and style are copied first. A positive size or a non-negative style
// then overrides them. For example, setFont(f, 0, -1) takes f's size and style unchanged.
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
	// Out-of-range values are pinned, so 1.5 becomes 1 and -0.2 becomes 0.
	state.globalAlpha = std::clamp (alpha, 0.f, 1.f);
}

namespace {

DeviceColor deviceColor (const CColor& c, float globalAlpha)
{
	// Global alpha scales only the alpha channel: a colour at alpha 0.8 with global alpha 0.5
	// reaches the device at 0.4.
	return {c.normRed (), c.normGreen (), c.normBlue (), c.normAlpha () * globalAlpha};
}

DeviceFillRule fillRule (bool evenOdd)
{
	return evenOdd ? DeviceFillRule::kEvenOdd : DeviceFillRule::kNonZero;
}

} // namespace

void CDrawContext::setClipRect (const CRect& clip)
{
	// The stored clip is whatever the device reports after intersecting; NullDrawDevice reports an
	// empty rectangle.
	state.clip = device->clipToRect (clip);
}

CRect& CDrawContext::getClipRect (CRect& clip) const
{
	// state.clip is held in surface coordinates. Mapping it through the inverse transform gives
	// the bounding box in local coordinates.
	clip = state.transform.inverse ().transformed (state.clip);
	return clip;
}

void CDrawContext::resetClipRect ()
{
	device->resetClip ();
	// Back to the full surface, matching the clip set by the constructor.
	state.clip = surfaceRect;
}

void CDrawContext::pushTransform (const CGraphicsTransform& t)
{
	// The whole State is saved, so popTransform also restores colours, font and clip changed since
	// the push.
	stateStack.push_back (state);
	device->saveState ();
	state.transform.concat (t);
	applyState ();
}

void CDrawContext::popTransform ()
{
	restoreGlobalState ();
}

// Transforms that change nothing push nothing. pushed remembers this so the destructor pops only
// what it pushed.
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

// Snapshots the colours, line width and transform at the time of the call; kind-specific fields
// are filled by the caller.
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
	// Callers may leave deviceRect empty. It is then derived by mapping rect through the recorded
	// transform, e.g. rect (0,0,10,10) under a translation of (5,5) gives (5,5,15,15).
	if (rec.deviceRect.isEmpty () && !rec.rect.isEmpty ())
		rec.deviceRect = rec.transform.transformed (rec.rect);
	drawRecorder->records.push_back (std::move (rec));
}

void CDrawContext::fillAndStrokePath (const PathElement* elements, std::size_t count, const CDrawStyle drawStyle)
{
	const DeviceColor fill = deviceColor (state.fillColor, state.globalAlpha);
	const DeviceColor frame = deviceColor (state.frameColor, state.globalAlpha);
	// kDrawStroked passes no fill and kDrawFilled passes no frame; any other style passes both
	// colours.
	device->drawPath (elements, count, drawStyle != kDrawStroked ? &fill : nullptr, DeviceFillRule::kNonZero,
	                  drawStyle != kDrawFilled ? &frame : nullptr);
}

// Returns before building the record, so drawing without a recorder costs nothing extra.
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
	// A two-element open subpath that is only stroked, in the frame colour.
	const PathElement line[2] = {{PathElement::kBeginSubpath, {}, start, 0}, {PathElement::kLine, {}, end, 0}};
	const DeviceColor frame = deviceColor (state.frameColor, state.globalAlpha);
	device->drawPath (line, 2, nullptr, DeviceFillRule::kNonZero, &frame);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::Line);
		r.points = {start, end};
		// Normalised bounds: start (10,5) and end (2,8) give rect (2,5,10,8).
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

// No close element is added, so the outline stays open from the last point back to the first. An
// empty vector draws and records nothing.
void CDrawContext::drawPolygon (const std::vector<CPoint>& polygon, const CDrawStyle drawStyle)
{
	if (polygon.empty ())
		return;
	CGraphicsPath p;
	p.beginSubpath (polygon[0]);
	for (std::size_t i = 1; i < polygon.size (); ++i)
		p.addLine (polygon[i]);
	fillAndStrokePath (p.getElements ().data (), p.getElements ().size (), drawStyle);
	if (drawRecorder)
	{
		auto r = makeRecord (DrawRecord::Kind::Polygon);
		r.points = polygon;
		r.style = drawStyle;
		r.rect = p.getBoundingBox ();
		record (std::move (r));
	}
}

void CDrawContext::drawRect (const CRect& rect, const CDrawStyle drawStyle)
{
	const PathElement shape {PathElement::kRect, rect, {}, 0};
	fillAndStrokePath (&shape, 1, drawStyle);
	recordShape (DrawRecord::Kind::Rect, rect, drawStyle);
}

void CDrawContext::drawEllipse (const CRect& rect, const CDrawStyle drawStyle)
{
	const PathElement shape {PathElement::kEllipse, rect, {}, 0};
	fillAndStrokePath (&shape, 1, drawStyle);
	recordShape (DrawRecord::Kind::Ellipse, rect, drawStyle);
}

void CDrawContext::drawPoint (const CPoint& point, const CColor& color)
{
	// A 1 x 1 rectangle filled with the given colour instead of the fill colour; this call adds no
	// record.
	const PathElement pixel {PathElement::kRect, CRect (point.x, point.y, point.x + 1., point.y + 1.), {}, 0};
	const DeviceColor fill = deviceColor (color, state.globalAlpha);
	device->drawPath (&pixel, 1, &fill, DeviceFillRule::kNonZero, nullptr);
}

void CDrawContext::drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	const IPlatformBitmap* source = bitmap ? bitmap->getPlatformBitmap () : nullptr;
	// Nothing is drawn or recorded for a null bitmap, a bitmap without a platform image, or an
	// empty destination.
	if (!source || dest.isEmpty ())
		return;
	// The device gets the clamped alpha times global alpha. The record below keeps alpha exactly
	// as passed.
	const float combined = std::clamp (alpha, 0.f, 1.f) * state.globalAlpha;
	device->drawBitmap (*source, dest, offset, combined);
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
	device->clearRect (rect);
}

// Returns state.font when it has both a name and a positive size. Otherwise it fills scratch with
// "Arial" and/or size 12 for what is missing, so the caller's scratch must outlive the returned
// reference.
const CFontDesc& CDrawContext::deviceFont (CFontDesc& scratch) const
{
	const auto& f = state.font;
	if (!f.getName ().empty () && f.getSize () > 0)
		return f;
	scratch = CFontDesc (f.getName ().empty () ? std::string ("Arial") : f.getName (),
	                     f.getSize () > 0 ? f.getSize () : 12., f.getStyle ());
	return scratch;
}

void CDrawContext::getFontMetrics (CCoord& ascent, CCoord& descent)
{
	CFontDesc scratch;
	device->getFontMetrics (deviceFont (scratch), ascent, descent);
}

CCoord CDrawContext::getStringWidth (UTF8StringPtr string)
{
	// Null and empty strings measure 0 without asking the device.
	if (!string || !*string)
		return 0.;
	CFontDesc scratch;
	return device->getStringWidth (deviceFont (scratch), string);
}

void CDrawContext::drawString (UTF8StringPtr string, const CPoint& point, bool antialias)
{
	if (!string || !*string)
		return;
	CFontDesc scratch;
	device->drawString (deviceFont (scratch), string, point, deviceColor (state.fontColor, state.globalAlpha),
	                    antialias);
}

void CDrawContext::drawString (UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign, bool antialias)
{
	if (!string || !*string)
		return;
	CCoord ascent = 0, descent = 0;
	getFontMetrics (ascent, descent);
	const CCoord x = CDrawMethods::alignedLeft (rect, getStringWidth (string), hAlign);
	// Puts the baseline so the ascent-to-descent span is centred vertically. Top 0, height 20,
	// ascent 10 and descent 4 give 10 + 3 = 13.
	const CCoord y = rect.top + rect.getHeight () / 2. + (ascent - descent) / 2.;
	// Goes through the point overload, which draws but records nothing, so one String record is
	// made per call.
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
	// Allocated with new; the context keeps no reference to the returned path.
	return new CGraphicsPath;
}

CGraphicsPath* CDrawContext::createRoundRectGraphicsPath (const CRect& rect, CCoord radius)
{
	auto* path = new CGraphicsPath;
	path->addRoundRect (rect, radius);
	return path;
}

void CDrawContext::drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode, CGraphicsTransform* transformation)
{
	if (!path)
		return;
	// Pushing before drawing and popping after recording means the record's transform includes
	// transformation.
	if (transformation)
		pushTransform (*transformation);
	const auto& elements = path->getElements ();
	if (mode == kPathStroked)
	{
		const DeviceColor frame = deviceColor (state.frameColor, state.globalAlpha);
		device->drawPath (elements.data (), elements.size (), nullptr, DeviceFillRule::kNonZero, &frame);
	}
	else
	{
		const DeviceColor fill = deviceColor (state.fillColor, state.globalAlpha);
		// Even-odd applies only to kPathFilledEvenOdd; kPathFilled uses non-zero.
		device->drawPath (elements.data (), elements.size (), &fill, fillRule (mode == kPathFilledEvenOdd), nullptr);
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
	std::vector<DeviceGradientStop> stops;
	stops.reserve (gradient.getColorStops ().size ());
	for (const auto& stop : gradient.getColorStops ())
		stops.push_back ({stop.start, deviceColor (stop.color, state.globalAlpha)});
	const auto& elements = path->getElements ();
	device->fillLinearGradient (elements.data (), elements.size (), stops.data (), stops.size (), startPoint,
	                            endPoint, fillRule (evenOdd));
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
namespace {

// Truncates to whole pixels with a floor of 1: 10.7 gives 10, while 0.5, 0 and negative sizes give
// 1.
int32 pixels (CCoord extent)
{
	return std::max (1, extent > 0 ? static_cast<int32> (extent) : 1);
}

std::shared_ptr<IPlatformBitmap> bitmapImage (CBitmap* bitmap)
{
	auto image = bitmap ? bitmap->getWritablePlatformBitmap () : nullptr;
	// When the bitmap has no writable image, a 1 x 1 image is made instead.
	return image ? image : PlatformGraphics::createBitmap (1, 1);
}

std::unique_ptr<IPlatformDrawDevice> deviceFor (const std::shared_ptr<IPlatformBitmap>& image)
{
	// A null image yields a null device, which CDrawContext replaces with NullDrawDevice.
	return image ? image->createDrawDevice () : nullptr;
}

} // namespace

COffscreenContext::COffscreenContext (std::shared_ptr<IPlatformBitmap> i, int32 w, int32 h)
: CDrawContext (deviceFor (i), CRect (0, 0, w, h)), image (std::move (i)), width (w), height (h)
{
}

COffscreenContext::COffscreenContext (CCoord w, CCoord h)
: COffscreenContext (PlatformGraphics::createBitmap (pixels (w), pixels (h)), pixels (w), pixels (h))
{
}

// The delegated constructor starts with a 0 x 0 surface. Width, height, surface and clip are then
// taken from the image's real size.
COffscreenContext::COffscreenContext (CBitmap* bitmap) : COffscreenContext (bitmapImage (bitmap), 0, 0)
{
	width = image ? image->getWidth () : 1;
	height = image ? image->getHeight () : 1;
	surfaceRect = CRect (0, 0, width, height);
	state.clip = surfaceRect;
}

COffscreenContext::~COffscreenContext ()
{
	// Flushes pending drawing before the image, shared through image, is left to other owners.
	device->flush ();
}

SharedPointer<COffscreenContext> COffscreenContext::create (CCoord w, CCoord h)
{
	return owned (new COffscreenContext (w, h));
}

IPlatformBitmap* COffscreenContext::getBitmap () const
{
	// Flushing first makes the returned image include all drawing queued on the device; getPixel
	// and writePNG do the same.
	device->flush ();
	return image.get ();
}

bool COffscreenContext::getPixel (int32 x, int32 y, CColor& color) const
{
	device->flush ();
	return image && image->getPixel (x, y, color);
}

bool COffscreenContext::writePNG (const std::string& path) const
{
	device->flush ();
	return image && image->writePNG (path);
}

//------------------------------------------------------------------------
namespace CDrawMethods {

// With an area from 0 to 100 and a width of 40: centre gives 30, right gives 60, and any other
// alignment gives 0.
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
	// A null or zero-sized icon falls back to drawing the title alone with the requested
	// alignment.
	const bool hasIcon = iconToDraw && iconToDraw->getWidth () > 0 && iconToDraw->getHeight () > 0;
	if (!hasIcon)
	{
		context->drawString (title.c_str (), drawRect, textAlignment);
		return;
	}
	const CCoord iw = iconToDraw->getWidth ();
	const CCoord ih = iconToDraw->getHeight ();
	const CCoord textWidth = title.empty () ? 0. : context->getStringWidth (title.c_str ());
	// The margin counts only when there is a title, so an icon on its own is placed by its own
	// width.
	const CCoord gap = title.empty () ? 0. : textIconMargin;
	switch (iconPosition)
	{
		case kIconLeft:
		case kIconRight:
		{
			// Icon, gap and text are aligned as one block. With drawRect 0..100, icon 16, gap 4,
			// text 40 and centre alignment, the block starts at 20. kIconLeft puts the icon at 20
			// and text at 40; kIconRight puts the text at 20 and the icon at 64.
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
			// Icon, gap and text height are centred vertically as one block, and the icon is
			// centred horizontally.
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
