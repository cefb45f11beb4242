/*
 * Builds the dial scales and the control geometries the artwork is drawn from. Each scale lists
 * its labelled marks first and then appends unlabelled ticks, by hand or through addMinorTicks,
 * which skips positions a labelled mark already holds. The geometry functions take the smallest
 * rectangle of each control group from the EditorLayout, so one filmstrip frame fits every control
 * of that kind. They place the knob centre, the fader travel and the meter's needle pivot inside
 * that rectangle.
 */
#include "scales.h"

#include <algorithm>
#include <cmath>

namespace tarvik::art {

namespace {

// Minor ticks every `step` from min to max, except where a labelled mark sits.
void addMinorTicks(Scale& s, double step) {
    // The ticks are collected apart so the labelled check sees only the original marks; they are
    // appended after them.
    std::vector<Mark> minors;
    // For 1000 to 5000 in steps of 250, count is 16: 17 positions, 5 labelled, 12 minor ticks.
    const int count = static_cast<int>(std::lround((s.max - s.min) / step));
    for (int i = 0; i <= count; ++i) {
        const double v = s.min + i * step;
        bool labelled = false;
        for (const auto& m : s.marks) labelled = labelled || std::abs(m.value - v) < step * 0.01;
        if (!labelled) minors.push_back({v, ""});
    }
    s.marks.insert(s.marks.end(), minors.begin(), minors.end());
}

}  // namespace

Scale lowFrequencyScale() {
    Scale s{20, 2000, {{20, "20"}, {500, "500"}, {1000, "1k"}, {1500, "1.5k"}, {2000, "2k"}}, "Hz"};
    // These ticks are added by hand because 20 lies off the 100 Hz grid. The result is 100 to 1900
    // without 500, 1000 and 1500, 16 ticks in all.
    for (int f = 100; f < 2000; f += 100)
        if (f % 500 != 0) s.marks.push_back({double(f), ""});
    return s;
}

Scale highFrequencyScale() {
    Scale s{1000, 5000, {{1000, "1k"}, {2000, "2k"}, {3000, "3k"}, {4000, "4k"}, {5000, "5k"}}, "Hz"};
    addMinorTicks(s, 250);
    return s;
}

Scale shelfGainScale() {
    Scale s{-20, 20, {{-20, "-20"}, {-10, "-10"}, {0, "0"}, {10, "+10"}, {20, "+20"}}, "dB"};
    addMinorTicks(s, 2);
    return s;
}

Scale levelScale() {
    Scale s{-60, 12, {{12, "+12"}, {0, "0"}, {-12, "-12"}, {-24, "-24"}, {-36, "-36"}, {-48, "-48"}, {-60, "-60"}}, "dB"};
    addMinorTicks(s, 3);
    return s;
}

Scale driveScale() {
    Scale s{0, 3, {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}}, ""};
    addMinorTicks(s, 0.25);
    return s;
}

Scale meterScale() {
    // Numbers without their minus sign, as meters print them; the face says "-dB".
    Scale s{-60, 0,
            {{0, "0"}, {-6, "6"}, {-10, "10"}, {-20, "20"}, {-30, "30"}, {-40, "40"}, {-50, "50"}, {-60, "60"}},
            "dB"};
    s.marks.push_back({-3, ""});
    for (int v = -55; v <= -15; v += 10) s.marks.push_back({double(v), ""});
    return s;
}

double KnobGeometry::angle(double normalized) {
    // 0 maps to −sweep/2, 0.5 to 0 and 1 to +sweep/2, in radians; with a 300° sweep, 0.25 gives
    // −75°.
    return (-sweepDegrees / 2 + sweepDegrees * normalized) * M_PI / 180.0;
}

KnobGeometry KnobGeometry::from(const EditorLayout& l) {
    KnobGeometry g{};
    const Rect* knobs[] = {&l.lowFreqKnob, &l.lowGainKnob, &l.highFreqKnob, &l.highGainKnob};
    double w = knobs[0]->w, h = knobs[0]->h;
    for (const Rect* r : knobs) {
        w = std::min(w, r->w);
        h = std::min(h, r->h);
    }
    g.centreX = w / 2;
    g.centreY = h / 2;
    return g;
}

FaderGeometry FaderGeometry::from(const EditorLayout& l) {
    FaderGeometry g{};
    const double w = std::min({l.inputFader.w, l.driveFader.w, l.outputFader.w});
    const double h = std::min({l.inputFader.h, l.driveFader.h, l.outputFader.h});
    g.axisX = w / 2;
    // The cap centre stays 4 px plus half a cap from each end: a height of 200 with a 20 px cap
    // travels from 14 to 186.
    g.travelTop = 4 + g.capHeight / 2;
    g.travelBottom = h - 4 - g.capHeight / 2;
    return g;
}

MeterGeometry MeterGeometry::from(const EditorLayout& l) {
    MeterGeometry g{};
    g.width = std::min(l.vuIn.w, l.vuOut.w);
    g.height = std::min(l.vuIn.h, l.vuOut.h);
    const double scaleTop = 26, scaleBottom = g.height - 28;
    const double scaleX = g.width * 0.46;  // where the scale crosses the window's middle
    // A pivot nine widths to the left makes the scale arc nearly vertical. Width 100 and height
    // 200 give a scale from 26 to 172, pivotY 99, a radius of 946 and angles of about ∓0.077 rad.
    g.pivotX = -9.0 * g.width;
    g.pivotY = (scaleTop + scaleBottom) / 2;
    g.scaleRadius = scaleX - g.pivotX;
    g.angleTop = std::asin((scaleTop - g.pivotY) / g.scaleRadius);
    g.angleBottom = std::asin((scaleBottom - g.pivotY) / g.scaleRadius);
    return g;
}

}  // namespace tarvik::art
