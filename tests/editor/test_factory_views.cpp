// The editor's view factory: which element becomes which control, with what
// settings, and that elements it refuses leave no view or bitmap behind.
#include "gui_fixture.h"

#include "canimknobex.h"
#include "ckickbuttonex.h"
#include "csliderex.h"
#include "customknobview.h"
#include "cvumeterex.h"
#include "cxypadex.h"
#include "textbuttonex.h"
#include "waveview.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

using namespace VSTGUI;
using namespace editortest;

namespace {

using Texts = std::initializer_list<std::pair<const char*, const char*>>;

// Sets each name/value pair in the order given, so a test states an element's attributes inline
// and gets the UIAttributes the factory reads.
UIAttributes attributesOf(Texts texts)
{
    UIAttributes attributes;
    for (const auto& [name, value] : texts)
        attributes.setAttribute(name, value);
    return attributes;
}

// SetUp opens the editor offscreen with the parameter list and the recording connector, so the
// test template is already built and its custom views attached before any test body runs. TearDown
// closes the GUI again.
class ViewFactory : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an editor
    // that failed to open.
    void SetUp() override { ASSERT_TRUE(editor.openOffscreen(parameters, &connector)); }
    void TearDown() override { editor.closeGUI(); }

    // One element through the factory, outside a template build.
    CView* build(Texts texts)
    {
        // Returns nullptr for an element the factory refuses. The tests own any view it returns,
        // which is not placed in a container, and they release it with forget.
        return editor.buildCustomView(attributesOf(texts), editor.uiDescription);
    }
    // The view of the built test template whose name is given.
    template <class T>
    T* builtView(uint32 index)
    {
        CViewContainer* root = editor.root();
        // A null root, or a view of another class, both give nullptr, so each caller's ASSERT_NE
        // catches either case.
        return root ? dynamic_cast<T*>(root->getView(index)) : nullptr;
    }

    ManualRunLoop runLoop;
    // Declared after runLoop because it is built from runLoop's address. Members are constructed
    // in declaration order and destroyed in reverse, so the run loop outlives this member.
    ScopedRunLoop scoped{&runLoop};
    RecordingConnector connector;
    ParameterList parameters;
    // Declared last, so the editor is destroyed first, while the connector, parameters and run
    // loop it was opened with still exist.
    EditorProbe editor{kTestDescription};
};

// Indexes of the test template's views, in document order.
enum TemplateView : uint32
{
    // Each value is an index passed to root->getView, so the order must match the template's
    // views. The four kick entries and the four text entries must stay consecutive, because the
    // test reaches them as kKick + i and kText + i.
    kKnob,
    kSwitchKnob,
    kSliderVertical,
    kSliderHorizontal,
    kTrackPad,
    kKick,
    kKickDU,
    kKickU,
    kKickD,
    kText,
    kTextDU,
    kTextU,
    kTextD,
    kMeter,
    kInvertedMeter,
    kAnalogMeter,
    kCustomKnob,
    kWave,
    kViewCount
};

} // namespace

