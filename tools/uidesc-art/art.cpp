// Draws the editor's images: the faceplate, the knob, fader and meter filmstrips
// and the small images the description lists but the editor does not show.
//   tarvik_uidesc_art <template.uidesc.in> <output folder>
#include "layout.h"
#include "paint.h"
#include "scales.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace tarvik::art {

namespace {

// Owns a cairo image surface and its context.
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    Canvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr(cairo_create(surface)) {}
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void save(const std::string& path) {
        cairo_surface_flush(surface);
        writePng(surface, path);
    }
};

// A vertical filmstrip, one image per frame, each frameHeight high. drawFrame
// draws frame f with its top at the origin, for the value f / (frames - 1).
template <class DrawFrame>
void drawStrip(double width, int frames, double frameHeight, const std::string& path, DrawFrame drawFrame) {
    Canvas canvas(static_cast<int>(width), static_cast<int>(frameHeight * frames));
    for (int f = 0; f < frames; ++f) {
        cairo_save(canvas.cr);
        cairo_translate(canvas.cr, 0, f * frameHeight);
        drawFrame(canvas.cr, double(f) / (frames - 1));
        cairo_restore(canvas.cr);
    }
    canvas.save(path);
}

const Font kLabelFont{"DejaVu Sans", 9.0, true, 1.2};
const Font kScaleFont{"DejaVu Sans", 7.5, true, 0};
const Font kSmallPrint{"DejaVu Sans", 6.5, true, 0.9};

// ---------------------------------------------------------------------------
// Knob: a black chicken-head pointer on a round skirt.

// The pointer outline in knob coordinates (pointing up, centre at the origin):
// a broad hub with a short rounded tail and a long tapering beak.
void chickenHeadPath(cairo_t* cr, const KnobGeometry& g) {
    const double tip = g.pointerLength;
    const double hub = g.skirtRadius * 0.58;
    const double tail = g.skirtRadius * 0.78;
    const double nose = 3.0;
    cairo_new_path(cr);
    cairo_arc(cr, 0, -tip + nose, nose, M_PI, 2 * M_PI);
    cairo_curve_to(cr, nose + 1.6, -tip + 14, hub, -hub * 1.2, hub, 0);
    cairo_curve_to(cr, hub, tail * 0.62, hub * 0.55, tail, 0, tail);
    cairo_curve_to(cr, -hub * 0.55, tail, -hub, tail * 0.62, -hub, 0);
    cairo_curve_to(cr, -hub, -hub * 1.2, -nose - 1.6, -tip + 14, -nose, -tip + nose);
    cairo_close_path(cr);
}

