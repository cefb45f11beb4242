#pragma once

// Drawing context. Views draw in their parent's coordinates; the containers
// push their origin and transform onto the context. The context keeps the
// drawing state (colours, font, line style, global alpha, transform, clip)
// and draws through a device of the platform's drawing back end
// (platform/iplatformgraphics.h). A context can also record every drawing
// call (DrawRecorder) so that tests can assert what was drawn without
// comparing pixels.

#include "vstgui/base.h"
#include "vstgui/cfont.h"

#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CBitmap;
class IPlatformBitmap;
class IPlatformDrawDevice;

//------------------------------------------------------------------------
class CLineStyle
{
public:
	enum LineCap
	{
		kLineCapButt = 0,
		kLineCapRound,
		kLineCapSquare
	};
	enum LineJoin
	{
		kLineJoinMiter = 0,
		kLineJoinRound,
		kLineJoinBevel
	};

	CLineStyle (LineCap cap = kLineCapButt, LineJoin join = kLineJoinMiter, CCoord dashPhase = 0.,
	            std::vector<CCoord> dashLengths = {})
	: cap (cap), join (join), dashPhase (dashPhase), dashLengths (std::move (dashLengths)) {}

	LineCap getLineCap () const { return cap; }
	LineJoin getLineJoin () const { return join; }
	CCoord getDashPhase () const { return dashPhase; }
	const std::vector<CCoord>& getDashLengths () const { return dashLengths; }
	void setLineCap (LineCap c) { cap = c; }
	void setLineJoin (LineJoin j) { join = j; }

	bool operator== (const CLineStyle& o) const
	{
		return cap == o.cap && join == o.join && dashPhase == o.dashPhase && dashLengths == o.dashLengths;
	}
	bool operator!= (const CLineStyle& o) const { return !(*this == o); }

private:
	LineCap cap;
	LineJoin join;
	CCoord dashPhase;
	std::vector<CCoord> dashLengths;
};

extern const CLineStyle kLineSolid;
extern const CLineStyle kLineOnOffDash;

//------------------------------------------------------------------------
// Gradient with colour stops (start positions 0..1).
class CGradient : public CBaseObject
{
public:
	struct ColorStop
	{
		double start;
		CColor color;
	};

	static CGradient* create (double color1Start, double color2Start, const CColor& color1, const CColor& color2);
	CGradient () = default;

	void addColorStop (double start, const CColor& color);
	const std::vector<ColorStop>& getColorStops () const { return stops; }

private:
	std::vector<ColorStop> stops;
};

//------------------------------------------------------------------------
// Path made of sub-paths; handed to the drawing device when drawn.
class CGraphicsPath : public CBaseObject
{
public:
	CGraphicsPath () = default;

	void addRect (const CRect& rect);
	void addRoundRect (const CRect& rect, CCoord radius);
	void addEllipse (const CRect& rect);
	void beginSubpath (const CPoint& start);
	void addLine (const CPoint& to);
	void closeSubpath ();

	CRect getBoundingBox () const;
	bool isEmpty () const { return elements.empty (); }

	struct Element
	{
		enum Type
		{
			kRect,
			kRoundRect,
			kEllipse,
			kBeginSubpath,
			kLine,
			kClose
		} type;
		CRect rect;
		CPoint point;
		CCoord radius {0};
	};
	const std::vector<Element>& getElements () const { return elements; }

private:
	std::vector<Element> elements;
};

//------------------------------------------------------------------------
// One recorded drawing call. Coordinates are the caller's (before the
// context's transform); deviceRect is the affected area in surface pixels.
struct DrawRecord
{
	enum class Kind
	{
		Bitmap,
		Line,
		Rect,
		Polygon,
		Ellipse,
		String,
		Path,
		GradientPath
	};
	Kind kind;
	const CBitmap* bitmap {nullptr};
	CRect rect;
	CPoint offset;
	float alpha {1.f};
	std::vector<CPoint> points;
	CDrawStyle style {kDrawStroked};
	CColor frameColor;
	CColor fillColor;
	CColor fontColor;
	CCoord lineWidth {1.};
	std::string text;
	CRect deviceRect;
	CGraphicsTransform transform;
};

