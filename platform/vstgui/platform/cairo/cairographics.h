#pragma once

// The cairo back end of the drawing interface (Linux): images are cairo
// image surfaces (ARGB32, premultiplied), devices are cairo contexts on
// them, text goes through cairo's toy font API and fontconfig. Only code
// that is itself bound to cairo (the X11 frame, which copies the back
// buffer to its window with cairo-xlib) includes this header.

#include "vstgui/platform/iplatformgraphics.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {
namespace CairoGraphics {

// The image surface of a bitmap made by this back end; null for any other.
// The bitmap keeps its reference.
cairo_surface_t* getSurface (const IPlatformBitmap& bitmap);

} // CairoGraphics
} // VSTGUI
