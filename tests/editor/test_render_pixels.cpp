// The shipped editor rendered offscreen in a few states, each written as a PNG:
// with cairo (Linux) they are the references; with Direct2D (Windows) each is
// compared with the cairo reference of the same state, read from the folder
// that TARVIK_CAIRO_REFERENCES names (the Windows stage renders them with the
// Linux build first). Both builds check that every text of the panel shows.
//
// Each state is rendered once more with its texts hidden; a text's ink is
// where the two renders differ.
//
// Tolerances. The panel is bitmaps drawn at whole pixels, and text. Outside
// the text, both back ends blend the same decoded pictures, and a pixel may
// differ only by the rounding of the two blenders (premultiplied alpha at
// the pictures' antialiased edges): at most kPictureTolerance per channel.
// Glyphs are rasterised by two different engines (FreeType's and
// DirectWrite's hinting and antialiasing) from the same font: inside a
// text's box the pixels are not compared one by one. Both place a line by
// the same ascent, descent and baseline, so the ink's top and bottom agree
// to kInkRowShift pixel. The two hinters round some glyphs' advances the
// other way (measured: "DEFAULT" at 12 px is 50 px wide here and 54 there,
// "SNARE BOTTOM" 93 and 95): the ink's width may differ by kInkWidthRatio,
// its centre by kInkCentreShift pixels, and the amount of ink by kInkRatio.
#include "gui_fixture.h"

#include "vstgui/vstgui.h"
#include "vstgui/platform/iplatformgraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace editortest;

