// The shipped editor panel through the GUI layer, offscreen: what opening an
// editor costs, and what each further editor of the same document costs.
//
//   Parse           the document read from the registry (expat).
//   ParseOwnReader  the same with the layer's own XML reader (the one the
//                   Windows build uses).
//   BuildFirst      the "Editor" template built while no other description of
//                   the document is alive: every image is decoded (parse not
//                   counted).
//   OpenFirst       parse + build + first full render, nothing else alive.
//   OpenFurther     the same while another editor of the document is open:
//                   its decoded images are shared, nothing is decoded again.
//   ResidentMemory  one run: resident memory added by the first editor and by
//                   each of three more (counters, in MiB). An editor's frame
//                   holds its own 749 x 617 back buffer (1.8 MiB).
//   ResidentMemoryDescriptions  the same for descriptions with the template
//                   built (views and bitmaps, no frame).
//
// Run with --benchmark_repetitions=5; the "_min" rows are the fastest runs.
#include "vstgui/vstgui.h"
#include "vstgui/uidescription/xmlparser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace VSTGUI;

namespace {

class BenchEditor : public VSTGUIEditorInterface {};

class BenchController : public IController
{
public:
	void valueChanged (CControl*) override {}
};

// An editor: description, frame and built template, closed when destroyed.
struct OpenEditor
{
	BenchEditor editor;
	BenchController controller;
	UIDescription* description {nullptr};
	CFrame* frame {nullptr};

	bool parse ()
	{
		description = new UIDescription (CResourceDescription ("PluginGUI.uidesc"));
		return description->parse ();
	}
	bool build ()
	{
		frame = new CFrame (CRect (0, 0, 0, 0), &editor);
		frame->open (nullptr);
		CView* view = description->createView ("Editor", &controller);
		if (!view)
			return false;
		frame->setSize (view->getWidth (), view->getHeight ());
		frame->addView (view);
		return true;
	}
	bool render () { return OffscreenPlatformFrame::of (frame)->renderAll (); }
	bool open () { return parse () && build () && render (); }

	~OpenEditor ()
	{
		if (frame)
			frame->forget ();
		if (description)
			description->forget ();
	}
};

double residentMiB ()
{
	malloc_trim (0);
	long pages = 0, resident = 0;
	if (FILE* f = std::fopen ("/proc/self/statm", "r"))
	{
		if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose (f);
	}
	return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024. * 1024.);
}

double fastest (const std::vector<double>& v)
{
	return v.empty () ? 0. : *std::min_element (v.begin (), v.end ());
}

void Parse (benchmark::State& state)
{
	for (auto _ : state)
	{
		auto* d = new UIDescription (CResourceDescription ("PluginGUI.uidesc"));
		if (!d->parse ())
			state.SkipWithError ("the document does not parse");
		d->forget ();
	}
}
BENCHMARK (Parse)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);

void ParseOwnReader (benchmark::State& state)
{
	const Xml::Parser before = Xml::setDescriptionParser (Xml::parseDocument);
	Parse (state);
	Xml::setDescriptionParser (before);
}
BENCHMARK (ParseOwnReader)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);

void BuildFirst (benchmark::State& state)
{
	for (auto _ : state)
	{
		state.PauseTiming ();
		auto e = std::make_unique<OpenEditor> ();
		if (!e->parse ())
			state.SkipWithError ("the document does not parse");
		state.ResumeTiming ();
		if (!e->build ())
			state.SkipWithError ("no Editor template");
		state.PauseTiming ();
		e.reset ();
		state.ResumeTiming ();
	}
}
BENCHMARK (BuildFirst)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);

// Opens and closes editors, timing only the opening.
void timeOpening (benchmark::State& state)
{
	for (auto _ : state)
	{
		auto e = std::make_unique<OpenEditor> ();
		if (!e->open ())
			state.SkipWithError ("the editor does not open");
		state.PauseTiming ();
		e.reset ();
		state.ResumeTiming ();
	}
}

void OpenFirst (benchmark::State& state)
{
	timeOpening (state);
}
BENCHMARK (OpenFirst)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);

void OpenFurther (benchmark::State& state)
{
	OpenEditor first;
	if (!first.open ())
		state.SkipWithError ("the editor does not open");
	timeOpening (state);
}
BENCHMARK (OpenFurther)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);

void ResidentMemory (benchmark::State& state)
{
	for (auto _ : state)
	{
		std::vector<std::unique_ptr<OpenEditor>> editors;
		double last = residentMiB ();
		const double start = last;
		for (int i = 0; i < 4; ++i)
		{
			editors.push_back (std::make_unique<OpenEditor> ());
			if (!editors.back ()->open ())
				state.SkipWithError ("the editor does not open");
			const double now = residentMiB ();
			state.counters[i == 0 ? "first_MiB" : "editor" + std::to_string (i + 1) + "_MiB"] = now - last;
			last = now;
		}
		editors.clear ();
		state.counters["left_after_close_MiB"] = residentMiB () - start;
	}
}
BENCHMARK (ResidentMemory)->Iterations (1)->Unit (benchmark::kMillisecond);

void ResidentMemoryDescriptions (benchmark::State& state)
{
	BenchController controller;
	for (auto _ : state)
	{
		std::vector<UIDescription*> descriptions;
		std::vector<CView*> views;
		double last = residentMiB ();
		const double start = last;
		for (int i = 0; i < 4; ++i)
		{
			auto* d = new UIDescription (CResourceDescription ("PluginGUI.uidesc"));
			CView* view = d->parse () ? d->createView ("Editor", &controller) : nullptr;
			if (!view)
				state.SkipWithError ("the template does not build");
			descriptions.push_back (d);
			views.push_back (view);
			const double now = residentMiB ();
			state.counters[i == 0 ? "first_MiB" : "description" + std::to_string (i + 1) + "_MiB"] = now - last;
			last = now;
		}
		for (auto* v : views)
			if (v)
				v->forget ();
		for (auto* d : descriptions)
			d->forget ();
		state.counters["left_after_close_MiB"] = residentMiB () - start;
	}
}
BENCHMARK (ResidentMemoryDescriptions)->Iterations (1)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN ();
