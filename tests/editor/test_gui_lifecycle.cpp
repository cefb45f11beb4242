// The editor controller's life: construction, opening on the shipped
// description, the timer, closing, scaling, and what is left after failures.
#include "gui_fixture.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace editortest;

namespace {

// Snapshots the live CView and CBitmap counts when it is constructed. Comparing later counts
// against it shows whether views or bitmaps built in between were all released.
struct Counts
{
    int32 views = CView::getNumInstances();
    int32 bitmaps = CBitmap::getNumInstances();
};

// Descriptions that differ from a minimal one in one respect each, linked in
// at start-up (the registry keeps the pointers: static storage).
const char kNoKnobAction[] = R"(<?xml version="1.0"?>
<vstgui-ui-description version="1">
  <template name="Editor" class="CViewContainer" origin="0, 0" size="300, 200"/>
  <custom><attributes name="UIEditController" EditorSize="0, 0, 640, 480"/></custom>
</vstgui-ui-description>)";
// KnobAction is a word here, not a number. The settings table expects knob mode 0 and the 1024 by
// 768 editor size that is used when no EditorSize is given.
const char kUnreadableKnobAction[] = R"(<?xml version="1.0"?>
<vstgui-ui-description version="1">
  <template name="Editor" class="CViewContainer" origin="0, 0" size="300, 200"/>
  <custom><attributes name="Settings" KnobAction="fast"/></custom>
</vstgui-ui-description>)";
// The Editor template has no size, so the template size stays 400 by 200 (as in the failed cases)
// while knob mode 1 is still read.
const char kRelativeKnobNoSize[] = R"(<?xml version="1.0"?>
<vstgui-ui-description version="1">
  <template name="Editor" class="CViewContainer" origin="0, 0"/>
  <custom><attributes name="Settings" KnobAction="1"/></custom>
</vstgui-ui-description>)";
// Has only a Panel template, so an open that asks for Editor must be refused.
const char kNoEditorTemplate[] = R"(<?xml version="1.0"?>
<vstgui-ui-description version="1">
  <template name="Panel" class="CViewContainer" origin="0, 0" size="300, 200"/>
</vstgui-ui-description>)";
// The root and template elements are never closed, so parsing fails and the open is refused.
const char kNotWellFormed[] = R"(<?xml version="1.0"?>
<vstgui-ui-description version="1"><template name="Editor" class="CViewContainer" size="3, 2">)";

// A namespace-scope instance, so the five descriptions are registered during static
// initialisation, before any test runs. strlen leaves out the terminator.
struct Registration
{
    Registration()
    {
        registerEmbeddedResource("NoKnobAction.uidesc", kNoKnobAction, std::strlen(kNoKnobAction));
        registerEmbeddedResource("UnreadableKnobAction.uidesc", kUnreadableKnobAction,
                                 std::strlen(kUnreadableKnobAction));
        registerEmbeddedResource("RelativeKnobNoSize.uidesc", kRelativeKnobNoSize, std::strlen(kRelativeKnobNoSize));
        registerEmbeddedResource("NoEditorTemplate.uidesc", kNoEditorTemplate, std::strlen(kNoEditorTemplate));
        registerEmbeddedResource("NotWellFormed.uidesc", kNotWellFormed, std::strlen(kNotWellFormed));
    }
} registration;

// Members are built in declaration order, so runLoop exists before scoped receives its address.
// Every editor is a local of a test, so it is destroyed before the connector and parameter list it
// points at.
class GuiLifecycle : public ::testing::Test
{
protected:
    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    RecordingConnector connector;
    ParameterList parameters{false};

