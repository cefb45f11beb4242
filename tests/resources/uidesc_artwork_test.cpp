// The images inside the generated document: each decodes, has the size its frame
// count needs, and its moving part moves the right way. A composite of the whole
// panel at a few control positions is written into the build tree to look at.
#include "uidesc_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using tarvik::test::documentBitmap;
using tarvik::test::Element;
using tarvik::test::Image;
using tarvik::test::shippedDocument;

namespace {

struct ViewBox {
    std::string cls, tag, bitmap;
    int x, y, w, h;
};

std::vector<ViewBox> viewBoxes() {
    std::vector<ViewBox> out;
    for (const Element* v : shippedDocument().child("template")->childrenNamed("view")) {
        ViewBox b{};
        b.cls = *v->attr("class");
        b.tag = *v->attr("control-tag");
        if (v->attr("bitmap")) b.bitmap = *v->attr("bitmap");
        const std::string& o = *v->attr("origin");
        const std::string& s = *v->attr("size");
        b.x = std::atoi(o.c_str());
        b.y = std::atoi(o.c_str() + o.find(',') + 1);
        b.w = std::atoi(s.c_str());
        b.h = std::atoi(s.c_str() + s.find(',') + 1);
        out.push_back(b);
    }
    return out;
}

// The smallest width and height among the views that show the given bitmap.
std::pair<int, int> smallestView(const std::string& bitmap) {
    int w = 1 << 20, h = 1 << 20;
    for (const ViewBox& b : viewBoxes())
        if (b.bitmap == bitmap) {
            w = std::min(w, b.w);
            h = std::min(h, b.h);
        }
    return {w, h};
}

int alpha(unsigned px) { return static_cast<int>(px >> 24); }
int luminance(unsigned px) { return static_cast<int>(((px >> 16) & 0xff) + ((px >> 8) & 0xff) + (px & 0xff)); }

}  // namespace

TEST(UiArtwork, ImagesHaveTheSizesTheirFramesNeed) {
    struct Expect {
        const char* name;
        int frames;
        int frameHeight;
    };
    const Expect images[] = {{"TRVK_0721", 1, 617},           {"KNOB_Chicken_130x101", 101, 130},
                             {"IN_FADER_310x101", 101, 310},   {"DRIVE_FADER", 101, 310},
                             {"OUT_FADER_310X101", 101, 310},  {"Analog_VU_266x101", 101, 266},
                             {"vuledoff", 1, 262}};
    for (const Expect& e : images) {
        const Image img = documentBitmap(e.name);
        ASSERT_TRUE(img.valid()) << e.name << " does not decode";
        EXPECT_EQ(img.height(), e.frames * e.frameHeight) << e.name;
    }
    EXPECT_EQ(documentBitmap("KNOB_Chicken_130x101").height(), 13130);
    EXPECT_EQ(documentBitmap("Analog_VU_266x101").height(), 26866);
    EXPECT_EQ(documentBitmap("TRVK_0721").width(), 749);
    // Every view that shows a bitmap is covered by it across its full width.
    for (const ViewBox& b : viewBoxes()) {
        if (b.bitmap.empty()) continue;
        EXPECT_GE(documentBitmap(b.bitmap).width(), b.w) << b.bitmap << " for " << b.tag;
    }
    const Image off = documentBitmap("vuledoff");
    EXPECT_EQ(off.width(), 61);
    // Unused entries decode too.
    EXPECT_TRUE(documentBitmap("zelvoornge").valid());
    EXPECT_TRUE(documentBitmap("TRVK_0720").valid());
}

TEST(UiArtwork, KnobPointsFromSevenThirtyToFourThirty) {
    const Image strip = documentBitmap("KNOB_Chicken_130x101");
    ASSERT_TRUE(strip.valid());
    const auto [w, h] = smallestView("KNOB_Chicken_130x101");
    const double cx = w / 2.0, cy = h / 2.0, r = 31;  // on the pointer, outside the round base
    auto at = [&](int frame, double degreesFromNoon) {
        const double a = degreesFromNoon * M_PI / 180;
        return alpha(strip.pixel(static_cast<int>(cx + r * std::sin(a)), frame * 130 + static_cast<int>(cy - r * std::cos(a))));
    };
    EXPECT_GT(at(0, -135), 200);
    EXPECT_LT(at(0, 135), 100);
    EXPECT_GT(at(50, 0), 200);
    EXPECT_LT(at(50, -135), 100);
    EXPECT_GT(at(100, 135), 200);
    EXPECT_LT(at(100, -135), 100);
    // The knob stays inside the smallest view, and the panel shows through around
    // it (its scale and the high gain name lie there): nothing drawn at the
    // smallest view's edges nor below it.
    for (int f : {0, 50, 100}) {
        for (int x = 0; x < strip.width(); ++x) {
            EXPECT_EQ(alpha(strip.pixel(x, f * 130)), 0);
            for (int y = h - 1; y < 130; ++y) ASSERT_EQ(alpha(strip.pixel(x, f * 130 + y)), 0) << x << "," << y;
        }
        for (int y = 0; y < h; ++y) EXPECT_EQ(alpha(strip.pixel(w - 1, f * 130 + y)), 0);
    }
}

