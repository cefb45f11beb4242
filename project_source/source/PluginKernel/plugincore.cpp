#include "plugincore.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Identifying values. Hosts and saved sessions key on these: never change them.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}
constexpr uint32_t kPluginCode = fourCharCode("TrVk");
constexpr uint32_t kAaxVendorCode = fourCharCode("TvKv");
constexpr uint32_t kAaxProductCode = fourCharCode("TvKp");
constexpr const char* kClassIdText = "{1DDB191D-AF5B-485C-9CA6-D043DE547011}";
constexpr const char* kDeveloperEmail = "tarvik@example.com";
constexpr const char* kDeveloperUrl = "https://www.example.com/tarvik";
constexpr const char* kViewFactoryName = "AUCocoaViewFactory_DB1CC12890ED4A89BD36CC3372DF4CE7";
// ---------------------------------------------------------------------------

constexpr const char* kLongName = "Tarvik";
constexpr const char* kPluginName = "TRVK";
constexpr const char* kShortName = "TRVK";
constexpr const char* kDeveloperName = "Corimant";
constexpr uint32_t kPluginKind = 0; // an effect

constexpr double kRegistrationRate = 44100.0;
constexpr double kSmoothingTimeMs = 20.0;
constexpr uint32_t kAttributeId = 6;

constexpr const char* kPresetListText =
    "DEFAULT,BASS AMP,BASS DI,DRUM BUSS,EL GUITAR,FEMALE VOX,KICK,MALE VOX,SNARE BOTTOM,SNARE TOP,OH";

// "Presets" list entry -> factory preset of the same name.
constexpr uint32_t kPresetForListEntry[PluginCore::presetListEntryCount] = {
    0,  // DEFAULT      -> "Factory Preset"
    2,  // BASS AMP     -> "BASS_AMP"
    3,  // BASS DI      -> "BASS_DI"
    4,  // DRUM BUSS    -> "DRUM_BUSS"
    5,  // EL GUITAR    -> "EL_GUITAR"
    6,  // FEMALE VOX   -> "FEMALE_VOX"
    7,  // KICK         -> "KICK_IN"
    8,  // MALE VOX     -> "MALE_VOX"
    9,  // SNARE BOTTOM -> "SNARE_BOTTOM"
    10, // SNARE TOP    -> "SNARE_TOP"
    1,  // OH           -> "OH"
};

struct FactoryPreset {
    const char* name;
    // Controls 0..6 and 11, in that order.
    double input, drive, low, lowGain, high, highGain, output, presets;
};

// Values exactly as stored (the Drive of "DRUM_BUSS" lies above its maximum and
// is kept; -0.0 is a negative zero).
constexpr FactoryPreset kFactoryPresets[] = {
    {"Factory Preset", 0.0, 1.0, 500.0, 0.0, 2000.0, 0.0, 0.0, -0.0},
    {"OH", -2.0, 1.47, 20.0, -1.75, 2000.0, 1.74, -2.0, -0.0},
    {"BASS_AMP", -23.510002, 1.9, 752.059998, 4.83, 1000.0, 13.09, 0.0, -0.0},
    {"BASS_DI", -19.049999, 2.1, 767.02002, 3.4, 1956.089966, 9.67, -3.0, -0.0},
    {"DRUM_BUSS", -41.41, 4.37, 1201.119995, 0.130001, 2000.0, 4.93, -5.0, -0.0},
    {"EL_GUITAR", -12.23, 1.55, 1201.119995, 2.950001, 1670.849976, 4.27, -3.0, -0.0},
    {"FEMALE_VOX", -15.299999, 1.95, 500.0, 1.370001, 2000.0, 6.01, -3.0, 1.0},
    {"KICK_IN", -11.98, 1.83, 360.540009, 2.309999, 3469.449951, 1.09, -2.0, 1.0},
    {"MALE_VOX", -15.299999, 1.84, 500.0, -1.52, 2471.639893, 7.34, -3.0, 1.0},
    {"SNARE_BOTTOM", -20.0, 2.39, 2000.0, 19.41, 3816.560059, 5.709999, -3.0, 1.0},
    {"SNARE_TOP", -20.0, 1.79, 1326.339966, 8.169998, 2242.179932, 7.57, -1.700005, 1.0},
};
static_assert(sizeof(kFactoryPresets) / sizeof(kFactoryPresets[0]) == PluginCore::presetListEntryCount);

struct SmoothedControl {
    uint32_t id;
    const char* name;
    const char* units;
    double min, max, defaultValue;
};