TEST_F(ViewFactory, BuildsEveryNameOfTheTestTemplate)
{
    // This count guards every index-based lookup below, since adding or removing a template
    // element shifts the indexes of all later views.
    ASSERT_EQ(editor.root()->getNbViews(), static_cast<uint32>(kViewCount));

    auto* knob = builtView<CAnimKnobEx>(kKnob);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getTag(), 0);
    EXPECT_EQ(knob->getListener(), &editor);
    EXPECT_EQ(knob->getNumSubPixmaps(), 11);
    EXPECT_EQ(knob->getHeightOfOneImage(), 40.0);
    EXPECT_EQ(knob->getViewSize(), CRect(10, 10, 50, 50));
    // A knob that is not a switch keeps the control's default maximum of 1. The switch knob below
    // is given 3.
    EXPECT_EQ(knob->switchMaximum, 1.f); // not a switch: the control's default

    auto* switchKnob = builtView<CAnimKnobEx>(kSwitchKnob);
    ASSERT_NE(switchKnob, nullptr);
    EXPECT_EQ(switchKnob->getTag(), kSwitchTag);
    EXPECT_EQ(switchKnob->switchMaximum, 3.f);

    auto* vertical = builtView<CVerticalSliderEx>(kSliderVertical);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->getTag(), 1);
    auto* horizontal = builtView<CHorizontalSliderEx>(kSliderHorizontal);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(horizontal->getTag(), 2);

    // The pad gets its tag and listener from the description afterwards.
    auto* pad = builtView<CXYPadEx>(kTrackPad);
    ASSERT_NE(pad, nullptr);
    // The pad's parameter tags come from the numbers in its name, while its own tag and listener
    // are set later from the description.
    EXPECT_EQ(pad->xParameterTag, 2);
    EXPECT_EQ(pad->yParameterTag, 3);
    EXPECT_EQ(pad->getTag(), XY_TRACKPAD);
    EXPECT_EQ(pad->getListener(), &editor);

    // Indexed by i in template order: plain, DU, U, D. So i = 0 and i = 2 fire on release, i = 1
    // fires on press and release, and i = 3 fires on press.
    const int32 fireModes[] = {fireOnRelease, fireOnPressAndRelease, fireOnRelease, fireOnPress};
    for (uint32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        auto* kick = builtView<CKickButtonEx>(kKick + i);
        ASSERT_NE(kick, nullptr);
        EXPECT_EQ(kick->fireMode, fireModes[i]);
        EXPECT_EQ(kick->getTag(), 30 + static_cast<int32>(i));
        EXPECT_EQ(kick->getListener(), &editor);
        auto* text = builtView<TextButtonEx>(kText + i);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->fireMode, fireModes[i]);
        EXPECT_EQ(text->getTag(), 40 + static_cast<int32>(i));
        // The expected title is 'B' followed by the index, so i = 2 expects "B2", alongside kick
        // tag 32 and text tag 42.
        EXPECT_EQ(text->getTitle(), std::string(1, 'B').append(std::to_string(i)));
    }

    auto* meter = builtView<CVuMeterEx>(kMeter);
    auto* inverted = builtView<CVuMeterEx>(kInvertedMeter);
    auto* analog = builtView<CVuMeterEx>(kAnalogMeter);
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(inverted, nullptr);
    ASSERT_NE(analog, nullptr);
    EXPECT_FALSE(meter->isAnalogMode());
    EXPECT_FALSE(meter->isInvertedMeter());
    EXPECT_EQ(meter->getNbLed(), 10);
    EXPECT_TRUE(inverted->isInvertedMeter());
    EXPECT_TRUE(analog->isAnalogMode());
    EXPECT_FALSE(analog->isInvertedMeter());
    // The analog meter takes its image height and zero frame from its name markers, and its
    // filmstrip frame count and LED count from num-led.
    EXPECT_EQ(analog->getImageHeight(), 10.0);
    EXPECT_EQ(analog->getZeroFrame(), 5.0);
    EXPECT_EQ(analog->getFilmstripFrames(), 11.0);
    EXPECT_EQ(analog->getNbLed(), 11);
    EXPECT_EQ(meter->getTag(), 7);
    EXPECT_EQ(analog->getTag(), 8);
    // Every meter, analog or LED, runs its detector at the timer's rate with the
    // meter parameter's times (10 ms attack, 200 ms release, RMS, dB).
    for (CVuMeterEx* m : {meter, inverted, analog})
    {
        const MeterDetector& detector = m->getMeterDetector();
        EXPECT_EQ(detector.getUpdateRate(), 20.f);
        EXPECT_EQ(detector.getAttackTime(), 10.f);
        EXPECT_EQ(detector.getReleaseTime(), 200.f);
        EXPECT_TRUE(detector.getAnalogTimeConstant());
        EXPECT_TRUE(detector.getOutputInDb());
        EXPECT_EQ(detector.getDetectMode(), 2);
        // No value has been fed yet, so every detector's envelope is still at its starting 0.
        EXPECT_EQ(detector.getEnvelope(), 0.f);
    }

    auto* customKnob = builtView<CustomKnobView>(kCustomKnob);
    ASSERT_NE(customKnob, nullptr);
    EXPECT_EQ(customKnob->getTag(), 3);
    auto* wave = builtView<WaveView>(kWave);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getTag(), 5);
    EXPECT_EQ(wave->getViewSize(), CRect(60, 230, 160, 270));

    // Each custom view announced once, under a copy of its name.
    EXPECT_EQ(connector.count("attachCustomView:CustomKnobView"), 1);
    EXPECT_EQ(connector.count("attachCustomView:CustomWaveView"), 1);
    // Attachment order follows document order, so the custom knob is announced before the wave
    // view.
    ASSERT_EQ(connector.attachedViews.size(), 2u);
    EXPECT_EQ(connector.attachedViews[0], static_cast<ICustomView*>(customKnob));
    EXPECT_EQ(connector.attachedViews[1], static_cast<ICustomView*>(wave));
}

