// The meter's envelope detector and the meter control in its LED and analog
// modes: ballistics vectors, frame offsets and segments through the draw
// recorder, and degenerate settings from a description.

#include "cvumeterex.h"
#include "meterdetector.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/cviewcontainer.h"
#include "vstgui/platform/offscreen/offscreenframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The Part's vectors are floats printed to seven decimals: compare that text,
// which tells neighbouring floats apart as far as the vectors go.
std::string seven(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.7f", double(v));
    return text;
}

// The shipped meters: analog, RMS, dB output, 20 updates per second, the
// meter parameter's 10 ms attack and 200 ms release.
void configureShipped(MeterDetector& detector)
{
    detector.configureDetector(20.f, 10.f, 200.f, true, MeterDetector::kRms, true);
}

// Bitmap draws of one draw call of view.
std::vector<DrawRecord> bitmapDraws(CView* view)
{
    auto context = COffscreenContext::create(300, 300);
    DrawRecorder recorder;
    context->setDrawRecorder(&recorder);
    view->draw(context);
    return recorder.ofKind(DrawRecord::Kind::Bitmap);
}

// A meter with blank bitmaps of the given size, released at scope end.
struct MeterUnderTest
{
    MeterUnderTest(const CRect& size, int32_t leds, bool inverted, bool analog, int32_t style,
                   CCoord bitmapWidth, CCoord bitmapHeight, bool withOff = true)
    {
        on = owned(new CBitmap(bitmapWidth, bitmapHeight));
        if (withOff)
            off = owned(new CBitmap(bitmapWidth, bitmapHeight));
        meter = owned(new CVuMeterEx(size, on, off, leds, inverted, analog, style));
    }
    CVuMeterEx* operator->() const { return meter; }

    SharedPointer<CBitmap> on;
    SharedPointer<CBitmap> off;
    SharedPointer<CVuMeterEx> meter;
};

// The shipped filmstrip geometry: 101 frames of 266 pixels, zero frame 52.
MeterUnderTest analogMeter(bool inverted)
{
    MeterUnderTest m(CRect(0, 0, 50, 60), 101, inverted, true, kVertical, 50, 60);
    m->setImageHeight(266);
    m->setFilmstripFrames(101);
    m->setZeroFrame(52);
    return m;
}

} // namespace

TEST(MeterDetector, ShippedSettingsFromRestAndReleaseSequence)
{
    MeterDetector detector;
    configureShipped(detector);
    EXPECT_NEAR(detector.getAttackCoefficient(), 0.0066578f, 1e-7f);
    EXPECT_NEAR(detector.getReleaseCoefficient(), 0.7783349f, 1e-7f);
    EXPECT_EQ(detector.getEnvelope(), 0.f);

    EXPECT_EQ(seven(detector.processMeterValue(1.f)), "0.9995165");
    EXPECT_EQ(seven(detector.getEnvelope()), "0.9933422");

    // What the meter's own decay hands on after the value drops to 0.
    const float inputs[] = {0.9f, 0.8f, 0.7f};
    const char* envelopes[] = {"0.9527016", "0.8833866", "0.7961866"};
    for (int i = 0; i < 3; ++i)
    {
        detector.processMeterValue(inputs[i]);
        EXPECT_EQ(seven(detector.getEnvelope()), envelopes[i]) << i;
    }

    // configureDetector clears the envelope; resetEnvelope does only that.
    configureShipped(detector);
    EXPECT_EQ(detector.getEnvelope(), 0.f);
    detector.processMeterValue(1.f);
    detector.resetEnvelope();
    EXPECT_EQ(detector.getEnvelope(), 0.f);
    EXPECT_NEAR(detector.getAttackCoefficient(), 0.0066578f, 1e-7f);
}