constexpr SmoothedControl kSmoothedControls[] = {
    {controlID::inputLevel_dB, "Input", "dB", -60.0, 12.0, 0.0},
    {controlID::saturation, "Drive", "", 0.0, 3.0, 1.0},
    {controlID::lowShelf_fc, "Low", "Hz", 20.0, 2000.0, 500.0},
    {controlID::lowShelfBoostCut_dB, "Low Gain", "dB", -20.0, 20.0, 0.0},
    {controlID::highShelf_fc, "High", "Hz", 1000.0, 5000.0, 2000.0},
    {controlID::highShelfBoostCut_dB, "High Gain", "dB", -20.0, 20.0, 0.0},
    {controlID::outputLevel_dB, "Output", "dB", -60.0, 12.0, 0.0},
};

} // namespace

PluginCore::PluginCore()
{
    longName = kPluginName;
    shortName = kShortName;
    developerName = kDeveloperName;
    kindCode = kPluginKind;
    sideChainInput = false;
    latencySamples = 0;
    tailMs = 0.0;
    endlessTail = true;
    apiIds.aaxVendorCode = kAaxVendorCode;
    apiIds.aaxProductCode = kAaxProductCode;
    apiIds.aaxEffectKey = std::string("aaxDeveloper.") + kShortName;
    apiIds.aaxBundleText = "developer.aax.tarvik.bundleID";
    apiIds.aaxCategory = 1;
    apiIds.pluginCode = kPluginCode;
    apiIds.classIdText = kClassIdText;
    apiIds.sampleAccurateAutomation = false;
    apiIds.automationGranularity = 1;
    apiIds.vst3BundleText = "developer.vst3.tarvik.bundleID";
    apiIds.auBundleText = "developer.au.tarvik.bundleID";

    addChannelFormatPair({ChannelFormat::Mono, ChannelFormat::Mono});
    addChannelFormatPair({ChannelFormat::Mono, ChannelFormat::Stereo});
    addChannelFormatPair({ChannelFormat::Stereo, ChannelFormat::Stereo});
    addAuxChannelFormatPair({ChannelFormat::Mono, ChannelFormat::None});
    addAuxChannelFormatPair({ChannelFormat::Stereo, ChannelFormat::None});

    buildParameters();
    buildFactoryPresets();
}

PluginCore::~PluginCore() = default;

bool PluginCore::buildParameters()
{
    if (!parameterMap.empty())
        return false;

    double* const smoothedVariables[] = {&inputLevel_dB,       &saturation,   &lowShelf_fc,
                                         &lowShelfBoostCut_dB, &highShelf_fc, &highShelfBoostCut_dB,
                                         &outputLevel_dB};
    for (size_t i = 0; i < sizeof(kSmoothedControls) / sizeof(kSmoothedControls[0]); ++i) {
        const SmoothedControl& c = kSmoothedControls[i];
        auto* parameter = new PluginParameter(static_cast<int32_t>(c.id), c.name, c.units, ValueKind::Double,
                                              c.min, c.max, c.defaultValue, Taper::Linear, 2);
        parameter->smoothingOn = true;
        parameter->smoothingTimeMs = kSmoothingTimeMs;
        parameter->bindVariable(smoothedVariables[i], BindingType::Double);
        registerParameter(parameter, kRegistrationRate);
    }

    auto* vuIn = new PluginParameter(controlID::leftVUMeterIn, "VU IN", 10.0, 200.0, MeterMode::Rms, true);
    vuIn->bindVariable(&leftVUMeterIn, BindingType::Float);
    registerParameter(vuIn, kRegistrationRate);

    auto* vuOut = new PluginParameter(controlID::leftVUMeterOut, "VU OUT", 10.0, 200.0, MeterMode::Rms, true);
    vuOut->bindVariable(&leftVUMeterOut, BindingType::Float);
    registerParameter(vuOut, kRegistrationRate);

    auto* presetList = new PluginParameter(controlID::loadPreset, "Presets", kPresetListText, "DEFAULT");
    presetList->bindVariable(&loadPreset, BindingType::Int);
    presetList->presetFlag = true;
    registerParameter(presetList, kRegistrationRate);

    for (const SmoothedControl& c : kSmoothedControls) {
        ExtraAttribute attribute{0x80000000u, kAttributeId};
        setParameterExtraAttribute(c.id, attribute);
    }
    ExtraAttribute meterAttribute{0x08000000u, kAttributeId};
    setParameterExtraAttribute(controlID::leftVUMeterIn, meterAttribute);
    setParameterExtraAttribute(controlID::leftVUMeterOut, meterAttribute);
    ExtraAttribute listAttribute{0x30000000u, kAttributeId};
    setParameterExtraAttribute(controlID::loadPreset, listAttribute);

    buildParameterArrays();
    return true;
}

