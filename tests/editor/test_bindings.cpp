// Control bindings and the value flow: controls joining the bindings of their
// tags, a control's change reaching the plug-in and the other controls of its
// tag, plug-in values coming back, typed values, XY pads, the scale control,
// the hit tests and views leaving the frame.
#include "bindings_fixture.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace VSTGUI;
using namespace editortest;

namespace {

class Bindings : public ::testing::Test
{
protected:
    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    FakeConnector connector;
    ParameterList parameters{false};

    static bool isBound(const ControlBinding* binding, const CControl* control)
    {
        return binding && std::find(binding->boundControls.begin(), binding->boundControls.end(), control)
                              != binding->boundControls.end();
    }
    // The normalized position of an actual value of a linear parameter, as the
    // editor's copy computes it from its stored float.
    static double linearPosition(const PluginParameter& parameter, float actual)
    {
        return (static_cast<double>(actual) - parameter.minValue) / (parameter.maxValue - parameter.minValue);
    }
};

} // namespace

TEST_F(Bindings, TheShippedEditorBindsEveryControlAndShowsTheParameterTexts)
{
    const int32 viewsAtStart = CView::getNumInstances();
    const int32 bitmapsAtStart = CBitmap::getNumInstances();
    {
        BindingsProbe editor(kShippedDescription);
        connector.normalizedValues = {{0, 0.5}, {2, 0.25}, {3, 0.75}, {4, 0.5}, {5, 0.1}, {6, 1.0}, {11, 0.3}};
        ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
        CViewContainer* root = editor.root();

        std::map<int32, size_t> controlsPerTag;
        for (const auto& [tag, binding] : editor.bindingsByTag)
        {
            controlsPerTag[tag] = binding->boundControls.size();
            EXPECT_TRUE(binding->hasParameter) << tag;
            EXPECT_EQ(binding->boundParameter.controlID, tag);
            EXPECT_EQ(editor.findBinding(tag), binding);
        }
        const std::map<int32, size_t> expected = {{0, 2}, {1, 1}, {2, 2}, {3, 2}, {4, 2},
                                                  {5, 2}, {6, 2}, {7, 1}, {8, 1}, {11, 1}};
        EXPECT_EQ(controlsPerTag, expected);
        EXPECT_EQ(editor.findBinding(-1), nullptr);
        EXPECT_EQ(editor.findBinding(9), nullptr);

        // The meters are the output controls.
        ASSERT_EQ(editor.outputControls.size(), 2u);
        EXPECT_EQ(editor.outputControls[0]->getTag(), 7);
        EXPECT_EQ(editor.outputControls[1]->getTag(), 8);

        // Every value field shows its parameter's text, not the layout's title.
        int fields = 0;
        for (const auto& [tag, binding] : editor.bindingsByTag)
        {
            for (CControl* control : binding->boundControls)
            {
                if (auto* field = dynamic_cast<CTextEdit*>(control))
                {
                    ++fields;
                    EXPECT_EQ(field->getText(), binding->boundParameter.valueText()) << tag;
                }
            }
        }
        EXPECT_EQ(fields, 6);
        EXPECT_EQ(firstWithTag<CTextEdit>(root, 0)->getText(), "-24.00 dB");
        EXPECT_EQ(firstWithTag<CTextEdit>(root, 2)->getText(), "515.00 Hz");
        EXPECT_EQ(firstWithTag<CTextEdit>(root, 3)->getText(), "10.00 dB");
        EXPECT_EQ(firstWithTag<CTextEdit>(root, 6)->getText(), "12.00 dB");

        // Knobs and faders stand at the plug-in's positions, their defaults at
        // the parameters' defaults.
        auto* lowGainKnob = firstWithTag<CAnimKnob>(root, 3);
        auto* inputFader = firstWithTag<CAnimKnob>(root, 0);
        EXPECT_EQ(lowGainKnob->getValueNormalized(), 0.75f);
        EXPECT_EQ(lowGainKnob->getDefaultValue(), 0.5f);
        EXPECT_EQ(inputFader->getDefaultValue(), static_cast<float>(60.0 / 72.0));

        // The menu holds the list and shows the plug-in's entry.
        auto* menu = firstWithTag<COptionMenu>(root, 11);
        ASSERT_EQ(menu->getNbEntries(), 11);
        EXPECT_EQ(menu->getEntry(3)->getTitle(), "DRUM BUSS");
        EXPECT_EQ(menu->getCurrentIndex(), 3);

        // One reference for the view tree, one per list the control is in.
        EXPECT_EQ(lowGainKnob->getNbReference(), 2);
        EXPECT_EQ(editor.outputControls[0]->getNbReference(), 3);

        editor.closeGUI();
        EXPECT_TRUE(editor.bindingsByTag.empty());
        EXPECT_TRUE(editor.outputControls.empty());
        EXPECT_EQ(CView::getNumInstances(), viewsAtStart);
        EXPECT_EQ(editor.getNbReference(), 1);
    }
    EXPECT_EQ(CBitmap::getNumInstances(), bitmapsAtStart);
}

