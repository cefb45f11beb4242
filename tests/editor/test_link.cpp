// Linked knobs: a group of the layout under a "KnobLinkController" whose knobs
// follow one another while its link switch is on.
#include "bindings_fixture.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace editortest;

namespace {

constexpr int32 kLinkTag = 40;
constexpr int32 kFirstButtonTag = 41;

class KnobLinking : public ::testing::Test
{
protected:
    // Members are built in declaration order and destroyed in reverse, so runLoop outlives scoped,
    // and editor, declared last, is destroyed before the connector and parameters it was opened
    // with.
    ManualRunLoop runLoop;
    ScopedRunLoop scoped{&runLoop};
    FakeConnector connector;
    ParameterList parameters{false};
    BindingsProbe editor{kBindingsDescription};

    // Both pointers are filled in SetUp; they point into the editor's open view tree and are only
    // valid until TearDown closes the GUI.
    CViewContainer* group = nullptr;
    KnobLinkController* controller = nullptr;
    // Keyed by tag, so two controls with the same tag would collapse into one entry; the size
    // check in SetUp catches that.
    std::map<int32, CControl*> groupControls; // by tag

    void SetUp() override
    {
        // A fatal assertion here ends SetUp, and gtest then skips the test body, so the bodies
        // below may rely on group, controller and all six controls.
        ASSERT_TRUE(editor.openOffscreen(parameters, &connector));
        // The linked group is the root's first view, and its sub-controller must be the link
        // controller.
        group = dynamic_cast<CViewContainer*>(editor.root()->getView(0));
        ASSERT_NE(group, nullptr);
        controller = dynamic_cast<KnobLinkController*>(group->getSubController());
        ASSERT_NE(controller, nullptr);
        // Every view of the group must be a control, or SetUp fails.
        for (uint32 i = 0; i < group->getNbViews(); ++i)
        {
            auto* control = dynamic_cast<CControl*>(group->getView(i));
            ASSERT_NE(control, nullptr);
            groupControls[control->getTag()] = control;
        }
        // The tests use six distinct tags: knobs 0, 3 and 5, slider 1, the first text button 41
        // and the link switch 40.
        ASSERT_EQ(groupControls.size(), 6u);
    }
    void TearDown() override { editor.closeGUI(); }

    // Uses the same conversion as the tag's bound parameter, so expected change events carry the
    // actual value the binding reports; the tag must have a binding, because the result of
    // findBinding is dereferenced without a check.
    float actualOf(int32 tag, float normalized) const
    {
        return static_cast<float>(editor.findBinding(tag)->boundParameter.actualFromNormalized(normalized));
    }
    // A null binding counts as not bound; otherwise the control must appear in the binding's list
    // of bound controls.
    static bool isBound(const ControlBinding* binding, const CControl* control)
    {
        return binding && std::find(binding->boundControls.begin(), binding->boundControls.end(), control)
                              != binding->boundControls.end();
    }
};

} // namespace

TEST_F(KnobLinking, TheGroupFindsItsSwitchAndKnobsAndItsControlsAreBound)
{
    // The last text button is the switch; the knobs in layout order.
    EXPECT_EQ(controller->editor, &editor);
    EXPECT_EQ(controller->linkSwitch, groupControls[kLinkTag]);
    // Only the knobs are linked, in layout order; slider 1 and both buttons are left out.
    EXPECT_EQ(controller->linkedKnobs,
              (std::vector<CAnimKnob*>{dynamic_cast<CAnimKnob*>(groupControls[0]),
                                       dynamic_cast<CAnimKnob*>(groupControls[3]),
                                       dynamic_cast<CAnimKnob*>(groupControls[5])}));
    EXPECT_FALSE(controller->linkActive);

    // Bound like all other controls, while they report to the group.
    for (const auto& [tag, control] : groupControls)
    {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(isBound(editor.findBinding(tag), control));
        EXPECT_EQ(control->getListener(), controller);
    }

    // A tag change inside the group moves the control to the new binding.
    CControl* knob = groupControls[5];
    // Moving knob 5 to tag 4 must take it out of binding 5 and into binding 4, while its listener
    // stays the group's controller.
    knob->setTag(4);
    EXPECT_FALSE(isBound(editor.findBinding(5), knob));
    EXPECT_TRUE(isBound(editor.findBinding(4), knob));
    EXPECT_EQ(knob->getListener(), controller);
    // Setting the tag back must reverse the move exactly.
    knob->setTag(5);
    EXPECT_FALSE(isBound(editor.findBinding(4), knob));
    EXPECT_TRUE(isBound(editor.findBinding(5), knob));
}

