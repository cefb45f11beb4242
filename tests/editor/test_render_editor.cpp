// The whole editor, opened offscreen on the shipped description and driven by
// its own timer: PNGs of the panel at a few knob positions and meter levels
// land in this build folder, and the meters' needle frames follow the
// ballistics of their detector, one step per timer tick.
#include "gui_fixture.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace editortest;

namespace {

constexpr double kNeedleFrameHeight = 266.0;
constexpr int32 kMeterInTag = 7;
constexpr int32 kMeterOutTag = 8;

class EditorRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
        EXPECT_EQ(editor.addMetersToOutputs(), 0); // the bindings listed both meters
        offscreen = OffscreenPlatformFrame::of(editor.getFrame());
        ASSERT_NE(offscreen, nullptr);
        CViewContainer* root = editor.root();
        for (uint32 i = 0; i < root->getNbViews(); ++i)
        {
            if (auto* meter = dynamic_cast<CVuMeter*>(root->getView(i)))
                meters.push_back(meter);
            else if (auto* knob = dynamic_cast<CAnimKnob*>(root->getView(i)))
                knobs.push_back(knob);
        }
        ASSERT_EQ(meters.size(), 2u);
        ASSERT_EQ(knobs.size(), 7u);
        offscreen->renderAll();
    }
    void TearDown() override
    {
        offscreen = nullptr;
        editor.closeGUI();
    }

    void setMeterLevel(double level)
    {
        connector.normalizedValues[kMeterInTag] = level;
        connector.normalizedValues[kMeterOutTag] = level;
    }
    // One timer tick and the render pass it causes.
    void tick()
    {
        runLoop.advance(50);
        offscreen->render();
    }
    // The filmstrip frame the meter drew in the last pass, or -1 when it drew
    // no needle.
    static double needleFrame(const DrawRecorder& recorder, const CVuMeter* meter)
    {
        double frame = -1;
        for (const DrawRecord& record : recorder.ofKind(DrawRecord::Kind::Bitmap))
        {
            if (record.bitmap == meter->getOnBitmap() && record.rect == meter->getViewSize())
                frame = record.offset.y / kNeedleFrameHeight;
        }
        return frame;
    }

    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    RecordingConnector connector;
    ParameterList parameters{false};
    EditorProbe editor{kShippedDescription};
    OffscreenPlatformFrame* offscreen = nullptr;
    std::vector<CVuMeter*> meters;
    std::vector<CAnimKnob*> knobs;
};

} // namespace

TEST_F(EditorRender, WholePanelAtKnobPositionsAndMeterLevels)
{
    struct Position
    {
        const char* file;
        float knobs;
        double meters;
    };
    for (const Position& p : {Position{"editor_knobs0_meters0.png", 0.f, 0.0},
                              Position{"editor_knobs05_meters1.png", 0.5f, 1.0},
                              Position{"editor_knobs1_meters1.png", 1.f, 1.0},
                              Position{"editor_knobs05_meters0.png", 0.5f, 0.0}})
    {
        SCOPED_TRACE(p.file);
        // The plug-in's values move the knobs, and with them the faders and
        // value fields of the same parameters, as host automation would.
        for (CAnimKnob* knob : knobs)
        {
            connector.normalizedValues[knob->getTag()] = p.knobs;
            editor.refreshTag(knob->getTag());
            EXPECT_EQ(knob->getValueNormalized(), p.knobs);
        }
        setMeterLevel(p.meters);
        for (int i = 0; i < 80; ++i) // four seconds: the needles settle
            tick();
        for (CVuMeter* meter : meters)
        {
            DrawRecorder recorder;
            offscreen->setDrawRecorder(&recorder);
            meter->invalid();
            offscreen->render();
            offscreen->setDrawRecorder(nullptr);
            EXPECT_EQ(needleFrame(recorder, meter), p.meters > 0 ? 100.0 : 0.0);
        }
        ASSERT_TRUE(offscreen->renderAll());
        EXPECT_TRUE(offscreen->writePNG(std::string(TARVIK_TEST_OUTPUT_DIR) + "/" + p.file));
    }
    // The faceplate itself shows: its corner is the plate's ivory.
    CColor corner;
    ASSERT_TRUE(offscreen->getPixel(60, 600, corner));
    EXPECT_GT(corner.red, 180);
    EXPECT_GT(corner.green, 170);
}