TEST_F(Bindings, AnEchoDuringADragChangesNothingWhileTheDragMovesTheField)
{
    BindingsProbe editor(kShippedDescription);
    connector.normalizedValues[3] = 0.5;
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    auto* knob = firstWithTag<CAnimKnob>(root, 3);
    auto* field = firstWithTag<CTextEdit>(root, 3);
    ControlBinding* binding = editor.findBinding(3);
    ASSERT_TRUE(knob && field && binding);
    ASSERT_EQ(field->getText(), "0.00 dB");

    // A drag up through the frame's own events (linear knobs: 200 px per range).
    const CPoint start = centreOf(knob);
    CPoint where = start;
    EXPECT_EQ(editor.guiFrame->onMouseDown(where, CButtonState(kLButton)), kMouseEventHandled);
    for (int step = 1; step <= 5; ++step)
    {
        where = CPoint(start.x, start.y - 10 * step);
        editor.guiFrame->onMouseMoved(where, CButtonState(kLButton));
    }
    ASSERT_TRUE(knob->isEditing());
    const float dragged = knob->getValueNormalized();
    EXPECT_NEAR(dragged, 0.75f, 0.01f);
    const float draggedActual = static_cast<float>(-20.0 + 40.0 * static_cast<double>(dragged));
    EXPECT_EQ(binding->boundParameter.getValue(), draggedActual);
    EXPECT_EQ(field->getText(), binding->boundParameter.valueText());
    EXPECT_NE(field->getText(), "0.00 dB");

    // The plug-in's echo of the tag changes nothing, not even the stored value.
    const std::string fieldText = field->getText();
    binding->updateControls(-15.f, nullptr);
    editor.updateControlsForTag(3, 0.125f);
    connector.normalizedValues[3] = 0.125;
    editor.refreshTag(3);
    EXPECT_EQ(binding->boundParameter.getValue(), draggedActual);
    EXPECT_EQ(field->getText(), fieldText);
    EXPECT_EQ(knob->getValueNormalized(), dragged);

    editor.guiFrame->onMouseUp(where, CButtonState(kLButton));
    EXPECT_FALSE(knob->isEditing());

    // One gesture of the tag around the reports, each at the knob's position.
    ASSERT_GE(connector.events.size(), 3u);
    EXPECT_EQ(connector.events.front(), begin(3));
    EXPECT_EQ(connector.events.back(), end(3));
    double last = 0.5;
    for (size_t i = 1; i + 1 < connector.events.size(); ++i)
    {
        const EditorEvent& report = connector.events[i];
        ASSERT_EQ(report.kind, EditorEvent::Change) << report;
        EXPECT_EQ(report.tag, 3);
        EXPECT_GT(report.normalized, last);
        EXPECT_EQ(report.actual, static_cast<float>(-20.0 + 40.0 * report.normalized));
        last = report.normalized;
    }
    EXPECT_EQ(last, static_cast<double>(dragged));

    // Once the hand is off, the plug-in's values move everything again.
    binding->updateControls(-15.f, nullptr);
    EXPECT_EQ(field->getText(), "-15.00 dB");
    EXPECT_EQ(knob->getValueNormalized(), 0.125f);
    editor.updateControlsForTag(3, 0.75f);
    EXPECT_EQ(field->getText(), "10.00 dB");
    EXPECT_EQ(knob->getValueNormalized(), 0.75f);
    editor.closeGUI();
}

