#pragma once

// The Windows back end of the drawing interface: images are WIC bitmaps
// (32-bit BGRA, premultiplied), devices draw into them with a Direct2D WIC
// bitmap render target, text goes through DirectWrite, PNG files through
// WIC. The same image serves as an offscreen target (tests read its pixels)
// and as a window's back buffer (present copies it to the window).
//
// Each image keeps its render target and, per source image drawn into it,
// the Direct2D bitmaps uploaded for it: a frame's back buffer uploads each
// picture of the panel once, not once per paint. A source taller or wider
// than Direct2D's largest bitmap (a filmstrip of 101 frames) is uploaded in
// tiles, each when first drawn.
//
// Fonts: DirectWrite draws nothing, and reports no error, for a family the
// system lacks (wine lacks "Arial"). A font's family is therefore looked up
// in the system's collection along getFontFamilyFallbacks (the family, its
// same-metric clones, the system's message font), and when none of them is
// there, the system's first family with "Sans" in its name, else its first.

#include "vstgui/platform/iplatformgraphics.h"

#include <windows.h>

#include <string>

namespace VSTGUI {
namespace D2DGraphics {

// Copies the rectangles (window pixels, clipped to the image) of bitmap
// into dc at the same places. False when bitmap is not an image of this
// back end.
bool present (const IPlatformBitmap& bitmap, HDC dc, const RECT* rects, std::size_t count);

// The family DirectWrite draws for a requested one (empty when the system
// has no font at all).
std::string resolveFontFamily (const std::string& family);

} // D2DGraphics
} // VSTGUI