void drawKnobFrame(cairo_t* cr, const KnobGeometry& g, double normalized) {
    const double a = KnobGeometry::angle(normalized);
    const double cx = g.centreX, cy = g.centreY;

    // Shadow of the skirt and of the pointer, cast down and to the right.
    for (int i = 5; i >= 1; --i) {
        cairo_arc(cr, cx + 1.8, cy + 3.0, g.skirtRadius + i * 0.9, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.07);
        cairo_fill(cr);
    }
    cairo_save(cr);
    cairo_translate(cr, cx + 2.2, cy + 3.4);
    cairo_rotate(cr, a);
    chickenHeadPath(cr, g);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.30);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);

    // Skirt: dark bakelite, lit from the top left, with fine grip flutes that turn with it.
    cairo_arc(cr, cx, cy, g.skirtRadius, 0, 2 * M_PI);
    fillWith(cr, linearGradient(cx - g.skirtRadius, cy - g.skirtRadius, cx + g.skirtRadius, cy + g.skirtRadius,
                                {{0, {0.27, 0.25, 0.23}}, {0.5, {0.11, 0.10, 0.09}}, {1, {0.05, 0.045, 0.04}}}));
    const int flutes = 40;
    for (int i = 0; i < flutes; ++i) {
        const double fa = a + i * 2 * M_PI / flutes;
        const double sx = std::sin(fa), sy = -std::cos(fa);
        // Flutes facing the light catch it, the others stay dark.
        const double lit = 0.5 + 0.5 * std::cos(fa + M_PI / 4);
        cairo_move_to(cr, cx + sx * (g.skirtRadius - 3.2), cy + sy * (g.skirtRadius - 3.2));
        cairo_line_to(cr, cx + sx * (g.skirtRadius - 0.6), cy + sy * (g.skirtRadius - 0.6));
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + 0.18 * lit * lit);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, g.skirtRadius - 0.5, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.0);
    strokeWith(cr, linearGradient(cx - g.skirtRadius, cy - g.skirtRadius, cx + g.skirtRadius, cy + g.skirtRadius,
                                  {{0, {1, 1, 1}, 0.35}, {0.5, {1, 1, 1}, 0.0}, {1, {0, 0, 0}, 0.5}}));

    // The chicken head itself, raised above the skirt.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, a);
    chickenHeadPath(cr, g);
    cairo_restore(cr);
    cairo_path_t* head = cairo_copy_path(cr);
    fillWith(cr, linearGradient(cx - 22, cy - 24, cx + 22, cy + 24,
                                {{0, {0.30, 0.28, 0.26}}, {0.45, {0.12, 0.11, 0.10}}, {1, {0.04, 0.035, 0.03}}}));
    // The two flanks of the head: the one facing the light is brighter, with a
    // soft ridge along the pointer between them.
    cairo_save(cr);
    cairo_append_path(cr, head);
    cairo_clip(cr);
    const double leftLight = std::sqrt(0.5) * (std::cos(a) + std::sin(a));
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, a);
    const double hub = g.skirtRadius * 0.58;
    auto flank = [](double offset, double light) {
        return light >= 0 ? Stop{offset, {1, 1, 1}, 0.16 * light} : Stop{offset, {0, 0, 0}, -0.35 * light};
    };
    cairo_rectangle(cr, -hub - 2, -g.pointerLength - 2, 2 * hub + 4, g.pointerLength + hub + 8);
    fillWith(cr, linearGradient(-hub, 0, hub, 0,
                                {flank(0.0, leftLight), flank(0.42, leftLight * 0.6), {0.5, {1, 1, 1}, 0.10},
                                 flank(0.58, -leftLight * 0.6), flank(1.0, -leftLight)}));
    cairo_restore(cr);
    cairo_save(cr);
    cairo_append_path(cr, head);
    cairo_clip(cr);
    paintWith(cr, radialGradient(cx - 5, cy - 6, 1, cx - 3, cy - 4, 14, {{0, {1, 1, 1}, 0.22}, {1, {1, 1, 1}, 0.0}}));
    cairo_restore(cr);
    // Bevelled edge: light where it faces the top left.
    cairo_append_path(cr, head);
    cairo_set_line_width(cr, 1.1);
    strokeWith(cr, linearGradient(cx - 24, cy - 24, cx + 24, cy + 24,
                                  {{0, {1, 1, 1}, 0.42}, {0.55, {1, 1, 1}, 0.04}, {1, {0, 0, 0}, 0.6}}));
    cairo_path_destroy(head);

    // Inlaid ivory pointer line.
    const double sx = std::sin(a), sy = -std::cos(a);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx + sx * 8, cy + sy * 8);
    cairo_line_to(cr, cx + sx * (g.pointerLength - 4.5), cy + sy * (g.pointerLength - 4.5));
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 2.8);
    cairo_stroke(cr);
    cairo_move_to(cr, cx + sx * 8, cy + sy * 8);
    cairo_line_to(cr, cx + sx * (g.pointerLength - 4.5), cy + sy * (g.pointerLength - 4.5));
    setColour(cr, palette::paper);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// "KNOB_Chicken_130x101": one knob position per frame, 7:30 to 4:30 o'clock.
void drawKnobStrip(const EditorLayout& layout, const std::string& path) {
    const KnobGeometry g = KnobGeometry::from(layout);
    const double widest = std::max({layout.lowFreqKnob.w, layout.lowGainKnob.w, layout.highFreqKnob.w,
                                    layout.highGainKnob.w});
    drawStrip(widest, layout.knobFrames, layout.knobFrameHeight, path,
              [&](cairo_t* cr, double normalized) { drawKnobFrame(cr, g, normalized); });
}

// ---------------------------------------------------------------------------
// Faders: a slot with a cap that slides up; the drive cap is oxblood.

enum class CapStyle { Black, Oxblood };

void drawFaderFrame(cairo_t* cr, const FaderGeometry& g, double height, double normalized, CapStyle style) {
    const double x = g.axisX;
    // Slot: a dark groove with a lit lower lip.
    const double slotTop = g.travelTop - 12, slotBottom = g.travelBottom + 12;
    roundedRect(cr, x - g.slotWidth / 2 + 0.6, slotTop + 1, g.slotWidth, slotBottom - slotTop, g.slotWidth / 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_fill(cr);
    roundedRect(cr, x - g.slotWidth / 2, slotTop, g.slotWidth, slotBottom - slotTop, g.slotWidth / 2);
    fillWith(cr, linearGradient(x - g.slotWidth / 2, 0, x + g.slotWidth / 2, 0,
                                {{0, {0.02, 0.02, 0.02}}, {1, {0.16, 0.15, 0.13}}}));
    (void)height;

    // Cap.
    const double cy = g.capCentre(normalized);
    const double w = g.capWidth, h = g.capHeight, left = x - w / 2, top = cy - h / 2;
    softShadow(cr, left + 1.5, top + 3.0, w, h, 4, 3.0, 0.45);
    const Colour base = style == CapStyle::Black ? palette::bakelite : mix(palette::oxblood, palette::bakelite, 0.25);
    const Colour lit = mix(base, {1, 1, 1}, 0.28);
    const Colour dark = mix(base, {0, 0, 0}, 0.55);
    roundedRect(cr, left, top, w, h, 3.5);
    fillWith(cr, linearGradient(0, top, 0, top + h, {{0, lit}, {0.48, base}, {0.52, dark}, {1, base}}));
    // Grip ridges above and below the index line, each lit on its upper edge.
    for (int i = 1; i <= 5; ++i) {
        for (int side : {-1, 1}) {
            const double ry = cy + side * (3.0 + i * 3.0);
            cairo_move_to(cr, left + 3, ry);
            cairo_line_to(cr, left + w - 3, ry);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            cairo_move_to(cr, left + 3, ry + 1);
            cairo_line_to(cr, left + w - 3, ry + 1);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.13);
            cairo_stroke(cr);
        }
    }
    // Rim light and index line.
    roundedRect(cr, left + 0.5, top + 0.5, w - 1, h - 1, 3);
    cairo_set_line_width(cr, 1.0);
    strokeWith(cr, linearGradient(left, top, left + w, top + h,
                                  {{0, {1, 1, 1}, 0.45}, {0.6, {1, 1, 1}, 0.05}, {1, {0, 0, 0}, 0.6}}));
    cairo_rectangle(cr, left + 1.5, cy - 1.0, w - 3, 2.0);
    setColour(cr, palette::paper);
    cairo_fill(cr);
}