    // A refused open: no frame, no copies, no timer, no notice, no view.
    void expectRefusedOpenLeftNothing(const EditorProbe& editor, const Counts& start)
    {
        EXPECT_EQ(editor.getFrame(), nullptr);
        EXPECT_EQ(editor.guiFrame, nullptr);
        EXPECT_TRUE(editor.parameterCopies.empty());
        EXPECT_EQ(runLoop.getNumTimers(), 0u);
        EXPECT_EQ(connector.count("notifyGuiOpened"), 0);
        // Bitmaps are not compared here: the description keeps what it decoded until the editor
        // itself goes, so callers check bitmaps after the editor's scope.
        EXPECT_EQ(CView::getNumInstances(), start.views);
    }
};

} // namespace

TEST_F(GuiLifecycle, OpensTheShippedEditorTicksAndClosesLeavingNothing)
{
    // Taken before the editor's scope, so the final bitmap check runs after the editor and its
    // description are destroyed.
    const Counts start;
    {
        EditorProbe editor(kShippedDescription);
        ASSERT_NE(editor.uiDescription, nullptr);
        // The timer object exists from construction, but only a successful open starts it.
        EXPECT_FALSE(editor.idleTimer->isRunning());
        ASSERT_TRUE(editor.openOffscreen(parameters, &connector));

        // The template's views, in document order (by their tags).
        CViewContainer* root = editor.root();
        ASSERT_NE(root, nullptr);
        // Sixteen tags, one per view. Tags 0, 2, 3, 4, 5 and 6 each appear twice, so several
        // controls can share one parameter copy.
        const std::vector<int32> tags = {3, 2, 4, 5, 0, 1, 6, 2, 3, 4, 5, 7, 8, 11, 0, 6};
        ASSERT_EQ(root->getNbViews(), tags.size());
        for (uint32 i = 0; i < root->getNbViews(); ++i)
        {
            auto* control = dynamic_cast<CControl*>(root->getView(i));
            ASSERT_NE(control, nullptr) << i;
            EXPECT_EQ(control->getTag(), tags[i]) << i;
        }

        EXPECT_EQ(editor.getFrame(), editor.guiFrame);
        // At scale 1.0 the frame is exactly the template size. Knob mode 2 from the description is
        // reported as kLinearMode.
        EXPECT_EQ(editor.guiFrame->getViewSize(), CRect(0, 0, 749, 617));
        EXPECT_EQ(editor.scaleFactor, 1.0);
        EXPECT_EQ(editor.knobMode, 2);
        EXPECT_EQ(editor.getKnobMode(), kLinearMode);
        EXPECT_EQ(editor.editorSize[0], 1024.0);
        EXPECT_EQ(editor.editorSize[1], 768.0);
        EXPECT_EQ(editor.templateSize[0], 749.f);
        EXPECT_EQ(editor.templateSize[1], 617.f);
        EXPECT_FALSE(editor.rebuildPending);
        float width = 0, height = 0;
        editor.getGUISize(width, height);
        EXPECT_EQ(width, 749.f);
        EXPECT_EQ(height, 617.f);

        // Own copies of the core's parameters, then the preset switch.
        ASSERT_EQ(editor.parameterCopies.size(), parameters.parameters.size() + 1);
        for (size_t i = 0; i < parameters.parameters.size(); ++i)
        {
            EXPECT_NE(editor.parameterCopies[i], parameters.parameters[i]);
            EXPECT_EQ(editor.parameterCopies[i]->controlID, parameters.parameters[i]->controlID);
        }
        const PluginParameter* presetSwitch = editor.parameterCopies.back();
        EXPECT_EQ(presetSwitch->controlID, WRITE_PRESET_FILE);
        EXPECT_EQ(presetSwitch->controlName, "Preset");
        EXPECT_TRUE(presetSwitch->presetFlag);
        EXPECT_EQ(presetSwitch->stringList, (std::vector<std::string>{"SWITCH_OFF", "SWITCH_ON"}));
        // findParameterCopy matches by control ID and returns null for 9, which no copy carries.
        EXPECT_EQ(editor.findParameterCopy(WRITE_PRESET_FILE), presetSwitch);
        EXPECT_EQ(editor.findParameterCopy(7)->controlID, 7);
        EXPECT_EQ(editor.findParameterCopy(9), nullptr);

        // Opened once, after the views were built.
        EXPECT_EQ(connector.calls, std::vector<std::string>{"notifyGuiOpened"});
        // More than 16 views above the starting count when notifyGuiOpened ran shows that the
        // notice comes after the template's views were built.
        EXPECT_GT(connector.viewsAtOpen, start.views + 16);

        // The 50 ms timer.
        EXPECT_EQ(runLoop.getNumTimers(), 1u);
        // Ticks come every 50 ms: none at 49 ms, one at 50 ms, and 1000 ms more add 20, making 21.
        runLoop.advance(49);
        EXPECT_EQ(connector.count("notifyGuiTimerTick"), 0);
        runLoop.advance(1);
        EXPECT_EQ(connector.count("notifyGuiTimerTick"), 1);
        runLoop.advance(1000);
        EXPECT_EQ(connector.count("notifyGuiTimerTick"), 21);
        // The running timer and frame leave the editor's reference count at 1, and it is still 1
        // after closing.
        EXPECT_EQ(editor.getNbReference(), 1);

        connector.calls.clear();
        // Closing sends notifyGuiClosing before anything else, then stops the timer and releases
        // the frame, the parameter copies and every view the open built.
        editor.closeGUI();
        ASSERT_FALSE(connector.calls.empty());
        EXPECT_EQ(connector.calls.front(), "notifyGuiClosing");
        EXPECT_EQ(connector.count("notifyGuiClosing"), 1);
        EXPECT_EQ(runLoop.getNumTimers(), 0u);
        EXPECT_EQ(editor.getFrame(), nullptr);
        EXPECT_EQ(editor.guiFrame, nullptr);
        EXPECT_TRUE(editor.parameterCopies.empty());
        EXPECT_EQ(CView::getNumInstances(), start.views);
        EXPECT_EQ(editor.getNbReference(), 1);

        // No more ticks after closing.
        runLoop.advance(500);
        EXPECT_EQ(connector.count("notifyGuiTimerTick"), 0);
    }
    // The description keeps what it decoded until the editor goes.
    EXPECT_EQ(CBitmap::getNumInstances(), start.bitmaps);
}

