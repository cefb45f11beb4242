/*
 * Implements the bindings tests' fake connector, the probe's fallback pad building and the
 * view-tree lookups. Gestures (recorded inline in the header) and reports land in the one events
 * vector in arrival order, and changes() filters that vector. createView first asks the editor's
 * own factory and parses a "TrackPad_X<x>_Y<y>" name only when that factory returns null.
 * controlsWithTag and firstWithTag both rely on collect's depth-first walk, so "first" means first
 * in tree order.
 */
#include "bindings_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

using namespace VSTGUI;

namespace editortest {

// Begin and End print only the tag; Change prints tag, actual and normalized, which is what gtest
// shows when two event lists differ.
std::ostream& operator<<(std::ostream& out, const EditorEvent& event)
{
    switch (event.kind)
    {
        case EditorEvent::Begin: return out << "begin " << event.tag;
        case EditorEvent::End: return out << "end " << event.tag;
        case EditorEvent::Change: break;
    }
    return out << "change " << event.tag << " " << event.actual << " " << event.normalized;
}

bool FakeConnector::detachCustomView(ICustomView* view)
{
    detachedViews.push_back(view);
    return true;
}

// The normalized value is ignored: membership of the tag alone decides, for any value.
bool FakeConnector::interceptControlChange(int32_t tag, float)
{
    return std::find(interceptedTags.begin(), interceptedTags.end(), tag) != interceptedTags.end();
}

void FakeConnector::parameterChangedFromGui(int32_t tag, double actual, double normalized)
{
    events.push_back(change(tag, actual, normalized));
}

double FakeConnector::getNormalizedParameterValue(int32_t tag)
{
    auto it = normalizedValues.find(tag);
    return it == normalizedValues.end() ? 0.0 : it->second;
}

// Drops the begin and end gestures and keeps the reports in their original order.
std::vector<EditorEvent> FakeConnector::changes() const
{
    std::vector<EditorEvent> reports;
    for (const EditorEvent& event : events)
    {
        if (event.kind == EditorEvent::Change)
            reports.push_back(event);
    }
    return reports;
}

CView* BindingsProbe::createView(const UIAttributes& attributes, const IUIDescription* description)
{
    if (CView* view = EditorProbe::createView(attributes, description))
        return view;
    // Any name containing "TrackPad_" anywhere qualifies; other unbuilt views stay null.
    const std::string* name = attributes.getAttributeValue("custom-view-name");
    if (!name || name->find("TrackPad_") == std::string::npos)
        return nullptr;
    const auto x = name->find("_X");
    const auto y = name->find("_Y");
    CPoint origin;
    CPoint size;
    // The _X marker must come before _Y, so "TrackPad_Y3_X2" is refused, as is a view without both
    // origin and size attributes.
    if (x == std::string::npos || y == std::string::npos || y < x || !attributes.getPointAttribute("origin", origin)
        || !attributes.getPointAttribute("size", size))
        return nullptr;
    // Origin (10,20) with size (100,50) gives the rect (10,20,110,70).
    auto* pad = new CXYPadEx(CRect(origin.x, origin.y, origin.x + size.x, origin.y + size.y));
    // atoi reads from just past the marker up to the first non-digit: "TrackPad_X2_Y3" gives tags
    // 2 and 3, "_Y-1" gives -1, and no digits gives 0.
    pad->xParameterTag = std::atoi(name->c_str() + x + 2);
    pad->yParameterTag = std::atoi(name->c_str() + y + 2);
    return pad;
}

namespace {

// Parent before children: a container that is itself a control with the tag is recorded, then
// searched too.
void collect(CViewContainer* container, int32_t tag, std::vector<CControl*>& out)
{
    for (uint32 i = 0; i < container->getNbViews(); ++i)
    {
        CView* view = container->getView(i);
        if (auto* control = dynamic_cast<CControl*>(view); control && control->getTag() == tag)
            out.push_back(control);
        if (auto* inner = dynamic_cast<CViewContainer*>(view))
            collect(inner, tag, out);
    }
}

} // namespace

// A null root yields an empty list rather than a crash.
std::vector<CControl*> controlsWithTag(CViewContainer* root, int32_t tag)
{
    std::vector<CControl*> found;
    if (root)
        collect(root, tag, found);
    return found;
}

CPoint centreOf(const CControl* control)
{
    CPoint centre = control->getViewSize().getCenter();
    control->localToFrame(centre);
    return centre;
}

} // namespace editortest
