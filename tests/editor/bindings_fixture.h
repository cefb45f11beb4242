#pragma once
// Pieces of the binding and linking tests: a connector that records the
// editor's reports and gestures in order, the editor with its bindings in
// reach, and lookups of the built views.

#include "gui_fixture.h"

#include "cxypadex.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace editortest {

// The layout of these tests (tests/data/editor/bindings_test.uidesc).
inline constexpr const char* kBindingsDescription = "BindingsTest.uidesc";

struct EditorEvent
{
    enum Kind
    {
        Begin,
        Change,
        End
    };
    Kind kind;
    int32_t tag;
    double actual = 0.0;
    double normalized = 0.0;

    bool operator==(const EditorEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EditorEvent& event);

inline EditorEvent begin(int32_t tag) { return {EditorEvent::Begin, tag}; }
inline EditorEvent end(int32_t tag) { return {EditorEvent::End, tag}; }
inline EditorEvent change(int32_t tag, double actual, double normalized)
{
    return {EditorEvent::Change, tag, actual, normalized};
}

// Answers normalized values from a table (0 for other tags) and records the
// reports and gestures; a tag in interceptedTags is taken by the connector.
class FakeConnector final : public IGUIPluginConnector
{
public:
    bool attachCustomView(std::string, ICustomView*) override { return true; }
    bool detachCustomView(ICustomView* view) override;
    bool notifyGuiOpened() override { return true; }
    bool notifyGuiClosing() override { return true; }
    bool notifyGuiTimerTick() override { return true; }
    bool interceptControlChange(int32_t tag, float normalized) override;
    void parameterChangedFromGui(int32_t tag, double actual, double normalized) override;
    double getNormalizedParameterValue(int32_t tag) override;
    void beginParameterGesture(int32_t tag) override { events.push_back(begin(tag)); }
    void endParameterGesture(int32_t tag) override { events.push_back(end(tag)); }

    // The reports only, in order.
    std::vector<EditorEvent> changes() const;

    std::map<int32_t, double> normalizedValues;
    std::vector<int32_t> interceptedTags;
    std::vector<EditorEvent> events;
    std::vector<ICustomView*> detachedViews;
};

// The editor with its bindings in reach. It also builds the XY pads of a
// layout ("TrackPad_X<x>_Y<y>") when its view factory does not.
class BindingsProbe : public EditorProbe
{
public:
    using EditorProbe::EditorProbe;
    using PluginGUI::bindingsByTag;

    VSTGUI::CView* createView(const VSTGUI::UIAttributes& attributes,
                              const VSTGUI::IUIDescription* description) override;
};

// Every control of the frame's view tree with that tag, in tree order.
std::vector<VSTGUI::CControl*> controlsWithTag(VSTGUI::CViewContainer* root, int32_t tag);

template <typename T>
T* firstWithTag(VSTGUI::CViewContainer* root, int32_t tag)
{
    for (VSTGUI::CControl* control : controlsWithTag(root, tag))
    {
        if (auto* typed = dynamic_cast<T*>(control))
            return typed;
    }
    return nullptr;
}

// The centre of a control in frame content coordinates.
VSTGUI::CPoint centreOf(const VSTGUI::CControl* control);

} // namespace editortest