TEST_F(GuiLifecycle, AnEmptyParameterListGivesOnlyThePresetSwitch)
{
    EditorProbe editor(kShippedDescription);
    // An empty list is accepted, unlike a null one, and yields only the preset switch.
    std::vector<PluginParameter*> none;
    const int32 platformType = kDefaultNative;
    ASSERT_TRUE(editor.openGUI("Editor", nullptr, &none, platformType, &connector, nullptr));
    ASSERT_EQ(editor.parameterCopies.size(), 1u);
    EXPECT_EQ(editor.parameterCopies[0]->controlID, WRITE_PRESET_FILE);
    editor.closeGUI();
}

TEST_F(GuiLifecycle, WithoutAListOrAConnector)
{
    EditorProbe editor(kShippedDescription);
    const int32 platformType = kDefaultNative;
    // No list: refused before anything is made.
    EXPECT_FALSE(editor.openGUI("Editor", nullptr, nullptr, platformType, &connector, nullptr));
    EXPECT_EQ(editor.getFrame(), nullptr);
    EXPECT_TRUE(editor.parameterCopies.empty());
    EXPECT_TRUE(connector.calls.empty());

    // No connector: the editor still builds and runs.
    ASSERT_TRUE(editor.openOffscreen(parameters, nullptr));
    // advance returns how many timer fires ran: 200 ms at 50 ms is 4. With a null connector the
    // ticks must still run without calling it.
    EXPECT_EQ(runLoop.advance(200), 4u);
    editor.closeGUI();
    EXPECT_EQ(runLoop.getNumTimers(), 0u);
}

