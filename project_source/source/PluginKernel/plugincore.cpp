#include "plugincore.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "preamplanes.h"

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

bool hasNaN(const TubePreSettings& s)
{
    // A pair is unordered when either value is a NaN: one comparison for two
    // values, and '|' of ints to look at all four without a branch.
    return (int{std::isunordered(s.inputLevel_dB, s.saturation)} | int{std::isunordered(s.skew, s.outputLevel_dB)} |
            int{std::isunordered(s.lowShelf_fc, s.lowShelfBoostCut_dB)} |
            int{std::isunordered(s.highShelf_fc, s.highShelfBoostCut_dB)}) != 0;
}

} // namespace

inline void PluginCore::catchUpRightPreamp()
{
    if (rightBehind) [[unlikely]] {
        // The left preamp holds the designs for appliedSettings.
        rightPreamp.changeSettings(appliedSettings, leftPreamp);
        rightBehind = false;
        rightHeldNaN = false;
    }
}

inline void PluginCore::applyPreampSettings(const TubePreSettings& s, bool rightIdle)
{
    if (!rightIdle)
        catchUpRightPreamp();
    if (preampsInStep) [[likely]] {
        if (sameBits(s, appliedSettings)) [[likely]]
            return;
        // Both preamps hold the previous frame's settings and nothing else touched
        // them: only what differs needs applying.
        const bool nanFree = !hasNaN(s);
        if (rightIdle && nanFree && !rightHeldNaN) {
            // The right preamp is not run in this frame and takes the settings later,
            // in one step (see rightBehind).
            leftPreamp.changeSettings(s);
            rightBehind = true;
        } else {
            catchUpRightPreamp();
            leftPreamp.changeSettings(s);
            rightPreamp.changeSettings(s, leftPreamp);
            rightHeldNaN = !nanFree;
        }
    } else {
        catchUpRightPreamp();
        leftPreamp.setSettings(s);
        // The right preamp takes the designs the left one has just made for the same values.
        rightPreamp.setSettings(s, leftPreamp);
        rightHeldNaN = hasNaN(s);
    }
    appliedSettings = s;
    preampsInStep = true;
}

inline bool PluginCore::preampsRunning(bool stereo) const
{
    return leftPreamp.inRunningConfiguration() && (!stereo || rightPreamp.inRunningConfiguration());
}

inline TubePreSettings PluginCore::boundSettings() const
{
    TubePreSettings s;
    s.inputLevel_dB = boundValue(inputLevel_dB);
    s.saturation = boundValue(saturation);
    s.skew = leftPreamp.settings.skew;
    s.outputLevel_dB = boundValue(outputLevel_dB);
    s.lowShelf_fc = boundValue(lowShelf_fc);
    s.lowShelfBoostCut_dB = boundValue(lowShelfBoostCut_dB);
    s.highShelf_fc = boundValue(highShelf_fc);
    s.highShelfBoostCut_dB = boundValue(highShelfBoostCut_dB);
    return s;
}

bool PluginCore::processFrame(FrameContext& frame)
{
    if (frame.midiQueue)
        frame.midiQueue->deliverEventsAt(frame.frameIndex);
    smoothParameters(*this);

    if (frame.inputChannelCount == 0 || frame.outputChannelCount == 0)
        return false;

    applyPreampSettings(boundSettings(), false);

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
        meterSums.add(leftVUMeterIn, leftVUMeterOut);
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
        meterSums.add(leftVUMeterIn, leftVUMeterOut);
        return true;
    }
    return false;
}

bool PluginCore::controlsAtRest(RestWatch& watch) const
{
    if (smoothableParameterCount > maxWatched)
        return false;
    watch.count = 0;
    for (uint32_t i = 0; i < smoothableParameterCount; ++i) {
        const PluginParameter* parameter = smoothableParameters[i];
        if (!parameter->smoothingOn)
            continue; // the smoothing pass leaves it alone
        const float target = parameter->getTargetValue();
        if (!parameter->smootherAtRest(target))
            return false;
        watch.target[watch.count] = &parameter->targetValue;
        watch.bits[watch.count] = std::bit_cast<uint32_t>(target);
        ++watch.count;
    }
    return true;
}

