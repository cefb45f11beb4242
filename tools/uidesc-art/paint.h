// Small drawing helpers over cairo shared by the artwork functions: the palette,
// text with letter spacing and an engraved look, rounded shapes and soft shadows.
#pragma once

#include <cairo.h>

#include <initializer_list>
#include <string>

namespace tarvik::art {

struct Colour {
    double r, g, b;
};

constexpr Colour rgb(int hex) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0};
}

// One palette for every image. Light falls from the top left.
namespace palette {
constexpr Colour enamelTop = rgb(0xEDE5CF);     // ivory faceplate, upper edge
constexpr Colour enamelBottom = rgb(0xDCD1B4);  // ivory faceplate, lower edge
constexpr Colour ink = rgb(0x241F1A);           // engraved lettering and scales
constexpr Colour inkSoft = rgb(0x5B5247);       // minor ticks, small print
constexpr Colour oxblood = rgb(0x8E2619);       // accent: name, 0 dB, drive
constexpr Colour bakelite = rgb(0x1B1916);      // knobs, caps, bezels
constexpr Colour bakeliteLight = rgb(0x55504A); // highlight on bakelite
constexpr Colour window = rgb(0x110F0D);        // readout windows
constexpr Colour paper = rgb(0xF6F0DF);         // light readout inserts
constexpr Colour dialTop = rgb(0xF7E7B4);       // lit meter face
constexpr Colour dialBottom = rgb(0xE8C476);
constexpr Colour steel = rgb(0xC9C6BE);
constexpr Colour steelDark = rgb(0x6F6B64);
}  // namespace palette

void setColour(cairo_t* cr, Colour c, double alpha = 1.0);
Colour mix(Colour a, Colour b, double t);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// One colour stop of a gradient.
struct Stop {
    double offset;
    Colour colour;
    double alpha = 1.0;
};

// Gradients with their stops added in the order given.
cairo_pattern_t* linearGradient(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops);
cairo_pattern_t* radialGradient(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
                                std::initializer_list<Stop> stops);
// Fill or stroke the current path, or paint the clip area, with a pattern and
// destroy the pattern.
void fillWith(cairo_t* cr, cairo_pattern_t* pattern);
void strokeWith(cairo_t* cr, cairo_pattern_t* pattern);
void paintWith(cairo_t* cr, cairo_pattern_t* pattern);

enum class Align { Left, Centre, Right };

struct Font {
    const char* family = "DejaVu Sans";
    double size = 9;
    bool bold = true;
    double tracking = 0;  // extra pixels between letters
};

// Width of a text line in the given font, tracking included.
double textWidth(cairo_t* cr, const std::string& text, const Font& font);
// Draws text with its baseline at y; x is the left edge, centre or right edge.
void drawText(cairo_t* cr, const std::string& text, double x, double y, const Font& font, Align align, Colour colour,
              double alpha = 1.0);
// Text cut into the panel: a light edge below, the ink on top.
void engraveText(cairo_t* cr, const std::string& text, double x, double y, const Font& font, Align align,
                 Colour colour);
// Cap height of the font, for centring text vertically.
double capHeight(cairo_t* cr, const Font& font);

// A soft shadow of a rounded rectangle, built from a few widening layers.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double alpha);

// A Phillips-head panel screw.
void drawScrew(cairo_t* cr, double cx, double cy, double radius, double slotAngle);

// Adds a fixed, seeded grain to an image surface (enamel texture).
void addGrain(cairo_surface_t* surface, double strength, unsigned seed);

// Writes a surface as PNG; throws std::runtime_error on failure.
void writePng(cairo_surface_t* surface, const std::string& path);

}  // namespace tarvik::art
