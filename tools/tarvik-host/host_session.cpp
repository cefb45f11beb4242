/*
 * Wraps a JUCE-hosted VST3 instance. The constructor checks the bundle's shape on disk, loads the
 * first audio class and creates it. scan and the parameter and preset lookups read from the
 * instance and, for flags and step counts, from the VST3 edit controller reached through JUCE's
 * extensions. A render calls prepare, which tries layouts in a fixed order, applies the program
 * and values, settles them, pumps blocks between a RenderIO and processBlock, then releases. The
 * prepared flag pairs each prepare with one releaseResources call.
 */
#include "host_session.h"

#include "names.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace tarvik::host {

namespace {

std::string str(const juce::String& s) { return s.toStdString(); }

// Accepts only text that strtod consumes to the end and that gives a finite value: "12.5" gives
// 12.5, while "12 dB", empty text and "inf" give nullopt.
std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// True only for a non-empty run of ASCII digits, so "123" is tried as a decimal id while "-1" and
// "0x1F" are not.
bool isAllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
}

juce::AudioChannelSet channelSet(int channels)
{
    // Any count other than 1 maps to stereo.
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// One input bus and one output bus, each mono or stereo as the layout says; MonoStereo gives a
// mono input and a stereo output.
juce::AudioProcessor::BusesLayout busesFor(Layout layout)
{
    const auto ch = channelsOf(layout);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(channelSet(ch.inputs));
    buses.outputBuses.add(channelSet(ch.outputs));
    return buses;
}

// The plug-in's own parameter records, read through its edit controller.
std::map<std::uint32_t, Steinberg::Vst::ParameterInfo> controllerParameterInfos(juce::AudioPluginInstance& plugin)
{
    // The VST3 component is reached only through JUCE's extensions visitor; for other clients the
    // pointer stays null and an empty map is returned.
    struct Visitor : juce::ExtensionsVisitor {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    plugin.getExtensions(visitor);

    std::map<std::uint32_t, Steinberg::Vst::ParameterInfo> infos;
    if (visitor.component == nullptr)
        return infos;
    // When the component does not answer the IEditController query, the map is empty and callers
    // fall back to JUCE's own parameter data.
    Steinberg::FUnknownPtr<Steinberg::Vst::IEditController> controller(visitor.component);
    if (!controller)
        return infos;
    const auto count = controller->getParameterCount();
    for (Steinberg::int32 i = 0; i < count; ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk)
            infos[info.id] = info;
    }
    return infos;
}

}  // namespace

JuceScope::JuceScope() : juce(std::make_unique<juce::ScopedJuceInitialiser_GUI>()) {}

JuceScope::~JuceScope() = default;

LayoutChannels channelsOf(Layout layout)
{
    switch (layout) {
    case Layout::Mono: return {1, 1};
    case Layout::MonoStereo: return {1, 2};
    case Layout::Stereo: return {2, 2};
    case Layout::StereoMono: return {2, 1};
    }
    // Reached only for a value outside the four enumerators.
    return {2, 2};
}

std::string layoutName(Layout layout)
{
    switch (layout) {
    case Layout::Mono: return "mono";
    case Layout::MonoStereo: return "mono-stereo";
    case Layout::Stereo: return "stereo";
    case Layout::StereoMono: return "stereo-mono";
    }
    return "?";
}

std::optional<Layout> parseLayout(const std::string& text)
{
    // Exact match against layoutName, so only the four lower-case names are accepted.
    for (Layout l : {Layout::Mono, Layout::MonoStereo, Layout::Stereo, Layout::StereoMono})
        if (text == layoutName(l))
            return l;
    return std::nullopt;
}

void LevelMeter::add(const juce::AudioBuffer<float>& buffer, int channels, int n)
{
    for (int ch = 0; ch < channels; ++ch) {
        const float* data = buffer.getReadPointer(ch);
        for (int i = 0; i < n; ++i) {
            const float x = data[i];
            // Non-finite samples are counted but kept out of sum, peak and count, so a single NaN
            // does not turn the whole RMS into NaN.
            if (!std::isfinite(x)) {
                ++nonFinite;
                continue;
            }
            // Subnormals are counted and still measured.
            if (std::fpclassify(x) == FP_SUBNORMAL)
                ++subnormal;
            // Squares add up in double so precision holds over long renders.
            sum += static_cast<double>(x) * x;
            peak = std::max(peak, static_cast<double>(std::fabs(x)));
            ++count;
        }
    }
}