class DrawRecorder
{
public:
	std::vector<DrawRecord> records;

	void clear () { records.clear (); }
	std::size_t count (DrawRecord::Kind kind) const;
	// Records of that kind, in order.
	std::vector<DrawRecord> ofKind (DrawRecord::Kind kind) const;
};

//------------------------------------------------------------------------
class CDrawContext : public CBaseObject
{
public:
	enum PathDrawMode
	{
		kPathFilled,
		kPathFilledEvenOdd,
		kPathStroked
	};

	// Draws through device (null: draws nothing, measures text as 0 wide).
	// surfaceRect is the drawable area in surface pixels.
	CDrawContext (std::unique_ptr<IPlatformDrawDevice> device, const CRect& surfaceRect);
	~CDrawContext () override;

	CDrawContext (const CDrawContext&) = delete;
	CDrawContext& operator= (const CDrawContext&) = delete;

	// state
	void saveGlobalState ();
	void restoreGlobalState ();

	void setLineStyle (const CLineStyle& style);
	const CLineStyle& getLineStyle () const { return state.lineStyle; }
	void setLineWidth (CCoord width);
	CCoord getLineWidth () const { return state.lineWidth; }
	void setDrawMode (CDrawMode mode);
	CDrawMode getDrawMode () const { return state.drawMode; }
	void setFillColor (const CColor& color);
	CColor getFillColor () const { return state.fillColor; }
	void setFrameColor (const CColor& color);
	CColor getFrameColor () const { return state.frameColor; }
	void setFontColor (const CColor& color);
	CColor getFontColor () const { return state.fontColor; }
	// size > 0 or style >= 0 override the font's own.
	void setFont (const CFontRef font, const CCoord& size = 0, const int32& style = -1);
	const CFontDesc& getFont () const { return state.font; }
	// Multiplies every colour and bitmap alpha.
	void setGlobalAlpha (float alpha);
	float getGlobalAlpha () const { return state.globalAlpha; }

	// Clip in the current (local) coordinates; intersected with the current clip.
	void setClipRect (const CRect& clip);
	// Current clip in local coordinates (bounding box).
	CRect& getClipRect (CRect& clip) const;
	void resetClipRect ();

	// transform (local -> surface)
	const CGraphicsTransform& getCurrentTransform () const { return state.transform; }
	// Concatenates t (applied first) to the current transform until restore.
	void pushTransform (const CGraphicsTransform& t);
	void popTransform ();
	// Scope object: concatenates a transform for its lifetime.
	class Transform
	{
	public:
		Transform (CDrawContext& context, const CGraphicsTransform& t);
		~Transform ();
		Transform (const Transform&) = delete;
		Transform& operator= (const Transform&) = delete;

	private:
		CDrawContext& context;
		bool pushed;
	};

	// drawing
	void drawLine (const CPoint& start, const CPoint& end);
	void drawLines (const std::vector<std::pair<CPoint, CPoint>>& lines);
	void drawPolygon (const std::vector<CPoint>& polygon, const CDrawStyle drawStyle = kDrawStroked);
	void drawRect (const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
	void drawEllipse (const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
	void drawPoint (const CPoint& point, const CColor& color);
	// Region of bitmap starting at offset, unscaled, clipped to dest.
	void drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint (0, 0), float alpha = 1.f);
	void clearRect (const CRect& rect);

	// Text in UTF-8: vertically centred in rect, aligned horizontally.
	void drawString (UTF8StringPtr string, const CRect& rect, const CHoriTxtAlign hAlign = kCenterText,
	                 bool antialias = true);
	// Text with its baseline starting at point.
	void drawString (UTF8StringPtr string, const CPoint& point, bool antialias = true);
	CCoord getStringWidth (UTF8StringPtr string);
	// Ascent and descent of the current font.
	void getFontMetrics (CCoord& ascent, CCoord& descent);

	// paths
	CGraphicsPath* createGraphicsPath ();
	CGraphicsPath* createRoundRectGraphicsPath (const CRect& rect, CCoord radius);
	void drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode = kPathFilled,
	                       CGraphicsTransform* transformation = nullptr);
	void fillLinearGradient (CGraphicsPath* path, const CGradient& gradient, const CPoint& startPoint,
	                         const CPoint& endPoint, bool evenOdd = false,
	                         CGraphicsTransform* transformation = nullptr);