TARVIK_ALWAYS_INLINE bool PluginCore::targetsMoved(const RestWatch& watch)
{
    uint32_t difference = 0;
    for (uint32_t k = 0; k < watch.count; ++k)
        difference |= std::bit_cast<uint32_t>(watch.target[k]->load()) ^ watch.bits[k];
    return difference != 0;
}

bool PluginCore::fillSmoothedLanes()
{
    if (smoothableParameterCount > maxWatched)
        return false;
    smoothedLaneCount = 0;
    for (uint32_t i = 0; i < smoothableParameterCount; ++i) {
        PluginParameter* parameter = smoothableParameters[i];
        if (!parameter->smoothingOn)
            continue; // the smoothing pass leaves it alone
        if (parameter->boundUint32 || parameter->boundInt32 || parameter->boundFloat)
            return false;
        double* const bound = parameter->boundDouble;
        smoothedLanes[smoothedLaneCount++] = {parameter, bound ? bound : &unboundLaneSink};
    }
    return true;
}

inline bool PluginCore::smoothLanes()
{
    bool moved = false;
    const SmoothedLane* const end = smoothedLanes + smoothedLaneCount;
    for (const SmoothedLane* lane = smoothedLanes; lane != end; ++lane) {
        float v = 0.0f;
        if (lane->parameter->smootherStep(v)) {
            *lane->bound = v;
            moved = true;
        }
    }
    return moved;
}