Levels LevelMeter::levels() const
{
    Levels levels;
    levels.nonFinite = nonFinite;
    levels.subnormal = subnormal;
    // RMS pools every finite sample of every channel: two channels of 100 samples give count 200.
    // No samples or no energy gives -inf dB, and a peak of 0.5 gives about -6.02 dB.
    const double rms = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    const double minusInf = -std::numeric_limits<double>::infinity();
    levels.rmsDb = rms > 0.0 ? 20.0 * std::log10(rms) : minusInf;
    levels.peakDb = peak > 0.0 ? 20.0 * std::log10(peak) : minusInf;
    return levels;
}

Levels measure(const juce::AudioBuffer<float>& buffer)
{
    LevelMeter meter;
    // The whole buffer, every channel, in one pass.
    meter.add(buffer, buffer.getNumChannels(), buffer.getNumSamples());
    return meter.levels();
}

std::optional<SampleAt> firstNonFinite(const juce::AudioBuffer<float>& buffer, int channels, int n)
{
    std::optional<SampleAt> first;
    for (int ch = 0; ch < channels; ++ch) {
        const float* data = buffer.getReadPointer(ch);
        // Later channels are searched only before the frame already found, so the earliest frame
        // wins and a tie keeps the lower channel: NaN at frame 7 of channel 0 and frame 3 of
        // channel 1 gives frame 3, channel 1.
        const int end = first ? first->frame : n;  // a later channel must be earlier to count
        for (int i = 0; i < end; ++i) {
            if (!std::isfinite(data[i])) {
                first = SampleAt{i, ch, data[i]};
                break;
            }
        }
    }
    return first;
}

std::string describeNonFinite(const SampleAt& sample, std::int64_t firstFrame)
{
    // A block starting at frame 4096 with a NaN at frame 10 of channel 0 gives "the sample at
    // frame 4106 of channel 1 is NaN".
    return "the sample at frame " + std::to_string(firstFrame + sample.frame) + " of channel "
           + std::to_string(sample.channel + 1) + " is " + (std::isnan(sample.value) ? "NaN" : "infinite");
}

std::string formatDb(double db)
{
    // Two decimals for finite values, otherwise a signed infinity text.
    if (!std::isfinite(db))
        return db < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", db);
    return text;
}

HostSession::HostSession(const std::string& bundlePath)
{
    // A live MessageManager shows that a JuceScope exists; without one, JUCE hosting cannot run.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        throw HostError("internal: no JuceScope");
    if (bundlePath.empty())
        throw HostError("no bundle given");
    // A relative path is resolved against the working directory.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(bundlePath));
    if (!bundle.exists())
        throw HostError("no such bundle: " + bundlePath);
    if (!bundle.isDirectory() || !bundle.hasFileExtension(".vst3"))
        throw HostError("not a VST3 module: " + bundlePath + " is not a folder named *.vst3");

    // A Linux bundle holds Contents/<arch>-linux/<name>.so.
    bool hasBinary = false;
    // Any architecture folder counts, but the binary must share the bundle's base name: Foo.vst3
    // needs Contents/x86_64-linux/Foo.so or the like.
    for (const auto& archDir : bundle.getChildFile("Contents").findChildFiles(juce::File::findDirectories, false, "*-linux"))
        if (archDir.getChildFile(bundle.getFileNameWithoutExtension() + ".so").existsAsFile())
            hasBinary = true;
    if (!hasBinary)
        throw HostError("not a VST3 module: " + bundlePath + " has no Contents/<arch>-linux/"
                        + str(bundle.getFileNameWithoutExtension()) + ".so");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
        throw HostError("not a VST3 module: " + bundlePath + " could not be loaded or offers no audio class");
    // Only the first class found is loaded; classCount tells how many the module offered.
    desc = *found[0];
    classCount = found.size();

    juce::String error;
    // The rate and block size here are initial values; prepare sets the ones a render uses.
    instance = format.createInstanceFromDescription(desc, 44100.0, 1024, error);
    if (instance == nullptr)
        throw HostError("cannot create '" + str(desc.name) + "' from " + bundlePath
                        + (error.isNotEmpty() ? ": " + str(error) : std::string()));
}

HostSession::~HostSession()
{
    // release itself does nothing unless a prepare is still in force.
    if (instance != nullptr)
        release();
}