// "IN_FADER_310x101", "DRIVE_FADER", "OUT_FADER_310X101".
void drawFaderStrip(const EditorLayout& layout, CapStyle style, const std::string& path) {
    const FaderGeometry g = FaderGeometry::from(layout);
    const double widest = std::max({layout.inputFader.w, layout.driveFader.w, layout.outputFader.w});
    drawStrip(widest, layout.faderFrames, layout.faderFrameHeight, path, [&](cairo_t* cr, double normalized) {
        drawFaderFrame(cr, g, layout.faderFrameHeight, normalized, style);
    });
}

// ---------------------------------------------------------------------------
// Edgewise VU meter.

void meterPoint(const MeterGeometry& g, double angle, double radius, double& x, double& y) {
    x = g.pivotX + radius * std::cos(angle);
    y = g.pivotY + radius * std::sin(angle);
}

// The instrument in its top-left corner; the rest of the frame is housing.
void drawMeterFrame(cairo_t* cr, const MeterGeometry& g, double frameWidth, double frameHeight, double normalized,
                    bool lit) {
    // Housing fills the whole frame, so a taller or wider view shows more of it.
    cairo_rectangle(cr, 0, 0, frameWidth, frameHeight);
    setColour(cr, palette::bakelite);
    cairo_fill(cr);

    const double fx = g.bezel, fy = g.bezel, fw = g.width - 2 * g.bezel, fh = g.height - 2 * g.bezel;
    // Face: warm backlight, brighter in the middle.
    const Colour top = lit ? palette::dialTop : mix(palette::dialTop, palette::inkSoft, 0.55);
    const Colour bottom = lit ? palette::dialBottom : mix(palette::dialBottom, palette::inkSoft, 0.6);
    roundedRect(cr, fx, fy, fw, fh, 2.5);
    fillWith(cr, linearGradient(0, fy, 0, fy + fh, {{0, bottom}, {0.45, top}, {1, bottom}}));

    cairo_save(cr);
    roundedRect(cr, fx, fy, fw, fh, 2.5);
    cairo_clip(cr);

    const Scale scale = meterScale();
    const double r = g.scaleRadius;
    // Scale arc, with the red zone from -6 dB up.
    cairo_new_path(cr);
    cairo_arc_negative(cr, g.pivotX, g.pivotY, r, g.angleBottom, g.angleTop);
    setColour(cr, palette::ink);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc_negative(cr, g.pivotX, g.pivotY, r + 1.6, g.angle(scale.normalized(-6)), g.angleTop);
    setColour(cr, palette::oxblood);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    // Ticks and numbers.
    for (const Mark& m : scale.marks) {
        const double ang = g.angle(scale.normalized(m.value));
        const bool major = !m.label.empty();
        double x0, y0, x1, y1;
        meterPoint(g, ang, r - (major ? 2.5 : 1.0), x0, y0);
        meterPoint(g, ang, r + (major ? 6.0 : 4.0), x1, y1);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        setColour(cr, m.value > -6 ? palette::oxblood : palette::ink);
        cairo_set_line_width(cr, major ? 1.1 : 0.7);
        cairo_stroke(cr);
        if (major) {
            double tx, ty;
            meterPoint(g, ang, r + 8.5, tx, ty);
            const Font f{"DejaVu Sans", 7.0, true, 0};
            drawText(cr, m.label, tx, ty + capHeight(cr, f) / 2, f, Align::Left,
                     m.value >= -6 ? palette::oxblood : palette::ink);
        }
    }
    // Legends above and below the scale.
    const Font legend{"DejaVu Sans", 6.5, true, 0.6};
    drawText(cr, "-dB", fx + fw - 4, fy + 11, legend, Align::Right, palette::ink);
    drawText(cr, "VU", fx + 5, fy + fh - 6, {"DejaVu Serif", 9.0, true, 0.5}, Align::Left, palette::ink);

    // Needle and its shadow on the face.
    const double ang = g.angle(normalized);
    const double start = (fx - g.pivotX) / std::cos(ang);
    for (int pass = 0; pass < 2; ++pass) {
        double x0, y0, x1, y1;
        meterPoint(g, ang, start, x0, y0);
        meterPoint(g, ang, r + 3.5, x1, y1);
        if (pass == 0) {
            cairo_move_to(cr, x0 + 1.0, y0 + 2.0);
            cairo_line_to(cr, x1 + 1.0, y1 + 2.0);
            cairo_set_source_rgba(cr, 0.3, 0.18, 0.0, 0.16);
            cairo_set_line_width(cr, 1.6);
        } else {
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
            cairo_set_source_rgba(cr, 0.06, 0.05, 0.04, 1);
            cairo_set_line_width(cr, 1.3);
        }
        cairo_stroke(cr);
    }

    // Glass: shade under the bezel's top edge and a faint diagonal glare.
    cairo_rectangle(cr, fx, fy, fw, 14);
    fillWith(cr, linearGradient(0, fy, 0, fy + 14, {{0, {0, 0, 0}, 0.35}, {1, {0, 0, 0}, 0.0}}));
    cairo_rectangle(cr, fx, fy, 8, fh);
    fillWith(cr, linearGradient(fx, 0, fx + 8, 0, {{0, {0, 0, 0}, 0.25}, {1, {0, 0, 0}, 0.0}}));
    cairo_move_to(cr, fx, fy + fh * 0.18);
    cairo_line_to(cr, fx + fw, fy + fh * 0.02);
    cairo_line_to(cr, fx + fw, fy + fh * 0.30);
    cairo_line_to(cr, fx, fy + fh * 0.46);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.10 : 0.06);
    cairo_fill(cr);
    cairo_restore(cr);

    // Bezel edge: dark inner line, light outer line at the bottom right.
    roundedRect(cr, fx - 0.5, fy - 0.5, fw + 1, fh + 1, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    roundedRect(cr, 0.5, 0.5, g.width - 1, g.height - 1, 3);
    strokeWith(cr, linearGradient(0, 0, g.width, g.height, {{0, {1, 1, 1}, 0.25}, {1, {1, 1, 1}, 0.05}}));
}

