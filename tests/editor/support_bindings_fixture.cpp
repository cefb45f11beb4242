#include "bindings_fixture.h"

#include <algorithm>
#include <ostream>

using namespace VSTGUI;

namespace editortest {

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

namespace {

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