ScanInfo HostSession::scan()
{
    ScanInfo info;
    info.classCount = classCount;
    info.name = str(desc.name);
    info.vendor = str(desc.manufacturerName);
    info.category = str(desc.category);
    info.version = str(desc.version);
    info.uid = str(desc.createIdentifierString());
    info.isInstrument = desc.isInstrument;
    info.acceptsMidi = instance->acceptsMidi();
    info.latencySamples = instance->getLatencySamples();
    info.tailSeconds = instance->getTailLengthSeconds();

    // Inputs are listed before outputs, each in bus order.
    for (bool isInput : {true, false})
        for (int i = 0; i < instance->getBusCount(isInput); ++i)
            if (auto* bus = instance->getBus(isInput, i))
                info.buses.push_back({isInput, str(bus->getName()), bus->getNumberOfChannels()});

    // Asks about each of the four layouts without changing the one in use.
    for (Layout l : {Layout::Mono, Layout::MonoStereo, Layout::Stereo, Layout::StereoMono})
        info.layouts.emplace_back(l, instance->checkBusesLayoutSupported(busesFor(l)));

    const auto infos = controllerParameterInfos(*instance);
    auto* bypass = instance->getBypassParameter();
    const auto& params = instance->getParameters();
    for (int i = 0; i < params.size(); ++i) {
        auto* p = params[i];
        ParameterInfo pi;
        pi.index = i;
        pi.id = parameterId(*p);
        pi.name = str(p->getName(128));
        pi.units = str(p->getLabel());
        pi.defaultNormalized = p->getDefaultValue();
        pi.defaultText = str(p->getText(pi.defaultNormalized, 64));
        pi.minText = str(p->getText(0.0f, 64));
        pi.maxText = str(p->getText(1.0f, 64));
        pi.automatable = p->isAutomatable();
        pi.isBypass = (p == bypass);
        // The controller's step count and flags take precedence when the id is found there.
        if (auto it = infos.find(pi.id); it != infos.end()) {
            const auto flags = it->second.flags;
            pi.steps = it->second.stepCount;
            pi.readOnly = (flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0;
            pi.isProgramChange = (flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0;
            pi.isList = (flags & Steinberg::Vst::ParameterInfo::kIsList) != 0;
        } else {
            // Without controller data, JUCE's default step count means continuous (0); otherwise
            // steps is one less than the number of values, as in VST3's stepCount, so a
            // three-value switch gives 2.
            pi.steps = p->getNumSteps() == juce::AudioProcessor::getDefaultNumParameterSteps() ? 0 : p->getNumSteps() - 1;
        }
        info.parameters.push_back(pi);
    }

    const auto names = presetNames();
    // Program and menu names are pushed in pairs, so both vectors have one entry per index below
    // names.count().
    for (int i = 0; i < names.count(); ++i) {
        info.programs.push_back(names.programName(i));
        info.programMenuNames.push_back(names.menuName(i));
    }
    return info;
}

std::uint32_t HostSession::parameterId(const juce::AudioProcessorParameter& parameter) const
{
    // A hosted parameter's ID string is read as an integer to give the VST3 id; otherwise the
    // position in the list is used.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
        return static_cast<std::uint32_t>(hosted->getParameterID().getLargeIntValue());
    return static_cast<std::uint32_t>(parameter.getParameterIndex());
}

juce::AudioProcessorParameter* HostSession::findParameter(const std::string& key)
{
    const auto& params = instance->getParameters();
    // Tried in order: decimal id, 0x-prefixed hex id, then name by looseKey. A digit-only key that
    // matches no id still falls through to the name search, so a parameter named "2" can be found.
    if (isAllDigits(key)) {
        for (auto* p : params)
            if (std::to_string(parameterId(*p)) == key)
                return p;
    }
    if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
        // The digits after the prefix are read as hex: "0x10" matches id 16.
        const auto id = std::strtoul(key.c_str() + 2, nullptr, 16);
        for (auto* p : params)
            if (parameterId(*p) == id)
                return p;
    }
    const auto wanted = looseKey(key);
    for (auto* p : params)
        if (looseKey(str(p->getName(128))) == wanted)
            return p;
    throw HostError("unknown parameter '" + key + "' (see the scan command for ids and names)");
}

float HostSession::normalizedFor(juce::AudioProcessorParameter& parameter, const std::string& text)
{
    const auto name = str(parameter.getName(128));
    const auto infos = controllerParameterInfos(*instance);
    const auto it = infos.find(parameterId(parameter));
    // steps and the list flag come only from the controller; without its record the parameter is
    // treated as a plain number.
    const int steps = it != infos.end() ? it->second.stepCount : 0;
    const bool isList = it != infos.end() && (it->second.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0;
    // Read-only parameters are refused before any parsing.
    if (it != infos.end() && (it->second.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) != 0)
        throw HostError(name + " is read-only (an output of the plug-in)");
    const auto number = parseNumber(text);

    if (isList && steps > 0) {
        // An entry index or an entry's text.
        if (number) {
            const double index = *number;
            // Only whole indices 0 .. steps are taken; with steps 4 the valid indices are 0 to 4.
            if (index != std::floor(index) || index < 0 || index > steps)
                throw HostError("value '" + text + "' is not an entry index 0.." + std::to_string(steps) + " of " + name);
            // Index k maps to k/steps: index 2 with steps 4 gives 0.5.
            return static_cast<float>(index / steps);
        }
        // Entry texts are compared by looseKey at each of the steps+1 normalized positions.
        for (int k = 0; k <= steps; ++k) {
            const float v = static_cast<float>(k) / static_cast<float>(steps);
            if (looseKey(str(parameter.getText(v, 128))) == looseKey(text))
                return v;
        }
        throw HostError("'" + text + "' is not an entry of " + name);
    }

    if (!number)
        throw HostError("value '" + text + "' for " + name + " is not a number");

    // The plug-in's own texts for both ends give the range in its units.
    const auto lo = parseNumber(str(parameter.getText(0.0f, 64)).substr(0, 64));
    const auto hi = parseNumber(str(parameter.getText(1.0f, 64)).substr(0, 64));
    if (lo && hi) {
        const double a = std::min(*lo, *hi);
        const double b = std::max(*lo, *hi);
        // A relative tolerance lets a value typed at an end pass despite rounding in the printed
        // text: for a range of 0 .. 100 the slack is 1e-7.
        const double slack = 1e-9 * std::max(1.0, b - a);
        if (*number < a - slack || *number > b + slack)
            throw HostError("value " + text + " is outside the range of " + name + " ("
                            + str(parameter.getText(0.0f, 64)) + " .. " + str(parameter.getText(1.0f, 64)) + ")");
    }
    const float v = parameter.getValueForText(juce::String(text));
    // The plug-in's own conversion is checked too, allowing a small tolerance, and the result is
    // clamped into 0 .. 1.
    if (!std::isfinite(v) || v < -1e-6f || v > 1.0f + 1e-6f)
        throw HostError("value " + text + " is outside the range of " + name);
    return std::clamp(v, 0.0f, 1.0f);
}

std::string HostSession::valueText(juce::AudioProcessorParameter& parameter)
{
    return str(parameter.getText(parameter.getValue(), 64));
}

juce::AudioProcessorParameter* HostSession::presetMenuParameter()
{
    const auto infos = controllerParameterInfos(*instance);
    for (auto* p : instance->getParameters()) {
        // A parameter qualifies only with the loose name "presets", a controller record, the list
        // flag set, the program-change flag clear and at least one step; the first in parameter
        // order wins.
        if (looseKey(str(p->getName(128))) != "presets")
            continue;
        const auto it = infos.find(parameterId(*p));
        if (it == infos.end())
            continue;
        const auto flags = it->second.flags;
        if ((flags & Steinberg::Vst::ParameterInfo::kIsList) != 0
            && (flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) == 0 && it->second.stepCount > 0)
            return p;
    }
    return nullptr;
}

PresetNames HostSession::presetNames()
{
    std::vector<std::string> programs;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        programs.push_back(str(instance->getProgramName(i)));
    std::vector<std::string> entries;
    if (auto* menu = presetMenuParameter()) {
        // steps is positive because presetMenuParameter requires it, so the entries k/steps run
        // from 0 to 1 over steps+1 texts.
        const int steps = controllerParameterInfos(*instance).at(parameterId(*menu)).stepCount;
        for (int k = 0; k <= steps; ++k)
            entries.push_back(str(menu->getText(static_cast<float>(k) / static_cast<float>(steps), 128)));
    }
    return PresetNames(std::move(programs), entries);
}

std::optional<int> HostSession::findProgram(const std::string& key)
{
    return presetNames().find(key);
}

Layout HostSession::prepare(double sampleRate, int maxBlockSize, Layout wanted, std::string* note)
{
    // Written as a negated range so a NaN rate is refused too. Both checks run before release, so
    // a bad argument leaves an earlier prepare in force.
    if (!(sampleRate >= 1000.0 && sampleRate <= 768000.0))
        throw HostError("sample rate out of range (1000 .. 768000 Hz)");
    if (maxBlockSize < 1 || maxBlockSize > 65536)
        throw HostError("block size out of range (1 .. 65536)");
    // Resources from an earlier prepare are released before the bus layout changes.
    release();

    std::optional<Layout> chosen;
    // The requested layout first, then stereo, mono-to-stereo and mono; StereoMono is tried only
    // when requested. The first layout the instance accepts is kept.
    for (Layout candidate : {wanted, Layout::Stereo, Layout::MonoStereo, Layout::Mono}) {
        if (instance->setBusesLayout(busesFor(candidate))) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        throw HostError("the plug-in accepts none of the mono and stereo layouts");
    if (note != nullptr)
        *note = *chosen == wanted ? std::string()
                                  : "the plug-in refused " + layoutName(wanted) + "; using " + layoutName(*chosen);

    // Marks the processing as offline, with no realtime deadline.
    instance->setNonRealtime(true);
    instance->prepareToPlay(sampleRate, maxBlockSize);
    prepared = true;
    return *chosen;
}

void HostSession::selectProgram(int index)
{
    if (index < 0 || index >= instance->getNumPrograms())
        throw HostError("unknown preset index " + std::to_string(index));
    instance->setCurrentProgram(index);
}

void HostSession::setParameter(juce::AudioProcessorParameter& parameter, float normalized)
{
    // Clamped into 0 .. 1 before being sent.
    parameter.setValueNotifyingHost(std::clamp(normalized, 0.0f, 1.0f));
}

void HostSession::processBlock(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    // Each block gets an empty MIDI buffer; a bypassed block goes through the plug-in's bypass
    // processing instead.
    juce::MidiBuffer midi;
    if (bypassed)
        instance->processBlockBypassed(buffer, midi);
    else
        instance->processBlock(buffer, midi);
}

void HostSession::release()
{
    // releaseResources runs only when a prepare is outstanding, so calling this twice is harmless.
    if (prepared) {
        instance->releaseResources();
        prepared = false;
    }
}

void HostSession::settle()
{
    // A full save and restore of the state; render calls it only when something was set, since
    // each call serializes the whole state.
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

RenderResult HostSession::render(const juce::AudioBuffer<float>& input, const RenderOptions& options)
{
    // The whole buffer in, the whole output kept.
    struct Memory : RenderIO {
        const juce::AudioBuffer<float>& input;
        juce::AudioBuffer<float>& output;
        int in = 0;
        int out = 0;
        Memory(const juce::AudioBuffer<float>& i, juce::AudioBuffer<float>& o) : input(i), output(o) {}
        void start(Layout layout) override
        {
            output.setSize(channelsOf(layout).outputs, input.getNumSamples());
            output.clear();
        }
        void readInput(juce::AudioBuffer<float>& block, int n) override
        {
            for (int c = 0; c < input.getNumChannels(); ++c)
                block.copyFrom(c, 0, input, c, in, n);
            in += n;
        }
        void writeOutput(const juce::AudioBuffer<float>& block, int n) override
        {
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom(c, out, block, c, 0, n);
            out += n;
        }
    };
    // Checked here as well because Memory's readInput copies every channel of the input into the
    // block.
    if (input.getNumChannels() < 1 || input.getNumChannels() > 2)
        throw HostError("the input has " + std::to_string(input.getNumChannels()) + " channels; 1 or 2 are rendered");
    juce::AudioBuffer<float> output;
    Memory io(input, output);
    auto result = render(input.getNumSamples(), input.getNumChannels(), io, options);
    // Memory has filled the local buffer during the render; it is moved into the result.
    result.output = std::move(output);
    return result;
}

RenderResult HostSession::render(std::int64_t total, int inputChannels, RenderIO& io, const RenderOptions& options)
{
    if (inputChannels < 1 || inputChannels > 2)
        throw HostError("the input has " + std::to_string(inputChannels) + " channels; 1 or 2 are rendered");
    if (total < 0)
        throw HostError("internal: negative length");
    RenderResult result;
    // prepare may choose a layout other than the one requested; everything below uses
    // result.layout.
    result.layout = prepare(options.sampleRate, options.blockSize, options.layout, &result.layoutNote);

    // Program, fixed values and the automations' start values are in force from
    // the first sample: set, then saved and restored, which the plug-in applies
    // without its parameter glide.
    if (options.program)
        selectProgram(*options.program);
    for (const auto& [parameter, value] : options.sets)
        setParameter(*parameter, value);
    for (const auto& a : options.automations)
        setParameter(*a.parameter, a.fromNormalized);
    // Only when something was set, since settle saves and reloads the whole state.
    if (options.program || !options.sets.empty() || !options.automations.empty())
        settle();

    // start runs after prepare has fixed the layout and before the first readInput.
    io.start(result.layout);
    const auto ch = channelsOf(result.layout);
    const int block = options.blockSize;
    // work has as many channels as the wider side because the plug-in processes in place:
    // mono-to-stereo reads channel 0 and writes channels 0 and 1.
    const int width = std::max(ch.inputs, ch.outputs);
    juce::AudioBuffer<float> in(inputChannels, block);
    juce::AudioBuffer<float> work(width, block);
    // Ceiling division: 1000 frames in blocks of 256 give 4 blocks, the last of 232 frames.
    const std::int64_t blocks = (total + block - 1) / block;
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int64_t start = b * block;
        const int n = static_cast<int>(std::min<std::int64_t>(block, total - start));

        // Linear automation: the first block gets FROM, the last TO.
        const float t = blocks > 1 ? static_cast<float>(static_cast<double>(b) / static_cast<double>(blocks - 1)) : 0.0f;
        for (const auto& a : options.automations)
            setParameter(*a.parameter, a.fromNormalized + (a.toNormalized - a.fromNormalized) * t);

        io.readInput(in, n);
        // With avoidReallocating set, a short last block does not reallocate; clear drops the
        // previous block's output from every channel.
        work.setSize(width, n, false, false, true);
        work.clear();
        if (ch.inputs == 1) {
            // Mono input: the mean of the source channels.
            const float scale = 1.0f / static_cast<float>(inputChannels);
            for (int c = 0; c < inputChannels; ++c)
                work.addFrom(0, 0, in, c, 0, n, scale);
        } else {
            work.copyFrom(0, 0, in, 0, 0, n);
            // For a stereo layout a mono source is copied into both channels, since the min picks
            // channel 0 again.
            work.copyFrom(1, 0, in, std::min(1, inputChannels - 1), 0, n);
        }

        processBlock(work, options.bypass);
        io.writeOutput(work, n);
    }
    // Leaves the instance unprepared after the last block.
    release();
    return result;
}

StateReport HostSession::stateRoundTrip()
{
    StateReport report;
    const auto& params = instance->getParameters();
    const auto infos = controllerParameterInfos(*instance);
    // With a controller record, writable means neither read-only nor program change; without one,
    // JUCE's automatable flag decides.
    auto writable = [&](juce::AudioProcessorParameter* p) {
        const auto it = infos.find(parameterId(*p));
        if (it == infos.end())
            return p->isAutomatable();
        const auto flags = it->second.flags;
        return (flags & (Steinberg::Vst::ParameterInfo::kIsReadOnly | Steinberg::Vst::ParameterInfo::kIsProgramChange)) == 0;
    };

    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    report.savedBytes = saved.getSize();
    // The IComponent child holds the component state as base64; its decoded size is reported, and
    // stays 0 when the saved block is not in that XML form.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize())))
        if (auto* component = xml->getChildByName("IComponent")) {
            juce::MemoryBlock bytes;
            if (bytes.fromBase64Encoding(component->getAllSubText()))
                report.componentBytes = bytes.getSize();
        }

    std::vector<float> before;
    for (auto* p : params)
        before.push_back(p->getValue());

    // Change every value the host may write to something else.
    for (auto* p : params)
        if (writable(p))
            setParameter(*p, p->getValue() < 0.5f ? 0.75f : 0.25f);

    juce::MemoryBlock changed;
    instance->getStateInformation(changed);
    report.changedBytes = changed.getSize();
    // The changed state is taken before restoring, so it shows whether parameter changes reach the
    // saved state at all.
    report.changeAltersState = !(changed == saved);

    // Restores the first save; the checks below compare against that save and the values read
    // before the change.
    instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));

    report.valuesRestored = true;
    for (int i = 0; i < params.size(); ++i) {
        auto* p = params[i];
        // The 1e-6 tolerance absorbs float rounding on the way through the state.
        if (writable(p) && std::fabs(p->getValue() - before[static_cast<std::size_t>(i)]) > 1e-6f) {
            report.valuesRestored = false;
            report.mismatches.push_back(str(p->getName(128)));
        }
    }

    juce::MemoryBlock resaved;
    instance->getStateInformation(resaved);
    report.resavedBytes = resaved.getSize();
    // Byte-for-byte equality of the re-save with the first save.
    report.identical = resaved == saved;
    return report;
}

}  // namespace tarvik::host