// "Analog_VU_266x101": the needle from -60 dB (frame 0) to 0 dB (last frame).
void drawMeterStrip(const EditorLayout& layout, const std::string& path) {
    const MeterGeometry g = MeterGeometry::from(layout);
    const double width = std::max(layout.vuIn.w, layout.vuOut.w);
    drawStrip(width, layout.meterFrames, layout.meterFrameHeight, path, [&](cairo_t* cr, double normalized) {
        cairo_rectangle(cr, 0, 0, width, layout.meterFrameHeight);
        cairo_clip(cr);
        drawMeterFrame(cr, g, width, layout.meterFrameHeight, normalized, true);
    });
}

// "vuledoff": the instrument unlit, needle at rest, sized to the larger meter view.
void drawMeterOff(const EditorLayout& layout, const std::string& path) {
    const MeterGeometry g = MeterGeometry::from(layout);
    const double width = std::max(layout.vuIn.w, layout.vuOut.w);
    const double height = std::max(layout.vuIn.h, layout.vuOut.h);
    Canvas canvas(static_cast<int>(width), static_cast<int>(height));
    drawMeterFrame(canvas.cr, g, width, height, 0.0, false);
    canvas.save(path);
}

// ---------------------------------------------------------------------------
// Faceplate.

void panelBackground(cairo_t* cr, const Rect& p) {
    cairo_rectangle(cr, 0, 0, p.w, p.h);
    fillWith(cr, linearGradient(0, 0, 0, p.h, {{0, palette::enamelTop}, {1, palette::enamelBottom}}));
    // A broad soft light from the top left.
    cairo_rectangle(cr, 0, 0, p.w, p.h);
    fillWith(cr, radialGradient(p.w * 0.15, -p.h * 0.1, 10, p.w * 0.2, 0, p.w * 0.9,
                                {{0, {1, 1, 0.97}, 0.22}, {1, {1, 1, 1}, 0.0}}));
}

void panelEdges(cairo_t* cr, const Rect& p) {
    // Folded edge of the plate: light top and left, shaded bottom and right.
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, 0.5, p.h - 0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, p.w - 0.5, 0.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_stroke(cr);
    cairo_move_to(cr, p.w - 0.5, 0.5);
    cairo_line_to(cr, p.w - 0.5, p.h - 0.5);
    cairo_line_to(cr, 0.5, p.h - 0.5);
    cairo_set_source_rgba(cr, 0.25, 0.2, 0.12, 0.55);
    cairo_stroke(cr);
    for (int i = 1; i <= 3; ++i) {
        cairo_rectangle(cr, i + 0.5, i + 0.5, p.w - 2 * i - 1, p.h - 2 * i - 1);
        cairo_set_source_rgba(cr, 0.3, 0.25, 0.15, 0.06 * (4 - i));
        cairo_stroke(cr);
    }
}