bool PluginCore::processBuffer(BufferContext& buffer)
{
    const uint32_t in = buffer.mainFormats.inputFormat;
    const uint32_t out = buffer.mainFormats.outputFormat;
    const bool stereo = in == ChannelFormat::Stereo && out == ChannelFormat::Stereo;
    const bool monoIn = in == ChannelFormat::Mono && (out == ChannelFormat::Mono || out == ChannelFormat::Stereo);
    const uint32_t inputs = buffer.inputBuffers ? buffer.inputChannelCount : 0;
    const uint32_t outputs = buffer.outputBuffers ? buffer.outputChannelCount : 0;
    const bool auxBuses = (buffer.auxInputBuffers && buffer.auxInputChannelCount > 0) ||
                          (buffer.auxOutputBuffers && buffer.auxOutputChannelCount > 0);
    if (!frameLoopEnabled || apiIds.sampleAccurateAutomation || !(stereo || monoIn) || auxBuses ||
        inputs != channelCountOf(in) || outputs != channelCountOf(out) || !fillSmoothedLanes())
        return PluginBase::processBuffer(buffer);

    std::memset(inputFrameData, 0, sizeof(inputFrameData));
    std::memset(outputFrameData, 0, sizeof(outputFrameData));
    std::memset(auxInputFrameData, 0, sizeof(auxInputFrameData));
    std::memset(auxOutputFrameData, 0, sizeof(auxOutputFrameData));
    const double step = 1.0 / sampleRate;

    beginBuffer(buffer);

    float* const* const inBuffers = buffer.inputBuffers;
    float* const* const outBuffers = buffer.outputBuffers;
    HostTransport* const transport = buffer.transport;
    IMidiEventQueue* const midi = buffer.midiQueue;
    const uint32_t frameCount = buffer.frameCount;
    auto advanceTransport = [transport, step] {
        if (transport) {
            transport->samplePosition += 1;
            transport->timeSeconds += step;
        }
    };

    RestWatch watch;
    bool midiDelivered = false; // for frame i
    bool pending = false;       // frame i's smoothing pass has run, giving moved and s
    bool moved = false;
    TubePreSettings s;
    bool tryRest = true;        // whether frame i may start a stretch at rest
    uint32_t i = 0;
    while (i < frameCount) {
        if (tryRest && !pending && controlsAtRest(watch)) {
            // Every smoothing pass of the stretch would change nothing: the bound
            // variables, and so the settings, stay as they are. The settings are
            // applied once, in the first frame of the stretch, where the frame by
            // frame run applies them first.
            const uint32_t first = i;
            // Stereo: both preamps' stages in their running configuration.
            bool running = false;
#if TARVIK_KERNELMATH_SSE2
            PreampLanes lanes; // running stereo: both preamps in the lanes of SSE2 registers
#endif
            float lastIn[2] = {};
            double lastOutL = 0.0;
            double lastOutR = 0.0;
            // Mono: the left preamp's stages in their running configuration. Its
            // frames are pipelined (see PreampPipeline); a frame's result is written
            // where it belongs.
            bool monoRunning = false;
            PreampPipeline<false> pipeline(leftPreamp);
            PreampPipeline<true> runningPipeline(leftPreamp);
            uint32_t nextMonoResult = first;
            auto emitMono = [&](double yL) {
                const float out = static_cast<float>(yL);
                outBuffers[0][nextMonoResult] = out;
                if (outputs == 2)
                    outBuffers[1][nextMonoResult] = out;
                lastOutL = yL;
                meterSums.addOut(out);
                ++nextMonoResult;
            };
            // A stereo frame's results, written where they belong.
            uint32_t nextResult = first;
            auto emit = [&](double yL, double yR) {
                outBuffers[0][nextResult] = static_cast<float>(yL);
                outBuffers[1][nextResult] = static_cast<float>(yR);
                lastOutL = yL;
                lastOutR = yR;
                meterSums.addOut(static_cast<float>(0.5 * (yL + yR)));
                ++nextResult;
            };
            for (; i < frameCount; ++i) {
                if (midi && !midiDelivered)
                    midi->deliverEventsAt(i);
                midiDelivered = false;
                if (targetsMoved(watch)) [[unlikely]] {
                    midiDelivered = true;
                    break;
                }
                if (i == first) {
                    applyPreampSettings(boundSettings(), !stereo);
                    running = stereo && preampsRunning(true);
                    monoRunning = !stereo && preampsRunning(false);
#if TARVIK_KERNELMATH_SSE2
                    if (running)
                        lanes.take(leftPreamp, rightPreamp);
#endif
                }
                if (stereo) {
                    const float inL = inBuffers[0][i];
                    const float inR = inBuffers[1][i];
                    lastIn[0] = inL;
                    lastIn[1] = inR;
                    meterSums.addIn(static_cast<float>(0.5 * (static_cast<double>(inL) + inR)));
#if TARVIK_KERNELMATH_SSE2
                    // The frame's result comes out three frames later, or when the
                    // stretch ends.
                    if (lanes.holds() && lanes.push(inL, inR, emit)) [[likely]] {
                        advanceTransport();
                        continue;
                    }
#endif
                    double yL = 0.0;
                    double yR = 0.0;
                    if (running)
                        ClassATubePre::processPairWith<true>(leftPreamp, inL, rightPreamp, inR, yL, yR, [](int) {});
                    else
                        ClassATubePre::processPair(leftPreamp, inL, rightPreamp, inR, yL, yR);
                    emit(yL, yR);
                } else {
                    const float inL = inBuffers[0][i];
                    lastIn[0] = inL;
                    meterSums.addIn(inL);
                    // The frame's result comes out three frames later, or when the
                    // stretch ends.
                    if (monoRunning)
                        runningPipeline.push(inL, emitMono);
                    else
                        pipeline.push(inL, emitMono);
                }
                advanceTransport();
            }
            pipeline.drain(emitMono);
            runningPipeline.drain(emitMono);
#if TARVIK_KERNELMATH_SSE2
            if (lanes.holds()) {
                lanes.drain(emit);
                lanes.giveBack();
            }
#endif
            if (i > first) {
                // The last frame's samples and meters, as a frame by frame run leaves them.
                if (stereo) {
                    inputFrameData[0] = lastIn[0];
                    inputFrameData[1] = lastIn[1];
                    outputFrameData[0] = static_cast<float>(lastOutL);
                    outputFrameData[1] = static_cast<float>(lastOutR);
                    leftVUMeterIn = static_cast<float>(0.5 * (static_cast<double>(lastIn[0]) + lastIn[1]));
                    leftVUMeterOut = static_cast<float>(0.5 * (lastOutL + lastOutR));
                } else {
                    inputFrameData[0] = lastIn[0];
                    outputFrameData[0] = static_cast<float>(lastOutL);
                    if (outputs == 2)
                        outputFrameData[1] = outputFrameData[0];
                    leftVUMeterIn = lastIn[0];
                    leftVUMeterOut = outputFrameData[0];
                }
            }
            tryRest = false;
            continue;
        }

        // Frames in which the controls may glide, each with the results processFrame
        // gives it. The run's first frame takes its settings as processFrame does.
        // While each frame's smoothing pass moves some control, the next frame's MIDI
        // delivery, smoothing pass and gains and shelf designs are made during the
        // current frame's preamp work (none of it touches the preamps or reads what
        // they make), in designAhead, which follows the settings state of the left
        // preamp step by step from the run's first frame on. The preamps take from it
        // frame by frame only what their signal path reads, and the rest once, when
        // the run ends. A NaN ends such a run before the frame that brings it (and one
        // the right preamp holds keeps it from starting): the right preamp must then
        // follow every frame (see rightBehind), which the frame by frame application
        // does.
        if (!pending) {
            if (midi && !midiDelivered)
                midi->deliverEventsAt(i);
            moved = smoothLanes();
            s = boundSettings();
        }
        midiDelivered = false;
        pending = false;
        applyPreampSettings(s, !stereo);
        const bool running = preampsRunning(stereo);
        const bool designRun = !rightHeldNaN && !hasNaN(s);
        if (designRun)
            designAhead.takeDesignedState(leftPreamp.settings, leftPreamp);
#if TARVIK_KERNELMATH_SSE2
        PreampLanes lanes; // running stereo: both preamps in the lanes of SSE2 registers
        if (stereo && running)
            lanes.take(leftPreamp, rightPreamp);
#endif
        bool stepped = false; // whether the preamps have taken values from designAhead
        // The settings of the last such step and of the next one, in turn.
        TubePreSettings steps[2];
        uint32_t nextStep = 0;
        for (;;) {
            const bool ahead = designRun && moved && i + 1 < frameCount;
            bool nanAhead = false;
            TubePreSettings& next = steps[nextStep];
            // The next frame's MIDI delivery and smoothing pass come before the
            // preamp work, its level gains and low band after the first triode stage
            // and its high band after the second: so placed, the designs overlap
            // most with the preamp work.
            auto designNext = [&](int stage) {
                if (!ahead)
                    return;
                if (stage < 0) {
                    if (midi)
                        midi->deliverEventsAt(i + 1);
                    moved = smoothLanes();
                    next = boundSettings();
                    nanAhead = hasNaN(next);
                    return;
                }
                if (nanAhead)
                    return;
                if (stage == 0) {
                    designAhead.designLevels(next);
                    designAhead.designLowBand(next);
                } else if (stage == 1) {
                    designAhead.designHighBand(next);
                }
            };
            if (stereo) {
                const float inL = inBuffers[0][i];
                const float inR = inBuffers[1][i];
                double yL = 0.0;
                double yR = 0.0;
                designNext(-1);
                bool inLanes = false;
#if TARVIK_KERNELMATH_SSE2
                inLanes = lanes.holds() && lanes.processFrame(inL, inR, yL, yR, designNext);
#endif
                if (!inLanes) {
                    if (running)
                        ClassATubePre::processPairWith<true>(leftPreamp, inL, rightPreamp, inR, yL, yR, designNext);
                    else
                        ClassATubePre::processPairWith(leftPreamp, inL, rightPreamp, inR, yL, yR, designNext);
                }
                outBuffers[0][i] = static_cast<float>(yL);
                outBuffers[1][i] = static_cast<float>(yR);
                inputFrameData[0] = inL;
                inputFrameData[1] = inR;
                outputFrameData[0] = static_cast<float>(yL);
                outputFrameData[1] = static_cast<float>(yR);
                leftVUMeterIn = static_cast<float>(0.5 * (static_cast<double>(inL) + inR));
                leftVUMeterOut = static_cast<float>(0.5 * (yL + yR));
                meterSums.add(leftVUMeterIn, leftVUMeterOut);
            } else {
                const float inL = inBuffers[0][i];
                designNext(-1);
                const double yL = running ? leftPreamp.processSampleWith<true>(inL, designNext)
                                          : leftPreamp.processSampleWith(inL, designNext);
                const float outL = static_cast<float>(yL);
                outBuffers[0][i] = outL;
                inputFrameData[0] = inL;
                outputFrameData[0] = outL;
                if (outputs == 2) {
                    outBuffers[1][i] = outL;
                    outputFrameData[1] = outL;
                }
                leftVUMeterIn = inL;
                leftVUMeterOut = outL;
                meterSums.add(inL, outL);
            }
            advanceTransport();
            ++i;
            if (!ahead)
                break;
            if (nanAhead) {
                // The next frame's MIDI delivery and smoothing pass have run.
                s = next;
                pending = true;
                midiDelivered = true;
                break;
            }
            leftPreamp.takeSignalPathValues(designAhead, next.saturation);
            if (stereo)
                rightPreamp.takeSignalPathValues(designAhead, next.saturation);
#if TARVIK_KERNELMATH_SSE2
            if (lanes.holds() && !lanes.retakeSignalPathValues())
                lanes.giveBack();
#endif
            stepped = true;
            nextStep ^= 1;
        }
#if TARVIK_KERNELMATH_SSE2
        if (lanes.holds())
            lanes.giveBack();
#endif
        if (stepped) {
            const TubePreSettings& last = steps[nextStep ^ 1];
            leftPreamp.takeDesignedState(last, designAhead);
            if (stereo)
                rightPreamp.takeDesignedState(last, designAhead);
            else
                rightBehind = true; // (nothing was NaN)
            appliedSettings = last;
        }
        // A pass that changed nothing may have reached rest.
        tryRest = true;
    }

    endBuffer(buffer);
    return true;
}