TEST(MeterDetector, OutputAndModesWithoutSmoothing)
{
    // A zero update rate gives coefficients of 0: the detector follows its
    // input, which isolates the mode and the output mapping.
    struct Case
    {
        int32_t mode;
        bool db;
        float in;
        const char* out;
    } const cases[] = {
        {MeterDetector::kPeak, true, 0.5f, "0.8996567"},
        {MeterDetector::kPeak, true, 0.1f, "0.6666667"},
        {MeterDetector::kPeak, true, 0.01f, "0.3333333"},
        {MeterDetector::kPeak, true, 0.001f, "0.0000000"},
        {MeterDetector::kPeak, true, 0.0001f, "0.0000000"},
        {MeterDetector::kPeak, true, 1.f, "1.0000000"},
        {MeterDetector::kPeak, true, 0.f, "0.0000000"},
        {MeterDetector::kPeak, false, -0.3f, "0.3000000"}, // magnitude
        {MeterDetector::kPeak, false, 1.5f, "1.0000000"}, // clamped
        {MeterDetector::kMeanSquare, false, 0.5f, "0.2500000"},
        {MeterDetector::kRms, false, 0.5f, "0.5000000"},
        {MeterDetector::kRms, false, -0.25f, "0.2500000"},
    };
    for (const Case& c : cases)
    {
        MeterDetector detector;
        detector.configureDetector(0.f, 10.f, 200.f, true, c.mode, c.db);
        EXPECT_EQ(detector.getAttackCoefficient(), 0.f);
        EXPECT_EQ(seven(detector.processMeterValue(c.in)), c.out) << c.mode << " " << c.db << " " << c.in;
        EXPECT_GE(detector.getEnvelope(), 0.f);
        EXPECT_LE(detector.getEnvelope(), 1.f);
    }
    // An envelope below the smallest normal float is flushed to zero.
    MeterDetector follower;
    EXPECT_EQ(follower.processMeterValue(1e-39f), 0.f);
    EXPECT_EQ(follower.getEnvelope(), 0.f);
    EXPECT_EQ(follower.processMeterValue(2e-38f), 2e-38f);

    // The digital time constant: 1 % after the given time.
    MeterDetector digital;
    digital.configureDetector(20.f, 100.f, 100.f, false, MeterDetector::kPeak, false);
    EXPECT_FLOAT_EQ(digital.getAttackCoefficient(), std::exp(-4605.17f / 2000.f));
    digital.processMeterValue(1.f);
    digital.processMeterValue(1.f);
    EXPECT_NEAR(digital.getEnvelope(), 0.99f, 1e-6f); // two updates = 100 ms
    // The setters recompute only their own coefficient.
    digital.setReleaseTime(50.f);
    EXPECT_FLOAT_EQ(digital.getReleaseCoefficient(), std::exp(-4605.17f / 1000.f));
    EXPECT_FLOAT_EQ(digital.getAttackCoefficient(), std::exp(-4605.17f / 2000.f));
    digital.setAnalogTimeConstant(true);
    EXPECT_FLOAT_EQ(digital.getAttackCoefficient(), std::exp(-1002.39343f / 2000.f));
}

TEST(MeterControl, AnalogFrameOffsets)
{
    // A detector that follows its input shows the level d directly.
    struct Case
    {
        bool inverted;
        float value;
        double offset;
    } const cases[] = {
        {false, 0.f, 0},     {false, 0.5f, 13300}, {false, 1.f, 26600},
        {true, 0.f, 13566}, // frame 51: the rest position of an inverted meter
        {true, 1.f, 0},
    };
    for (const Case& c : cases)
    {
        MeterUnderTest meter = analogMeter(c.inverted);
        meter->setValue(c.value);
        const auto draws = bitmapDraws(meter.meter);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].bitmap, meter.on.get()); // the background, never the off bitmap
        EXPECT_EQ(draws[0].rect, CRect(0, 0, 50, 60));
        EXPECT_EQ(draws[0].offset, CPoint(0, c.offset)) << c.inverted << " " << c.value;
        EXPECT_EQ(draws[0].alpha, 1.f);
        EXPECT_FALSE(meter->isDirty());
    }
}