// A recessed window in the plate, exactly the size of the view drawn over it.
void recessedWindow(cairo_t* cr, const Rect& r, Colour fill, double radius) {
    roundedRect(cr, r.x - 1.5, r.y - 1.5, r.w + 3, r.h + 3, radius + 1.5);
    fillWith(cr, linearGradient(r.x, r.y, r.x + r.w * 0.3, r.bottom(),
                                {{0, {0.3, 0.25, 0.15}, 0.55}, {1, {1, 1, 1}, 0.85}}));
    roundedRect(cr, r.x, r.y, r.w, r.h, radius);
    setColour(cr, fill);
    cairo_fill(cr);
    // Inner shadow along the top edge.
    cairo_save(cr);
    roundedRect(cr, r.x, r.y, r.w, r.h, radius);
    cairo_clip(cr);
    paintWith(cr, linearGradient(0, r.y, 0, r.y + std::min(8.0, r.h / 2),
                                 {{0, {0, 0, 0}, 0.35}, {1, {0, 0, 0}, 0.0}}));
    cairo_restore(cr);
}

void knobScale(cairo_t* cr, const Rect& view, const KnobGeometry& g, const Scale& s) {
    const double cx = view.x + g.centreX, cy = view.y + g.centreY;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const Mark& m : s.marks) {
        const double a = KnobGeometry::angle(s.normalized(m.value));
        const double sx = std::sin(a), sy = -std::cos(a);
        const bool major = !m.label.empty();
        const double outer = major ? g.tickMajor : g.tickMinor;
        cairo_move_to(cr, cx + sx * g.tickInner, cy + sy * g.tickInner);
        cairo_line_to(cr, cx + sx * outer, cy + sy * outer);
        setColour(cr, major ? palette::ink : palette::inkSoft);
        cairo_set_line_width(cr, major ? 1.4 : 0.8);
        cairo_stroke(cr);
        if (major) {
            // Wide numbers at the sides sit a little further out, clear of their tick.
            const double half = textWidth(cr, m.label, kScaleFont) / 2;
            const double radius = g.labelRadius + std::abs(sx) * std::max(0.0, half - 3);
            const double lx = cx + sx * radius, ly = cy + sy * radius;
            engraveText(cr, m.label, lx, ly + capHeight(cr, kScaleFont) / 2, kScaleFont, Align::Centre, palette::ink);
        }
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (s.units[0]) engraveText(cr, s.units, cx, cy + g.tickInner + 4, kSmallPrint, Align::Centre, palette::inkSoft);
}

// Ticks on both sides of the fader slot, numbers on one side.
void faderScale(cairo_t* cr, const Rect& view, const FaderGeometry& g, const Scale& s, bool numbersLeft) {
    const double x = view.x + g.axisX;
    const double half = view.w / 2;
    for (const Mark& m : s.marks) {
        const double y = view.y + g.capCentre(s.normalized(m.value));
        const bool major = !m.label.empty();
        const double len = major ? 9.0 : 5.0;
        const bool zero = major && m.value == 0 && s.min < 0;
        for (int side : {-1, 1}) {
            const double inner = x + side * (half + 2);
            cairo_move_to(cr, inner, y);
            cairo_line_to(cr, inner + side * len, y);
        }
        setColour(cr, zero ? palette::oxblood : (major ? palette::ink : palette::inkSoft));
        cairo_set_line_width(cr, major ? 1.3 : 0.8);
        cairo_stroke(cr);
        if (major) {
            const double tx = numbersLeft ? x - half - 14 : x + half + 14;
            engraveText(cr, m.label, tx, y + capHeight(cr, kScaleFont) / 2, kScaleFont,
                        numbersLeft ? Align::Right : Align::Left, zero ? palette::oxblood : palette::ink);
        }
    }
}

// A small dark plate with ivory lettering, for the section names.
void namePlate(cairo_t* cr, const std::string& text, double cx, double baseline) {
    const Font f{"DejaVu Sans", 8.0, true, 1.6};
    const double w = textWidth(cr, text, f) + 14, h = 14;
    const double x = cx - w / 2, y = baseline - 10.5;
    softShadow(cr, x + 0.5, y + 1.2, w, h, 2.5, 1.5, 0.35);
    roundedRect(cr, x, y, w, h, 2.5);
    fillWith(cr, linearGradient(0, y, 0, y + h, {{0, {0.22, 0.20, 0.18}}, {1, {0.08, 0.07, 0.06}}}));
    drawText(cr, text, cx + 0.8, baseline, f, Align::Centre, palette::paper);
}

