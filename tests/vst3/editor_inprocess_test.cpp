// The editor inside the plug-in object, headless: the VST3 connector, the
// update handlers and the editor view opened offscreen with the operations
// that attached uses. Every road a value takes between the editor, the core,
// the controller and the host.
#include "plugineditor.h"
#include "vst3connectors.h"
#include "vst3plugin.h"
#include "vst3updatehandler.h"

#include "plugincore.h"
#include "cxypadex.h"
#include "plugingui.h"
#include "pluginparameter.h"
#include "viewmessagerecord.h"

#include "vstgui/vstgui.h"

#include "messageloop.h"

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstparameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;
using VSTGUI::CControl;

namespace {

struct HostCall
{
    char kind; // 'b'egin, 'p'erform, 'e'nd
    ParamID id;
    ParamValue value;
    bool operator== (const HostCall& o) const { return kind == o.kind && id == o.id && value == o.value; }
};

std::ostream& operator<< (std::ostream& out, const HostCall& c)
{
    return out << c.kind << "(" << c.id << ", " << c.value << ")";
}

class RecordingHandler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (ParamID id) override
    {
        calls.push_back ({'b', id, 0.0});
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue v) override
    {
        calls.push_back ({'p', id, v});
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (ParamID id) override
    {
        calls.push_back ({'e', id, 0.0});
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restarts.push_back (flags);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return 1; }
    uint32 PLUGIN_API release () override { return 1; }

    std::vector<HostCall> callsFor (ParamID id) const
    {
        std::vector<HostCall> out;
        for (const HostCall& c : calls)
            if (c.id == id)
                out.push_back (c);
        return out;
    }
    std::vector<HostCall> calls;
    std::vector<int32> restarts;
};

// Counts the SDK's change notifications of one parameter object.
class CountingDependent : public FObject
{
public:
    void PLUGIN_API update (FUnknown*, int32 message) override
    {
        if (message == IDependent::kChanged)
            ++changes;
    }
    int changes = 0;
};

// A custom view that counts what reaches it.
class CountingView : public ICustomView
{
public:
    void refreshView () override { ++refreshes; }
    void pushValue (double) override { ++pushes; }
    void postMessage (ViewMessageRecord*) override { ++messages; }
    int refreshes = 0;
    int pushes = 0;
    int messages = 0;
};

constexpr int32 kLowGain = 3;
constexpr int32 kPresets = 11;

class EditorInProcess : public ::testing::Test
{
protected:
    VSTGUI::ManualRunLoop runLoop;
    VSTGUI::ScopedRunLoop scoped {&runLoop};
    IPtr<VST3Plugin> plugin;
    RecordingHandler handler;
    PluginEditor* editor = nullptr;
    PluginCore* core = nullptr;

