// The editor's AAX build on its own, offscreen: the host's modifier bits, mouse
// presses and moves offered to the host's view container first, gestures on the
// held control only, every edit followed up on the AAX parameter at its linear
// position, host values into the controls, and the factory's other modifier keys.
#include "bindings_fixture.h"

#include "aax_layer/AAX_GUI.h"
#include "canimknobex.h"
#include "csliderex.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace editortest;

namespace {

// Records every report, follow-up and gesture as a line, in order.
class AaxConnector final : public IGUIPluginConnector
{
public:
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView*) override { return true; }
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override { return true; }
    void parameterChangedFromGui(int32_t tag, double actual, double normalized) override
    {
        std::ostringstream line;
        line << "change " << tag << " " << actual << " " << normalized;
        log.push_back(line.str());
        changes.push_back({tag, actual, normalized});
    }
    void setNormalizedParameterValue(int32_t tag, double normalized) override
    {
        std::ostringstream line;
        line << "set " << tag << " " << normalized;
        log.push_back(line.str());
        // A set carries no real value, so its Report holds 0.0 in that field.
        sets.push_back({tag, 0.0, normalized});
    }
    // Every read of a normalized value answers 0, whatever the tag.
    double getNormalizedParameterValue(int32_t) override { return 0.0; }
    void beginParameterGesture(int32_t tag) override { log.push_back("begin " + std::to_string(tag)); }
    void endParameterGesture(int32_t tag) override { log.push_back("end " + std::to_string(tag)); }

    struct Report
    {
        int32_t tag;
        double actual;
        double normalized;
    };
    std::vector<std::string> log;
    std::vector<Report> changes;
    std::vector<Report> sets;
};

// A host's view container: a modifier word, configurable answers, a call log.
class RecordingContainer final : public AAX_IViewContainer
{
public:
    int32_t GetType() const override { return AAX_eViewContainer_Type_NativeWindow; }
    void* GetPtr() const override { return nullptr; }
    // ORs its word into what the caller already holds instead of replacing it, so the editor's own
    // bits survive: 0x104 with Shift (1) gives 0x105 in the modifier test.
    int32_t GetModifiers(uint32_t* out) const override
    {
        *out |= modifiers;
        return AAX_SUCCESS;
    }
    int32_t SetViewSize(const AAX_Point&) override { return AAX_SUCCESS; }
    // Each press is logged as "down <id> <flags>" and answered with downAnswer; AAX_SUCCESS means
    // the host takes the press.
    int32_t HandleParameterMouseDown(const char* id, uint32_t flags) override
    {
        calls.push_back("down " + std::string(id) + " " + std::to_string(flags));
        return downAnswer;
    }
    // Moves are logged the same way as "drag <id> <flags>" and answered with dragAnswer.
    int32_t HandleParameterMouseDrag(const char* id, uint32_t flags) override
    {
        calls.push_back("drag " + std::string(id) + " " + std::to_string(flags));
        return dragAnswer;
    }
    AAX_IRunLoop* GetRunLoop() const override { return nullptr; }

    // These bits are ORed into every modifier query. Both answers start at 1, a refusal, so the
    // container takes no event until a test sets AAX_SUCCESS.
    uint32_t modifiers = 0;
    int32_t downAnswer = 1;
    int32_t dragAnswer = 1;
    std::vector<std::string> calls;
};

class AaxEditor : public ::testing::Test
{
protected:
    void open(const char* description = kBindingsDescription)
    {
        ASSERT_TRUE(editor.openOffscreen(parameters, &connector, "Editor"));
        (void)description;
    }
    // TearDown closes the GUI so it is shut before the run loop and the other members are
    // destroyed.
    void TearDown() override { editor.closeGUI(); }

    // Formats the line exactly as the connector does, so doubles print identically. For example,
    // 0.6f widened to double prints as 0.6 at the stream's default six digits.
    static std::string changeLine(int32_t tag, double actual, double normalized)
    {
        std::ostringstream line;
        line << "change " << tag << " " << actual << " " << normalized;
        return line.str();
    }
    static std::string setLine(int32_t tag, double normalized)
    {
        std::ostringstream line;
        line << "set " << tag << " " << normalized;
        return line.str();
    }