// An arched window with a lit triode behind glass.
void tubeWindow(cairo_t* cr, const Rect& r) {
    auto archPath = [&](double inset) {
        const double x = r.x + inset, y = r.y + inset, w = r.w - 2 * inset, h = r.h - 2 * inset;
        const double rad = w / 2, foot = 8;
        cairo_new_path(cr);
        cairo_arc(cr, x + rad, y + rad, rad, M_PI, 2 * M_PI);
        cairo_arc(cr, x + w - foot, y + h - foot, foot, 0, M_PI / 2);
        cairo_arc(cr, x + foot, y + h - foot, foot, M_PI / 2, M_PI);
        cairo_close_path(cr);
    };
    // Chrome bezel with its shadow on the plate.
    cairo_save(cr);
    cairo_translate(cr, 1.5, 3);
    archPath(-1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
    archPath(0);
    fillWith(cr, linearGradient(r.x, r.y, r.right(), r.bottom(),
                                {{0, {0.97, 0.96, 0.93}}, {0.5, palette::steel}, {1, palette::steelDark}}));

    // Dark interior with the valve's warm glow.
    const double cx = r.centreX();
    const double glowY = r.y + r.h * 0.50;
    archPath(5);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    setColour(cr, rgb(0x0C0907));
    cairo_fill(cr);
    paintWith(cr, radialGradient(cx, glowY, 2, cx, glowY, r.h * 0.55,
                                 {{0, {1.0, 0.55, 0.15}, 0.55},
                                  {0.35, {0.8, 0.28, 0.06}, 0.25},
                                  {1, {0.3, 0.08, 0.0}, 0.0}}));

    // The valve: socket, glass envelope, getter, plates, heater.
    const double tubeW = r.w * 0.56, tubeTop = r.y + 18, tubeBottom = r.bottom() - 28;
    const double left = cx - tubeW / 2;
    roundedRect(cr, cx - tubeW / 2 - 6, tubeBottom - 2, tubeW + 12, 22, 3);
    fillWith(cr, linearGradient(cx - tubeW / 2 - 6, 0, cx + tubeW / 2 + 6, 0,
                                {{0, {0.10, 0.09, 0.08}}, {0.35, {0.32, 0.29, 0.26}}, {1, {0.06, 0.05, 0.05}}}));
    // Plates: two dark grey sheets with a glowing gap between them.
    const double plateTop = tubeTop + 44, plateBottom = tubeBottom - 34;
    for (int side : {-1, 1}) {
        const double px = side < 0 ? cx - 17 : cx + 3;
        cairo_rectangle(cr, px, plateTop, 14, plateBottom - plateTop);
        fillWith(cr, linearGradient(px, 0, px + 14, 0,
                                    {{0, {0.16, 0.15, 0.14}},
                                     {side < 0 ? 1.0 : 0.0, {0.42, 0.33, 0.26}},
                                     {side < 0 ? 0.0 : 1.0, {0.12, 0.11, 0.10}}}));
    }
    cairo_rectangle(cr, cx - 3, plateTop + 4, 6, plateBottom - plateTop - 8);
    fillWith(cr, linearGradient(cx - 3, 0, cx + 3, 0,
                                {{0, {1.0, 0.45, 0.1}, 0.0}, {0.5, {1.0, 0.78, 0.42}, 1.0},
                                 {1, {1.0, 0.45, 0.1}, 0.0}}));
    // Mica spacers and support rods.
    for (double y : {plateTop - 6, plateBottom + 4}) {
        roundedRect(cr, left + 2, y, tubeW - 4, 2.5, 1);
        cairo_set_source_rgba(cr, 0.85, 0.8, 0.7, 0.7);
        cairo_fill(cr);
    }
    for (double x : {cx - 19, cx + 19}) {
        cairo_move_to(cr, x, plateTop - 8);
        cairo_line_to(cr, x, tubeBottom);
        cairo_set_source_rgba(cr, 0.7, 0.62, 0.5, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Getter flash: a silvered cap at the top of the glass.
    cairo_save(cr);
    roundedRect(cr, left, tubeTop, tubeW, tubeBottom - tubeTop, tubeW / 2);
    cairo_clip(cr);
    cairo_rectangle(cr, left, tubeTop, tubeW, 26);
    fillWith(cr, linearGradient(0, tubeTop, 0, tubeTop + 26,
                                {{0, {0.78, 0.78, 0.8}, 0.95}, {0.6, {0.35, 0.33, 0.34}, 0.8},
                                 {1, {0.2, 0.18, 0.18}, 0.0}}));
    cairo_restore(cr);
    // Glass: bright edges and one long reflection, light from the top left.
    roundedRect(cr, left, tubeTop, tubeW, tubeBottom - tubeTop, tubeW / 2);
    const Colour glass{1, 0.9, 0.75};
    cairo_pattern_t* tint = linearGradient(left, 0, left + tubeW, 0,
                                           {{0, glass, 0.16}, {0.2, glass, 0.02}, {0.8, glass, 0.02}, {1, glass, 0.12}});
    cairo_set_source(cr, tint);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(tint);
    cairo_set_source_rgba(cr, 1, 0.9, 0.75, 0.28);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // Bloom around the heater.
    paintWith(cr, radialGradient(cx, glowY, 1, cx, glowY, 26, {{0, {1.0, 0.7, 0.3}, 0.45}, {1, {1.0, 0.5, 0.1}, 0.0}}));
    roundedRect(cr, left + 5, tubeTop + 12, 4, (tubeBottom - tubeTop) * 0.7, 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    cairo_fill(cr);
    cairo_restore(cr);

    // Inner lip of the bezel.
    archPath(5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// "TRVK_0721": the faceplate behind all controls.
void drawPanel(const EditorLayout& l, const std::string& path) {
    const Rect& p = l.panel;
    Canvas canvas(static_cast<int>(p.w), static_cast<int>(p.h));
    cairo_t* cr = canvas.cr;
    panelBackground(cr, p);
    addGrain(canvas.surface, 7.0, 721);
    panelEdges(cr, p);

    const KnobGeometry knob = KnobGeometry::from(l);
    const FaderGeometry fader = FaderGeometry::from(l);

    // Name block, in the open area left of the equaliser knobs.
    const double nameLeft = l.presetMenu.x, nameRight = l.presetMenu.right();
    const double nameCentre = (nameLeft + nameRight) / 2;
    const Font nameFont{"DejaVu Serif", 58.0, true, 9.0};
    const double nameBaseline = l.lowFreqField.y + 38;
    engraveText(cr, "TRVK", nameCentre, nameBaseline, nameFont, Align::Centre, palette::oxblood);
    const double ruleY = nameBaseline + 13;
    for (double y : {ruleY, ruleY + 3}) {
        cairo_move_to(cr, nameLeft, y + 0.5);
        cairo_line_to(cr, nameRight, y + 0.5);
        setColour(cr, palette::ink, y == ruleY ? 0.9 : 0.5);
        cairo_set_line_width(cr, y == ruleY ? 1.2 : 0.6);
        cairo_stroke(cr);
    }
    engraveText(cr, "VACUUM TUBE CHANNEL PREAMPLIFIER", nameCentre, ruleY + 17,
                {"DejaVu Sans", 8.6, true, 1.5}, Align::Centre, palette::ink);
    engraveText(cr, "CLASS A  \xC2\xB7  FOUR TRIODE STAGES  \xC2\xB7  SHELVING EQ", nameCentre, ruleY + 30, kSmallPrint,
                Align::Centre, palette::inkSoft);

    // Readouts for the equaliser, with their captions above.
    struct Field {
        const Rect* rect;
        const char* caption;
    };
    for (const Field& f : {Field{&l.lowFreqField, "LOW"}, Field{&l.lowGainField, "LOW GAIN"},
                           Field{&l.highFreqField, "HIGH"}, Field{&l.highGainField, "HIGH GAIN"}}) {
        recessedWindow(cr, *f.rect, palette::window, 4);
        engraveText(cr, f.caption, f.rect->centreX(), f.rect->y - 6, {"DejaVu Sans", 7.5, true, 1.0}, Align::Centre,
                    palette::ink);
    }
    // Preset selector window.
    recessedWindow(cr, l.presetMenu, palette::window, 5);
    engraveText(cr, "PRESETS", l.presetMenu.x + 2, l.presetMenu.y - 6, kLabelFont, Align::Left, palette::ink);
    // Level readouts under the input and output faders: light paper inserts.
    for (const Rect* r : {&l.inputField, &l.outputField}) recessedWindow(cr, *r, palette::paper, 3);

    // Meter housings and names.
    for (const Rect* r : {&l.vuIn, &l.vuOut}) {
        softShadow(cr, r->x - 3, r->y - 2, r->w + 6, r->h + 6, 5, 3, 0.3);
        roundedRect(cr, r->x - 4, r->y - 4, r->w + 8, r->h + 8, 5);
        setColour(cr, palette::bakelite);
        cairo_fill(cr);
        roundedRect(cr, r->x - 3.5, r->y - 3.5, r->w + 7, r->h + 7, 4.5);
        cairo_set_line_width(cr, 1.0);
        strokeWith(cr, linearGradient(r->x, r->y, r->right(), r->bottom(),
                                      {{0, {1, 1, 1}, 0.3}, {1, {1, 1, 1}, 0.03}}));
    }
    namePlate(cr, "VU IN", l.vuIn.centreX(), l.vuIn.y - 10);
    namePlate(cr, "VU OUT", l.vuOut.centreX(), l.vuOut.y - 10);

    // Equaliser knobs: scales inside the views (the knob images are clear there),
    // names outside them.
    knobScale(cr, l.lowFreqKnob, knob, lowFrequencyScale());
    knobScale(cr, l.lowGainKnob, knob, shelfGainScale());
    knobScale(cr, l.highFreqKnob, knob, highFrequencyScale());
    knobScale(cr, l.highGainKnob, knob, shelfGainScale());
    const double topNames = std::min(l.lowFreqKnob.y, l.lowGainKnob.y) - 8;
    engraveText(cr, "LOW", l.lowFreqKnob.x + knob.centreX, topNames, kLabelFont, Align::Centre, palette::ink);
    engraveText(cr, "LOW GAIN", l.lowGainKnob.x + knob.centreX, topNames, kLabelFont, Align::Centre, palette::ink);
    // Below the lower pair, on one line just under the taller knob area. The high
    // gain view reaches lower than its knob image; that strip of every frame is clear.
    const double lowerNames = l.highFreqKnob.bottom() + 14;
    engraveText(cr, "HIGH", l.highFreqKnob.x + knob.centreX, lowerNames, kLabelFont, Align::Centre, palette::ink);
    engraveText(cr, "HIGH GAIN", l.highGainKnob.x + knob.centreX, lowerNames, kLabelFont, Align::Centre, palette::ink);

    // Faders: scales beside, names above.
    faderScale(cr, l.inputFader, fader, levelScale(), true);
    faderScale(cr, l.driveFader, fader, driveScale(), true);
    faderScale(cr, l.outputFader, fader, levelScale(), false);
    const double plateBaseline = std::min({l.inputFader.y, l.driveFader.y, l.outputFader.y}) - 8;
    namePlate(cr, "INPUT", l.inputFader.centreX(), plateBaseline);
    namePlate(cr, "DRIVE", l.driveFader.centreX(), plateBaseline);
    namePlate(cr, "OUTPUT", l.outputFader.centreX(), plateBaseline);

    // A window onto the glowing valve, in the open space between drive and output.
    const double tubeCentre = (l.driveFader.right() + l.outputFader.x) / 2;
    tubeWindow(cr, Rect{tubeCentre - 44, l.driveFader.y + 40, 88, 190});
    engraveText(cr, "CLASS A TRIODE", tubeCentre, l.driveFader.y + 252, kSmallPrint, Align::Centre, palette::inkSoft);

    // Mounting screws.
    const double inset = 20;
    drawScrew(cr, inset, inset, 6, 0.3);
    drawScrew(cr, p.w - inset, inset, 6, 1.1);
    drawScrew(cr, inset, p.h - inset, 6, 0.7);
    drawScrew(cr, p.w - inset, p.h - inset, 6, 0.1);

    canvas.save(path);
}

// ---------------------------------------------------------------------------
// Entries of the description that no view shows: small swatches in the palette.

void drawSwatch(const std::string& name, const std::string& path) {
    Canvas canvas(16, 16);
    Colour c = palette::bakelite;
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("green")) c = rgb(0x4E6B3A);
    else if (has("blue")) c = rgb(0x2F4F6B);
    else if (has("purple")) c = rgb(0x5A3F66);
    else if (has("yellow") || has("amber")) c = rgb(0xD9A93A);
    else if (has("orange") || has("ornge")) c = rgb(0xC8641E);
    else if (has("Grey")) c = rgb(0x7F7F7F);
    else if (has("TRVK") || has("TRVk") || has("Bck")) c = palette::enamelBottom;
    roundedRect(canvas.cr, 0.5, 0.5, 15, 15, 3);
    setColour(canvas.cr, c);
    cairo_fill_preserve(canvas.cr);
    cairo_set_source_rgba(canvas.cr, 0, 0, 0, 0.4);
    cairo_set_line_width(canvas.cr, 1);
    cairo_stroke(canvas.cr);
    canvas.save(path);
}

const char* const kUnusedBitmaps[] = {
    "s6green", "s6blue", "sslblue", "s6purple", "s6yellow", "halfspacehairline", "sifter", "zelvogreen",
    "singlerackhairline", "s6orange", "zelvoornge", "tube1", "TRVk", "Drive_A", "medtoggleswitch",
    "medanalogvumeter", "TRVk_4", "VU_INknob_AA", "VU_INknob_BB", "assignbamber", "medprophetbutton", "PRESETS",
    "TRVk_5", "TRVk_6", "TRVk_7", "Black", "Grey", "TRVk_8", "TRVk_16", "vuledon", "Bck_1", "Bck_2", "MOVR_2",
    "TRVk_bck_RC1", "TRVK_V2_749x617", "TRVK_V2_2_749x617", "TRVK_V1_BCK_RC", "TRVK_0720"};

}  // namespace

int run(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template.uidesc.in> <output folder>\n", argv[0]);
        return 2;
    }
    const EditorLayout layout = EditorLayout::from(EditorTemplate::load(argv[1]));
    const std::string out = std::string(argv[2]) + "/";
    drawPanel(layout, out + "TRVK_0721.png");
    drawKnobStrip(layout, out + "KNOB_Chicken_130x101.png");
    drawFaderStrip(layout, CapStyle::Black, out + "IN_FADER_310x101.png");
    drawFaderStrip(layout, CapStyle::Oxblood, out + "DRIVE_FADER.png");
    drawFaderStrip(layout, CapStyle::Black, out + "OUT_FADER_310X101.png");
    drawMeterStrip(layout, out + "Analog_VU_266x101.png");
    drawMeterOff(layout, out + "vuledoff.png");
    for (const char* name : kUnusedBitmaps) drawSwatch(name, out + name + ".png");
    return 0;
}

}  // namespace tarvik::art

int main(int argc, char** argv) {
    try {
        return tarvik::art::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvik_uidesc_art: %s\n", e.what());
        return 1;
    }
}