TEST_F(ViewFactory, ClosingDetachesTheCustomViews)
{
    // Closes the GUI inside the test body so the detach calls can be counted. The two calls match
    // the two views attached when the template was built.
    editor.closeGUI();
    EXPECT_EQ(connector.count("detachCustomView"), 2);
}

TEST_F(ViewFactory, ElementsAndEdgeCases)
{
    // Names that are no factory name, or no name at all.
    for (const char* name : {"", "UnitsEdit", "UnitsLabel", "MyMeterView", "TrackPad_Y5_X3", "TrackPad_X3",
                             "CustomKickButtonDD", "universalAPIKnob"})
    {
        SCOPED_TRACE(name);
        // Every attribute the other elements need is supplied, so each refusal comes from the name
        // alone. Matching is case-sensitive: "universalAPIKnob" is refused while
        // "UniversalAPIKnob" is a factory name. "TrackPad_X3" lacks a "_Y" marker.
        EXPECT_EQ(build({{"custom-view-name", name}, {"size", "10,10"}, {"origin", "0,0"}, {"control-tag", "tagKnob"},
                         {"bitmap", "ed_knob_strip"}, {"off-bitmap", "ed_meter_off"}, {"num-led", "3"},
                         {"height-of-one-image", "40"}, {"sub-pixmaps", "11"}}),
                  nullptr);
    }
    // With no custom-view-name attribute at all, the factory builds nothing.
    EXPECT_EQ(build({{"size", "10,10"}, {"origin", "0,0"}}), nullptr);

    // A wave view without a tag: tag -1, the editor listens; without an origin: nothing.
    {
        // "CustomSpectrumView" builds the same WaveView as "CustomWaveView". Size 100,20 at origin
        // 5,6 gives the rect (5, 6, 105, 26).
        CView* view = build({{"custom-view-name", "CustomSpectrumView"}, {"size", "100,20"}, {"origin", "5,6"}});
        auto* wave = dynamic_cast<WaveView*>(view);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->getTag(), -1);
        EXPECT_EQ(wave->getListener(), &editor);
        EXPECT_EQ(wave->getViewSize(), CRect(5, 6, 105, 26));
        view->forget();
        // A wave element with a size but no origin is refused.
        EXPECT_EQ(build({{"custom-view-name", "CustomWaveView"}, {"size", "100,20"}}), nullptr);
    }

    // XY pads: the numbers after the markers; no digits give 0.
    struct Pad
    {
        const char* name;
        int32 x, y;
    };
    // Text before "TrackPad" is accepted. A marker with no digits after it reads as 0, so "_Yabc"
    // gives 0 and "__X_" gives 0. A sign is read, so "_Y-2" gives -2.
    for (const Pad& p : {Pad{"TrackPad_X3_Y5", 3, 5}, Pad{"MyTrackPad_X12_Yabc", 12, 0}, Pad{"TrackPad__X_Y-2", 0, -2}})
    {
        SCOPED_TRACE(p.name);
        CView* view = build({{"custom-view-name", p.name}, {"size", "10,10"}, {"origin", "0,0"}});
        auto* pad = dynamic_cast<CXYPadEx*>(view);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->xParameterTag, p.x);
        EXPECT_EQ(pad->yParameterTag, p.y);
        // In a factory-only build the pad keeps tag -1. Only the template build sets its tag
        // afterwards, as the earlier test checks.
        EXPECT_EQ(pad->getTag(), -1); // no tag from the factory
        view->forget();
    }
    // "_Y" before "_X" falls through to the later cases.
    {
        // "_Y" comes before "_X" here, so the name is not taken as a pad. It still contains
        // "AnalogMeterView_H4", so it becomes an analog meter with an image height of 4.
        CView* view = build({{"custom-view-name", "TrackPad_Y5_X3AnalogMeterView_H4_Z1"}, {"size", "10,10"},
                             {"origin", "0,0"}, {"control-tag", "tagMeterIn"}, {"bitmap", "ed_meter_strip"},
                             {"off-bitmap", "ed_meter_off"}, {"num-led", "11"}});
        auto* meter = dynamic_cast<CVuMeterEx*>(view);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->getImageHeight(), 4.0);
        view->forget();
    }

    // A slider's orientation must be exactly "vertical".
    for (const auto& [orientation, vertical] : {std::pair{"vertical", true}, std::pair{"Vertical", false},
                                                std::pair{"horizontal", false}, std::pair{"", false}})
    {
        SCOPED_TRACE(orientation);
        // A view is built in every case, and anything other than the exact text "vertical",
        // including an empty value, gives a horizontal slider.
        CView* view = build({{"custom-view-name", "UniversalAPISlider"}, {"size", "20,100"}, {"origin", "0,0"},
                             {"control-tag", "tagSliderV"}, {"bitmap", "ed_slider_back_v"},
                             {"handle-bitmap", "ed_slider_handle_v"}, {"orientation", orientation}});
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(dynamic_cast<CVerticalSliderEx*>(view) != nullptr, vertical);
        EXPECT_EQ(dynamic_cast<CHorizontalSliderEx*>(view) != nullptr, !vertical);
        view->forget();
    }

    // Analog meter names: inverted by contained text, numbers after the first markers.
    struct Meter
    {
        const char* name;
        bool inverted;
        double imageHeight, zeroFrame;
    };
    // Analog detection works on contained text: a leading "X" is still accepted, and "Inverted"
    // anywhere in the name inverts the meter. The markers may come in either order, a missing
    // marker gives 0, and "_H12.5" keeps its fraction.
    for (const Meter& m : {Meter{"AnalogMeterView_H266_Z52", false, 266, 52},
                           Meter{"XAnalogMeterView_H10_Z5", false, 10, 5},
                           Meter{"AnalogMeterView_Z52_H266", false, 266, 52}, Meter{"AnalogMeterView", false, 0, 0},
                           Meter{"AnalogMeterView_H12.5", false, 12.5, 0},
                           Meter{"InvertedAnalogMeterView_H266_Z52", true, 266, 52}})
    {
        SCOPED_TRACE(m.name);
        CView* view = build({{"custom-view-name", m.name}, {"size", "10,10"}, {"origin", "0,0"},
                             {"control-tag", "tagMeterIn"}, {"bitmap", "ed_meter_strip"},
                             {"off-bitmap", "ed_meter_off"}, {"num-led", " 101.9"}});
        auto* meter = dynamic_cast<CVuMeterEx*>(view);
        ASSERT_NE(meter, nullptr);
        EXPECT_TRUE(meter->isAnalogMode());
        EXPECT_EQ(meter->isInvertedMeter(), m.inverted);
        EXPECT_EQ(meter->getImageHeight(), m.imageHeight);
        EXPECT_EQ(meter->getZeroFrame(), m.zeroFrame);
        EXPECT_EQ(meter->getFilmstripFrames(), 101.9); // atof
        EXPECT_EQ(meter->getNbLed(), 101);        // strtol
        view->forget();
    }
}