TEST_F(EditorRender, MetersRiseToFullScaleAndFallBackToRestAtTheirBallistics)
{
    DrawRecorder recorder;
    offscreen->setDrawRecorder(&recorder);

    // A new meter rests at frame 0 from its first draw.
    recorder.clear();
    for (CVuMeter* meter : meters)
        meter->invalid();
    offscreen->render();
    for (CVuMeter* meter : meters)
        EXPECT_EQ(needleFrame(recorder, meter), 0.0);

    setMeterLevel(1.0);
    for (int i = 1; i <= 40; ++i)
    {
        recorder.clear();
        tick();
        // One detector step per tick: each meter draws exactly once.
        for (CVuMeter* meter : meters)
        {
            int draws = 0;
            for (const DrawRecord& record : recorder.ofKind(DrawRecord::Kind::Bitmap))
                draws += record.bitmap == meter->getOnBitmap() && record.rect == meter->getViewSize() ? 1 : 0;
            EXPECT_EQ(draws, 1) << "tick " << i;
        }
    }
    for (CVuMeter* meter : meters)
        EXPECT_EQ(needleFrame(recorder, meter), 100.0);

    setMeterLevel(0.0);
    for (int i = 1; i <= 58; ++i)
    {
        recorder.clear();
        tick();
        for (CVuMeter* meter : meters)
            EXPECT_GT(needleFrame(recorder, meter), 0.0) << "tick " << i;
    }
    recorder.clear();
    tick();
    for (CVuMeter* meter : meters)
        EXPECT_EQ(needleFrame(recorder, meter), 0.0);
    offscreen->setDrawRecorder(nullptr);
}

// While the needles rise and fall, each tick paints the two meters and nothing
// else, and what it leaves in the image is what a full redraw of the same
// editor shows: a second editor, ticked by the same timer and redrawn whole on
// every tick, draws each meter once per tick too and so keeps the same
// ballistics.
TEST_F(EditorRender, MeterTicksPaintOnlyTheMetersAndLeaveNothingStale)
{
    EditorProbe whole{kShippedDescription};
    ASSERT_TRUE(whole.openOffscreen(parameters, &connector));
    EXPECT_EQ(whole.addMetersToOutputs(), 0);
    OffscreenPlatformFrame* wholeFrame = OffscreenPlatformFrame::of(whole.getFrame());
    ASSERT_NE(wholeFrame, nullptr);
    wholeFrame->renderAll();

    uint64 meterPixels = 0;
    for (CVuMeter* meter : meters)
        meterPixels += static_cast<uint64>(meter->getViewSize().getWidth() * meter->getViewSize().getHeight());
    auto pixelsOf = [](OffscreenPlatformFrame* frame) { return frame->getBitmap()->readPixels(); };

    for (int i = 1; i <= 60; ++i)
    {
        setMeterLevel(i <= 12 ? 1.0 : (i <= 20 ? 0.4 : 0.0));
        const uint64 before = offscreen->getPixelsDrawn();
        runLoop.advance(50);
        offscreen->render();
        wholeFrame->renderAll();
        EXPECT_EQ(offscreen->getPixelsDrawn() - before, meterPixels) << "tick " << i;
        ASSERT_TRUE(pixelsOf(offscreen) == pixelsOf(wholeFrame)) << "tick " << i;
        if (i == 12 || i == 24)
        {
            const std::string name = "editor_meter_ticks_" + std::to_string(i) + ".png";
            EXPECT_TRUE(offscreen->writePNG(std::string(TARVIK_TEST_OUTPUT_DIR) + "/" + name));
        }
    }
    whole.closeGUI();
}
