// A program change in JUCE's VST3 hosting with no editor open. JUCE offers the
// plug-in a run loop only through an open editor's frame, and after a program
// change its message thread calls nothing more into the plug-in: its own
// parameter values must follow the preset within one turn of its message
// loop, whichever road the change takes.
#include "host_session.h"

#include "plugincore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace tarvik::host;

constexpr std::uint32_t programId = 0x70727374;

juce::AudioProcessorParameter& parameter(HostSession& session, std::uint32_t id)
{
    auto* p = session.findParameter(std::to_string(id));
    if (p == nullptr)
        throw HostError("no parameter " + std::to_string(id));
    return *p;
}

// One turn of JUCE's message loop: long enough for its 60 Hz hand-over of
// values set on other threads.
void turnMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

// The host's values of controls 0..6 and of the "Presets" list must be those
// of the program's preset (normalized over the kernel's ranges, as floats).
void expectPresetValues(HostSession& session, int program)
{
    const PluginCore core;
    const PresetInfo* preset = core.presetAt(static_cast<std::uint32_t>(program));
    ASSERT_NE(preset, nullptr);
    for (const PresetValue& pv : preset->presetParameters) {
        if (pv.controlID > controlID::outputLevel_dB)
            continue;
        const PluginParameter* kp = core.parameterById(pv.controlID);
        ASSERT_NE(kp, nullptr);
        const double expected = std::clamp((pv.value - kp->minValue) / (kp->maxValue - kp->minValue), 0.0, 1.0);
        EXPECT_NEAR(parameter(session, pv.controlID).getValue(), expected, 1e-6) << kp->controlName;
    }
    const double entry = PluginCore::listEntryForPresetIndex(static_cast<std::uint32_t>(program));
    EXPECT_NEAR(parameter(session, controlID::loadPreset).getValue(), entry / 10.0, 1e-6) << "Presets";
}

TEST(ProgramChangeWithoutEditor, JuceValuesFollowThePresetWithinOneLoopTurn)
{
    HostSession session(TARVIK_VST3_BUNDLE);
    session.prepare(48000.0, 512, Layout::Stereo);
    auto& programs = parameter(session, programId);
    const int count = session.plugin().getNumPrograms();
    ASSERT_EQ(count, 11);

    // The roads a JUCE host takes: its program list on the message thread, the
    // program-change parameter set by the host, and the program list from
    // another thread (JUCE hands the value over on its message thread).
    enum class Road { programList, programParameter, programListOffThread };
    const struct {
        Road road;
        int program;
    } cases[] = {
        {Road::programList, 4},           // DRUM_BUSS
        {Road::programList, 2},           // BASS_AMP, back to back
        {Road::programParameter, 7},      // KICK_IN
        {Road::programListOffThread, 10}, // SNARE_TOP
        {Road::programList, 0},           // the defaults again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("program " + std::to_string(c.program));
        switch (c.road) {
        case Road::programList:
            session.selectProgram(c.program);
            break;
        case Road::programParameter:
            session.setParameter(programs, static_cast<float>(c.program) / static_cast<float>(count - 1));
            break;
        case Road::programListOffThread:
            std::thread([&] { session.selectProgram(c.program); }).join();
            break;
        }
        turnMessageLoop();
        expectPresetValues(session, c.program);
        EXPECT_EQ(session.plugin().getCurrentProgram(), c.program);
    }
    session.release();
}

}  // namespace