TEST_F(GuiLifecycle, ClosingAnEditorNeverOpenedOnlyNotifies)
{
    EditorProbe editor(kShippedDescription);
    // Set directly, without an open, so closeGUI still sends its notice even though there is no
    // frame or timer to tear down.
    editor.guiConnector = &connector;
    editor.closeGUI();
    EXPECT_EQ(connector.calls, std::vector<std::string>{"notifyGuiClosing"});
    EXPECT_EQ(runLoop.getNumTimers(), 0u);
    EXPECT_EQ(editor.getNbReference(), 1);
}

TEST_F(GuiLifecycle, SettingsReadFromTheDescription)
{
    struct Case
    {
        const char* description;
        bool opens;
        int32 knobMode;
        float templateWidth, templateHeight;
        double editorWidth, editorHeight;
    };
    // What each description leaves behind. Unparsable or missing documents keep knob mode 2 and
    // 400 by 200, the values held before reading. A parsed document with no readable KnobAction
    // gives 0, even when its template lookup then fails, so settings are read after parsing and
    // before the template is looked up.
    const Case cases[] = {
        {kShippedDescription, true, 2, 749.f, 617.f, 1024, 768},
        {"NoKnobAction.uidesc", true, 0, 300.f, 200.f, 640, 480},
        {"UnreadableKnobAction.uidesc", true, 0, 300.f, 200.f, 1024, 768},
        {"RelativeKnobNoSize.uidesc", true, 1, 400.f, 200.f, 1024, 768},
        {"NoEditorTemplate.uidesc", false, 0, 400.f, 200.f, 1024, 768},
        {"NotWellFormed.uidesc", false, 2, 400.f, 200.f, 1024, 768},
        {"NoSuchDocument.uidesc", false, 2, 400.f, 200.f, 1024, 768},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        const Counts start;
        {
            EditorProbe editor(c.description);
            // Every case is closed, even after a refused open, and the editor's reference count
            // must stay 1 either way.
            EXPECT_EQ(editor.openOffscreen(parameters, &connector), c.opens);
            EXPECT_EQ(editor.knobMode, c.knobMode);
            EXPECT_EQ(editor.templateSize[0], c.templateWidth);
            EXPECT_EQ(editor.templateSize[1], c.templateHeight);
            EXPECT_EQ(editor.editorSize[0], c.editorWidth);
            EXPECT_EQ(editor.editorSize[1], c.editorHeight);
            if (!c.opens)
                expectRefusedOpenLeftNothing(editor, start);
            editor.closeGUI();
            EXPECT_EQ(editor.getNbReference(), 1);
        }
        // Checked after the editor's scope, so bitmaps decoded by the description count as
        // released.
        EXPECT_EQ(CView::getNumInstances(), start.views);
        EXPECT_EQ(CBitmap::getNumInstances(), start.bitmaps);
        // Cleared so that the next case's refused-open check does not see this case's
        // notifyGuiOpened.
        connector.calls.clear();
    }
}