    void SetUp () override
    {
        plugin = owned (new VST3Plugin);
        ASSERT_EQ (plugin->initialize (nullptr), kResultOk);
        plugin->setComponentHandler (&handler);
        core = static_cast<PluginCore*> (plugin->core ());
        IPlugView* view = plugin->createView (ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        editor = static_cast<PluginEditor*> (view);
        open ();
    }
    void TearDown () override
    {
        if (editor)
        {
            close ();
            editor->release ();
        }
        plugin->setComponentHandler (nullptr);
        plugin->terminate ();
    }

    void open (const char* templateName = "Editor")
    {
        std::vector<PluginParameter*>* copies = core->cloneParameters (true);
        const VSTGUI::int32 platformType = VSTGUI::kDefaultNative;
        ASSERT_TRUE (editor->openGUI (templateName, nullptr, copies, platformType, plugin->guiConnector (), nullptr));
        for (PluginParameter* p : *copies)
            delete p;
        delete copies;
        editor->attachUpdateHandlers ();
    }
    void close ()
    {
        editor->detachUpdateHandlers ();
        editor->closeGUI ();
    }

    const std::vector<CControl*>& controlsOf (int32 tag) const
    {
        static const std::vector<CControl*> none;
        VSTGUI::ControlBinding* binding = editor->findBinding (tag);
        return binding ? binding->boundControls : none;
    }
    template <typename T>
    T* controlOf (int32 tag) const
    {
        for (CControl* c : controlsOf (tag))
            if (auto* t = dynamic_cast<T*> (c))
                return t;
        return nullptr;
    }
    VSTGUI::CControl* valueControlOf (int32 tag) const
    {
        for (CControl* c : controlsOf (tag))
            if (!dynamic_cast<VSTGUI::CTextLabel*> (c))
                return c;
        return nullptr;
    }
    std::string fieldText (int32 tag) const
    {
        auto* field = controlOf<VSTGUI::CTextLabel> (tag);
        return field ? std::string (field->getText ()) : std::string ("<no field>");
    }
    // The text of a field for an actual value: the value text of the
    // parameter holding it.
    static std::string textFor (const PluginParameter& parameter, double actual)
    {
        PluginParameter holder (parameter);
        holder.setValueDirect (static_cast<float> (actual));
        return holder.valueText ();
    }
    // The editor's controls show the controller's value of every bound
    // parameter; a field the text of the controller's plain value.
    void expectEditorShowsController (const char* when)
    {
        for (const PluginParameter* p : core->parameterList)
        {
            const int32 tag = p->controlID;
            if (p->valueKind == ValueKind::Meter || !editor->findBinding (tag))
                continue;
            const Parameter* hostSide = plugin->getParameterObject (static_cast<ParamID> (tag));
            ASSERT_NE (hostSide, nullptr) << tag;
            const double normalized = plugin->getParamNormalized (static_cast<ParamID> (tag));
            const double plain = hostSide->toPlain (normalized);
            for (CControl* c : controlsOf (tag))
            {
                if (auto* menu = dynamic_cast<VSTGUI::COptionMenu*> (c))
                    EXPECT_EQ (menu->getValue (), std::round (plain)) << when << ": menu " << tag;
                else if (auto* label = dynamic_cast<VSTGUI::CTextLabel*> (c))
                    EXPECT_EQ (std::string (label->getText ()), textFor (*p, plain)) << when << ": field " << tag;
                else
                    EXPECT_NEAR (c->getValueNormalized (), normalized, 1e-6) << when << ": control " << tag;
            }
        }
    }
    // Every value field shows the value text of its parameter's value as the
    // core holds it (for a gliding parameter, where it glides to). Returns
    // the number of fields checked.
    int expectFieldsShowTheCore (const std::string& when)
    {
        int fields = 0;
        for (const PluginParameter* p : core->parameterList)
        {
            const float held = p->smoothingOn ? p->getTargetValue () : p->getValue ();
            for (CControl* c : controlsOf (p->controlID))
            {
                if (auto* label = dynamic_cast<VSTGUI::CTextLabel*> (c))
                {
                    EXPECT_EQ (std::string (label->getText ()), textFor (*p, held))
                        << when << ": field of " << p->controlName;
                    ++fields;
                }
            }
        }
        return fields;
    }
};

} // namespace

TEST_F (EditorInProcess, KnobEditReachesCoreControllerFieldAndHostAsOneGesture)
{
    CControl* knob = valueControlOf (kLowGain);
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (controlOf<VSTGUI::CTextLabel> (kLowGain), nullptr);
    const std::string before = fieldText (kLowGain);

    auto* counter = new CountingDependent;
    Parameter* parameter = plugin->getParameterObject (kLowGain);
    parameter->addDependent (counter);

    knob->beginEdit ();
    knob->setValueNormalized (0.75f);
    knob->valueChanged ();
    knob->endEdit ();

    const double normalized = static_cast<double> (0.75f);
    const double actual = static_cast<float> (editor->findBinding (kLowGain)->boundParameter.actualFromNormalized (0.75f));
    EXPECT_EQ (core->parameterById (kLowGain)->getTargetValue (), static_cast<float> (actual));
    EXPECT_EQ (plugin->getParamNormalized (kLowGain), normalized);
    EXPECT_EQ (counter->changes, 1); // the update handler was told once
    EXPECT_NE (fieldText (kLowGain), before);
    expectEditorShowsController ("after the edit");
    EXPECT_EQ (handler.calls, (std::vector<HostCall> {{'b', kLowGain, 0}, {'p', kLowGain, normalized}, {'e', kLowGain, 0}}));

    parameter->removeDependent (counter);
    counter->release ();
}

TEST_F (EditorInProcess, PresetFromTheMenuMovesEveryControlAndReachesTheHostAsOneGesture)
{
    auto* menu = controlOf<VSTGUI::COptionMenu> (kPresets);
    ASSERT_NE (menu, nullptr);
    int32 entry = -1;
    for (int32 i = 0; i < menu->getNbEntries (); ++i)
        if (menu->getEntry (i) && std::string (menu->getEntry (i)->getTitle ()) == "EL GUITAR")
            entry = i;
    ASSERT_EQ (entry, 4);

    menu->selectEntry (entry);

    expectEditorShowsController ("after EL GUITAR");
    const uint32_t preset = PluginCore::presetIndexForListEntry (static_cast<uint32_t> (entry));
    for (const PresetValue& pv : core->presetAt (preset)->presetParameters)
    {
        const PluginParameter* p = core->parameterById (pv.controlID);
        if (p && p->valueKind != ValueKind::Meter && !p->presetFlag)
        {
            EXPECT_EQ (p->getTargetValue (), static_cast<float> (pv.value)) << "core " << pv.controlID;
        }
    }
    // On Windows the restart comes from a timer of the UI thread's message loop.
    tarviktest::pumpMessagesUntil ([&] { return !handler.restarts.empty (); });
    EXPECT_EQ (handler.restarts, (std::vector<int32> {kParamValuesChanged}));
    const double sent = static_cast<double> (0.4f);
    EXPECT_EQ (handler.calls, (std::vector<HostCall> {{'b', kPresets, 0}, {'p', kPresets, sent}, {'e', kPresets, 0}}));
}

TEST_F (EditorInProcess, HostAutomationProgramChangeAndRestoredStateMoveTheControls)
{
    // Automation of Low.
    ASSERT_EQ (plugin->setParamNormalized (2, 0.9), kResultOk);
    EXPECT_NEAR (valueControlOf (2)->getValueNormalized (), 0.9, 1e-6);
    expectEditorShowsController ("after automation");

    // A program change: the factory preset list of the controller.
    Parameter* programs = plugin->getParameterObject (presetParameterId);
    ASSERT_NE (programs, nullptr);
    ASSERT_EQ (plugin->setParamNormalized (presetParameterId, programs->toNormalized (4)), kResultOk);
    expectEditorShowsController ("after the program change");

    // A restored project: the component state read into the controller.
    std::vector<double> values;
    for (const PluginParameter* p : core->parameterList)
        values.push_back (p->controlID == kLowGain ? 7.5 : p->controlID == 2 ? 100.0 : p->defaultValue);
    MemoryStream stream;
    IBStreamer writer (&stream, kLittleEndian);
    writer.writeInt64 (0);
    for (double v : values)
        writer.writeDouble (v);
    writer.writeInt16 (0);
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ (plugin->setComponentState (&stream), kResultOk);
    EXPECT_EQ (editor->findBinding (kLowGain)->boundParameter.getValue (), 7.5f);
    expectEditorShowsController ("after the restore");
    EXPECT_TRUE (handler.calls.empty ()); // none of these is an edit of the plug-in
}

// A factory preset chosen in the editor's menu or by the host: every field
// shows the value text of the value the core holds (-20.00, not -19.99), also
// after the editor is opened again; so does a host value that a float would
// put a hair below (High Gain at normalized 0.9: 16.00 dB, not 15.99).
TEST_F (EditorInProcess, FieldsShowTheValuesTheCoreHoldsAfterPresetsAndHostValues)
{
    auto* menu = controlOf<VSTGUI::COptionMenu> (kPresets);
    ASSERT_NE (menu, nullptr);
    ASSERT_EQ (menu->getNbEntries (), static_cast<int32> (PluginCore::presetListEntryCount));
    Parameter* programs = plugin->getParameterObject (presetParameterId);
    ASSERT_NE (programs, nullptr);
    for (int32 entry = 0; entry < menu->getNbEntries (); ++entry)
    {
        const std::string name = menu->getEntry (entry)->getTitle ();
        menu->selectEntry (entry);
        EXPECT_EQ (expectFieldsShowTheCore ("menu " + name), 6);

        // The other way: start from another preset, then the host's program change.
        menu->selectEntry ((entry + 1) % menu->getNbEntries ());
        const uint32_t preset = PluginCore::presetIndexForListEntry (static_cast<uint32_t> (entry));
        ASSERT_EQ (plugin->setParamNormalized (presetParameterId, programs->toNormalized (preset)), kResultOk);
        EXPECT_EQ (expectFieldsShowTheCore ("program " + name), 6);
        expectEditorShowsController (("program " + name).c_str ());
    }

    // SNARE BOTTOM's -20 dB input and -3 dB output, after a reopening too.
    menu->selectEntry (8);
    EXPECT_EQ (fieldText (0), "-20.00 dB");
    EXPECT_EQ (fieldText (6), "-3.00 dB");
    close ();
    open ();
    EXPECT_EQ (fieldText (0), "-20.00 dB");
    EXPECT_EQ (fieldText (6), "-3.00 dB");
    EXPECT_EQ (expectFieldsShowTheCore ("reopened"), 6);

    // A host value.
    constexpr int32 kHighGain = 5;
    ASSERT_EQ (plugin->setParamNormalized (kHighGain, 0.9), kResultOk);
    EXPECT_EQ (fieldText (kHighGain), "16.00 dB");
    EXPECT_EQ (expectFieldsShowTheCore ("High Gain at 0.9"), 6);
    // The editor's own knob holds a float: its 0.9 is a hair below, and so is
    // the value it gives the core, which the field shows.
    CControl* knob = valueControlOf (kHighGain);
    knob->beginEdit ();
    knob->setValueNormalized (0.9f);
    knob->valueChanged ();
    knob->endEdit ();
    EXPECT_EQ (core->parameterById (kHighGain)->getTargetValue (), static_cast<float> (-20.0 + 40.0 * 0.9f));
    EXPECT_EQ (expectFieldsShowTheCore ("High Gain knob at 0.9"), 6);

    // A typed value comes back the same from the plug-in side (through a
    // float normalized value the core would end a hair above -9.97).
    controlOf<VSTGUI::CTextEdit> (kLowGain)->commitText ("-9.97");
    EXPECT_EQ (core->parameterById (kLowGain)->getTargetValue (), -9.97f);
    close ();
    open ();
    EXPECT_EQ (fieldText (kLowGain), "-9.97 dB");
    EXPECT_EQ (expectFieldsShowTheCore ("typed -9.97 dB, reopened"), 6);
}

// A field shows its value rounded to the display precision, exactly as the
// plug-in's string for the host says it: typed values, presets, host values,
// values exactly half-way (away from zero) and negative ones.
TEST_F (EditorInProcess, FieldsShowWhatTheHostStringSays)
{
    constexpr int32 kInput = 0;
    constexpr int32 kLow = 2;
    constexpr int32 kHigh = 4;
    constexpr int32 kOutput = 6;
    auto* menu = controlOf<VSTGUI::COptionMenu> (kPresets);
    ASSERT_NE (menu, nullptr);
    auto type = [&] (int32 tag, const char* text) {
        auto* field = controlOf<VSTGUI::CTextEdit> (tag);
        ASSERT_NE (field, nullptr);
        field->commitText (text);
    };
    // As hosts that keep normalized values in floats do (-20 dB on Input then
    // arrives a hair above).
    auto hostSetsPlain = [&] (int32 tag, double plain) {
        const float normalized = static_cast<float> (plugin->plainParamToNormalized (tag, plain));
        ASSERT_EQ (plugin->setParamNormalized (tag, normalized), kResultOk);
    };
    auto hostSets = [&] (int32 tag, double normalized) {
        ASSERT_EQ (plugin->setParamNormalized (tag, normalized), kResultOk);
    };
    const struct
    {
        const char* what;
        std::function<void ()> act;
        int32 tag;
        const char* shown;
    } cases[] = {
        {"typed 2242.18", [&] { type (kHigh, "2242.18"); }, kHigh, "2242.18 Hz"},
        {"KICK", [&] { menu->selectEntry (6); }, kLowGain, "2.31 dB"},
        {"SNARE TOP", [&] { menu->selectEntry (9); }, kLowGain, "8.17 dB"},
        {"host Input -20", [&] { hostSetsPlain (kInput, -20.0); }, kInput, "-20.00 dB"},
        {"host Output -20", [&] { hostSetsPlain (kOutput, -20.0); }, kOutput, "-20.00 dB"},
        // Exactly half-way (normalized 3/32 is 205.625 Hz, 3/64 is -56.625 dB and
        // -18.125 dB): the host's printf alone would round these to even.
        {"host half-way", [&] { hostSets (kLow, 3.0 / 32.0); }, kLow, "205.63 Hz"},
        {"host half-way, negative", [&] { hostSets (kInput, 3.0 / 64.0); }, kInput, "-56.63 dB"},
        {"host half-way, negative gain", [&] { hostSets (kLowGain, 3.0 / 64.0); }, kLowGain, "-18.13 dB"},
        {"typed half-way", [&] { type (kLow, "453.125"); }, kLow, "453.13 Hz"},
        {"typed half-way, negative", [&] { type (kLowGain, "-13.125"); }, kLowGain, "-13.13 dB"},
        {"typed negative", [&] { type (kLowGain, "-7.006"); }, kLowGain, "-7.01 dB"},
        {"typed a hair below zero", [&] { type (kLowGain, "-0.004"); }, kLowGain, "0.00 dB"},
    };
    for (const auto& c : cases)
    {
        c.act ();
        EXPECT_EQ (fieldText (c.tag), c.shown) << c.what;
        String128 host {};
        ASSERT_EQ (plugin->getParamStringByValue (c.tag, plugin->getParamNormalized (c.tag), host), kResultOk);
        std::string hostText;
        for (int i = 0; host[i] != 0; ++i)
            hostText += static_cast<char> (host[i]);
        const std::string units = core->parameterById (static_cast<uint32_t> (c.tag))->units;
        EXPECT_EQ (hostText + " " + units, fieldText (c.tag)) << c.what;
    }
}

TEST_F (EditorInProcess, MetersFollowTheControllerOnEveryTick)
{
    // The host hands the processor's published meter values to the controller;
    // the editor's timer reads them from there.
    CControl* meterIn = controlOf<VSTGUI::CVuMeter> (7);
    CControl* meterOut = controlOf<VSTGUI::CVuMeter> (8);
    ASSERT_NE (meterIn, nullptr);
    ASSERT_NE (meterOut, nullptr);
    ASSERT_EQ (plugin->setParamNormalized (7, 0.8), kResultOk);
    ASSERT_EQ (plugin->setParamNormalized (8, 0.4), kResultOk);
    EXPECT_EQ (plugin->guiConnector ()->getNormalizedParameterValue (7), 0.8);
    runLoop.advance (1000);
    EXPECT_GT (meterIn->getValue (), meterOut->getValue ());
    EXPECT_GT (meterOut->getValue (), 0.f);
    ASSERT_EQ (plugin->setParamNormalized (7, 0.0), kResultOk);
    ASSERT_EQ (plugin->setParamNormalized (8, 0.0), kResultOk);
    runLoop.advance (5000);
    EXPECT_EQ (meterIn->getValue (), 0.f);
    EXPECT_TRUE (handler.calls.empty ());
}

TEST_F (EditorInProcess, UpdateHandlersAreTiedPerBoundParameterAndUntiedOnClose)
{
    // Tags 0 to 6 and 11 are bound and have parameter objects; the meters are output
    // controls of the editor, bound as well.
    EXPECT_EQ (editor->getNumUpdateHandlers (), 10u);
    close ();
    EXPECT_EQ (editor->getNumUpdateHandlers (), 0u);
    // Nothing is left on the parameters: a change moves nothing and costs nothing.
    ASSERT_EQ (plugin->setParamNormalized (kLowGain, 0.1), kResultOk);
    open ();
    EXPECT_EQ (editor->getNumUpdateHandlers (), 10u);
    EXPECT_NEAR (valueControlOf (kLowGain)->getValueNormalized (), 0.1, 1e-6);

    // A will-change message moves nothing.
    VST3UpdateHandler lone (editor->findBinding (kLowGain), plugin);
    ASSERT_EQ (plugin->setParamNormalized (kLowGain, 0.2), kResultOk);
    valueControlOf (kLowGain)->setValueNormalized (0.f);
    lone.update (nullptr, IDependent::kWillChange);
    EXPECT_EQ (valueControlOf (kLowGain)->getValueNormalized (), 0.f);
    lone.update (nullptr, IDependent::kChanged);
    EXPECT_NEAR (valueControlOf (kLowGain)->getValueNormalized (), 0.2, 1e-6);
    VST3UpdateHandler unbound (nullptr, plugin);
    unbound.update (nullptr, IDependent::kChanged);
}

namespace {

// A core that records the connector's messages.
class CatchingCore : public PluginCore
{
public:
    bool handleMessage (CoreMessage& message) override
    {
        messages.push_back (message);
        return false;
    }
    bool onEditorEdit (uint32_t id, double actual) override
    {
        edits.emplace_back (id, actual);
        return false;
    }
    std::vector<CoreMessage> messages;
    std::vector<std::pair<uint32_t, double>> edits;
};

} // namespace

TEST (GUIPluginConnector, CustomViewControllersAreKeptPerNameAndRePointedAcrossOpenings)
{
    CatchingCore core;
    GUIPluginConnector connector (&core, nullptr);
    CountingView first;
    CountingView second;

    connector.attachCustomView ("Wave", &first);
    connector.attachCustomView ("Wave", &second);
    ASSERT_EQ (core.messages.size (), 2u);
    EXPECT_EQ (core.messages[0].code, static_cast<uint32_t> (CUSTOM_VIEW_ATTACHED));
    EXPECT_EQ (core.messages[0].inText, "Wave");
    EXPECT_EQ (core.messages[0].inData, core.messages[1].inData);
    auto* proxy = static_cast<CustomViewController*> (core.messages[1].inData);
    EXPECT_EQ (proxy->getView (), &second);
    proxy->pushValue (1.0);
    proxy->refreshView ();
    EXPECT_EQ (second.pushes, 1);
    EXPECT_EQ (second.refreshes, 1);

    // The editor closes: the controller stays, its calls go nowhere.
    EXPECT_FALSE (connector.notifyGuiClosing ());
    EXPECT_EQ (core.messages.back ().code, static_cast<uint32_t> (GUI_CLOSING));
    proxy->pushValue (2.0);
    proxy->postMessage (nullptr);
    EXPECT_EQ (first.pushes + second.pushes, 1);
    EXPECT_EQ (first.messages + second.messages, 0);

    // Reopened: the same controller points at the new view.
    connector.attachCustomView ("Wave", &first);
    EXPECT_EQ (core.messages.back ().inData, proxy);
    proxy->pushValue (3.0);
    EXPECT_EQ (first.pushes, 1);

    // Detaching an unknown view sends nothing; the known one clears its controller.
    const size_t sent = core.messages.size ();
    EXPECT_FALSE (connector.detachCustomView (&second));
    EXPECT_EQ (core.messages.size (), sent);
    connector.detachCustomView (&first);
    ASSERT_EQ (core.messages.size (), sent + 1);
    EXPECT_EQ (core.messages.back ().code, static_cast<uint32_t> (CUSTOM_VIEW_DETACHED));
    EXPECT_EQ (core.messages.back ().inData, proxy);
    EXPECT_TRUE (core.messages.back ().inText.empty ());
    EXPECT_EQ (proxy->getView (), nullptr);

    // Sub-controllers keep a map of their own.
    connector.attachSubController ("Wave", &second);
    EXPECT_EQ (core.messages.back ().code, static_cast<uint32_t> (SUB_CONTROLLER_ATTACHED));
    EXPECT_NE (core.messages.back ().inData, proxy);
    connector.detachSubController (&second);
    EXPECT_EQ (core.messages.back ().code, static_cast<uint32_t> (SUB_CONTROLLER_DETACHED));

    EXPECT_FALSE (connector.notifyGuiOpened ());
    EXPECT_FALSE (connector.notifyGuiTimerTick ());
    EXPECT_EQ (core.messages.back ().code, static_cast<uint32_t> (GUI_TIMER_TICK));
}

TEST (GUIPluginConnector, MissingCoreOrControllerAnswersFalseAndZero)
{
    // No core, no controller: nothing is sent or changed, nothing breaks.
    GUIPluginConnector none (nullptr, nullptr);
    CountingView view;
    EXPECT_FALSE (none.attachCustomView ("Wave", &view));
    EXPECT_FALSE (none.notifyGuiOpened ());
    EXPECT_FALSE (none.notifyGuiClosing ());
    EXPECT_FALSE (none.notifyGuiTimerTick ());
    EXPECT_FALSE (none.interceptControlChange (1, 0.5f));
    none.parameterChangedFromGui (1, 2.0, 0.5);
    none.beginParameterGesture (1);
    none.endParameterGesture (1);
    EXPECT_EQ (none.getNormalizedParameterValue (1), 0.0);
    EXPECT_EQ (none.getActualParameterValue (1), 0.0);
    EXPECT_FALSE (none.detachCustomView (&view)); // the map holds it, but there is no core to tell

    // A core without a controller: the core alone takes the edit.
    CatchingCore core;
    GUIPluginConnector coreOnly (&core, nullptr);
    coreOnly.parameterChangedFromGui (1, 2.0, 0.5);
    coreOnly.parameterChangedFromGui (0x20005, 3.0, 1.0);
    EXPECT_EQ (core.edits, (std::vector<std::pair<uint32_t, double>> {{1u, 2.0}, {0x20005u, 3.0}}));
    core.setParameterValue (1, 2.0);
    EXPECT_EQ (coreOnly.getActualParameterValue (1), 2.0);
    EXPECT_EQ (coreOnly.getActualParameterValue (77), 0.0);
    EXPECT_EQ (coreOnly.getNormalizedParameterValue (1), 0.0);
}

namespace {

// Every id's begins equal its ends, and no edit is outside a gesture of its id.
void expectBalancedGestures (const std::vector<HostCall>& calls)
{
    std::map<ParamID, int> open;
    for (const HostCall& c : calls)
    {
        if (c.kind == 'b')
            EXPECT_EQ (open[c.id]++, 0) << "nested begin of " << c.id;
        else if (c.kind == 'e')
            EXPECT_EQ (--open[c.id], 0) << "end without begin of " << c.id;
        else
            EXPECT_EQ (open[c.id], 1) << "edit outside a gesture of " << c.id;
    }
    for (const auto& [id, count] : open)
        EXPECT_EQ (count, 0) << "gesture of " << id << " left open";
}

} // namespace

TEST_F (EditorInProcess, DragTextEntryAndMenuEachReachTheHostAsGestures)
{
    // A drag through the frame's mouse events: begin, rising edits, end.
    CControl* knob = valueControlOf (kLowGain);
    ASSERT_NE (knob, nullptr);
    VSTGUI::CPoint where = knob->getViewSize ().getCenter ();
    knob->localToFrame (where);
    VSTGUI::CFrame* frame = editor->getFrame ();
    VSTGUI::CPoint p = where;
    frame->platformOnMouseDown (p, VSTGUI::CButtonState (VSTGUI::kLButton));
    for (int step = 1; step <= 5; ++step)
    {
        p = VSTGUI::CPoint (where.x, where.y - 10.0 * step);
        frame->platformOnMouseMoved (p, VSTGUI::CButtonState (VSTGUI::kLButton));
    }
    p = VSTGUI::CPoint (where.x, where.y - 50.0);
    frame->platformOnMouseUp (p, VSTGUI::CButtonState (VSTGUI::kLButton));

    std::vector<HostCall> drag = handler.callsFor (kLowGain);
    ASSERT_GE (drag.size (), 3u);
    EXPECT_EQ (drag.front ().kind, 'b');
    EXPECT_EQ (drag.back ().kind, 'e');
    for (size_t i = 1; i + 1 < drag.size (); ++i)
    {
        EXPECT_EQ (drag[i].kind, 'p');
        if (i > 1)
        {
            EXPECT_GT (drag[i].value, drag[i - 1].value);
        }
    }
    EXPECT_GT (drag[drag.size () - 2].value, 0.5);

    // A typed value: one gesture with the normalized value of +6 dB.
    handler.calls.clear ();
    auto* field = controlOf<VSTGUI::CTextEdit> (kLowGain);
    ASSERT_NE (field, nullptr);
    field->commitText ("6");
    EXPECT_EQ (handler.calls, (std::vector<HostCall> {{'b', kLowGain, 0}, {'p', kLowGain, (6.0 + 20.0) / 40.0}, {'e', kLowGain, 0}}));
    EXPECT_EQ (fieldText (kLowGain), "6.00 dB");

    // A menu choice.
    handler.calls.clear ();
    controlOf<VSTGUI::COptionMenu> (kPresets)->selectEntry (3);
    EXPECT_EQ (handler.calls, (std::vector<HostCall> {{'b', kPresets, 0}, {'p', kPresets, static_cast<double> (0.3f)}, {'e', kPresets, 0}}));
}

// A field left untouched while the host changed its value (a program change,
// automation) writes nothing back when it closes; text that gives no new value
// (refused, or the value already set) reaches the host as no gesture at all.
TEST_F (EditorInProcess, FieldsReachTheHostOnlyWithNewValuesTheUserTyped)
{
    constexpr int32 kHigh = 4;
    auto* high = controlOf<VSTGUI::CTextEdit> (kHigh);
    auto* lowGain = controlOf<VSTGUI::CTextEdit> (kLowGain);
    ASSERT_TRUE (high && lowGain);
    VSTGUI::CFrame* frame = editor->getFrame ();
    auto type = [&] (VSTGUI::CTextEdit* field, std::initializer_list<VSTGUI::int32> characters) {
        ASSERT_TRUE (field->openEditor ());
        for (VSTGUI::int32 c : characters)
        {
            VSTGUI::VstKeyCode code;
            code.character = c;
            frame->onKeyDown (code);
        }
        VSTGUI::VstKeyCode enter;
        enter.virt = VSTGUI::VKEY_RETURN;
        frame->onKeyDown (enter);
    };

    // Opened, then a program change and a focus loss.
    const std::string before = fieldText (kHigh);
    ASSERT_TRUE (high->openEditor ());
    Parameter* programs = plugin->getParameterObject (presetParameterId);
    ASSERT_NE (programs, nullptr);
    ASSERT_EQ (plugin->setParamNormalized (presetParameterId, programs->toNormalized (2)), kResultOk); // BASS_AMP: High 1000 Hz
    ASSERT_NE (fieldText (kHigh), before) << "the program leaves High as it is";
    frame->platformOnFocusLost ();
    EXPECT_FALSE (high->isOpen ());
    // Opened, then a host value and Return.
    ASSERT_TRUE (high->openEditor ());
    ASSERT_EQ (plugin->setParamNormalized (kHigh, 0.75), kResultOk);
    ASSERT_TRUE (high->isOpen ());
    VSTGUI::VstKeyCode enter;
    enter.virt = VSTGUI::VKEY_RETURN;
    frame->onKeyDown (enter);
    EXPECT_EQ (plugin->getParamNormalized (kHigh), 0.75);
    expectEditorShowsController ("after the untouched field closed");

    // Refused text and the value Low Gain has.
    ASSERT_EQ (plugin->setParamNormalized (kLowGain, 0.5), kResultOk);
    ASSERT_EQ (fieldText (kLowGain), "0.00 dB");
    type (lowGain, {'a', 'b', 'c'});
    type (lowGain, {0x2212, '5'}); // the Unicode minus
    type (lowGain, {0xFF15});      // a full-width 5
    type (lowGain, {'0'});
    EXPECT_EQ (fieldText (kLowGain), "0.00 dB");
    EXPECT_TRUE (handler.calls.empty ()) << ::testing::PrintToString (handler.calls);

    // A number beyond the range takes the end once; again it changes nothing.
    type (lowGain, {'1', 'e', '3', '0', '9'});
    type (lowGain, {'1', 'e', '3', '0', '9'});
    EXPECT_EQ (handler.calls, (std::vector<HostCall> {{'b', kLowGain, 0}, {'p', kLowGain, 1.0}, {'e', kLowGain, 0}}));
    EXPECT_EQ (fieldText (kLowGain), "20.00 dB");
}

TEST_F (EditorInProcess, ClosingInTheMiddleOfADragEndsTheHostsGesture)
{
    CControl* knob = valueControlOf (kLowGain);
    knob->beginEdit ();
    knob->setValueNormalized (0.7f);
    knob->valueChanged ();
    close (); // the host closes the window while the knob is held
    std::vector<HostCall> calls = handler.callsFor (kLowGain);
    ASSERT_EQ (calls.size (), 3u) << ::testing::PrintToString (handler.calls);
    EXPECT_EQ (calls.back ().kind, 'e');
    EXPECT_EQ (plugin->guiConnector ()->openGestures (kLowGain), 0);

    // The next editor's gestures are whole again.
    open ();
    handler.calls.clear ();
    knob = valueControlOf (kLowGain);
    knob->beginEdit ();
    knob->setValueNormalized (0.2f);
    knob->valueChanged ();
    knob->endEdit ();
    EXPECT_EQ (handler.calls, (std::vector<HostCall> {{'b', kLowGain, 0}, {'p', kLowGain, static_cast<double> (0.2f)}, {'e', kLowGain, 0}}));
}

TEST_F (EditorInProcess, LinkedFollowersHaveGesturesOfTheirOwnAndEditorOnlyTagsStayInside)
{
    close ();
    editor->release ();
    editor = new PluginEditor ("BindingsTest.uidesc", core, plugin->guiConnector (), nullptr, plugin);
    open ();

    auto* root = dynamic_cast<VSTGUI::CViewContainer*> (editor->getFrame ()->getView (0));
    ASSERT_NE (root, nullptr);
    auto* group = dynamic_cast<VSTGUI::CViewContainer*> (root->getView (0));
    ASSERT_NE (group, nullptr);
    std::map<int32, CControl*> groupControls;
    for (VSTGUI::uint32 i = 0; i < group->getNbViews (); ++i)
        if (auto* c = dynamic_cast<CControl*> (group->getView (i)))
            groupControls[c->getTag ()] = c;
    ASSERT_TRUE (groupControls.count (40) && groupControls.count (0));

    // Link on, then the user turns Input: the other two knobs follow.
    groupControls[40]->setValue (1.f);
    groupControls[40]->valueChanged ();
    CControl* input = groupControls[0];
    input->beginEdit ();
    input->setValueNormalized (0.3f);
    input->valueChanged ();
    input->endEdit ();
    const double moved = static_cast<double> (0.3f);
    for (ParamID id : {0u, 3u, 5u})
        EXPECT_EQ (handler.callsFor (id), (std::vector<HostCall> {{'b', id, 0}, {'p', id, moved}, {'e', id, 0}})) << id;

    // Editor-only tags (the XY pads, the scale control, the link switch) reach no host.
    for (VSTGUI::uint32 i = 0; i < root->getNbViews (); ++i)
    {
        auto* c = dynamic_cast<CControl*> (root->getView (i));
        if (!c || !(dynamic_cast<VSTGUI::CXYPad*> (c) || c->getTag () == VSTGUI::SCALE_GUI_SIZE))
            continue;
        c->beginEdit ();
        c->setValue (dynamic_cast<VSTGUI::CXYPad*> (c) ? VSTGUI::packXYValue (0.25f, 0.75f) : 1.f);
        c->valueChanged ();
        c->endEdit ();
    }
    for (const HostCall& call : handler.calls)
        EXPECT_NE (plugin->getParameterObject (call.id), nullptr) << call;
    expectBalancedGestures (handler.calls);
}
