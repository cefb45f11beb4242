/*
 * Implements the cairo drawing helpers: colour and path utilities, text with optional per-letter
 * tracking, gradient patterns, shadows, screws, grain and PNG output. The text functions select
 * the font on the context before each measurement or drawing, because the font lives in the cairo
 * state. textWidth and drawText step through the same characters, so alignment matches what is
 * drawn. linearGradient and radialGradient return a new pattern that fillWith, strokeWith or
 * paintWith use once and destroy. addGrain edits pixel data directly, flushing the surface before
 * and marking it dirty after.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tarvik::art {

void setColour(cairo_t* cr, Colour c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// t = 0 gives a, t = 1 gives b and 0.5 the midpoint; values outside 0..1 extrapolate.
Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is clamped to half the shorter side: w 10, h 4 and r 5 give r 2, so the short
    // ends become semicircles.
    r = std::min({r, w / 2, h / 2});
    // A new sub-path keeps the first arc from joining a line from an earlier current point; the
    // corners then run clockwise from the top right.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

namespace {

void selectFont(cairo_t* cr, const Font& font) {
    cairo_select_font_face(cr, font.family, CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font.size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Grey antialiasing with metric hinting off keeps glyph advances from being rounded to whole
    // pixels, so measured widths match drawn widths.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Each UTF-8 character of the text as its own string (the labels use ASCII and a few symbols).
template <typename Fn>
void forEachCharacter(const std::string& text, Fn fn) {
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte sets the sequence length. Any other byte, a stray continuation byte
        // included, is taken alone, and substr clamps a sequence cut off at the end: "°C" yields
        // the two-byte "°", then "C".
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        fn(text.substr(i, n));
        i += n;
    }
}

}  // namespace

double textWidth(cairo_t* cr, const std::string& text, const Font& font) {
    selectFont(cr, font);
    if (font.tracking == 0) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, text.c_str(), &ext);
        // Without tracking, the advance of the whole string is the width.
        return ext.x_advance;
    }
    double width = 0;
    int count = 0;
    forEachCharacter(text, [&](const std::string& ch) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, ch.c_str(), &ext);
        width += ext.x_advance;
        ++count;
    });
    // Tracking goes only between letters, so "ABC" with tracking 1.5 adds 3 to the summed
    // advances; for empty text, count - 1 is clamped and nothing is added.
    return width + font.tracking * std::max(0, count - 1);
}

double capHeight(cairo_t* cr, const Font& font) {
    selectFont(cr, font);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "H", &ext);
    // y_bearing is the offset from the baseline up to the top of "H", negative in cairo's y-down
    // space, so negating it gives a positive height.
    return -ext.y_bearing;
}

void drawText(cairo_t* cr, const std::string& text, double x, double y, const Font& font, Align align, Colour colour,
              double alpha) {
    const double width = textWidth(cr, text, font);
    double left = x;
    // Centre and Right shift the start left by half or all of the measured width; Left draws from
    // x.
    if (align == Align::Centre) left = x - width / 2;
    if (align == Align::Right) left = x - width;
    selectFont(cr, font);
    setColour(cr, colour, alpha);
    if (font.tracking == 0) {
        cairo_move_to(cr, left, y);
        cairo_show_text(cr, text.c_str());
        return;
    }
    double pen = left;
    // Each character is drawn at pen, and pen moves by its advance plus tracking, the same sum
    // textWidth uses, so a centred or right-aligned line ends where it was measured.
    forEachCharacter(text, [&](const std::string& ch) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, ch.c_str(), &ext);
        cairo_move_to(cr, pen, y);
        cairo_show_text(cr, ch.c_str());
        pen += ext.x_advance + font.tracking;
    });
}

void engraveText(cairo_t* cr, const std::string& text, double x, double y, const Font& font, Align align,
                 Colour colour) {
    // A 55% white copy sits 0.4 px right and 0.9 px down, and the ink covers all of it but that
    // offset edge.
    drawText(cr, text, x + 0.4, y + 0.9, font, align, {1, 1, 1}, 0.55);
    drawText(cr, text, x, y, font, align, colour);
}

namespace {

cairo_pattern_t* withStops(cairo_pattern_t* pattern, std::initializer_list<Stop> stops) {
    for (const Stop& s : stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.colour.r, s.colour.g, s.colour.b, s.alpha);
    return pattern;
}

void useOnce(cairo_t* cr, cairo_pattern_t* pattern, void (*draw)(cairo_t*)) {
    // cairo_set_source takes its own reference to the pattern, so destroying it after drawing
    // drops only this function's reference.
    cairo_set_source(cr, pattern);
    draw(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace

cairo_pattern_t* linearGradient(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops) {
    return withStops(cairo_pattern_create_linear(x0, y0, x1, y1), stops);
}

cairo_pattern_t* radialGradient(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
                                std::initializer_list<Stop> stops) {
    return withStops(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1), stops);
}

void fillWith(cairo_t* cr, cairo_pattern_t* pattern) { useOnce(cr, pattern, cairo_fill); }
void strokeWith(cairo_t* cr, cairo_pattern_t* pattern) { useOnce(cr, pattern, cairo_stroke); }
void paintWith(cairo_t* cr, cairo_pattern_t* pattern) { useOnce(cr, pattern, cairo_paint); }

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double alpha) {
    const int layers = 6;
    // Layers run from widest to narrowest, each at alpha / 6, and all six cover the rectangle.
    // With alpha 0.3 the middle reaches about 1 − 0.95^6 ≈ 0.26, while the outermost ring gets
    // 0.05.
    for (int i = layers; i >= 1; --i) {
        const double grow = spread * i / layers;
        roundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / layers);
        cairo_fill(cr);
    }
}

void drawScrew(cairo_t* cr, double cx, double cy, double radius, double slotAngle) {
    // Countersink shadow, then the domed head.
    cairo_arc(cr, cx + 0.6, cy + 1.0, radius + 1.2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    // The gradient's inner circle sits up and to the left, putting the highlight toward the light.
    fillWith(cr, radialGradient(cx - radius * 0.4, cy - radius * 0.45, radius * 0.1, cx, cy, radius * 1.05,
                                {{0, {0.96, 0.95, 0.92}}, {0.55, palette::steel}, {1, palette::steelDark}}));
    // Cross recess: a dark cut with a light lower edge.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, slotAngle);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 2; ++k) {
        const double l = radius * 0.62;
        cairo_move_to(cr, -l, 0.5);
        cairo_line_to(cr, l, 0.5);
        cairo_move_to(cr, 0.5, -l);
        cairo_line_to(cr, 0.5, l);
        // The first pass strokes the cross wide and light, the second narrower and dark over it,
        // so the light stroke shows as a rim around the dark cut.
        if (k == 0) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
            cairo_set_line_width(cr, radius * 0.3);
        } else {
            cairo_translate(cr, -0.5, -0.5);
            cairo_set_source_rgba(cr, 0.16, 0.15, 0.14, 0.9);
            cairo_set_line_width(cr, radius * 0.26);
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void addGrain(cairo_surface_t* surface, double strength, unsigned seed) {
    // Flushing first makes pending cairo drawing reach the pixel data before it is read.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The seed only sets where the generator starts, so the same seed always gives the same grain.
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            // state advances for every pixel, skipped ones included, so each pixel's noise depends
            // only on its position and the seed.
            state = state * 1664525u + 1013904223u;
            // Two uniform draws give a soft, centred grain.
            const double n = (((state >> 8) & 0xff) + ((state >> 20) & 0xff)) / 510.0 - 0.5;
            const int delta = static_cast<int>(std::lround(n * strength));
            std::uint32_t px = row[x];
            // Pixels are read as 32-bit words with alpha in the top byte, as in cairo's ARGB32
            // layout.
            const std::uint32_t a = px >> 24;
            if (a != 255) continue;  // only opaque enamel gets grain
            auto channel = [&](int shift) {
                int v = static_cast<int>((px >> shift) & 0xff) + delta;
                // Clamping makes a very light or dark channel saturate at 0 or 255 instead of
                // wrapping.
                return static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << shift;
            };
            row[x] = (a << 24) | channel(16) | channel(8) | channel(0);
        }
    }
    // mark_dirty tells cairo the pixels were changed outside its drawing calls.
    cairo_surface_mark_dirty(surface);
}

void writePng(cairo_surface_t* surface, const std::string& path) {
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace tarvik::art