	// Area of the surface in surface pixels.
	const CRect& getSurfaceRect () const { return surfaceRect; }

	// Every later drawing call is also appended to recorder (null stops it).
	void setDrawRecorder (DrawRecorder* recorder) { drawRecorder = recorder; }
	DrawRecorder* getDrawRecorder () const { return drawRecorder; }

protected:
	struct State
	{
		CLineStyle lineStyle {kLineSolid};
		CCoord lineWidth {1.};
		CDrawMode drawMode {kAliasing};
		CColor fillColor {kWhiteCColor};
		CColor frameColor {kBlackCColor};
		CColor fontColor {kWhiteCColor};
		CFontDesc font {"Arial", 12};
		float globalAlpha {1.f};
		CGraphicsTransform transform;
		CRect clip;
	};

	void applyState ();
	void record (DrawRecord&& rec);
	DrawRecord makeRecord (DrawRecord::Kind kind) const;
	// Fills (fill colour) and/or strokes (frame colour) the path as the
	// style asks.
	void fillAndStrokePath (const CGraphicsPath::Element* elements, std::size_t count, const CDrawStyle drawStyle);
	// Records a rectangle or ellipse drawn with the given style.
	void recordShape (DrawRecord::Kind kind, const CRect& rect, const CDrawStyle drawStyle);
	// The current font, with the defaults for a missing name or size.
	const CFontDesc& deviceFont (CFontDesc& scratch) const;

	std::unique_ptr<IPlatformDrawDevice> device;
	CRect surfaceRect;
	State state;
	std::vector<State> stateStack;
	DrawRecorder* drawRecorder {nullptr};
};

//------------------------------------------------------------------------
// Context drawing into its own image (ARGB, premultiplied).
class COffscreenContext : public CDrawContext
{
public:
	// Size in pixels, truncated, at least 1 x 1.
	COffscreenContext (CCoord width, CCoord height);
	// Draws into the image of bitmap (which must have a size; without one
	// the context draws into a scratch image of 1 x 1).
	explicit COffscreenContext (CBitmap* bitmap);
	~COffscreenContext () override;

	static SharedPointer<COffscreenContext> create (CCoord width, CCoord height);

	int32 getWidth () const { return width; }
	int32 getHeight () const { return height; }
	// The image drawn into (null when none could be made), with everything
	// drawn so far.
	IPlatformBitmap* getBitmap () const;
	// Unpremultiplied pixel; false outside.
	bool getPixel (int32 x, int32 y, CColor& color) const;
	bool writePNG (const std::string& path) const;

private:
	COffscreenContext (std::shared_ptr<IPlatformBitmap> image, int32 w, int32 h);

	std::shared_ptr<IPlatformBitmap> image;
	int32 width;
	int32 height;
};

//------------------------------------------------------------------------
namespace CDrawMethods {

enum IconPosition
{
	kIconLeft = 0,
	kIconCenterAbove,
	kIconCenterBelow,
	kIconRight
};

// Left edge of something width wide placed in area by the alignment; a line
// of text is drawn (and measured by the text field) this way.
CCoord alignedLeft (const CRect& area, CCoord width, CHoriTxtAlign align);

// Draws an optional icon and a title into drawRect: the icon left or right of
// the text (margin between them), or centred above or below it; the text is
// aligned by textAlignment in what is left of the rectangle.
void drawIconAndText (CDrawContext* context, CBitmap* iconToDraw, IconPosition iconPosition,
                      CHoriTxtAlign textAlignment, CCoord textIconMargin, CRect drawRect,
                      const UTF8String& title, CFontRef font, CColor textColor);

} // CDrawMethods
} // VSTGUI