TEST_F(Bindings, EveryPresetMenuEntryReportsItsIndexExactly)
{
    BindingsProbe editor(kShippedDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    auto* menu = firstWithTag<COptionMenu>(editor.root(), 11);
    ControlBinding* binding = editor.findBinding(11);
    ASSERT_TRUE(menu && binding);
    const std::vector<std::string>& list = binding->boundParameter.stringList;
    ASSERT_EQ(list.size(), 11u);

    for (int32 i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(i);
        connector.events.clear();
        menu->selectEntry(i);
        const double normalized = static_cast<float>(i) / 10.f;
        EXPECT_EQ(connector.events,
                  (std::vector<EditorEvent>{begin(11), change(11, i, normalized), end(11)}));
        EXPECT_EQ(binding->boundParameter.getValue(), static_cast<float>(i));
    }

    // Every update fills the menu again from the list.
    menu->removeAllEntry();
    menu->addEntry("stray");
    binding->updateControls(5.f, nullptr);
    ASSERT_EQ(menu->getNbEntries(), 11);
    for (int32 i = 0; i < 11; ++i)
        EXPECT_EQ(menu->getEntry(i)->getTitle(), list[static_cast<size_t>(i)]);
    EXPECT_EQ(menu->getCurrentIndex(), 5);
    // The menu rounds to the nearest entry.
    binding->updateControls(6.6f, nullptr);
    EXPECT_EQ(menu->getCurrentIndex(), 7);
    editor.closeGUI();
}

TEST_F(Bindings, AnXYPadJoinsAndReportsBothOfItsParameters)
{
    BindingsProbe editor(kBindingsDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    std::vector<CXYPadEx*> pads;
    for (CControl* control : controlsWithTag(root, XY_TRACKPAD))
        pads.push_back(dynamic_cast<CXYPadEx*>(control));
    ASSERT_EQ(pads.size(), 2u);
    CXYPadEx* pad = pads[0];
    CXYPadEx* halfPad = pads[1];
    ASSERT_TRUE(pad && halfPad);
    ASSERT_EQ(pad->xParameterTag, 2);
    ASSERT_EQ(pad->yParameterTag, 3);
    ASSERT_EQ(halfPad->xParameterTag, 4);
    ASSERT_EQ(halfPad->yParameterTag, -1);

    // Joined under the parameters' tags, never under its own or -1.
    EXPECT_TRUE(isBound(editor.findBinding(2), pad));
    EXPECT_TRUE(isBound(editor.findBinding(3), pad));
    EXPECT_TRUE(isBound(editor.findBinding(4), halfPad));
    EXPECT_EQ(editor.findBinding(XY_TRACKPAD), nullptr);
    EXPECT_EQ(editor.bindingsByTag.count(-1), 0u);

    // x to three decimals, then 1 - y: tag 2 at 0.25, then tag 3 at 0.75.
    const float packed = packXYValue(0.25f, 0.75f);
    EXPECT_EQ(static_cast<double>(packed), 0.2500250041484833);
    pad->setValue(packed);
    connector.events.clear();
    pad->valueChanged();
    EXPECT_EQ(connector.events, (std::vector<EditorEvent>{change(2, 515.0, 0.25), change(3, 10.0, 0.75)}));
    EXPECT_EQ(firstWithTag<CTextEdit>(root, 2)->getText(), "515.00 Hz");
    EXPECT_EQ(firstWithTag<CTextEdit>(root, 3)->getText(), "10.00 dB");
    EXPECT_EQ(firstWithTag<CAnimKnob>(root, 3)->getValueNormalized(), 0.75f);

    // The plug-in's value moves the pad's axis of that parameter.
    editor.updateControlsForTag(2, 0.5f);
    EXPECT_EQ(pad->getValue(), packXYValue(0.5f, 0.75f));
    editor.updateControlsForTag(3, 0.25f);
    EXPECT_EQ(pad->getValue(), packXYValue(0.5f, 0.25f));

    // A pad with an axis without a parameter: the other axis joins and
    // reports; the editor reports the -1 axis too, with actual 0 (the plug-in
    // side keeps it to itself). The plug-in does not move such a pad.
    halfPad->setValue(packXYValue(0.5f, 0.2f));
    connector.events.clear();
    halfPad->valueChanged();
    ASSERT_EQ(connector.events.size(), 2u);
    EXPECT_EQ(connector.events[0], change(4, 3000.0, 0.5));
    EXPECT_EQ(connector.events[1].tag, -1);
    EXPECT_EQ(connector.events[1].actual, 0.0);
    EXPECT_NEAR(connector.events[1].normalized, 0.2, 1e-6);
    const float halfValue = halfPad->getValue();
    editor.updateControlsForTag(4, 0.9f);
    EXPECT_EQ(halfPad->getValue(), halfValue);

    // An edit of a pad is one gesture of the pad's own tag.
    connector.events.clear();
    pad->beginEdit();
    pad->endEdit();
    EXPECT_EQ(connector.events, (std::vector<EditorEvent>{begin(XY_TRACKPAD), end(XY_TRACKPAD)}));
    editor.closeGUI();
}

TEST_F(Bindings, TheScaleControlAndTheHitTests)
{
    BindingsProbe editor(kBindingsDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    auto* scale = firstWithTag<CSlider>(root, SCALE_GUI_SIZE);
    auto* late = firstWithTag<CTextButton>(root, 200000);
    auto* input = firstWithTag<CAnimKnob>(root, 0);
    ASSERT_TRUE(scale && late && input);

    // Without a parameter the scale binding holds the default one, and the
    // plug-in's 0 is index 0: the editor came up at 65 %.
    ControlBinding* binding = editor.findBinding(SCALE_GUI_SIZE);
    ASSERT_NE(binding, nullptr);
    EXPECT_FALSE(binding->hasParameter);
    EXPECT_EQ(editor.scaleFactor, 0.6499999761581421);
    // Controls without a parameter keep their own defaults.
    EXPECT_FALSE(editor.findBinding(200000)->hasParameter);
    EXPECT_EQ(late->getDefaultValue(), 0.5f);

    // A change applies its index (the value truncated) and is reported.
    connector.events.clear();
    scale->setValue(4.f);
    scale->valueChanged();
    EXPECT_EQ(editor.scaleFactor, 1.25);
    EXPECT_EQ(connector.changes(), (std::vector<EditorEvent>{change(SCALE_GUI_SIZE, 0.8f, 0.8f)}));
    scale->setValue(2.9f);
    scale->valueChanged();
    EXPECT_EQ(editor.scaleFactor, static_cast<double>(85.f * 0.01f));

    struct Case
    {
        CPoint point;
        int32 tag;
        CControl* control;
    };
    const Case cases[] = {
        // The scale control alone: its tag is passed over.
        {CPoint(20, 210), -1, scale},
        // Over both: the later control's tag, the first control found.
        {CPoint(95, 210), 200000, scale},
        {CPoint(140, 210), 200000, late},
        // Left and top edges belong to the control, right and bottom do not.
        {CPoint(10, 10), 0, input},
        {CPoint(49.5, 49.5), 0, input},
        {CPoint(50, 30), -1, nullptr},
        {CPoint(30, 50), -1, nullptr},
        {CPoint(395, 295), -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(editor.tagAtPoint(c.point), c.tag);
        EXPECT_EQ(editor.controlAtPoint(c.point), c.control);
    }

    // Hidden, or transparent anywhere up the chain: not under the pointer.
    input->setVisible(false);
    EXPECT_EQ(editor.tagAtPoint(CPoint(30, 30)), -1);
    input->setVisible(true);
    input->getParentView()->setAlphaValue(0.f);
    EXPECT_EQ(editor.tagAtPoint(CPoint(30, 30)), -1);
    EXPECT_EQ(editor.controlAtPoint(CPoint(30, 30)), nullptr);
    input->getParentView()->setAlphaValue(1.f);
    EXPECT_EQ(editor.tagAtPoint(CPoint(30, 30)), 0);

    // The frame handles the mouse as usual.
    EXPECT_EQ(editor.onMouseDown(editor.guiFrame, CPoint(30, 30), CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(editor.onMouseMoved(editor.guiFrame, CPoint(30, 30), CButtonState()), kMouseEventNotHandled);
    editor.closeGUI();
}

TEST_F(Bindings, ViewsLeavingTheFrameLeaveTheirBindings)
{
    // A control that is also a custom view of the plug-in.
    class CustomControl : public CControl, public ICustomView
    {
    public:
        using CControl::CControl;
        void refreshView() override {}
        void draw(CDrawContext*) override {}
    };

    BindingsProbe editor(kBindingsDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();

    auto* field = firstWithTag<CTextEdit>(root, 3);
    ControlBinding* lowGain = editor.findBinding(3);
    ASSERT_TRUE(isBound(lowGain, field));
    const int32 views = CView::getNumInstances();
    root->removeView(field, true);
    EXPECT_FALSE(isBound(lowGain, field));
    EXPECT_EQ(CView::getNumInstances(), views - 1);

    auto* pad = firstWithTag<CXYPadEx>(root, XY_TRACKPAD);
    root->removeView(pad, true);
    EXPECT_FALSE(isBound(editor.findBinding(2), pad));
    EXPECT_FALSE(isBound(lowGain, pad));
    EXPECT_EQ(CView::getNumInstances(), views - 2);

    // A control added later joins as its tag is set, and leaves with a detach.
    auto* custom = new CustomControl(CRect(300, 250, 320, 270));
    ICustomView* customView = custom;
    custom->setListener(&editor);
    custom->setTag(0);
    ControlBinding* input = editor.findBinding(0);
    EXPECT_TRUE(isBound(input, custom));
    root->addView(custom);
    root->removeView(custom, true);
    EXPECT_FALSE(isBound(input, custom));
    EXPECT_EQ(connector.detachedViews, std::vector<ICustomView*>{customView});
    EXPECT_EQ(CView::getNumInstances(), views - 2);

    // The bindings stay until the editor closes.
    EXPECT_EQ(editor.findBinding(3), lowGain);
    editor.closeGUI();
    EXPECT_TRUE(editor.bindingsByTag.empty());
}

TEST_F(Bindings, TypedValuesAreNumbersWithinTheRange)
{
    struct Case
    {
        int32 tag;
        const char* typed;
        std::optional<float> stored; // none: the entry changes nothing, no gesture
        double from = 0.5;           // the parameter's normalized value before
    };
    const Case cases[] = {
        {3, "12.345 dB", 12.345f},
        {2, "  750Hz", 750.f},
        {6, "300", 12.f},
        {6, "-1e9", -60.f},
        {3, "-7,5", -7.f},
        {6, "inf", std::nullopt},
        {6, "nan", std::nullopt},
        {6, "abc", std::nullopt},
        {6, "", std::nullopt},
        {3, "1e308", 20.f},
        {3, "1e309", 20.f},
        {3, "-1e309", -20.f},
        {2, "1e-400", 20.f},
        {3, "- 5", std::nullopt},
        {3, "\u22125", std::nullopt},   // the Unicode minus
        {3, "\uFF15", std::nullopt},    // a full-width digit
        {3, "0", std::nullopt},         // the value it has
        {3, "-0", std::nullopt},
        {3, "1e309", std::nullopt, 1.0}, // already at the end it would take
        {3, "-25", std::nullopt, 0.0},
        {3, "-25", -20.f, 0.25},
    };

    BindingsProbe editor(kShippedDescription);
    connector.normalizedValues = {{2, 0.5}, {3, 0.5}, {6, 0.5}};
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tag << " \"" << c.typed << "\"");
        auto* field = firstWithTag<CTextEdit>(root, c.tag);
        auto* fader = firstWithTag<CAnimKnob>(root, c.tag);
        ControlBinding* binding = editor.findBinding(c.tag);
        ASSERT_TRUE(field && fader && binding);
        const PluginParameter& parameter = binding->boundParameter;
        binding->updateControls(static_cast<float>(parameter.actualFromNormalized(c.from)), nullptr);
        const float before = parameter.getValue();
        const float faderBefore = fader->getValueNormalized();

        connector.events.clear();
        field->commitText(c.typed);

        EXPECT_EQ(field->getText(), parameter.valueText());
        if (!c.stored)
        {
            EXPECT_EQ(parameter.getValue(), before);
            EXPECT_EQ(fader->getValueNormalized(), faderBefore);
            EXPECT_EQ(connector.events, std::vector<EditorEvent>{}) << "refused text made a gesture";
            continue;
        }
        // Reported in double, so the plug-in side takes back exactly the value
        // stored here.
        const double normalized = linearPosition(parameter, *c.stored);
        EXPECT_EQ(parameter.getValue(), *c.stored);
        EXPECT_FLOAT_EQ(fader->getValueNormalized(), static_cast<float>(normalized));
        EXPECT_EQ(connector.events,
                  (std::vector<EditorEvent>{begin(c.tag), change(c.tag, *c.stored, normalized), end(c.tag)}));
    }
    editor.closeGUI();
}

// An open field whose text the user did not change never writes, whichever
// way it closes: a value the host set meanwhile stays and shows. A changed
// text commits as one gesture.
TEST_F(Bindings, AFieldCommitsOnlyTextTheUserChangedWhicheverWayItCloses)
{
    enum class Closing
    {
        Return,
        Enter,
        ClickElsewhere,
        FocusLoss
    };
    const std::pair<Closing, const char*> closings[] = {{Closing::Return, "Return"},
                                                        {Closing::Enter, "Enter"},
                                                        {Closing::ClickElsewhere, "click elsewhere"},
                                                        {Closing::FocusLoss, "focus loss"}};
    BindingsProbe editor(kShippedDescription);
    connector.normalizedValues = {{3, 0.5}};
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CFrame* frame = editor.guiFrame;
    CViewContainer* root = editor.root();
    auto* field = firstWithTag<CTextEdit>(root, 3);
    auto* drive = firstWithTag<CControl>(root, 1); // the Drive fader
    ASSERT_TRUE(frame && field && drive);
    auto key = [&](unsigned char virt, int32 character = 0) {
        VstKeyCode code;
        code.virt = virt;
        code.character = character;
        frame->onKeyDown(code);
    };
    auto click = [&](const CControl* control) {
        CPoint where = centreOf(control);
        frame->onMouseDown(where, CButtonState(kLButton));
        frame->onMouseUp(where, CButtonState(kLButton));
    };

    for (const auto& [closing, closingName] : closings)
    {
        for (const bool hostChanged : {false, true})
        {
            for (const bool userEdited : {false, true})
            {
                SCOPED_TRACE(testing::Message() << closingName << (hostChanged ? ", host changed" : "")
                                                << (userEdited ? ", user edited" : ", untouched"));
                editor.updateControlsForTag(3, 0.5f);
                connector.events.clear();

                click(field);
                ASSERT_TRUE(field->isOpen());
                if (userEdited)
                    key(VKEY_NONE, '7'); // replaces the selected text
                else
                {
                    key(VKEY_END); // moving the caret is no change
                    key(VKEY_HOME);
                }
                if (hostChanged)
                    editor.updateControlsForTag(3, 0.75f); // 10 dB: automation, a program change
                switch (closing)
                {
                    case Closing::Return: key(VKEY_RETURN); break;
                    case Closing::Enter: key(VKEY_ENTER); break;
                    case Closing::ClickElsewhere: click(drive); break;
                    case Closing::FocusLoss: frame->platformOnFocusLost(); break;
                }
                EXPECT_FALSE(field->isOpen());

                std::vector<EditorEvent> events;
                std::copy_if(connector.events.begin(), connector.events.end(), std::back_inserter(events),
                             [](const EditorEvent& e) { return e.tag == 3; });
                if (userEdited)
                {
                    EXPECT_EQ(events, (std::vector<EditorEvent>{begin(3), change(3, 7.f, 27.0 / 40.0), end(3)}));
                    EXPECT_EQ(field->getText(), "7.00 dB");
                }
                else
                {
                    EXPECT_EQ(events, std::vector<EditorEvent>{}) << "an untouched field wrote";
                    EXPECT_EQ(field->getText(), hostChanged ? "10.00 dB" : "0.00 dB");
                    EXPECT_EQ(editor.findBinding(3)->boundParameter.getValue(), hostChanged ? 10.f : 0.f);
                }
            }
        }
    }
    editor.closeGUI();
}

TEST_F(Bindings, WithoutAConnectorTheControlsOfATagStillMoveTogether)
{
    BindingsProbe editor(kShippedDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, nullptr));
    CViewContainer* root = editor.root();
    // No refresh from a plug-in: the fields keep the layout's title.
    EXPECT_EQ(firstWithTag<CTextEdit>(root, 5)->getText(), "1234.56");
    auto* knob = firstWithTag<CAnimKnob>(root, 5);
    knob->setValueNormalized(0.25f);
    knob->valueChanged();
    EXPECT_EQ(firstWithTag<CTextEdit>(root, 5)->getText(), "-10.00 dB");
    editor.closeGUI();
}

TEST_F(Bindings, AnInterceptedChangeGoesNoFurther)
{
    BindingsProbe editor(kShippedDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    connector.interceptedTags = {5};
    auto* knob = firstWithTag<CAnimKnob>(root, 5);
    const std::string text = firstWithTag<CTextEdit>(root, 5)->getText();
    knob->setValueNormalized(0.25f);
    knob->valueChanged();
    EXPECT_EQ(firstWithTag<CTextEdit>(root, 5)->getText(), text);
    EXPECT_TRUE(connector.changes().empty());

    // The report on its own, as the other build sends it.
    editor.notifyControlChanged(5, -10.f, 0.25f);
    EXPECT_EQ(connector.changes(), std::vector<EditorEvent>{change(5, -10.0, 0.25)});
    editor.closeGUI();
}

TEST_F(Bindings, ThePresetFileControlExportsOnPressOnlyAndFallsBack)
{
    BindingsProbe editor(kBindingsDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    auto* button = firstWithTag<CKickButton>(editor.root(), WRITE_PRESET_FILE);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(editor.findBinding(WRITE_PRESET_FILE), nullptr);

    // A click through the frame: one gesture of the button's tag, nothing
    // reported as a parameter change, the button back at 0, and one run of
    // the export's save dialog (cancelled here) although the button reports
    // its press and its release.
    int dialogRuns = 0;
    struct CancellingSelector : CNewFileSelector
    {
        CancellingSelector(CFrame* parent, Style style, int& r) : CNewFileSelector(parent, style), runs(r) {}
        bool runModalInternal() override
        {
            ++runs;
            return false;
        }
        int& runs;
    };
    const auto previousSelector = CNewFileSelector::setFactory(
        [&dialogRuns](CFrame* parent, CNewFileSelector::Style style) -> CNewFileSelector* {
            return new CancellingSelector(parent, style, dialogRuns);
        });
    connector.events.clear();
    // The layout's scale control put the editor at 65 %: frame points are
    // the layout's points scaled.
    CPoint where = centreOf(button);
    where.x *= editor.scaleFactor;
    where.y *= editor.scaleFactor;
    editor.guiFrame->onMouseDown(where, CButtonState(kLButton));
    editor.guiFrame->onMouseUp(where, CButtonState(kLButton));
    EXPECT_EQ(connector.events, (std::vector<EditorEvent>{begin(WRITE_PRESET_FILE), end(WRITE_PRESET_FILE)}));
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(dialogRuns, 1);
    CNewFileSelector::setFactory(previousSelector);
    editor.closeGUI();
}
