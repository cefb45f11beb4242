// The stand-in AAX layer on its own: queue, descriptor copies, parameters, chunk
// and the GUI base's call order.
#include "aax_layer/AAX_Description.h"
#include "aax_layer/AAX_GUI.h"
#include "aax_layer/AAX_Parameters.h"
#include "aax_layer/AAX_Render.h"
#include "aax_stand_ins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A capacity-4 queue takes exactly four items and refuses a fifth; after one Pop it takes another,
// so slots wrap while order stays 1, 2, 3, 5. Peek reads the head without removing it, and both
// Peek and Pop answer null when empty.
TEST(AaxQueue, ExactCapacityFifoAndPeek)
{
    AAX_CAtomicQueue<int, 4> queue;
    int items[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(queue.Pop(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(queue.Push(&items[i]), AAX_IContainer::eStatus_Success) << i;
    EXPECT_NE(queue.Push(&items[4]), AAX_IContainer::eStatus_Success);
    EXPECT_EQ(queue.Peek(), &items[0]);
    EXPECT_EQ(queue.Pop(), &items[0]);
    EXPECT_EQ(queue.Push(&items[5]), AAX_IContainer::eStatus_Success);
    for (int expected : {1, 2, 3, 5})
        EXPECT_EQ(queue.Pop(), &items[expected]);
    EXPECT_EQ(queue.Pop(), nullptr);
}

// One producer and one consumer pass 200000 pointers through 64 slots, so the queue runs full and
// empty many times; each value is written just before its Push, so the consumer's check fails if a
// pop ever sees a slot before its value.
TEST(AaxQueue, TwoThreadsKeepOrder)
{
    constexpr int kCount = 200000;
    static std::vector<int> values(kCount);
    AAX_CAtomicQueue<int, 64> queue;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            values[static_cast<size_t>(i)] = i;
            // Push fails rather than blocks when full, so the producer yields and retries.
            while (queue.Push(&values[static_cast<size_t>(i)]) != AAX_IContainer::eStatus_Success)
                std::this_thread::yield();
        }
    });
    int expected = 0;
    while (expected < kCount) {
        if (int* v = queue.Pop()) {
            ASSERT_EQ(*v, expected);
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
}

// A process procedure that does nothing; only its address is compared in the readback.
void noProcess(AAX_RenderContext* const[], const void*) {}

// Building an effect: refused adds leave the component unchanged, and AddComponent stores a copy,
// so later Clear or map writes are not seen by what was added.
TEST(AaxDescription, ComponentCopySurvivesClearAndLastPropertyWins)
{
    AAX_ICollection* collection = AAX_NewCollection();
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    AAX_IPropertyMap* map = component->NewPropertyMap();
    // Property 14 is written twice: the readback keeps one entry for it, in its first position,
    // with the later value 2, while propertyWrites counts all three writes.
    map->AddProperty(14, 1);
    map->AddProperty(13, 7);
    map->AddProperty(14, 2);
    EXPECT_EQ(component->AddAudioIn(1), AAX_SUCCESS);
    EXPECT_NE(component->AddAudioOut(1), AAX_SUCCESS);  // duplicate index
    EXPECT_NE(component->AddAudioOut(32), AAX_SUCCESS); // above 31
    // These adds are refused, and fieldCount 1 below shows none of them left a field behind.
    EXPECT_NE(component->AddPrivateData(2, 0, 0), AAX_SUCCESS);
    EXPECT_NE(component->AddMIDINode(3, 0, "", 0xFFFF), AAX_SUCCESS);
    EXPECT_NE(component->AddProcessProc_Native(nullptr, map), AAX_SUCCESS);
    // The null procedure above was refused, so no process procedure is set yet and the component
    // cannot be added.
    EXPECT_NE(effect->AddComponent(component), AAX_SUCCESS); // no process procedure
    component->AddProcessProc_Native(noProcess, map);
    ASSERT_EQ(effect->AddComponent(component), AAX_SUCCESS);
    // Clear and the property 13 write act on the component and map the test holds, not on the
    // effect's copy, which still reads 13 as 7.
    component->Clear();
    map->AddProperty(13, 99); // after the copy: not seen by the added component
    ASSERT_EQ(collection->AddEffect("fx", effect), AAX_SUCCESS);
    // Adding the same effect under the same name a second time is refused.
    EXPECT_NE(collection->AddEffect("fx", effect), AAX_SUCCESS);

    AAX_EffectReadback readback;
    // Reads effect 0 of the collection back into plain arrays of components, properties and
    // fields, with the process procedure.
    ASSERT_EQ(AAX_ReadEffect(collection, 0, &readback), AAX_SUCCESS);
    ASSERT_EQ(readback.componentCount, 1);
    const AAX_ComponentReadback& c = readback.components[0];
    ASSERT_EQ(c.propertyCount, 2);
    EXPECT_EQ(c.properties[0].id, 14u);
    EXPECT_EQ(c.properties[0].value, 2);
    EXPECT_EQ(c.properties[1].value, 7);
    EXPECT_EQ(c.propertyWrites, 3);
    ASSERT_EQ(c.fieldCount, 1);
    EXPECT_EQ(c.fields[0].kind, AAX_eField_AudioInput);
    EXPECT_EQ(c.processProc, &noProcess);

    EXPECT_NE(effect->AddProcPtr(nullptr, 0), AAX_SUCCESS);
    // AAX_FailNext arms a failure for the named call, so the next NewPropertyMap answers null.
    AAX_FailNext(AAX_Fault::NewPropertyMap);
    EXPECT_EQ(component->NewPropertyMap(), nullptr);
    EXPECT_NE(component->NewPropertyMap(), nullptr); // one-shot
    AAX_DeleteCollection(collection);
}

// Three parameters for the base class: gain over -60 to 12 dB printed with two decimals and a dB
// unit, its automatable flag chosen by the test; a switch printed off or on; an integer list 0 to
// 2 printed A, B, C. Defaults are 0 dB (normalized 60/72), off and entry 1 (normalized 0.5).
class Owner final : public AAX_CEffectParameters, public CACFUnknown {
public:
    explicit Owner(bool automatable = true)
    {
        AddParameter(new AAX_CParameter<double>("gain", "Gain", 0.0, AAX_CLinearTaperDelegate<double, 0>(-60.0, 12.0),
                                                AAX_CUnitDisplayDelegateDecorator<double>(
                                                    AAX_CNumberDisplayDelegate<double, 2, 0>(), "dB"),
                                                automatable));
        AddParameter(new AAX_CParameter<bool>("switch", "Switch", false, AAX_CBinaryTaperDelegate<bool>(),
                                              AAX_CBinaryDisplayDelegate<bool>("off", "on"), true));
        std::map<int32_t, std::string> texts{{0, "A"}, {1, "B"}, {2, "C"}};
        AddParameter(new AAX_CParameter<int32_t>("list", "List", 1, AAX_CLinearTaperDelegate<int32_t, 1>(0, 2),
                                                 AAX_CStringDisplayDelegate<int32_t>(texts), true));
    }
};

// Each case sets a normalized value the host way, reads it back, prints it, parses the text and
// prints again, so every text must survive that round trip.
TEST(AaxParameters, UpdatesClampRefuseNaNAndPrintTexts)
{
    Owner owner;
    struct Case {
        const char* id;
        double set;
        int32_t result;
        double normalized;
        const char* text;
    } cases[] = {
        {"gain", 0.5, AAX_SUCCESS, 0.5, "-24.00dB"},
        {"gain", 1.7, AAX_SUCCESS, 1.0, "12.00dB"},
        {"gain", -3.0, AAX_SUCCESS, 0.0, "-60.00dB"},
        {"gain", std::nan(""), AAX_ERROR_INVALID_ARGUMENT, 0.0, "-60.00dB"},
        {"gain", 60.0 / 72.0, AAX_SUCCESS, 60.0 / 72.0, "0.00dB"},
        {"switch", 0.2, AAX_SUCCESS, 0.2, "on"},
        {"switch", 0.0, AAX_SUCCESS, 0.0, "off"},
        {"list", 1.0, AAX_SUCCESS, 1.0, "C"},
        {"list", 0.2, AAX_SUCCESS, 0.2, "A"},
        {"Gain", 0.5, AAX_ERROR_INVALID_PARAMETER_ID, -1.0, nullptr},
    };
    // Worked values: gain 0.5 is -60 + 72 * 0.5 = -24 dB; 1.7 and -3.0 are clamped to 1 and 0; NaN
    // is refused and the earlier 0.0 stays; list 0.2 stays 0.2 normalized but prints entry A;
    // switch 0.2 prints on.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.set));
        EXPECT_EQ(owner.UpdateParameterNormalizedValue(c.id, c.set, 0), c.result);
        // n starts at -1 so the unknown "Gain", which leaves it untouched, shows as -1.0.
        double n = -1.0;
        owner.GetParameterNormalizedValue(c.id, &n);
        EXPECT_EQ(n, c.normalized);
        if (c.text) {
            std::string text;
            ASSERT_EQ(owner.GetParameterValueString(c.id, n, &text), AAX_SUCCESS);
            EXPECT_EQ(text, c.text);
            double back = -1.0;
            ASSERT_EQ(owner.GetParameterValueFromString(c.id, text, &back), AAX_SUCCESS);
            std::string again;
            owner.GetParameterValueString(c.id, back, &again);
            EXPECT_EQ(again, text);
        }
    }
    // A value that rounds to zero shows no sign.
    std::string text;
    // 60/72 - 1e-9 lies 72e-9 below 0 dB, about -7.2e-8 dB, which prints with two decimals as
    // 0.00dB and not -0.00dB.
    owner.GetParameterValueString("gain", 60.0 / 72.0 - 1e-9, &text);
    EXPECT_EQ(text, "0.00dB");
}

// Records each RequestParameterNormalizedValue as "id=value" with std::to_string's six decimals,
// and answers 0 to every other call.
struct NullController final : AAX_IController {
    int32_t GetSampleRate(float*) const override { return 0; }
    int32_t GetInputStemFormat(uint32_t*) const override { return 0; }
    int32_t GetOutputStemFormat(uint32_t*) const override { return 0; }
    int32_t SetSignalLatency(int32_t) override { return 0; }
    int32_t PostPacket(uint32_t, const void*, uint32_t) override { return 0; }
    int32_t RequestParameterNormalizedValue(const char* id, double n) override
    {
        requests.push_back(std::string(id) + "=" + std::to_string(n));
        return 0;
    }
    int32_t TouchParameter(const char*) override { return 0; }
    int32_t ReleaseParameter(const char*) override { return 0; }
    std::vector<std::string> requests;
};

// With a controller attached, a plug-in-side change to an automatable parameter only sends a
// request; a non-automatable one is stored at once.
TEST(AaxParameters, SetFromPluginRequestsAutomatableAndStoresOthers)
{
    NullController controller;
    Owner automatable(true);
    ASSERT_EQ(automatable.Initialize(&controller), AAX_SUCCESS);
    // 2.0 lies above the normalized range and is requested as 1.0.
    automatable.SetParameterNormalizedValue("gain", 2.0);
    double n = -1.0;
    automatable.GetParameterNormalizedValue("gain", &n);
    EXPECT_EQ(n, 60.0 / 72.0); // unchanged until the host updates it
    ASSERT_EQ(controller.requests.size(), 1u);
    EXPECT_EQ(controller.requests[0], "gain=1.000000");
    // A real value is constrained, then requested.
    automatable.GetParameter("gain")->SetValueWithDouble(100.0);
    // 100 dB is constrained to the 12 dB top, normalized 1.0, so the request repeats
    // "gain=1.000000".
    EXPECT_EQ(controller.requests.back(), "gain=1.000000");

    // This owner is never initialized, so no controller takes part; the non-automatable gain
    // stores 0.25 itself.
    Owner meter(false);
    meter.SetParameterNormalizedValue("gain", 0.25);
    meter.GetParameterNormalizedValue("gain", &n);
    EXPECT_EQ(n, 0.25);
    automatable.Uninitialize();
}

// A null controller is refused, the same one again succeeds and changes nothing, a different one
// while attached is refused and the first kept; after Uninitialize any controller may attach,
// which runs EffectReinit rather than EffectInit.
TEST(AaxParameters, InitializeAttachesAgainAfterUninitializeAndNeverAnswersSuccessDetached)
{
    // Counts calls to the two hooks and answers with values the test sets, so failures can be
    // forced.
    class Counting final : public AAX_CEffectParameters, public CACFUnknown {
    public:
        int32_t initAnswer = AAX_SUCCESS;
        int32_t reinitAnswer = AAX_SUCCESS;
        int inits = 0;
        int reinits = 0;

    protected:
        int32_t EffectInit() override
        {
            ++inits;
            return initAnswer;
        }
        int32_t EffectReinit() override
        {
            ++reinits;
            return reinitAnswer;
        }
    };
    NullController first, second;
    {
        Counting p;
        EXPECT_EQ(p.Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
        EXPECT_EQ(p.Initialize(&first), AAX_SUCCESS);
        EXPECT_EQ(p.Initialize(&first), AAX_SUCCESS); // twice: nothing changes
        EXPECT_EQ(p.Initialize(&second), AAX_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(p.Controller(), &first);
        EXPECT_EQ(p.Uninitialize(), AAX_SUCCESS);
        EXPECT_EQ(p.Controller(), nullptr);
        EXPECT_EQ(p.Initialize(&second), AAX_SUCCESS); // attached again
        EXPECT_EQ(p.Controller(), &second);
        EXPECT_EQ(p.inits, 1);
        EXPECT_EQ(p.reinits, 1);
        // A plug-in that cannot take the new controller: the answer is its failure
        // and the controller is let go.
        p.Uninitialize();
        p.reinitAnswer = AAX_ERROR_INVALID_ARGUMENT;
        EXPECT_EQ(p.Initialize(&first), AAX_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(p.Controller(), nullptr);
        p.reinitAnswer = AAX_SUCCESS;
        EXPECT_EQ(p.Initialize(&first), AAX_SUCCESS);
        EXPECT_EQ(p.Controller(), &first);
        // Three reinits: the attach to second, the failed attach and the successful one.
        EXPECT_EQ(p.reinits, 3);
    }
    {
        // A failed first initialisation is answered in both orders.
        Counting p;
        p.initAnswer = AAX_ERROR_INVALID_ARGUMENT;
        EXPECT_EQ(p.Initialize(&first), AAX_ERROR_INVALID_ARGUMENT);
        // A failed first initialisation sticks: the repeat gets the same failure without calling
        // EffectInit again, and after Uninitialize no EffectReinit runs either, as inits 1 and
        // reinits 0 show.
        EXPECT_EQ(p.Initialize(&first), AAX_ERROR_INVALID_ARGUMENT);
        p.Uninitialize();
        EXPECT_EQ(p.Initialize(&first), AAX_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(p.inits, 1);
        EXPECT_EQ(p.reinits, 0);
    }
}

// Asks the size, then fills a buffer of exactly that size; GetChunk must report every byte
// written.
std::vector<uint8_t> chunkOf(AAX_CEffectParameters& p)
{
    uint32_t size = 0;
    p.GetChunkSize(&size);
    std::vector<uint8_t> bytes(size);
    uint32_t written = 0;
    EXPECT_EQ(p.GetChunk(bytes.data(), size, &written), AAX_SUCCESS);
    EXPECT_EQ(written, size);
    return bytes;
}

using tarviktest::chunkOfEntries;

// Chunk layout as these offsets show: a 12-byte header beginning with the magic TvXc, a version
// byte at 4 and the count's low byte at 8, then per entry a 2-byte little-endian identifier
// length, the identifier and an 8-byte double; for gain, switch and list that is 12 + 14 + 16 + 14
// = 56 bytes.
TEST(AaxChunk, RoundTripAndCorruptChunksChangeNothing)
{
    Owner a;
    a.UpdateParameterNormalizedValue("gain", 0.125, 0);
    a.UpdateParameterNormalizedValue("switch", 1.0, 0);
    a.UpdateParameterNormalizedValue("list", 0.5, 0);
    const std::vector<uint8_t> saved = chunkOf(a);
    ASSERT_EQ(saved.size(), 12u + (2 + 4 + 8) + (2 + 6 + 8) + (2 + 4 + 8));
    EXPECT_EQ(std::memcmp(saved.data(), "TvXc", 4), 0);

    Owner b;
    // A restored chunk saves back byte for byte.
    ASSERT_EQ(b.SetChunk(saved.data(), static_cast<uint32_t>(saved.size())), AAX_SUCCESS);
    EXPECT_EQ(chunkOf(b), saved);

    // Rewrites only byte 8, the low byte of the entry count.
    auto withCount = [](std::vector<uint8_t> bytes, uint8_t count) {
        bytes[8] = count;
        return bytes;
    };
    // Appends gain's 14 bytes again and raises the count to 4, so an identifier repeats.
    std::vector<uint8_t> duplicate = saved;
    duplicate.insert(duplicate.end(), saved.begin() + 12, saved.begin() + 12 + 14);
    duplicate = withCount(duplicate, 4);
    std::vector<uint8_t> overlong = saved;
    // Length bytes 0 and 1 read as 256, more than the 56-byte chunk holds.
    overlong[12] = 0;
    overlong[13] = 1; // 256 bytes
    std::vector<uint8_t> empty = saved;
    // Low length byte 0 with the high byte already 0: the first identifier is empty.
    empty[12] = 0;
    std::vector<uint8_t> badMagic = saved;
    badMagic[0] ^= 1;
    std::vector<uint8_t> badVersion = saved;
    badVersion[4] = 2;
    std::vector<uint8_t> trailing = saved;
    trailing.push_back(0);
    std::vector<uint8_t> truncated(saved.begin(), saved.end() - 1);
    // Each must be refused whole with AAX_ERROR_INVALID_FORMAT, leaving every value as it was;
    // "count too high" claims four entries where three exist, and "header only" stops at 11 bytes,
    // one short of the header.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> corrupt = {
        {"bad magic", badMagic},       {"bad version", badVersion},
        {"truncated", truncated},      {"trailing bytes", trailing},
        {"overlong entry", overlong},  {"empty identifier", empty},
        {"duplicate", duplicate},      {"count too high", withCount(saved, 4)},
        {"header only", std::vector<uint8_t>(saved.begin(), saved.begin() + 11)},
        // "gain\0x" would pass as distinct from "gain" and then set it.
        {"NUL inside identifier",
         chunkOfEntries({{"gain", 0.125}, {"switch", 1.0}, {"list", 0.5}, {std::string("gain\0x", 6), 0.9}})},
        {"NUL-led identifier", chunkOfEntries({{"list", 0.5}, {std::string("\0gain", 5), 0.9}})},
        {"NUL-ended identifier", chunkOfEntries({{std::string("gain\0", 5), 0.9}})},
    };
    Owner c;
    // c holds defaults; after each refused restore its chunk must still equal this.
    const std::vector<uint8_t> fresh = chunkOf(c);
    for (const auto& entry : corrupt) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(c.SetChunk(entry.second.data(), static_cast<uint32_t>(entry.second.size())),
                  AAX_ERROR_INVALID_FORMAT);
        EXPECT_EQ(chunkOf(c), fresh);
    }

    // Unknown identifiers and non-finite values are skipped; the rest applies.
    std::vector<uint8_t> mixed = saved;
    mixed[14] = 'G'; // "gain" -> "Gain": unknown
    const double inf = std::numeric_limits<double>::infinity();
    // Offset 40 is switch's value: 12 header bytes, gain's 14, then switch's 2 length bytes and 6
    // identifier bytes.
    std::memcpy(&mixed[12 + 14 + 2 + 6], &inf, 8); // "switch"
    ASSERT_EQ(c.SetChunk(mixed.data(), static_cast<uint32_t>(mixed.size())), AAX_SUCCESS);
    double n = -1.0;
    c.GetParameterNormalizedValue("gain", &n);
    // Only list took its new value: gain stays at its 0 dB default because the chunk names an
    // unknown "Gain", and switch keeps 0.0 because infinity was skipped.
    EXPECT_EQ(n, 60.0 / 72.0);
    c.GetParameterNormalizedValue("switch", &n);
    EXPECT_EQ(n, 0.0);
    c.GetParameterNormalizedValue("list", &n);
    EXPECT_EQ(n, 0.5);
}

// entries(count) makes identifiers p0, p1, ... with gain at the middle index and list last, so the
// owner's own values sit among unknown ones; a chunk applies only if it is accepted whole.
TEST(AaxChunk, EntryCountIsBoundedAndLargeChunksAreAnswered)
{
    // Unknown identifiers around the owner's own ones.
    auto entries = [](size_t count) {
        std::vector<std::pair<std::string, double>> list;
        list.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            std::string id(1, 'p');
            id += std::to_string(i);
            list.emplace_back(std::move(id), 0.5);
        }
        list[count / 2] = {"gain", 0.25};
        list.back() = {"list", 1.0};
        return list;
    };
    auto value = [](Owner& owner, const char* id) {
        double n = -1.0;
        owner.GetParameterNormalizedValue(id, &n);
        return n;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        int32_t result;
    };
    std::vector<std::pair<std::string, double>> repeated = entries(AAX_kChunkMaxEntries);
    // The entry two before the end becomes p0, which already leads the list, so the repeat can
    // only be found across almost the whole chunk.
    repeated[AAX_kChunkMaxEntries - 2].first = "p0"; // the repeat far from the first
    const Case cases[] = {
        {"120,000 entries", chunkOfEntries(entries(120000)), AAX_ERROR_INVALID_FORMAT},
        {"one entry too many", chunkOfEntries(entries(AAX_kChunkMaxEntries + 1)), AAX_ERROR_INVALID_FORMAT},
        {"largest, a repeat near the end", chunkOfEntries(repeated), AAX_ERROR_INVALID_FORMAT},
        {"largest", chunkOfEntries(entries(AAX_kChunkMaxEntries)), AAX_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        EXPECT_EQ(owner.SetChunk(c.chunk.data(), static_cast<uint32_t>(c.chunk.size())), c.result);
        const bool applied = c.result == AAX_SUCCESS;
        // Refused chunks leave the defaults, gain 60/72 and list 0.5; the accepted one sets gain
        // 0.25 and list 1.0.
        EXPECT_EQ(value(owner, "gain"), applied ? 0.25 : 60.0 / 72.0);
        EXPECT_EQ(value(owner, "list"), applied ? 1.0 : 0.5);
    }
}

// The first container set calls CreateViewContents once, then CreateViewContainer and one
// ParameterUpdated per parameter in owner order; clearing it calls DeleteViewContainer; setting it
// again repeats create and the updates but not contents.
TEST(AaxGuiBase, CallOrderAndParametersReference)
{
    std::vector<std::string> calls;
    struct Gui final : AAX_CEffectGUI, CACFUnknown {
        explicit Gui(std::vector<std::string>& log) : log(log) {}
        void CreateViewContents() override { log.push_back("contents"); }
        void CreateViewContainer() override { log.push_back("create"); }
        void DeleteViewContainer() override { log.push_back("delete"); }
        int32_t ParameterUpdated(const char* id) override
        {
            log.push_back(std::string("updated ") + id);
            return 0;
        }
        std::vector<std::string>& log;
    };
    struct Container final : AAX_IViewContainer {
        int32_t GetType() const override { return AAX_eViewContainer_Type_NativeWindow; }
        void* GetPtr() const override { return nullptr; }
        int32_t GetModifiers(uint32_t*) const override { return 0; }
        int32_t SetViewSize(const AAX_Point&) override { return 0; }
        int32_t HandleParameterMouseDown(const char*, uint32_t) override { return 1; }
        int32_t HandleParameterMouseDrag(const char*, uint32_t) override { return 1; }
        AAX_IRunLoop* GetRunLoop() const override { return nullptr; }
    } container;

    // LiveObjects counts live CACFUnknown objects, so the references the GUI holds can be checked.
    const int64_t before = CACFUnknown::LiveObjects();
    auto* parameters = new Owner;
    auto* gui = new Gui(calls);
    ASSERT_EQ(gui->Initialize(parameters, nullptr), AAX_SUCCESS);
    parameters->Release(); // the GUI still holds one
    // Two more objects live: the owner, kept by the GUI's reference, and the GUI itself.
    EXPECT_EQ(CACFUnknown::LiveObjects(), before + 2);
    // The parameter lookup of the GUI side: exact and case-sensitive.
    ASSERT_NE(gui->FindParameter("gain"), nullptr);
    EXPECT_STREQ(gui->FindParameter("gain")->Identifier(), "gain");
    EXPECT_EQ(gui->FindParameter("Gain"), nullptr);
    EXPECT_EQ(gui->FindParameter(nullptr), nullptr);
    gui->SetViewContainer(&container);
    EXPECT_EQ(gui->GetViewContainerType(), AAX_eViewContainer_Type_NativeWindow);
    gui->SetViewContainer(nullptr);
    gui->SetViewContainer(&container);
    // Uninitialize drops the GUI's reference to the parameters, so lookups answer null and only
    // the GUI stays alive; the container still set at teardown gets the final delete in the log.
    gui->Uninitialize();
    EXPECT_EQ(gui->FindParameter("gain"), nullptr);
    EXPECT_EQ(CACFUnknown::LiveObjects(), before + 1);
    gui->Release();
    EXPECT_EQ(CACFUnknown::LiveObjects(), before);
    const std::vector<std::string> expected = {
        "contents", "create", "updated gain", "updated switch", "updated list", "delete",
        "create",   "updated gain", "updated switch", "updated list", "delete"};
    EXPECT_EQ(calls, expected);
}

} // namespace
