#pragma once

// What the backends that paint into a back buffer (an ARGB image surface in
// whole pixels) share: the dirty region, resizing, and the drawing pass.

#include "vstgui/platform/iplatformframe.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class DrawRecorder;

namespace BackBuffer {

// Adds rect, rounded out to whole pixels and bound to width x height, to
// dirty. False when none of it lies inside.
bool addDirtyRect (CRect& dirty, const CRect& rect, int32 width, int32 height);

// A new width x height surface with the old one's content at its top left;
// destroys the old one.
cairo_surface_t* resize (cairo_surface_t* old, int32 width, int32 height);

// One drawing pass: clears area of the surface (width x height), lets the
// frame draw it there, then flushes the surface. The recorder, when given,
// hears every drawing call.
void drawArea (cairo_surface_t* surface, int32 width, int32 height, const CRect& area,
               IPlatformFrameCallback* frame, DrawRecorder* recorder = nullptr);

} // BackBuffer
} // VSTGUI