TEST(UiArtwork, FaderCapsTravelFromBottomToTop) {
    for (const char* name : {"IN_FADER_310x101", "DRIVE_FADER", "OUT_FADER_310X101"}) {
        const Image strip = documentBitmap(name);
        ASSERT_TRUE(strip.valid()) << name;
        const auto [w, h] = smallestView(name);
        const int x = w / 2 - 10;  // on the cap, beside the slot
        auto capAt = [&](int frame, int y) { return alpha(strip.pixel(x, frame * 310 + y)) > 200; };
        EXPECT_TRUE(capAt(0, h - 24)) << name;
        EXPECT_FALSE(capAt(0, 24)) << name;
        EXPECT_TRUE(capAt(100, 24)) << name;
        EXPECT_FALSE(capAt(100, h - 24)) << name;
        EXPECT_TRUE(capAt(50, h / 2)) << name;
    }
}

TEST(UiArtwork, MeterNeedleClimbsFromMinusSixtyToZero) {
    const Image strip = documentBitmap("Analog_VU_266x101");
    ASSERT_TRUE(strip.valid());
    const auto [w, h] = smallestView("Analog_VU_266x101");
    const int x = w / 5;
    // The needle is the darkest thing crossing the face's left part.
    auto needleRow = [&](int frame) {
        int best = -1, darkest = 1 << 20;
        for (int y = 12; y < h - 24; ++y) {
            const int l = luminance(strip.pixel(x, frame * 266 + y));
            if (l < darkest) {
                darkest = l;
                best = y;
            }
        }
        return best;
    };
    const int rest = needleRow(0), middle = needleRow(50), full = needleRow(100);
    EXPECT_GT(rest, h * 3 / 4);
    EXPECT_LT(full, h / 4);
    EXPECT_LT(std::abs(middle - h / 2), h / 8);
    EXPECT_LT(needleRow(66), needleRow(33));
}

// Draws the document's panel and filmstrips the way the editor shows them (each
// view shows the top-left part of its frame) and writes the result as PNG.
TEST(UiArtwork, PanelPreviewAtControlPositions) {
    const Image panel = documentBitmap("TRVK_0721");
    ASSERT_TRUE(panel.valid());
    const auto views = viewBoxes();
    struct Position {
        const char* file;
        double knobs, meters;
    };
    for (const Position& p : {Position{"panel_preview_min.png", 0.0, 0.0}, Position{"panel_preview_mid.png", 0.5, 0.5},
                              Position{"panel_preview_max.png", 1.0, 1.0}}) {
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panel.width(), panel.height());
        cairo_t* cr = cairo_create(out);
        cairo_set_source_surface(cr, panel.surface, 0, 0);
        cairo_paint(cr);
        for (const ViewBox& v : views) {
            if (v.bitmap.empty()) continue;
            const Image strip = documentBitmap(v.bitmap);
            ASSERT_TRUE(strip.valid());
            const bool meter = v.cls == "CVuMeter";
            const int frameHeight = meter ? 266 : (v.bitmap == "KNOB_Chicken_130x101" ? 130 : 310);
            const int frame = static_cast<int>(std::lround((meter ? p.meters : p.knobs) * 100));
            cairo_save(cr);
            cairo_rectangle(cr, v.x, v.y, v.w, v.h);
            cairo_clip(cr);
            cairo_set_source_surface(cr, strip.surface, v.x, v.y - frame * frameHeight);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        const std::string path = std::string(TARVIK_PREVIEW_DIR) + "/" + p.file;
        EXPECT_EQ(cairo_surface_write_to_png(out, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
        cairo_surface_destroy(out);
    }
}