TEST_F(GuiLifecycle, ScaleIndexesSetTheScaleFrameAndWindow)
{
    EditorProbe editor(kShippedDescription);
    RecordingWindowFrame window;
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    editor.setWindowFrame(&window);
    EXPECT_EQ(editor.windowFrame, &window);
    auto* offscreen = OffscreenPlatformFrame::of(editor.getFrame());
    ASSERT_NE(offscreen, nullptr);

    // Indexes 0 to 5 give 65, 75, 85, 100, 125 and 150 percent. Index 6, index 7 and the
    // out-of-range 1000 used for the last round all give 100 percent.
    const int percents[] = {65, 75, 85, 100, 125, 150, 100, 100, 100};
    for (uint32 index = 0; index < 9; ++index)
    {
        SCOPED_TRACE(index);
        const uint32 scaleIndex = index < 8 ? index : 1000;
        editor.applyScale(scaleIndex);
        // The percentage is scaled in float and then widened, so 65 becomes 0.6499999761581421
        // rather than 0.65. The expected value is formed the same way.
        const double scale = static_cast<double>(static_cast<float>(percents[index]) * 0.01f);
        EXPECT_EQ(editor.scaleFactor, scale);
        const CRect expected(0, 0, 749 * scale, 617 * scale);
        EXPECT_EQ(editor.getFrame()->getViewSize(), expected);
        // Each applyScale sizes the frame to the template size times the scale, sets a matching
        // transform and resizes the window exactly once.
        EXPECT_EQ(editor.getFrame()->getTransform(), CGraphicsTransform().scale(scale, scale));
        ASSERT_EQ(window.resizes.size(), index + 1);
        EXPECT_EQ(window.resizes.back(), expected);
        // The backend's image holds whole pixels.
        EXPECT_EQ(offscreen->getWidth(), static_cast<int32>(749 * scale));
        EXPECT_EQ(offscreen->getHeight(), static_cast<int32>(617 * scale));
    }
    // No window flag from scaling (only a build sets it).
    EXPECT_TRUE(window.flags.empty());

    editor.applyScale(0);
    EXPECT_EQ(editor.scaleFactor, 0.6499999761581421);
    editor.applyScale(5);
    EXPECT_EQ(editor.getFrame()->getViewSize(), CRect(0, 0, 1123.5, 925.5));
    EXPECT_EQ(offscreen->getWidth(), 1123);
    EXPECT_EQ(offscreen->getHeight(), 925);

    // A build at 150 % uses the built view's size and tells the window once.
    window.resizes.clear();
    // The rebuild keeps the current 150 percent, so the window gets the scaled built size, not the
    // template's unscaled size.
    ASSERT_TRUE(editor.buildEditor());
    ASSERT_EQ(window.resizes.size(), 1u);
    EXPECT_EQ(window.resizes[0], CRect(0, 0, 1123.5, 925.5));
    EXPECT_EQ(window.flags, std::vector<bool>{false});
    editor.closeGUI();
}

