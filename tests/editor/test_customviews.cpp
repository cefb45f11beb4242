// The custom views that the plug-in side feeds: the message knob (query
// answers, alpha messages) and the scrolling peak display (peaks, columns,
// ring), both read on the GUI thread at refreshView.

#include "customknobview.h"
#include "waveview.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/cviewcontainer.h"
#include "vstgui/platform/offscreen/offscreenframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

struct Listener : IControlListener
{
    void valueChanged(CControl*) override {}
};

SharedPointer<CustomKnobView> makeKnob()
{
    auto strip = owned(new CBitmap(20, 80));
    return owned(new CustomKnobView(CRect(0, 0, 20, 20), nullptr, 5, 4, 20, strip, CPoint(0, 0)));
}

DrawRecorder drawn(CView* view)
{
    auto context = COffscreenContext::create(300, 300);
    DrawRecorder recorder;
    context->setDrawRecorder(&recorder);
    view->draw(context);
    return recorder;
}

// Pushes the samples and refreshes once.
void feed(WaveView& view, std::initializer_list<double> samples)
{
    for (double s : samples)
        view.pushValue(s);
    view.refreshView();
}

} // namespace

TEST(CustomKnobView, AnswersOnlyTheExactQueryAtOnce)
{
    struct Case
    {
        uint32_t type;
        const char* text;
        bool answered;
    } const cases[] = {
        {QUERY_VIEW, "Hello There!", true},
        {QUERY_VIEW, "hello There!", false},
        {QUERY_VIEW, "Hello there!", false},
        {QUERY_VIEW, "HELLO THERE!", false},
        {QUERY_VIEW, "Hello There", false},
        {QUERY_VIEW, "Hello There!!", false},
        {QUERY_VIEW, " Hello There!", false},
        {QUERY_VIEW, "", false},
        {SET_VIEW_ALPHA, "Hello There!", false},
        {VIEW_MESSAGE_PLAIN, "Hello There!", false},
    };
    auto knob = makeKnob();
    for (const Case& c : cases)
    {
        ViewMessageRecord m;
        m.messageType = c.type;
        m.queryText = c.text;
        m.replyText = "unchanged";
        knob->postMessage(&m);
        // The answer is in the caller's record when postMessage returns.
        EXPECT_EQ(m.replyText, c.answered ? "I'm Here!!" : "unchanged") << c.text;
        EXPECT_EQ(m.replyView, c.answered ? static_cast<void*>(static_cast<CView*>(knob.get())) : nullptr)
            << c.text;
        EXPECT_EQ(m.queryText, c.text);
    }
    knob->postMessage(nullptr); // ignored
    knob->refreshView();
    EXPECT_EQ(knob->getAlphaValue(), 1.f); // no alpha message among them
}