namespace {

constexpr int kPictureTolerance = 2;
constexpr double kInkRowShift = 1.;
constexpr double kInkCentreShift = 2.;
constexpr double kInkWidthRatio = 0.1;
constexpr double kInkRatio = 0.25;
// Ink: a pixel this far (in any channel) from the render without text.
constexpr int kInkContrast = 24;
// Every text shows at least this many ink pixels.
constexpr int kLeastInk = 12;

constexpr int32 kMeterInTag = 7;
constexpr int32 kMeterOutTag = 8;
constexpr int32 kHighTag = 4;

#ifdef _WIN32
constexpr const char* kBackEnd = "direct2d";
#else
constexpr const char* kBackEnd = "cairo";
#endif

int channelDifference(uint32 a, uint32 b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

struct Image
{
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> pixels;
    uint32 at(int32 x, int32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image imageOf(const IPlatformBitmap& bitmap)
{
    return {bitmap.getWidth(), bitmap.getHeight(), bitmap.readPixels()};
}

bool readPNG(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bitmap = PlatformGraphics::decodePNG(bytes.data(), bytes.size());
    if (!bitmap)
        return false;
    image = imageOf(*bitmap);
    return true;
}

// The ink of a text in box: the pixels where the render with the text
// differs from the one without.
struct Ink
{
    int pixels = 0;
    CRect bounds;
};

Ink inkIn(const Image& withText, const Image& textless, const CRect& box)
{
    Ink ink;
    bool first = true;
    for (int32 y = static_cast<int32>(box.top); y < static_cast<int32>(box.bottom); ++y)
    {
        for (int32 x = static_cast<int32>(box.left); x < static_cast<int32>(box.right); ++x)
        {
            if (channelDifference(withText.at(x, y), textless.at(x, y)) < kInkContrast)
                continue;
            ++ink.pixels;
            const CRect pixel(x, y, x + 1, y + 1);
            if (first)
                ink.bounds = pixel;
            else
                ink.bounds.unite(pixel);
            first = false;
        }
    }
    return ink;
}

class EditorPixels : public ::testing::Test
{
public: // the states below set themselves up through it
    void SetUp() override
    {
        ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
        EXPECT_EQ(editor.addMetersToOutputs(), 0);
        offscreen = OffscreenPlatformFrame::of(editor.getFrame());
        ASSERT_NE(offscreen, nullptr);
        CViewContainer* root = editor.root();
        for (uint32 i = 0; i < root->getNbViews(); ++i)
        {
            CView* view = root->getView(i);
            if (auto* knob = dynamic_cast<CAnimKnob*>(view))
                knobs.push_back(knob);
            else if (auto* field = dynamic_cast<CTextEdit*>(view))
                fields.push_back(field);
            else if (auto* list = dynamic_cast<COptionMenu*>(view))
                menu = list;
        }
        ASSERT_EQ(knobs.size(), 7u);
        ASSERT_EQ(fields.size(), 6u);
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override { editor.closeGUI(); }

    void setKnobs(float normalized)
    {
        for (CAnimKnob* knob : knobs)
        {
            connector.normalizedValues[knob->getTag()] = normalized;
            editor.refreshTag(knob->getTag());
        }
    }
    // The needles settle at the level (four seconds of timer ticks).
    void setMeters(double level)
    {
        connector.normalizedValues[kMeterInTag] = level;
        connector.normalizedValues[kMeterOutTag] = level;
        for (int i = 0; i < 80; ++i)
            runLoop.advance(50);
    }
    CTextEdit* field(int32 tag) const
    {
        for (CTextEdit* f : fields)
            if (f->getTag() == tag)
                return f;
        return nullptr;
    }

    // The panel as it stands, and once more without its texts (the fields
    // hidden, the Presets menu's entries without titles);
    // both written as PNG files (prefix.png, prefix_textless.png).
    void render(const std::string& prefix, Image& withText, Image& textless)
    {
        offscreen->renderAll();
        withText = imageOf(*offscreen->getBitmap());
        EXPECT_TRUE(offscreen->writePNG(prefix + ".png"));
        std::vector<std::string> titles;
        for (int32 i = 0; i < menu->getNbEntries(); ++i)
        {
            titles.push_back(menu->getEntry(i)->getTitle());
            menu->getEntry(i)->setTitle("");
        }
        for (CTextEdit* f : fields)
            f->setVisible(false);
        menu->invalid();
        offscreen->renderAll();
        textless = imageOf(*offscreen->getBitmap());
        EXPECT_TRUE(offscreen->writePNG(prefix + "_textless.png"));
        for (int32 i = 0; i < menu->getNbEntries(); ++i)
            menu->getEntry(i)->setTitle(titles[static_cast<size_t>(i)]);
        for (CTextEdit* f : fields)
            f->setVisible(true);
        offscreen->renderAll();
    }

    // The boxes in which text is drawn (frame pixels).
    std::vector<CRect> textBoxes() const
    {
        std::vector<CRect> boxes;
        for (CTextEdit* f : fields)
            boxes.push_back(f->getViewSize());
        boxes.push_back(menu->getViewSize());
        if (CView* list = editor.getFrame()->getModalView())
            boxes.push_back(list->getViewSize());
        return boxes;
    }

    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    RecordingConnector connector;
    ParameterList parameters{false};
    EditorProbe editor{kShippedDescription};
    OffscreenPlatformFrame* offscreen = nullptr;
    std::vector<CAnimKnob*> knobs;
    std::vector<CTextEdit*> fields;
    COptionMenu* menu = nullptr;
};

struct State
{
    const char* name;
    std::function<void(EditorPixels&)> set;
};

} // namespace

// Each state: the panel renders, every text of it shows ink, the PNG is
// written; on Windows it matches the cairo reference of the same state.
TEST_F(EditorPixels, TheShippedEditorInEachStateShowsEveryTextAndMatchesCairo)
{
    const char* references = std::getenv("TARVIK_CAIRO_REFERENCES");
#ifdef _WIN32
    const char* required = std::getenv("TARVIK_REQUIRE_X11");
    if ((!references || !*references) && !(required && std::string(required) == "1"))
        GTEST_SKIP() << "TARVIK_CAIRO_REFERENCES is not set: no cairo references to compare with";
    ASSERT_TRUE(references && *references) << "TARVIK_CAIRO_REFERENCES must name the cairo references' folder";
#endif
    const State states[] = {
        {"defaults", [](EditorPixels& t) { t.setMeters(0.0); }},
        {"knobs05_meters1",
         [](EditorPixels& t) {
             t.setKnobs(0.5f);
             t.setMeters(1.0);
         }},
        {"knobs1_preset",
         [](EditorPixels& t) {
             t.setKnobs(1.f);
             t.connector.normalizedValues[t.menu->getTag()] = 0.3; // DRUM BUSS, the fourth of eleven
             t.editor.refreshTag(t.menu->getTag());
             t.setMeters(0.4);
         }},
        {"field_edited",
         [](EditorPixels& t) {
             CTextEdit* high = t.field(kHighTag);
             ASSERT_NE(high, nullptr);
             ASSERT_TRUE(high->openEditor());
             for (char c : std::string("3000"))
             {
                 VstKeyCode key;
                 key.character = c;
                 high->onKeyDown(key);
             }
             ASSERT_EQ(high->getEditText(), "3000");
         }},
        {"presets_list_open",
         [](EditorPixels& t) {
             t.field(kHighTag)->cancel();
             ASSERT_TRUE(t.menu->popup());
         }},
    };
    for (const State& state : states)
    {
        SCOPED_TRACE(state.name);
        state.set(*this);
        Image shown, textless;
        render(std::string(TARVIK_TEST_OUTPUT_DIR) + "/" + kBackEnd + "_" + state.name, shown, textless);
        const std::vector<CRect> boxes = textBoxes();

        // Every text shows: the six value fields, the Presets label, the list.
        for (const CRect& box : boxes)
            EXPECT_GE(inkIn(shown, textless, box).pixels, kLeastInk) << "no text in " << box.left << "," << box.top;

        if (!references)
            continue;
        Image reference, referenceTextless;
        const std::string referencePrefix = std::string(references) + "/cairo_" + state.name;
        ASSERT_TRUE(readPNG(referencePrefix + ".png", reference) &&
                    readPNG(referencePrefix + "_textless.png", referenceTextless))
            << "no cairo reference for " << state.name << " in " << references;
        ASSERT_EQ(reference.width, shown.width);
        ASSERT_EQ(reference.height, shown.height);

        // Outside the text: the same pictures.
        int outside = 0;
        int worst = 0;
        for (int32 y = 0; y < shown.height; ++y)
        {
            for (int32 x = 0; x < shown.width; ++x)
            {
                const int d = channelDifference(shown.at(x, y), reference.at(x, y));
                const bool inText = std::any_of(boxes.begin(), boxes.end(), [&](const CRect& box) {
                    return box.pointInside(CPoint(x + 0.5, y + 0.5));
                });
                if (inText)
                    continue;
                worst = std::max(worst, d);
                outside += d > kPictureTolerance ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << "pixels outside the text differ from cairo's by more than " << kPictureTolerance
                              << " (worst " << worst << ")";
        std::printf("[ %s ] outside text: worst difference %d\n", state.name, worst);

        // Inside each text box: the text at the same place, with as much ink.
        for (const CRect& box : boxes)
        {
            const Ink mine = inkIn(shown, textless, box);
            const Ink theirs = inkIn(reference, referenceTextless, box);
            SCOPED_TRACE(std::to_string(static_cast<int>(box.left)) + "," + std::to_string(static_cast<int>(box.top)));
            std::printf("[ %s ] text %d,%d: ink %d (cairo %d), box %g,%g-%g,%g (cairo %g,%g-%g,%g)\n", state.name,
                        static_cast<int>(box.left), static_cast<int>(box.top), mine.pixels, theirs.pixels,
                        mine.bounds.left, mine.bounds.top, mine.bounds.right, mine.bounds.bottom, theirs.bounds.left,
                        theirs.bounds.top, theirs.bounds.right, theirs.bounds.bottom);
            EXPECT_NEAR(mine.pixels, theirs.pixels, kInkRatio * theirs.pixels);
            EXPECT_NEAR(mine.bounds.top, theirs.bounds.top, kInkRowShift);
            EXPECT_NEAR(mine.bounds.bottom, theirs.bounds.bottom, kInkRowShift);
            EXPECT_NEAR(mine.bounds.getCenter().x, theirs.bounds.getCenter().x, kInkCentreShift);
            EXPECT_NEAR(mine.bounds.getWidth(), theirs.bounds.getWidth(), kInkWidthRatio * theirs.bounds.getWidth());
        }
    }
}