TEST(MeterControl, ShippedMeterStartsAtZeroAndFallsOneDecayStepPerRedraw)
{
    MeterUnderTest meter = analogMeter(false);
    configureShipped(meter->getMeterDetector());

    // A new meter rests at zero from its first draw (the layer's controls
    // start their old value at 1, which would show a falling needle).
    EXPECT_EQ(meter->getOldValue(), 0.f);
    auto draws = bitmapDraws(meter.meter);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].offset, CPoint(0, 0));
    EXPECT_EQ(meter->getMeterDetector().getEnvelope(), 0.f);

    // Full scale in one redraw: display 0.9995165 is frame 99.
    meter->setValue(1.f);
    draws = bitmapDraws(meter.meter);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].offset, CPoint(0, 26334));
    EXPECT_EQ(seven(meter->getMeterDetector().getEnvelope()), "0.9933422");

    // The value drops to 0: the control's decay hands 1 - 0.1, then - 0.1
    // again, to the detector. Decaying in float makes the third envelope
    // differ in the last digit from the detector fed 0.7 directly.
    meter->setValue(0.f);
    const char* envelopes[] = {"0.9527016", "0.8833866", "0.7961865"};
    for (int i = 0; i < 3; ++i)
    {
        bitmapDraws(meter.meter);
        EXPECT_EQ(seven(meter->getMeterDetector().getEnvelope()), envelopes[i]) << i;
        // Marked clean, the old value keeps the decayed level.
        EXPECT_NE(meter->getOldValue(), 0.f) << i;
    }
}

TEST(MeterControl, LedSegmentsForOneLevel)
{
    // 10 LEDs over 100 pixels at level 0.43: four LEDs (40 px) lit.
    struct Case
    {
        int32_t style;
        bool inverted;
        CRect on;
        CPoint onOffset;
        CRect off;
        CPoint offOffset;
    } const cases[] = {
        // Lit from the left, or from the right when inverted.
        {kHorizontal, false, {0, 0, 40, 100}, {0, 0}, {40, 0, 100, 100}, {40, 0}},
        {kHorizontal, true, {60, 0, 100, 100}, {60, 0}, {0, 0, 60, 100}, {0, 0}},
        // Lit from the bottom, or from the top when inverted.
        {kVertical, false, {0, 60, 100, 100}, {0, 60}, {0, 0, 100, 60}, {0, 0}},
        {kVertical, true, {0, 0, 100, 40}, {0, 0}, {0, 40, 100, 100}, {0, 40}},
    };
    for (const Case& c : cases)
    {
        MeterUnderTest meter(CRect(0, 0, 100, 100), 10, c.inverted, false, c.style, 100, 100);
        meter->setValue(0.43f);
        const auto draws = bitmapDraws(meter.meter);
        ASSERT_EQ(draws.size(), 2u) << c.style << " " << c.inverted;
        // The off bitmap first, then the on bitmap over it.
        EXPECT_EQ(draws[0].bitmap, meter.off.get());
        EXPECT_EQ(draws[0].rect, c.off) << c.style << " " << c.inverted;
        EXPECT_EQ(draws[0].offset, c.offOffset) << c.style << " " << c.inverted;
        EXPECT_EQ(draws[1].bitmap, meter.on.get());
        EXPECT_EQ(draws[1].rect, c.on) << c.style << " " << c.inverted;
        EXPECT_EQ(draws[1].offset, c.onOffset) << c.style << " " << c.inverted;
    }

    // A level that rounds to less than one pixel of the bitmap lights nothing:
    // 12 of 100 LEDs over 4 pixels.
    MeterUnderTest narrow(CRect(0, 0, 4, 10), 100, false, false, kHorizontal, 4, 10);
    narrow->setValue(0.12f);
    const auto draws = bitmapDraws(narrow.meter);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].bitmap, narrow.off.get());
    EXPECT_EQ(draws[0].rect, CRect(0, 0, 4, 10));

    // Without an on bitmap nothing is drawn and the meter stays dirty.
    auto bare = owned(new CVuMeterEx(CRect(0, 0, 10, 10), nullptr, nullptr, 10, false, false, kVertical));
    bare->setValue(0.5f);
    EXPECT_TRUE(bitmapDraws(bare).empty());
    EXPECT_TRUE(bare->isDirty());
}