TEST(CustomKnobView, AlphaChangesAtRefreshNotBefore)
{
    auto knob = makeKnob();
    auto post = [&](uint32_t type, double value) {
        ViewMessageRecord m;
        m.messageType = type;
        m.messageValue = value;
        knob->postMessage(&m);
    };
    post(SET_VIEW_ALPHA, 0.5);
    EXPECT_EQ(knob->getAlphaValue(), 1.f);
    knob->refreshView();
    EXPECT_EQ(knob->getAlphaValue(), 0.5f);

    // Oldest first; other message types carry values that nobody applies.
    post(SET_VIEW_ALPHA, 0.3);
    post(VIEW_MESSAGE_PLAIN, 0.9);
    post(SET_VIEW_ALPHA, 0.7);
    post(QUERY_VIEW, 0.1);
    EXPECT_EQ(knob->getAlphaValue(), 0.5f);
    knob->refreshView();
    EXPECT_EQ(knob->getAlphaValue(), 0.7f);
    knob->refreshView();
    EXPECT_EQ(knob->getAlphaValue(), 0.7f);

    // More messages than the first block holds, all applied in one refresh.
    for (int i = 1; i <= 100; ++i)
        post(SET_VIEW_ALPHA, i / 100.);
    knob->refreshView();
    EXPECT_EQ(knob->getAlphaValue(), 1.f);

    // A copy is the plain filmstrip knob, without a queue.
    auto copy = owned(knob->newCopy());
    ASSERT_NE(dynamic_cast<CAnimKnob*>(copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<ICustomView*>(copy.get()), nullptr);
}

TEST(CustomViews, RefreshInvalidatesAlsoWithNothingQueued)
{
    auto* frame = new CFrame(CRect(0, 0, 200, 60), nullptr);
    frame->open(nullptr);
    auto* root = new CViewContainer(CRect(0, 0, 200, 60));
    auto knob = makeKnob();
    auto* wave = new WaveView(CRect(40, 0, 140, 50), nullptr, 1);
    root->addView(knob);
    knob->remember(); // the container takes one reference, the test keeps its own
    root->addView(wave);
    frame->addView(root);
    OffscreenPlatformFrame* platform = OffscreenPlatformFrame::of(frame);
    ASSERT_NE(platform, nullptr);
    platform->render();
    ASSERT_FALSE(platform->isDirty());

    knob->refreshView();
    EXPECT_EQ(platform->getDirtyRect(), CRect(0, 0, 20, 20));
    platform->render();
    wave->refreshView();
    EXPECT_EQ(platform->getDirtyRect(), CRect(40, 0, 140, 50));
    platform->render();
    // A rendered wave view is clean: the frame's idle does not redraw it.
    frame->idle();
    EXPECT_FALSE(platform->isDirty());
    frame->forget();
}

TEST(WaveView, OnePeakPerRefresh)
{
    struct Case
    {
        std::vector<double> samples;
        double stored;
    } const cases[] = {
        {{-0.9, 0.2}, 0.2}, // the signed maximum
        {{-0.9}, 0.9},
        {{-0.9, -0.1}, 0.1},
        {{0.3, 0.7, 0.5}, 0.7},
        {{1. / 3.}, 1. / 3.},
    };
    for (const Case& c : cases)
    {
        auto owner = owned(new WaveView(CRect(0, 0, 10, 10), nullptr, 0));
        WaveView& view = *owner;
        view.pushValue(0.05);
        view.refreshView();
        for (double s : c.samples)
            view.pushValue(s);
        view.refreshView();
        // Stored as the magnitude rounded to float.
        EXPECT_EQ(view.getPeak(1), double(float(c.stored))) << c.samples.front();
        EXPECT_EQ(view.getPeak(0), double(0.05f));
        EXPECT_EQ(view.getWriteIndex(), 2);
        // Refreshes without a push change nothing.
        view.refreshView();
        view.refreshView();
        EXPECT_EQ(view.getWriteIndex(), 2);
        EXPECT_EQ(view.getPeak(1), double(float(c.stored)));
        EXPECT_EQ(view.getPeak(2), 0.);
    }
}

TEST(WaveView, ColumnsNewestFirstAndTheRingWraps)
{
    // 100 pixels wide, 100 high: 100 slots, 99 visible columns.
    auto view = owned(new WaveView(CRect(10, 20, 110, 120), nullptr, 0));
    EXPECT_EQ(view->getRingLength(), 100);

    // An empty ring still draws a line 0.1 high in every column.
    DrawRecorder recorder = drawn(view);
    ASSERT_EQ(recorder.count(DrawRecord::Kind::Rect), 1u);
    const DrawRecord frame = recorder.ofKind(DrawRecord::Kind::Rect)[0];
    EXPECT_EQ(frame.rect, CRect(10, 20, 110, 120));
    EXPECT_EQ(frame.style, kDrawFilledAndStroked);
    EXPECT_EQ(frame.fillColor, CColor(200, 200, 200, 255));
    EXPECT_EQ(frame.frameColor, CColor(0, 0, 0, 255));
    auto lines = recorder.ofKind(DrawRecord::Kind::Line);
    ASSERT_EQ(lines.size(), 4u * 99u);
    std::set<double> columns;
    for (const DrawRecord& line : lines)
    {
        ASSERT_EQ(line.points.size(), 2u);
        EXPECT_EQ(line.frameColor, CColor(32, 0, 255, 200));
        EXPECT_EQ(line.points[0].y, 70.); // the centre line
        columns.insert(line.points[0].x);
    }
    EXPECT_EQ(columns.size(), 99u);
    EXPECT_EQ(*columns.begin(), 11.);
    EXPECT_EQ(*columns.rbegin(), 109.);
    // Per column: the two centre marks, then the peak up and down.
    EXPECT_EQ(lines[0].points[1], CPoint(11, 69));
    EXPECT_EQ(lines[1].points[1], CPoint(11, 71));
    EXPECT_EQ(lines[2].points[1], CPoint(11, 70 - double(0.1f) / 2));
    EXPECT_EQ(lines[3].points[1], CPoint(11, 70 + double(0.1f) / 2));

    // Peaks 0.5 then 0.99: the newest stands at left + 1, and 0.99 fills the
    // height.
    feed(*view, {0.5});
    feed(*view, {0.99});
    view->setDrawCenterLine(false);
    lines = drawn(view).ofKind(DrawRecord::Kind::Line);
    ASSERT_EQ(lines.size(), 2u * 99u);
    EXPECT_EQ(lines[0].points[1], CPoint(11, 20));
    EXPECT_EQ(lines[1].points[1], CPoint(11, 120));
    EXPECT_EQ(lines[2].points[1], CPoint(12, 70 - 25));
    EXPECT_EQ(lines[3].points[1], CPoint(12, 70 + 25));
    EXPECT_EQ(lines[4].points[1].y, 70 - double(0.1f) / 2);

    // After 100 refreshes with pushes the write index is back at 0, and the
    // newest peak again stands in the first column.
    for (int i = 2; i < 100; ++i)
        feed(*view, {i / 200.});
    EXPECT_EQ(view->getWriteIndex(), 0);
    lines = drawn(view).ofKind(DrawRecord::Kind::Line);
    EXPECT_EQ(lines[0].points[1], CPoint(11, 70 - 100 * double(float(99 / 200.)) / 2));
    EXPECT_EQ(lines[0].points[0].x, 11.);
    feed(*view, {0.25});
    EXPECT_EQ(view->getWriteIndex(), 1);
    EXPECT_EQ(view->getPeak(0), 0.25);
}

TEST(WaveView, ANarrowViewHasNoRing)
{
    struct Case
    {
        CRect size;
        int32_t ringLength;
        bool ring;
    } const cases[] = {
        {CRect(0, 0, 0.5, 10), 0, false},
        {CRect(10, 0, 0, 10), -10, false}, // negative width
        {CRect(0, 0, 1, 10), 1, true}, // one slot, nothing visible
        {CRect(0, 0, 1.9, 10), 1, true},
    };
    for (const Case& c : cases)
    {
        auto view = owned(new WaveView(c.size, nullptr, 0));
        EXPECT_EQ(view->getRingLength(), c.ringLength);
        EXPECT_EQ(view->hasRing(), c.ring);
        for (int round = 0; round < 3; ++round)
            feed(*view, {0.5, -0.7, 0.25});
        EXPECT_EQ(view->getWriteIndex(), 0);
        EXPECT_EQ(view->getPeak(0), c.ring ? 0.5 : 0.);
        const DrawRecorder recorder = drawn(view);
        EXPECT_EQ(recorder.count(DrawRecord::Kind::Rect), 1u); // the frame only
        EXPECT_EQ(recorder.count(DrawRecord::Kind::Line), 0u);
    }
}

TEST(WaveView, ACopyHasItsOwnRingAndQueue)
{
    Listener listener;
    auto view = owned(new WaveView(CRect(0, 0, 50, 20), &listener, 42));
    feed(*view, {0.5});
    view->pushValue(0.75); // left in the original's queue

    auto copy = owned(dynamic_cast<WaveView*>(view->newCopy()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getViewSize(), view->getViewSize());
    EXPECT_EQ(copy->getListener(), &listener);
    EXPECT_EQ(copy->getTag(), 42);
    EXPECT_EQ(copy->getRingLength(), 50);
    EXPECT_EQ(copy->getWriteIndex(), 0);
    EXPECT_EQ(copy->getPeak(0), 0.);

    copy->refreshView(); // nothing of the original's queue
    EXPECT_EQ(copy->getWriteIndex(), 0);
    feed(*copy, {0.125});
    EXPECT_EQ(copy->getPeak(0), 0.125);
    EXPECT_EQ(view->getPeak(0), 0.5);
    view->refreshView();
    EXPECT_EQ(view->getPeak(1), 0.75);
}