TEST_F(ViewFactory, RefusedElementsLeaveNothingAlive)
{
    // The counts are taken after SetUp built the template, so they include the template's own
    // views and bitmaps. Any view or bitmap created on a refused path must be released for the
    // counts to match.
    const int32 views = CView::getNumInstances();
    const int32 bitmaps = CBitmap::getNumInstances();
    struct Refused
    {
        const char* why;
        Texts texts;
    };
    // Each control-tag names a tag that exists but is of the wrong kind for the element, except
    // "noSuchTag". The last three cases each lack an attribute their element requires.
    const Refused cases[] = {
        {"meter without a parameter",
         {{"custom-view-name", "AnalogMeterView_H10_Z5"}, {"size", "10,10"}, {"origin", "0,0"},
          {"control-tag", "tagKick0"}, {"bitmap", "ed_meter_strip"}, {"off-bitmap", "ed_meter_off"}, {"num-led", "11"}}},
        {"LED meter with an unknown tag",
         {{"custom-view-name", "MeterView"}, {"size", "10,10"}, {"origin", "0,0"}, {"control-tag", "noSuchTag"},
          {"bitmap", "ed_meter_on"}, {"off-bitmap", "ed_meter_off"}, {"num-led", "11"}}},
        {"knob without a parameter",
         {{"custom-view-name", "UniversalAPIKnob"}, {"size", "40,40"}, {"origin", "0,0"}, {"control-tag", "tagKick0"},
          {"bitmap", "ed_knob_strip"}, {"height-of-one-image", "40"}, {"sub-pixmaps", "11"}}},
        {"custom knob without a parameter",
         {{"custom-view-name", "CustomKnobView"}, {"size", "40,40"}, {"origin", "0,0"}, {"control-tag", "tagKick1"},
          {"bitmap", "ed_knob_strip"}, {"height-of-one-image", "40"}, {"sub-pixmaps", "11"}}},
        {"slider without a parameter",
         {{"custom-view-name", "UniversalAPISlider"}, {"size", "20,100"}, {"origin", "0,0"},
          {"control-tag", "tagText0"}, {"bitmap", "ed_slider_back_v"}, {"handle-bitmap", "ed_slider_handle_v"},
          {"orientation", "vertical"}}},
        {"kick button without its bitmap",
         {{"custom-view-name", "CustomKickButtonD"}, {"size", "10,10"}, {"origin", "0,0"}, {"control-tag", "tagKick0"}}},
        {"text button without a title",
         {{"custom-view-name", "CustomTextButton"}, {"size", "10,10"}, {"origin", "0,0"}, {"control-tag", "tagText0"}}},
        {"switch knob without sub-pixmaps",
         {{"custom-view-name", "KnobSwitchView"}, {"size", "40,40"}, {"origin", "0,0"}, {"control-tag", "tagSwitch"},
          {"bitmap", "ed_switch_strip"}, {"height-of-one-image", "40"}}},
        {"pad without a size", {{"custom-view-name", "TrackPad_X1_Y2"}, {"origin", "0,0"}}},
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(build(c.texts), nullptr);
        // The counts are checked after each case, so SCOPED_TRACE ties a leaked view or bitmap to
        // the refusal that left it.
        EXPECT_EQ(CView::getNumInstances(), views);
        EXPECT_EQ(CBitmap::getNumInstances(), bitmaps);
    }
    // The refused custom knob was never announced, so the only attach call is the one from the
    // template build.
    EXPECT_EQ(connector.count("attachCustomView:CustomKnobView"), 1); // only the template's
}