TEST(MeterControl, TwoLedsAreALampWithoutDecay)
{
    MeterUnderTest meter(CRect(0, 0, 20, 100), 2, false, false, kVertical, 20, 100);
    configureShipped(meter->getMeterDetector());
    struct Step
    {
        float value;
        bool lit;
    } const steps[] = {{0.49f, false}, {0.5f, true}, {1.f, true}, {0.f, false}, {0.5f, true}, {0.3f, false}};
    for (const Step& s : steps)
    {
        meter->setValue(s.value);
        const auto draws = bitmapDraws(meter.meter);
        // Exactly one of the two parts covers the whole meter.
        ASSERT_EQ(draws.size(), 1u) << s.value;
        EXPECT_EQ(draws[0].bitmap, s.lit ? meter.on.get() : meter.off.get()) << s.value;
        EXPECT_EQ(draws[0].rect, CRect(0, 0, 20, 100)) << s.value;
    }
    // No detector step ran.
    EXPECT_EQ(meter->getMeterDetector().getEnvelope(), 0.f);
}

TEST(MeterControl, DegenerateSettingsDrawFrameZeroOrNothingLit)
{
    // Analog settings as a description may give them; value 1 unless stated.
    struct Analog
    {
        const char* what;
        double imageHeight;
        double frames;
        double zeroFrame;
        bool inverted;
        float value;
        double offset;
    } const analog[] = {
        {"image height below one pixel", 0.5, 101, 52, false, 1.f, 0},
        {"image height 0 (no _H marker)", 0, 101, 52, false, 1.f, 0},
        {"negative image height", -266, 101, 52, false, 1.f, 0},
        {"image height NaN", kNaN, 101, 52, false, 1.f, 0},
        {"image height infinite", kInf, 101, 52, false, 1.f, 0},
        {"no frames", 0, 0, 0, true, 0.f, 0},
        {"frame count below one", 266, 0.5, 52, false, 1.f, 0},
        {"negative frame count", 266, -3, 52, true, 0.f, 0},
        {"frame count NaN", 266, kNaN, 52, false, 1.f, 0},
        {"one frame", 266, 1, 52, false, 1.f, 0},
        {"zero frame beyond range, inverted", 266, 101, 1e308, true, 0.f, 0},
        // Beyond 32-bit integers the remainder saturates instead of overflowing.
        {"huge image height", 1e12, 101, 52, false, 1.f, 1e14},
        // (INT32_MAX mod 4 = 3 is taken from 4e12 - 4.)
        {"huge frame count", 4, 1e12, 52, false, 1.f, 4e12 - 7},
    };
    for (const Analog& c : analog)
    {
        MeterUnderTest meter(CRect(0, 0, 50, 60), 101, c.inverted, true, kVertical, 50, 60);
        meter->setImageHeight(c.imageHeight);
        meter->setFilmstripFrames(c.frames);
        meter->setZeroFrame(c.zeroFrame);
        meter->setValue(c.value);
        const auto draws = bitmapDraws(meter.meter);
        ASSERT_EQ(draws.size(), 1u) << c.what;
        EXPECT_EQ(draws[0].offset, CPoint(0, c.offset)) << c.what;
    }

    // Without LEDs nothing is lit, in every orientation.
    for (int32_t leds : {0, -5, std::numeric_limits<int32_t>::min()})
        for (int32_t style : {kHorizontal, kVertical})
            for (bool inverted : {false, true})
            {
                MeterUnderTest meter(CRect(0, 0, 40, 40), leds, inverted, false, style, 40, 40);
                meter->setValue(1.f);
                const auto draws = bitmapDraws(meter.meter);
                ASSERT_EQ(draws.size(), 1u) << leds << " " << style << " " << inverted;
                EXPECT_EQ(draws[0].bitmap, meter.off.get());
                EXPECT_EQ(draws[0].rect, CRect(0, 0, 40, 40));
            }
}

