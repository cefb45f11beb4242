/*
 * Holds the out-of-line parts of the GUI value types. It rounds points and rectangles, intersects
 * and unites rectangles, looks up built-in colours by name, and composes, inverts and applies
 * affine transforms. It also ends a reference-counted object's life on its last forget.
 */
#include "vstgui/base.h"

#include "vstgui/debug.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CPoint& CPoint::makeIntegral ()
{
	// Rounds half up: 2.5 gives 3, and -2.5 gives -2.
	x = std::floor (x + 0.5);
	y = std::floor (y + 0.5);
	return *this;
}

CRect& CRect::normalize ()
{
	if (left > right)
		std::swap (left, right);
	if (top > bottom)
		std::swap (top, bottom);
	return *this;
}

CRect& CRect::makeIntegral ()
{
	left = std::floor (left + 0.5);
	top = std::floor (top + 0.5);
	right = std::floor (right + 0.5);
	bottom = std::floor (bottom + 0.5);
	return *this;
}

CRect& CRect::bound (const CRect& r)
{
	// rectOverlap is strict, so rectangles that only touch count as disjoint. For example,
	// (0,0,10,10) bound to (20,20,30,30) becomes the empty (20,20,20,20).
	if (!rectOverlap (r))
	{
		// no overlap: an empty rectangle at the nearest corner of r
		left = right = std::clamp (left, r.left, r.right);
		top = bottom = std::clamp (top, r.top, r.bottom);
		return *this;
	}
	left = std::max (left, r.left);
	top = std::max (top, r.top);
	right = std::min (right, r.right);
	bottom = std::min (bottom, r.bottom);
	return *this;
}

CRect& CRect::unite (const CRect& r)
{
	// An empty rectangle adds nothing, and an empty this takes r unchanged.
	if (r.isEmpty ())
		return *this;
	if (isEmpty ())
		return *this = r;
	left = std::min (left, r.left);
	top = std::min (top, r.top);
	right = std::max (right, r.right);
	bottom = std::max (bottom, r.bottom);
	return *this;
}

//------------------------------------------------------------------------
bool getBuiltInColor (const std::string& name, CColor& color)
{
	static const struct
	{
		const char* name;
		CColor color;
	} table[] = {
	    {"~ TransparentCColor", kTransparentCColor}, {"~ BlackCColor", kBlackCColor},
	    {"~ WhiteCColor", kWhiteCColor},             {"~ GreyCColor", kGreyCColor},
	    {"~ RedCColor", kRedCColor},                 {"~ GreenCColor", kGreenCColor},
	    {"~ BlueCColor", kBlueCColor},               {"~ YellowCColor", kYellowCColor},
	    {"~ CyanCColor", kCyanCColor},               {"~ MagentaCColor", kMagentaCColor},
	};
	// Linear search with exact, case-sensitive string matching.
	for (const auto& entry : table)
	{
		if (name == entry.name)
		{
			color = entry.color;
			return true;
		}
	}
	return false;
}

//------------------------------------------------------------------------
CGraphicsTransform& CGraphicsTransform::translate (double x, double y)
{
	dx += x;
	dy += y;
	return *this;
}

CGraphicsTransform& CGraphicsTransform::scale (double x, double y)
{
	// Scaling the translation too makes the scale apply after the existing transform. Example:
	// translate(5,0) then scale(2,2) gives dx = 10.
	m11 *= x;
	m12 *= x;
	dx *= x;
	m21 *= y;
	m22 *= y;
	dy *= y;
	return *this;
}

CGraphicsTransform& CGraphicsTransform::concat (const CGraphicsTransform& t)
{
	// (this * t)(p) = this (t (p))
	CGraphicsTransform r;
	r.m11 = m11 * t.m11 + m12 * t.m21;
	r.m12 = m11 * t.m12 + m12 * t.m22;
	r.m21 = m21 * t.m11 + m22 * t.m21;
	r.m22 = m21 * t.m12 + m22 * t.m22;
	// t's translation goes through this transform's linear part, then this transform's own
	// translation is added.
	r.dx = m11 * t.dx + m12 * t.dy + dx;
	r.dy = m21 * t.dx + m22 * t.dy + dy;
	return *this = r;
}

CGraphicsTransform CGraphicsTransform::inverse () const
{
	const double det = m11 * m22 - m12 * m21;
	// A singular or non-finite matrix yields the identity.
	if (det == 0. || !std::isfinite (det))
		return {};
	CGraphicsTransform r;
	r.m11 = m22 / det;
	r.m12 = -m12 / det;
	r.m21 = -m21 / det;
	r.m22 = m11 / det;
	// Example: m11 = 2, dx = 4 (x' = 2x + 4) inverts to m11 = 0.5, dx = -2.
	r.dx = -(r.m11 * dx + r.m12 * dy);
	r.dy = -(r.m21 * dx + r.m22 * dy);
	return r;
}

bool CGraphicsTransform::isInvariant () const
{
	return *this == CGraphicsTransform ();
}

CPoint& CGraphicsTransform::transform (CPoint& p) const
{
	// Both results use the original coordinates, so neither is written back before the other is
	// computed.
	const double x = m11 * p.x + m12 * p.y + dx;
	const double y = m21 * p.x + m22 * p.y + dy;
	p.x = x;
	p.y = y;
	return p;
}

CRect& CGraphicsTransform::transform (CRect& r) const
{
	// Under rotation or shear any corner can become an extreme, so all four are mapped.
	CPoint corners[4] = {r.getTopLeft (), r.getTopRight (), r.getBottomLeft (), r.getBottomRight ()};
	for (auto& c : corners)
		transform (c);
	r.left = r.right = corners[0].x;
	r.top = r.bottom = corners[0].y;
	for (const auto& c : corners)
	{
		r.left = std::min (r.left, c.x);
		r.right = std::max (r.right, c.x);
		r.top = std::min (r.top, c.y);
		r.bottom = std::max (r.bottom, c.y);
	}
	return r;
}

//------------------------------------------------------------------------
void CBaseObject::forget ()
{
	// Extra forget calls are asserted and ignored instead of deleting twice.
	if (nbReference <= 0)
	{
		vstgui_assert (false, "forget on an object without references");
		return;
	}
	if (--nbReference == 0)
	{
		beforeDelete ();
		delete this;
	}
}

} // VSTGUI