    // Members are destroyed in reverse order, so the editor goes first and the manual run loop,
    // made current by scoped, outlives it.
    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    AaxConnector connector;
    RecordingContainer container;
    ParameterList parameters{false};
    BindingsProbe editor{kBindingsDescription};
};

} // namespace

// Shift, Apple, Alt, Control and the right button map to host bits 1, 2, 4, 8 and 16, so the right
// button with Control gives 24 and all five together give 31.
TEST(AaxEditorModifiers, EachButtonStateBitHasItsHostBitAndTheContainerAddsItsOwn)
{
    struct Case
    {
        int32 buttons;
        uint32 expected;
    };
    const Case cases[] = {
        {0, 0u},
        {kShift, 1u},
        {kApple, 2u},
        {kAlt, 4u},
        {kControl, 8u},
        {kRButton, 16u},
        {kRButton | kControl, 24u},
        {kShift | kApple | kAlt | kControl | kRButton, 31u},
        // Left and middle button, wheel buttons and double click are not carried over.
        {kLButton | kMButton | kButton4 | kButton5 | kDoubleClick, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        // No container is passed, so only the button state contributes.
        EXPECT_EQ(PluginGUI::mergeModifierKeys(CButtonState(c.buttons), nullptr), c.expected);
    }
    RecordingContainer container;
    container.modifiers = 0x100 | 4u;
    EXPECT_EQ(PluginGUI::mergeModifierKeys(CButtonState(kShift | kLButton), &container), 0x100u | 5u);
}

// Presses and moves on the Input knob (tag 0, host id "1") are offered to the container first. The
// logged flags are the container's 0x40 plus the merged bits: 64 + 16 + 8 = 88 for the right
// button with Control, 64 for a plain left press or a move, and 65 for a move with Shift.
TEST_F(AaxEditor, PressesAndMovesOnParameterControlsAreOfferedToTheHostFirst)
{
    open();
    CViewContainer* root = editor.root();
    auto* input = firstWithTag<CAnimKnob>(root, 0);
    ASSERT_TRUE(input);
    const CPoint onInput = centreOf(input);

    // Without a container nothing is offered and the press is the knob's.
    EXPECT_EQ(editor.forwardParameterMouseDown(0, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(editor.onMouseDown(editor.guiFrame, onInput, CButtonState(kLButton)), kMouseEventNotHandled);

    // From here the container is set, but the checks below use tags and a point that are never
    // offered to it.
    editor.viewContainer = &container;
    // No parameter control under the point (-1), an editor-only tag: never offered.
    EXPECT_EQ(editor.forwardParameterMouseDown(-1, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(editor.forwardParameterMouseDown(XY_TRACKPAD, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(editor.forwardParameterMouseDrag(SCALE_GUI_SIZE, CButtonState()), kMouseEventNotHandled);
    EXPECT_EQ(editor.onMouseDown(editor.guiFrame, CPoint(395, 295), CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_TRUE(container.calls.empty());

    // A host that refuses leaves the press to the control...
    container.downAnswer = -1;
    container.modifiers = 0x40;
    EXPECT_EQ(editor.onMouseDown(editor.guiFrame, onInput, CButtonState(kRButton | kControl)),
              kMouseEventNotHandled);
    // ...one that takes it keeps it from the control.
    container.downAnswer = AAX_SUCCESS;
    EXPECT_EQ(editor.onMouseDown(editor.guiFrame, onInput, CButtonState(kLButton)), kMouseEventHandled);
    // Moves go to the drag handler, with and without a button.
    container.dragAnswer = AAX_SUCCESS;
    EXPECT_EQ(editor.onMouseMoved(editor.guiFrame, onInput, CButtonState()), kMouseEventHandled);
    // Any answer other than AAX_SUCCESS, here 7, leaves the move unhandled after the host has been
    // asked.
    container.dragAnswer = 7;
    EXPECT_EQ(editor.onMouseMoved(editor.guiFrame, onInput, CButtonState(kLButton | kShift)), kMouseEventNotHandled);
    EXPECT_EQ(container.calls, (std::vector<std::string>{"down 1 88", "down 1 64", "drag 1 64", "drag 1 65"}));

    // In designer mode the host is not asked.
    container.calls.clear();
    // Designer mode bypasses the host entirely, so both events fall through and the call log stays
    // empty.
    editor.designerMode = true;
    EXPECT_EQ(editor.onMouseDown(editor.guiFrame, onInput, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(editor.onMouseMoved(editor.guiFrame, onInput, CButtonState()), kMouseEventNotHandled);
    EXPECT_TRUE(container.calls.empty());
    editor.designerMode = false;
}

// Drags knob 3 upward in three 10-point steps, twice. With a host that takes presses and drags,
// the knob stays and nothing is logged. With a host that answers 1, the knob rises and its edit is
// bracketed by begin 3 and end 3.
TEST_F(AaxEditor, AHostThatTakesThePressKeepsTheKnobStillAndOneThatRefusesLetsItDrag)
{
    open();
    editor.viewContainer = &container;
    auto* knob = firstWithTag<CAnimKnob>(editor.root(), 3);
    ASSERT_TRUE(knob);
    // The frame takes window points: the content's, scaled.
    CPoint start = centreOf(knob);
    start.x *= editor.scaleFactor;
    start.y *= editor.scaleFactor;
    // Both passes compare with this value: the taking pass runs first and leaves the knob
    // untouched, so the starting position still holds for the refusing pass.
    const float before = knob->getValueNormalized();

    for (const int32_t answer : {AAX_SUCCESS, 1})
    {
        SCOPED_TRACE(answer);
        container.downAnswer = answer;
        container.dragAnswer = answer;
        connector.log.clear();
        CPoint where = start;
        editor.guiFrame->onMouseDown(where, CButtonState(kLButton));
        for (int step = 1; step <= 3; ++step)
        {
            where = CPoint(start.x, start.y - 10 * step);
            editor.guiFrame->onMouseMoved(where, CButtonState(kLButton));
        }
        editor.guiFrame->onMouseUp(where, CButtonState(kLButton));
        if (answer == AAX_SUCCESS)
        {
            EXPECT_EQ(knob->getValueNormalized(), before);
            EXPECT_TRUE(connector.log.empty());
        }
        else
        {
            EXPECT_GT(knob->getValueNormalized(), before);
            // The log holds at least begin, one change, one set and end.
            ASSERT_GE(connector.log.size(), 4u);
            EXPECT_EQ(connector.log.front(), "begin 3");
            EXPECT_EQ(connector.log.back(), "end 3");
        }
    }
}

// With the link on, editing knob 0 reports tags 3, 5 and then 0, each change followed by a set
// with the same normalized value. Only tag 0, the held control, gets begin and end.
TEST_F(AaxEditor, EveryReportIsFollowedByTheAAXParameterAndGesturesAreTheHeldControlsOnly)
{
    open();
    CViewContainer* root = editor.root();
    CViewContainer* group = dynamic_cast<CViewContainer*>(root->getView(0));
    ASSERT_NE(group, nullptr);
    auto* link = firstWithTag<CTextButton>(group, 40);
    auto* input = firstWithTag<CAnimKnob>(group, 0);
    ASSERT_TRUE(link && input);

    // The link on: the knob the user holds gestures, the others only report.
    link->setValue(1.f);
    link->valueChanged();
    connector.log.clear();
    input->beginEdit();
    input->setValueNormalized(0.25f);
    input->valueChanged();
    input->endEdit();
    // Each tag's actual value is computed from its own binding, since the linked parameters need
    // not share a range.
    const auto actualAt = [this](int32 tag, float n) {
        return static_cast<float>(editor.findBinding(tag)->boundParameter.actualFromNormalized(n));
    };
    EXPECT_EQ(connector.log, (std::vector<std::string>{
                                 "begin 0",
                                 changeLine(3, actualAt(3, 0.25f), 0.25f), setLine(3, 0.25f),
                                 changeLine(5, actualAt(5, 0.25f), 0.25f), setLine(5, 0.25f),
                                 changeLine(0, actualAt(0, 0.25f), 0.25f), setLine(0, 0.25f),
                                 "end 0",
                             }));
    // Turning the link off again keeps the later edits to single reports.
    link->setValue(0.f);
    link->valueChanged();

    // An XY pad: gestures on its own tag, each axis reported and followed up.
    auto* pad = firstWithTag<CXYPadEx>(root, XY_TRACKPAD);
    ASSERT_TRUE(pad);
    connector.log.clear();
    pad->beginEdit();
    pad->setValue(packXYValue(0.25f, 0.75f));
    pad->valueChanged();
    pad->endEdit();
    // X 0.25 on tag 2, whose range is 20..2000 in the typed-value test, gives 20 + 0.25 * 1980 =
    // 515. Y 0.75 on tag 3 gives 10, matching the 0.75 knob position for 10 dB in the host-value
    // test.
    EXPECT_EQ(connector.log, (std::vector<std::string>{
                                 "begin " + std::to_string(XY_TRACKPAD),
                                 changeLine(2, 515.0, 0.25), setLine(2, 0.25),
                                 changeLine(3, 10.0, 0.75), setLine(3, 0.75),
                                 "end " + std::to_string(XY_TRACKPAD),
                             }));

    // The scale control: its own normalized value; a control without a
    // parameter: its position in the default range 0..1.
    auto* scale = firstWithTag<CSlider>(root, SCALE_GUI_SIZE);
    auto* late = firstWithTag<CTextButton>(root, 200000);
    ASSERT_TRUE(scale && late);
    connector.log.clear();
    // Scale value 3 reports 0.6 as both actual and normalized. Tag 200000 has no parameter, so its
    // value 1 is reported as 1.0.
    scale->setValue(3.f);
    scale->valueChanged();
    late->setValue(1.f);
    late->valueChanged();
    EXPECT_EQ(connector.log, (std::vector<std::string>{changeLine(SCALE_GUI_SIZE, 0.6f, 0.6f),
                                                       setLine(SCALE_GUI_SIZE, 0.6f), changeLine(200000, 1.0, 1.0),
                                                       setLine(200000, 1.0)}));
}

// On a log taper, the slider's 0.5 maps to an actual value, and the reports and sets carry that
// value's linear position. The test's (actual - 0) / 3 gives the drive range as 0..3, and the
// linear position differs from 0.5 while the slider itself keeps 0.5.
TEST_F(AaxEditor, ReportsCarryTheLinearPositionOfTheValueAlsoForTypedValues)
{
    // Drive (tag 1, a slider) and Low (tag 2, a text field) on a log taper.
    for (PluginParameter* parameter : parameters.parameters)
    {
        if (parameter->controlID == 1 || parameter->controlID == 2)
            parameter->taper = Taper::Log;
    }
    open();
    CViewContainer* root = editor.root();
    auto* drive = firstWithTag<CSlider>(root, 1);
    auto* low = firstWithTag<CTextEdit>(root, 2);
    ASSERT_TRUE(drive && low);
    // The taper is checked on the binding's copy because the loop above changed the list before
    // open.
    const PluginParameter& driveCopy = editor.findBinding(1)->boundParameter;
    ASSERT_EQ(driveCopy.taper, Taper::Log);

    connector.changes.clear();
    connector.sets.clear();
    drive->setValueNormalized(0.5f);
    drive->valueChanged();
    ASSERT_EQ(connector.changes.size(), 1u);
    const auto actual = static_cast<float>(driveCopy.actualFromNormalized(0.5));
    const auto linear = static_cast<float>((static_cast<double>(actual) - 0.0) / 3.0);
    EXPECT_EQ(connector.changes[0].actual, actual);
    EXPECT_EQ(connector.changes[0].normalized, linear);
    EXPECT_NE(linear, 0.5f);
    EXPECT_EQ(drive->getValueNormalized(), 0.5f); // the slider stays at its taper position
    ASSERT_EQ(connector.sets.size(), 1u);
    EXPECT_EQ(connector.sets[0].normalized, linear);

    // A typed value reports where it lies in the range, not its taper position.
    connector.changes.clear();
    // 1010 Hz in 20..2000 gives (1010 - 20) / 1980 = 0.5 as the reported position. On the log
    // taper this differs from the binding's own normalized value.
    low->setText("1010 Hz");
    low->valueChanged();
    ASSERT_EQ(connector.changes.size(), 1u);
    EXPECT_EQ(connector.changes[0].actual, 1010.0);
    EXPECT_EQ(connector.changes[0].normalized, static_cast<float>((1010.0 - 20.0) / (2000.0 - 20.0)));
    EXPECT_NE(connector.changes[0].normalized,
              static_cast<float>(editor.findBinding(2)->boundParameter.normalizedValue()));
}

// With the last flag false, the second argument, 10, sets the value and the knob lands at 0.75.
// With the flag true, the 0.25 position rules instead and the text becomes -10 dB, so the 99 has
// no effect.
TEST_F(AaxEditor, HostValuesMoveTheControlsExceptForTagMinusOneAndDuringAnEdit)
{
    open();
    CViewContainer* root = editor.root();
    auto* knob = firstWithTag<CAnimKnob>(root, 3);
    auto* field = firstWithTag<CTextEdit>(root, 3);
    ControlBinding* binding = editor.findBinding(3);
    ASSERT_TRUE(knob && field && binding);

    editor.updateGUIControlsAAX(3, 10.f, 0.f, false);
    EXPECT_EQ(binding->boundParameter.getValue(), 10.f);
    EXPECT_EQ(field->getText(), "10.00 dB");
    EXPECT_EQ(knob->getValueNormalized(), 0.75f);
    editor.updateGUIControlsAAX(3, 99.f, 0.25f, true);
    EXPECT_EQ(field->getText(), "-10.00 dB");

    // Tag -1 and a tag without controls change nothing.
    editor.updateGUIControlsAAX(-1, 5.f, 0.f, false);
    editor.updateGUIControlsAAX(9, 5.f, 0.f, false);
    EXPECT_EQ(field->getText(), "-10.00 dB");

    // The user's hand wins over the host's echo.
    knob->beginEdit();
    // During the knob's edit the echo of 20 is dropped from both the binding and the field; after
    // endEdit the same call takes effect.
    editor.updateGUIControlsAAX(3, 20.f, 0.f, false);
    EXPECT_EQ(binding->boundParameter.getValue(), -10.f);
    EXPECT_EQ(field->getText(), "-10.00 dB");
    knob->endEdit();
    editor.updateGUIControlsAAX(3, 20.f, 0.f, false);
    EXPECT_EQ(field->getText(), "20.00 dB");
}

// The factory gives alternateModifiers to the knob and both sliders of kTestDescription (views 0,
// 2 and 3) but not to the switch knob at view 1.
TEST(AaxEditorFactory, TheUniversalKnobAndSlidersTakeTheOtherModifiersTheSwitchDoesNot)
{
    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    AaxConnector connector;
    ParameterList parameters;
    // This test uses its own EditorProbe over kTestDescription, with its own run loop and
    // parameters, because the fixture is built on the bindings description.
    EditorProbe editor{kTestDescription};
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    ASSERT_TRUE(root);
    auto* knob = dynamic_cast<CAnimKnobEx*>(root->getView(0));
    auto* switchKnob = dynamic_cast<CAnimKnobEx*>(root->getView(1));
    auto* vertical = dynamic_cast<CVerticalSliderEx*>(root->getView(2));
    auto* horizontal = dynamic_cast<CHorizontalSliderEx*>(root->getView(3));
    ASSERT_TRUE(knob && switchKnob && vertical && horizontal);
    EXPECT_TRUE(knob->alternateModifiers);
    EXPECT_FALSE(switchKnob->alternateModifiers);
    EXPECT_TRUE(vertical->alternateModifiers);
    EXPECT_TRUE(horizontal->alternateModifiers);
    editor.closeGUI();
}