bool PluginCore::resetProcessing(ResetSettings& settings)
{
    if (!std::isfinite(settings.sampleRate) || !(settings.sampleRate > 0.0))
        return false;
    sampleRate = settings.sampleRate;
    sampleBits = settings.sampleBits;
    catchUpRightPreamp();
    leftPreamp.resetState(settings.sampleRate);
    rightPreamp.resetState(settings.sampleRate);
    designAhead.resetState(settings.sampleRate);
    preampsInStep = false; // the stages are back in their reset configuration
    return PluginBase::resetProcessing(settings);
}

bool PluginCore::beginBuffer(BufferContext&)
{
    writeAllBoundVariables();
    meterSums = MeterSums{};
    return true;
}

void PluginCore::publishMeterRms()
{
    if (meterSums.frames == 0)
        return;
    const double frames = meterSums.frames;
    leftVUMeterIn = static_cast<float>(std::sqrt(meterSums.in / frames));
    leftVUMeterOut = static_cast<float>(std::sqrt(meterSums.out / frames));
}

bool PluginCore::endBuffer(BufferContext&)
{
    publishMeterRms();
    readOutputParameters();
    resetPreampsNotFinite();
    return true;
}

void PluginCore::resetPreampsNotFinite()
{
    const bool leftFinite = leftPreamp.stateIsFinite();
    const bool rightFinite = rightPreamp.stateIsFinite();
    if (leftFinite & rightFinite) [[likely]]
        return;
    catchUpRightPreamp();
    if (!leftFinite)
        leftPreamp.resetState(sampleRate);
    if (!rightFinite)
        rightPreamp.resetState(sampleRate);
    preampsInStep = false; // a reset stage is back in its reset configuration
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