TEST_F(ViewFactory, ACustomViewTheConnectorRefusesIsStillBuilt)
{
    connector.acceptCustomViews = false;
    // The calls are cleared so the template's attach calls do not count. The expected record then
    // proves one attach attempt was made and refused, and the view was returned anyway.
    connector.calls.clear();
    CView* view = build({{"custom-view-name", "CustomKnobView"}, {"size", "40,40"}, {"origin", "0,0"},
                         {"control-tag", "tagCustomKnob"}, {"bitmap", "ed_knob_strip"},
                         {"height-of-one-image", "40"}, {"sub-pixmaps", "11"}});
    ASSERT_NE(dynamic_cast<CustomKnobView*>(view), nullptr);
    EXPECT_EQ(connector.calls, std::vector<std::string>{"attachCustomView:CustomKnobView"});
    view->forget();
}

TEST_F(ViewFactory, TheDesignerWaveViewIsBuiltForTheTwoNamesOnly)
{
    const UIAttributes wave =
        attributesOf({{"custom-view-name", "CustomSpectrumView"}, {"size", "50,10"}, {"origin", "1,2"}});
    // The designer path builds a WaveView for "CustomSpectrumView" with size 50,10 at origin 1,2,
    // giving the rect (1, 2, 51, 12).
    CView* view = editor.buildDesignerWaveView(wave, editor.uiDescription);
    ASSERT_NE(dynamic_cast<WaveView*>(view), nullptr);
    EXPECT_EQ(view->getViewSize(), CRect(1, 2, 51, 12));
    view->forget();
    const UIAttributes other = attributesOf({{"custom-view-name", "MeterView"}, {"size", "50,10"}, {"origin", "1,2"}});
    EXPECT_EQ(editor.buildDesignerWaveView(other, editor.uiDescription), nullptr);
    // No attach call is recorded under this name, so the designer path announces nothing to the
    // connector.
    EXPECT_EQ(connector.count("attachCustomView:CustomSpectrumView"), 0);
}
