// The value scales printed on the panel and on the meter face, and the shared
// geometry of the filmstrip images: where the knob turns, where the fader cap
// travels and where the meter needle points. The panel's ticks and the images'
// moving parts are both computed from these, so they line up.
#pragma once

#include "layout.h"

#include <string>
#include <vector>

namespace tarvik::art {

struct Mark {
    double value;
    std::string label;  // empty: a minor tick
};

struct Scale {
    double min, max;     // the parameter's range (all controls are linear)
    std::vector<Mark> marks;
    const char* units;   // printed with the scale, may be empty
    double normalized(double value) const { return (value - min) / (max - min); }
};

Scale lowFrequencyScale();
Scale highFrequencyScale();
Scale shelfGainScale();
Scale levelScale();   // input and output
Scale driveScale();
Scale meterScale();   // dB from -60 (frame 0) to 0 (last frame)

// Knob filmstrip: each frame draws the knob around the same point, the centre of
// the smallest knob view, so every view shows it whole.
struct KnobGeometry {
    double centreX, centreY;      // in a frame
    double skirtRadius = 22.5;    // round base
    double pointerLength = 35.5;  // tip of the chicken head from the centre
    double tickInner = 38.5;      // panel scale
    double tickMinor = 42.0;
    double tickMajor = 44.5;
    double labelRadius = 51.0;
    static constexpr double sweepDegrees = 270.0;
    // Pointer angle in radians, clockwise from 12 o'clock, for a normalized value.
    static double angle(double normalized);
    static KnobGeometry from(const EditorLayout& layout);
};

// Fader filmstrip: a slot on the view's vertical axis and a cap whose centre
// moves from the bottom (frame 0) to the top (last frame).
struct FaderGeometry {
    double axisX;             // in a frame
    double travelTop;         // cap centre at the maximum
    double travelBottom;      // cap centre at the minimum
    double capWidth = 27.0;
    double capHeight = 40.0;
    double slotWidth = 5.0;
    double capCentre(double normalized) const { return travelBottom + (travelTop - travelBottom) * normalized; }
    static FaderGeometry from(const EditorLayout& layout);
};

// Edgewise meter: a vertical window with the needle's pivot far to its left, so
// the tip climbs a gently curved scale from -60 dB (bottom) to 0 dB (top).
struct MeterGeometry {
    double width, height;  // the instrument, the smaller of the two meter views
    double bezel = 3.0;
    double pivotX, pivotY;
    double scaleRadius;
    double angleBottom, angleTop;  // radians, positive downwards (cairo)
    double angle(double normalized) const { return angleBottom + (angleTop - angleBottom) * normalized; }
    static MeterGeometry from(const EditorLayout& layout);
};

}  // namespace tarvik::art
