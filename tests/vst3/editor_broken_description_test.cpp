// A module whose UI description does not parse makes no editor view: the host
// keeps its own generic editor instead of an empty window.
#include "vst3plugin.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

TEST (EditorView, BrokenDescriptionGivesNoView)
{
    IPtr<VST3Plugin> plugin = owned (new VST3Plugin);
    ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
    EXPECT_EQ (plugin->createView (ViewType::kEditor), nullptr);
    EXPECT_EQ (plugin->getNumViews (), 0u);
    EXPECT_EQ (plugin->terminate (), kResultOk);
}