// Only the leading integer on each side of the first comma is kept: "1.5,2.5" gives 1 and 2,
// letters give 0, and anything after a second comma is ignored. Empty text or text without a comma
// returns false and leaves the point untouched.
TEST(GuiParsePoint, ReadsTheLeadingIntegersBeforeAndAfterTheComma)
{
    struct Case
    {
        const char* text;
        bool read;
        double x, y;
    };
    const Case cases[] = {
        {"10 ,66", true, 10, 66},
        {"1.5,2.5", true, 1, 2},
        {"  -7,  +8", true, -7, 8},
        {"749, 617", true, 749, 617},
        {"a,b", true, 0, 0},
        {",5", true, 0, 5},
        {"3,4,5", true, 3, 4},
        // strtol saturates at the limit of long (64 bits on Linux, 32 on Windows)
        {"99999999999999999999,1", true, static_cast<double>(std::numeric_limits<long>::max()), 1},
        {"", false, -1, -1},
        {"12 34", false, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Prefilled with -1 so that a refused parse visibly leaves both values unchanged.
        double point[2] = {-1, -1};
        EXPECT_EQ(PluginGUI::parsePoint(c.text, point), c.read) << c.text;
        EXPECT_EQ(point[0], c.x) << c.text;
        EXPECT_EQ(point[1], c.y) << c.text;
    }
}

TEST_F(GuiLifecycle, AWindowThatCannotTakeTheFrameFailsTheOpen)
{
    // This program links no window backend: a real parent cannot be used.
    const Counts start;
    {
        EditorProbe editor(kShippedDescription);
        // Any non-null parent will do. The open must fail on it and leave nothing behind, just
        // like a refused description.
        int parentStandIn = 0;
        const int32 platformType = kDefaultNative;
        EXPECT_FALSE(editor.openGUI("Editor", &parentStandIn, parameters.get(), platformType, &connector, nullptr));
        expectRefusedOpenLeftNothing(editor, start);
        EXPECT_EQ(editor.getNbReference(), 1);
    }
    EXPECT_EQ(CView::getNumInstances(), start.views);
    EXPECT_EQ(CBitmap::getNumInstances(), start.bitmaps);
}

TEST_F(GuiLifecycle, ReopeningFailingAndDestroyingWhileOpenLeaveNothingBehind)
{
    enum class Scenario
    {
        OpenTwice,
        FailingTemplate,
        DestroyWhileOpen
    };
    // Each scenario starts with cleared calls and fresh counts and is checked again once reset has
    // destroyed the editor.
    for (Scenario scenario : {Scenario::OpenTwice, Scenario::FailingTemplate, Scenario::DestroyWhileOpen})
    {
        SCOPED_TRACE(static_cast<int>(scenario));
        connector.calls.clear();
        const Counts start;
        {
            auto editor = std::make_unique<EditorProbe>(kShippedDescription);
            switch (scenario)
            {
                case Scenario::OpenTwice:
                {
                    ASSERT_TRUE(editor->openOffscreen(parameters, &connector));
                    // Counted while open: the reopen must replace the first frame's views, not add
                    // to them.
                    const int32 viewsOpen = CView::getNumInstances();
                    ASSERT_TRUE(editor->openOffscreen(parameters, &connector));
                    // The first frame went with a closing notice; one frame, one timer.
                    EXPECT_EQ(connector.calls, (std::vector<std::string>{"notifyGuiOpened", "notifyGuiClosing",
                                                                          "notifyGuiOpened"}));
                    EXPECT_EQ(CView::getNumInstances(), viewsOpen);
                    EXPECT_EQ(runLoop.getNumTimers(), 1u);
                    EXPECT_EQ(editor->parameterCopies.size(), parameters.parameters.size() + 1);
                    editor->closeGUI();
                    break;
                }
                case Scenario::FailingTemplate:
                    // An editor first opened, then asked for a template it lacks.
                    ASSERT_TRUE(editor->openOffscreen(parameters, &connector));
                    // The failed reopen also tears down the first open: no frame, no copies, no
                    // output controls, and no second notifyGuiOpened.
                    EXPECT_FALSE(editor->openOffscreen(parameters, &connector, "NoSuchTemplate"));
                    EXPECT_EQ(editor->getFrame(), nullptr);
                    EXPECT_TRUE(editor->parameterCopies.empty());
                    EXPECT_TRUE(editor->outputControls.empty());
                    EXPECT_EQ(connector.count("notifyGuiOpened"), 1);
                    break;
                case Scenario::DestroyWhileOpen:
                    ASSERT_TRUE(editor->openOffscreen(parameters, &connector));
                    // The meters are output controls since they registered.
                    EXPECT_EQ(editor->outputControls.size(), 2u);
                    // Both meters are already outputs, so adding the meters again is expected to
                    // add none.
                    EXPECT_EQ(editor->addMetersToOutputs(), 0);
                    break;
            }
            // Only DestroyWhileOpen still has a running timer. Destroying the open editor must
            // stop it, release its views and end with notifyGuiClosing.
            EXPECT_EQ(runLoop.getNumTimers(), 0u + (scenario == Scenario::DestroyWhileOpen ? 1u : 0u));
            if (scenario != Scenario::DestroyWhileOpen)
            {
                EXPECT_EQ(CView::getNumInstances(), start.views);
                EXPECT_EQ(editor->getNbReference(), 1);
            }
            editor.reset();
            EXPECT_EQ(runLoop.getNumTimers(), 0u);
        }
        EXPECT_EQ(CView::getNumInstances(), start.views);
        EXPECT_EQ(CBitmap::getNumInstances(), start.bitmaps);
        if (scenario == Scenario::DestroyWhileOpen)
        {
            EXPECT_EQ(connector.calls.back(), "notifyGuiClosing");
        }
    }
}

TEST_F(GuiLifecycle, OutputControlsFollowThePluginOnEveryTick)
{
    EditorProbe editor(kShippedDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    CViewContainer* root = editor.root();
    // Child 11 is the first meter, with tag 7. Child 0 is a knob whose copy exists but is not
    // polled, so it must not become an output.
    auto* meter = dynamic_cast<CControl*>(root->getView(11));
    auto* knob = dynamic_cast<CControl*>(root->getView(0));
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->getTag(), 7);
    // Taken before the refused adds, to show that they keep no extra reference to the meter.
    const int32 meterReferences = meter->getNbReference();

    // The two meters joined as they registered. Only polled copies, only
    // once, only with both given.
    ASSERT_EQ(editor.outputControls.size(), 2u);
    // All four are refused: the knob's copy is not polled, a null copy, a null control, and tag 7
    // with the meter, which is already present.
    editor.addOutputControl(editor.findParameterCopy(knob->getTag()), knob);
    editor.addOutputControl(nullptr, meter);
    editor.addOutputControl(editor.findParameterCopy(7), nullptr);
    editor.addOutputControl(editor.findParameterCopy(7), meter);
    ASSERT_EQ(editor.outputControls.size(), 2u);
    EXPECT_EQ(meter->getNbReference(), meterReferences);

    // Each tick asks the connector for tag 7's normalized value and sets the meter. A value of 3.0
    // is clamped to the meter's maximum of 1.
    connector.normalizedValues[7] = 0.75;
    runLoop.advance(50);
    EXPECT_EQ(meter->getValue(), 0.75f);
    // The control's own range holds.
    connector.normalizedValues[7] = 3.0;
    runLoop.advance(50);
    EXPECT_EQ(meter->getValue(), 1.f);

    // In designer mode the plug-in is not asked; the frame still idles (a
    // dirty view is scheduled for drawing).
    auto* offscreen = OffscreenPlatformFrame::of(editor.getFrame());
    // Rendered first so the frame starts clean. A dirty frame after the tick then shows that
    // idling still ran in designer mode.
    offscreen->render();
    ASSERT_FALSE(offscreen->isDirty());
    editor.designerMode = true;
    connector.normalizedValues[7] = 0.25;
    connector.calls.clear();
    knob->setDirty(true);
    runLoop.advance(50);
    EXPECT_EQ(meter->getValue(), 1.f);
    EXPECT_EQ(connector.count("notifyGuiTimerTick"), 0);
    EXPECT_TRUE(offscreen->isDirty());
    editor.designerMode = false;

    // The first call releases the meter's reference and removes it. The second finds nothing and
    // changes nothing.
    editor.removeOutputControl(meter);
    editor.removeOutputControl(meter);
    EXPECT_EQ(editor.outputControls.size(), 1u);
    EXPECT_EQ(meter->getNbReference(), meterReferences - 1);
    editor.closeGUI();
}

TEST_F(GuiLifecycle, TheEditorAnswersEveryNotificationAndActsOnlyOnTheTimer)
{
    EditorProbe editor(kShippedDescription);
    ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
    connector.calls.clear();
    // Every message gets kMessageNotified back, but only the timer's message leads to a tick.
    EXPECT_EQ(editor.notify(nullptr, "something else"), kMessageNotified);
    EXPECT_TRUE(connector.calls.empty());
    // The same text at another address is not the timer's message.
    const std::string copy = CVSTGUITimer::kMsgTimer;
    EXPECT_EQ(editor.notify(nullptr, copy.c_str()), kMessageNotified);
    EXPECT_TRUE(connector.calls.empty());
    EXPECT_EQ(editor.notify(nullptr, CVSTGUITimer::kMsgTimer), kMessageNotified);
    EXPECT_EQ(connector.calls, std::vector<std::string>{"notifyGuiTimerTick"});
    editor.closeGUI();
    // Without a frame a tick does nothing.
    connector.calls.clear();
    // With the frame gone, even the timer's own message produces no tick.
    EXPECT_EQ(editor.notify(nullptr, CVSTGUITimer::kMsgTimer), kMessageNotified);
    EXPECT_TRUE(connector.calls.empty());
}

TEST(GuiDesigner, EditorSizeTextOnlyInDesignerMode)
{
    EditorProbe editor(kShippedDescription);
    // Empty outside designer mode. Inside it, the size is written as 0,0,width,height, and a
    // fractional width is kept as it is (800.5).
    EXPECT_EQ(editor.editorSizeText(), "");
    editor.designerMode = true;
    EXPECT_EQ(editor.editorSizeText(), "0,0,1024,768");
    editor.editorSize[0] = 800.5;
    EXPECT_EQ(editor.editorSizeText(), "0,0,800.5,768");
}

namespace {

// Answers every dialog with a path chosen by the test.
class ChosenFileSelector : public CNewFileSelector
{
public:
    // The titles pointer is not owned and must outlive the selector. path is copied, so later
    // changes to the caller's string do not reach an existing selector.
    ChosenFileSelector(CFrame* parent, Style style, std::string path, std::vector<std::string>* titles)
    : CNewFileSelector(parent, style), path(std::move(path)), titles(titles)
    {
    }

protected:
    // Records the title on every run. An empty path makes the dialog report a cancel: it returns
    // false and adds no result.
    bool runModalInternal() override
    {
        titles->push_back(getTitle());
        if (path.empty())
            return false;
        result.push_back(path);
        return true;
    }

private:
    std::string path;
    std::vector<std::string>* titles;
};

} // namespace

TEST(GuiDesigner, SaveDescriptionWritesTheDocumentWithPathAndSizeOnlyInDesignerMode)
{
    // Removed first, so the later read can only see a file that this test wrote.
    const std::string path = std::string(TARVIK_TEST_OUTPUT_DIR) + "/saved_description.uidesc";
    std::remove(path.c_str());
    std::vector<std::string> titles;
    std::string chosen = path;
    // The factory captures chosen and titles by reference, so changing chosen between saves
    // changes what the next dialog returns. The previous factory is restored after the saves.
    auto previous = CNewFileSelector::setFactory([&](CFrame* parent, CNewFileSelector::Style style) {
        return new ChosenFileSelector(parent, style, chosen, &titles);
    });

    EditorProbe editor(kTestDescription);
    // Outside designer mode: no dialog, nothing written.
    EXPECT_FALSE(editor.saveDescription());
    EXPECT_TRUE(titles.empty());

    editor.designerMode = true;
    chosen.clear(); // the user cancels
    // A cancelled dialog makes the save fail, but its title is still recorded.
    EXPECT_FALSE(editor.saveDescription());
    chosen = path;
    ASSERT_TRUE(editor.saveDescription());
    EXPECT_EQ(titles, (std::vector<std::string>{"Save UIDescription File", "Save UIDescription File"}));
    CNewFileSelector::setFactory(previous);

    // The saved file reads back with the path and the size in it.
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The saved file is parsed again from its bytes to show that the document written is well
    // formed.
    UIDescription saved(text.data(), text.size());
    ASSERT_TRUE(saved.parse());
    const UIAttributes* settings = saved.getCustomAttributes("UIEditController");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->getAttributeValue("Path"), nullptr);
    EXPECT_EQ(*settings->getAttributeValue("Path"), path);
    ASSERT_NE(settings->getAttributeValue("EditorSize"), nullptr);
    // The editor was never opened: its size is still the default.
    EXPECT_EQ(*settings->getAttributeValue("EditorSize"), "0,0,1024,768");
    // The Editor template is written back along with the settings.
    EXPECT_NE(saved.getViewAttributes("Editor"), nullptr);
}