TEST(MeterControl, RendersLitSegmentsInAFrame)
{
    // Green lit and dark grey unlit bitmaps, two meters side by side.
    auto fill = [](CCoord w, CCoord h, CColor color) {
        auto bitmap = owned(new CBitmap(w, h));
        COffscreenContext context(bitmap);
        context.setFillColor(color);
        context.drawRect(CRect(0, 0, w, h), kDrawFilled);
        return bitmap;
    };
    const CColor lit(0, 200, 0, 255);
    const CColor dark(40, 40, 40, 255);
    auto on = fill(20, 100, lit);
    auto off = fill(20, 100, dark);

    auto* frame = new CFrame(CRect(0, 0, 60, 120), nullptr);
    frame->open(nullptr);
    auto* root = new CViewContainer(CRect(0, 0, 60, 120));
    root->setBackgroundColor(kWhiteCColor);
    auto* normal = new CVuMeterEx(CRect(10, 10, 30, 110), on, off, 10, false, false, kVertical);
    auto* inverted = new CVuMeterEx(CRect(35, 10, 55, 110), on, off, 10, true, false, kVertical);
    root->addView(normal);
    root->addView(inverted);
    frame->addView(root);
    normal->setValue(0.43f);
    inverted->setValue(0.43f);
    OffscreenPlatformFrame* platform = OffscreenPlatformFrame::of(frame);
    ASSERT_NE(platform, nullptr);
    platform->renderAll();
    platform->writePNG(std::string(TARVIK_TEST_OUTPUT_DIR) + "/meter_led_043.png");

    CColor c;
    // Normal: the bottom 40 pixels lit. Inverted: the top 40 pixels.
    ASSERT_TRUE(platform->getPixel(20, 109, c));
    EXPECT_EQ(c, lit);
    ASSERT_TRUE(platform->getPixel(20, 70, c));
    EXPECT_EQ(c, lit);
    ASSERT_TRUE(platform->getPixel(20, 69, c));
    EXPECT_EQ(c, dark);
    ASSERT_TRUE(platform->getPixel(45, 10, c));
    EXPECT_EQ(c, lit);
    ASSERT_TRUE(platform->getPixel(45, 49, c));
    EXPECT_EQ(c, lit);
    ASSERT_TRUE(platform->getPixel(45, 50, c));
    EXPECT_EQ(c, dark);
    frame->forget();
}

TEST(MeterControl, ShippedNeedleRisesInThreeRedrawsAndRestsAfterFiftyNine)
{
    // One redraw per 50 ms timer tick.
    MeterUnderTest meter = analogMeter(false);
    configureShipped(meter->getMeterDetector());
    auto frameShown = [&] {
        const auto draws = bitmapDraws(meter.meter);
        return draws.empty() ? -1. : draws[0].offset.y / 266;
    };
    meter->setValue(1.f);
    const double rising[] = {99, 99, 100};
    for (double expected : rising)
        EXPECT_EQ(frameShown(), expected);
    for (int tick = 4; tick <= 40; ++tick)
        ASSERT_EQ(frameShown(), 100) << tick;

    meter->setValue(0.f);
    for (int tick = 1; tick < 59; ++tick)
        ASSERT_GT(frameShown(), 0) << tick;
    EXPECT_EQ(frameShown(), 0); // tick 59
    EXPECT_EQ(frameShown(), 0);
}