TEST_F(KnobLinking, KnobsFollowOnlyWhileTheSwitchIsOn)
{
    // reported lists, in order, the tags whose change events are expected between the moved
    // control's begin and end.
    struct Case
    {
        const char* name;
        bool firstButtonOn;
        bool linkOn;
        int32 moved;
        std::vector<int32> reported;
    };
    const Case cases[] = {
        {"link off: one tag", false, false, 3, {3}},
        {"link on: the others first, then the one moved", false, true, 3, {0, 5, 3}},
        {"the first text button is no switch", true, false, 3, {3}},
        {"a slider of the group is not linked", false, true, 1, {1}},
    };
    // All cases share one fixture, so each iteration resets every control and turns both buttons
    // off again at its end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every control back at 0.5, the buttons off.
        for (const auto& [tag, control] : groupControls)
        {
            // valueChanged passes the reset value through the controller and bindings, not just
            // into the control.
            control->setValueNormalized(tag == kLinkTag || tag == kFirstButtonTag ? 0.f : 0.5f);
            control->valueChanged();
        }
        ASSERT_FALSE(controller->linkActive);

        if (c.firstButtonOn)
        {
            // Events are cleared so that only this button's change is compared.
            connector.events.clear();
            groupControls[kFirstButtonTag]->setValue(1.f);
            groupControls[kFirstButtonTag]->valueChanged();
            EXPECT_FALSE(controller->linkActive);
            EXPECT_EQ(connector.changes(), std::vector<EditorEvent>{change(kFirstButtonTag, 1.0, 1.0)});
        }
        if (c.linkOn)
        {
            connector.events.clear();
            groupControls[kLinkTag]->setValue(1.f);
            groupControls[kLinkTag]->valueChanged();
            EXPECT_TRUE(controller->linkActive);
            EXPECT_EQ(connector.changes(), std::vector<EditorEvent>{change(kLinkTag, 1.0, 1.0)});
        }

        // The user turns one control to 0.3: only its own gesture opens.
        connector.events.clear();
        CControl* moved = groupControls[c.moved];
        // A full gesture; with the link on and knob 3 moved, the expected events are begin(3),
        // change(0), change(5), change(3), end(3), with no gesture opened for the followers.
        moved->beginEdit();
        moved->setValueNormalized(0.3f);
        moved->valueChanged();
        moved->endEdit();

        std::vector<EditorEvent> expected = {begin(c.moved)};
        for (int32 tag : c.reported)
            expected.push_back(change(tag, actualOf(tag, 0.3f), 0.3f));
        expected.push_back(end(c.moved));
        EXPECT_EQ(connector.events, expected);

        // Followers end at 0.3 and the rest stay at 0.5; for example, with the link off only knob
        // 3 moves.
        for (int32 tag : {0, 3, 5})
        {
            const bool follows = std::find(c.reported.begin(), c.reported.end(), tag) != c.reported.end();
            EXPECT_FLOAT_EQ(groupControls[tag]->getValueNormalized(), follows ? 0.3f : 0.5f) << tag;
            // The followers' other controls of the tag follow too.
            auto* field = firstWithTag<CTextEdit>(editor.root(), tag);
            EXPECT_EQ(field->getText(), editor.findBinding(tag)->boundParameter.valueText()) << tag;
        }

        // Both buttons are turned off so that the next case starts with the link inactive.
        groupControls[kLinkTag]->setValue(0.f);
        groupControls[kLinkTag]->valueChanged();
        groupControls[kFirstButtonTag]->setValue(0.f);
        groupControls[kFirstButtonTag]->valueChanged();
    }
}

TEST(KnobLinkControllerMaking, ByNameAndFromTheSwitchItFinds)
{
    EditorProbe editor(kShippedDescription);
    struct Case
    {
        const char* name;
        bool makes;
    };
    // Matching is case sensitive, and a longer name that contains the exact class name is also
    // accepted; empty and null names make nothing.
    const Case cases[] = {
        {"KnobLinkController", true},
        {"LeftKnobLinkController2", true},
        {"knoblinkcontroller", false},
        {"KnobLink", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // c.name may be null; the unique_ptr deletes each made controller at the end of its
        // iteration.
        std::unique_ptr<IController> made(editor.createSubController(c.name, nullptr));
        EXPECT_EQ(made != nullptr, c.makes);
        if (made)
        {
            EXPECT_EQ(dynamic_cast<KnobLinkController*>(made.get())->editor, &editor);
        }
    }

    // A switch that is on when the group is built turns the link on; a later
    // text button replaces it; other views are left alone.
    KnobLinkController controller(&editor);
    auto* on = new CTextButton(CRect(0, 0, 10, 10), nullptr, 1, "on", CTextButton::kOnOffStyle);
    auto* off = new CTextButton(CRect(0, 0, 10, 10), nullptr, 2, "off", CTextButton::kOnOffStyle);
    auto* label = new CTextLabel(CRect(0, 0, 10, 10), "label");
    on->setValue(1.f);
    UIAttributes attributes;
    // verifyView hands back the same view, and a text button that is on when it is verified
    // switches the link on.
    EXPECT_EQ(controller.verifyView(on, attributes, nullptr), on);
    EXPECT_EQ(controller.linkSwitch, on);
    EXPECT_TRUE(controller.linkActive);
    EXPECT_EQ(controller.verifyView(label, attributes, nullptr), label);
    EXPECT_EQ(controller.linkSwitch, on);
    // The later button becomes the switch, and linkActive follows its value, which is off.
    EXPECT_EQ(controller.verifyView(off, attributes, nullptr), off);
    EXPECT_EQ(controller.linkSwitch, off);
    EXPECT_FALSE(controller.linkActive);
    // Only buttons and a label were verified, so no knob was collected.
    EXPECT_TRUE(controller.linkedKnobs.empty());
    // None of the three views went into a container, so the references taken by new are released
    // here.
    on->forget();
    off->forget();
    label->forget();
}