bool PluginCore::buildFactoryPresets()
{
    uint32_t index = 0;
    for (const FactoryPreset& row : kFactoryPresets) {
        auto preset = std::make_unique<PresetInfo>(index++, row.name);
        initPresetParameters(preset->presetParameters);
        auto& values = preset->presetParameters;
        setPresetParameter(values, controlID::inputLevel_dB, row.input);
        setPresetParameter(values, controlID::saturation, row.drive);
        setPresetParameter(values, controlID::lowShelf_fc, row.low);
        setPresetParameter(values, controlID::lowShelfBoostCut_dB, row.lowGain);
        setPresetParameter(values, controlID::highShelf_fc, row.high);
        setPresetParameter(values, controlID::highShelfBoostCut_dB, row.highGain);
        setPresetParameter(values, controlID::outputLevel_dB, row.output);
        setPresetParameter(values, controlID::loadPreset, row.presets);
        addPreset(preset.release());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Processing

namespace {

bool sameBits(const TubePreSettings& a, const TubePreSettings& b)
{
    const double* x[] = {&a.inputLevel_dB, &a.saturation, &a.skew, &a.outputLevel_dB,
                         &a.lowShelf_fc, &a.lowShelfBoostCut_dB, &a.highShelf_fc, &a.highShelfBoostCut_dB};
    const double* y[] = {&b.inputLevel_dB, &b.saturation, &b.skew, &b.outputLevel_dB,
                         &b.lowShelf_fc, &b.lowShelfBoostCut_dB, &b.highShelf_fc, &b.highShelfBoostCut_dB};
    uint64_t difference = 0;
    for (size_t i = 0; i < sizeof(x) / sizeof(x[0]); ++i)
        difference |= std::bit_cast<uint64_t>(*x[i]) ^ std::bit_cast<uint64_t>(*y[i]);
    return difference == 0;
}

// A bound variable read on its own, in one load of its own width: the smoothing
// pass has just stored it, and a wider load spanning two such stores would have to
// wait for both to land.
inline double boundValue(const double& variable)
{
    return *static_cast<const volatile double*>(&variable);
}

} // namespace

inline void PluginCore::applyPreampSettings(const TubePreSettings& s)
{
    if (preampsInStep) [[likely]] {
        if (sameBits(s, appliedSettings)) [[likely]]
            return;
        // Both preamps hold the previous frame's settings and nothing else touched
        // them: only what differs needs applying.
        leftPreamp.changeSettings(s);
        rightPreamp.changeSettings(s, leftPreamp);
    } else {
        leftPreamp.setSettings(s);
        // The right preamp takes the designs the left one has just made for the same values.
        rightPreamp.setSettings(s, leftPreamp);
    }
    appliedSettings = s;
    preampsInStep = true;
}

bool PluginCore::processFrame(FrameContext& frame)
{
    if (frame.midiQueue)
        frame.midiQueue->deliverEventsAt(frame.frameIndex);
    smoothParameters(*this);

    if (frame.inputChannelCount == 0 || frame.outputChannelCount == 0)
        return false;

    TubePreSettings s;
    s.inputLevel_dB = boundValue(inputLevel_dB);
    s.saturation = boundValue(saturation);
    s.skew = leftPreamp.settings.skew;
    s.outputLevel_dB = boundValue(outputLevel_dB);
    s.lowShelf_fc = boundValue(lowShelf_fc);
    s.lowShelfBoostCut_dB = boundValue(lowShelfBoostCut_dB);
    s.highShelf_fc = boundValue(highShelf_fc);
    s.highShelfBoostCut_dB = boundValue(highShelfBoostCut_dB);
    applyPreampSettings(s);

    const uint32_t in = frame.mainFormats.inputFormat;
    const uint32_t out = frame.mainFormats.outputFormat;
    const double xL = frame.inputFrame[0];
    if (in == ChannelFormat::Stereo && out == ChannelFormat::Stereo) [[likely]] {
        // The two channels run through their preamps in step (each exactly as alone).
        const double xR = frame.inputFrame[1];
        double yL = 0.0;
        double yR = 0.0;
        ClassATubePre::processPair(leftPreamp, xL, rightPreamp, xR, yL, yR);
        frame.outputFrame[0] = static_cast<float>(yL);
        frame.outputFrame[1] = static_cast<float>(yR);
        leftVUMeterIn = static_cast<float>(0.5 * (xL + xR));
        leftVUMeterOut = static_cast<float>(0.5 * (yL + yR));
        return true;
    }

    // The left channel is processed before the layout is examined.
    const double yL = leftPreamp.processSample(xL);
    if (in == ChannelFormat::Mono) {
        if (out == ChannelFormat::Mono) {
            frame.outputFrame[0] = static_cast<float>(yL);
        } else if (out == ChannelFormat::Stereo) {
            frame.outputFrame[0] = static_cast<float>(yL);
            frame.outputFrame[1] = static_cast<float>(yL);
        } else {
            return false;
        }
        leftVUMeterIn = frame.inputFrame[0];
        leftVUMeterOut = frame.outputFrame[0];
        return true;
    }
    return false;
}

bool PluginCore::resetProcessing(ResetSettings& settings)
{
    if (!std::isfinite(settings.sampleRate) || !(settings.sampleRate > 0.0))
        return false;
    sampleRate = settings.sampleRate;
    sampleBits = settings.sampleBits;
    leftPreamp.resetState(settings.sampleRate);
    rightPreamp.resetState(settings.sampleRate);
    preampsInStep = false; // the stages are back in their reset configuration
    return PluginBase::resetProcessing(settings);
}

bool PluginCore::beginBuffer(BufferContext&)
{
    writeAllBoundVariables();
    return true;
}

bool PluginCore::endBuffer(BufferContext&)
{
    readOutputParameters();
    return true;
}

// ---------------------------------------------------------------------------
// Parameter hooks

bool PluginCore::setParameterActual(uint32_t id, double actual, UpdateFlags& flags)
{
    setParameterValue(id, actual);
    onParameterUpdated(id, actual, flags);
    return true;
}

bool PluginCore::setParameterNormalized(uint32_t id, double normalized, UpdateFlags& flags)
{
    const double actual = setParameterNormalizedById(id, normalized, flags.useTaper);
    onParameterUpdated(id, actual, flags);
    return true;
}

bool PluginCore::setModuleLocation(ModuleLocation&)
{
    return true;
}

// ---------------------------------------------------------------------------
// Presets from the editor

uint32_t PluginCore::presetIndexForListEntry(uint32_t listEntry)
{
    return listEntry < presetListEntryCount ? kPresetForListEntry[listEntry] : noPreset;
}

uint32_t PluginCore::listEntryForPresetIndex(uint32_t presetIndex)
{
    for (uint32_t entry = 0; entry < presetListEntryCount; ++entry) {
        if (kPresetForListEntry[entry] == presetIndex)
            return entry;
    }
    return noPreset;
}

uint32_t PluginCore::listEntryFromValue(double actual)
{
    if (std::isnan(actual))
        return noPreset;
    const int64_t entry = saturatingCast<int64_t>(actual);
    if (entry < 0 || entry >= static_cast<int64_t>(presetListEntryCount))
        return noPreset;
    return static_cast<uint32_t>(entry);
}

bool PluginCore::onEditorEdit(uint32_t id, double actual)
{
    if (id != controlID::loadPreset)
        return false;
    const PresetInfo* preset = presetAt(presetIndexForListEntry(listEntryFromValue(actual)));
    if (!preset)
        return false;

    HostRequest request;
    request.code = PUSH_PARAMETER_VALUES;
    for (const PresetValue& entry : preset->presetParameters) {
        if (entry.controlID == controlID::loadPreset)
            continue;
        GuiValueUpdate update;
        update.controlID = entry.controlID;
        update.value = entry.value;
        request.updates.values.push_back(update);
    }
    if (!request.updates.values.empty() && hostConnector)
        hostConnector->postToHost(request);
    return false;
}

// ---------------------------------------------------------------------------
// Hooks without effect

bool PluginCore::handleMessage(CoreMessage&)
{
    return false;
}

bool PluginCore::handleMidiEvent(MidiEventData&)
{
    return true;
}

bool PluginCore::reservedHook()
{
    return true;
}

// ---------------------------------------------------------------------------
// Static descriptor queries

const char* PluginCore::queryLongName() { return kLongName; }
const char* PluginCore::queryPluginName() { return kPluginName; }
const char* PluginCore::queryShortName() { return kShortName; }
uint32_t PluginCore::queryPluginKind() { return kPluginKind; }
uint32_t PluginCore::queryFourCharCode() { return kPluginCode; }
const char* PluginCore::queryClassIdText() { return kClassIdText; }
const char* PluginCore::queryDeveloperName() { return kDeveloperName; }
const char* PluginCore::queryDeveloperEmail() { return kDeveloperEmail; }
const char* PluginCore::queryDeveloperUrl() { return kDeveloperUrl; }
const char* PluginCore::queryViewFactoryName() { return kViewFactoryName; }
