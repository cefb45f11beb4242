// The AAX shell linked in directly: description seams, delegates, connectors, the
// MIDI queue, and publication and render units.
#include "AAXPluginDescribe.h"
#include "AAXPluginParameters.h"
#include "AAXTaperDelegates.h"
#include "plugincore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Report {
    std::string file;
    int32_t line;
    std::string text;
    int32_t flags;
};

class Reports final : public AAX_IHostServices {
public:
    void HandleAssertion(const char* file, int32_t line, const char* text, int32_t flags) override
    {
        log.push_back({file, line, text, flags});
    }
    std::vector<Report> log;
};

// Installs recording host services for one test.
class WithReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        AAX_ClearFaults();
        ACFStartup(&reports);
    }
    void TearDown() override
    {
        ACFShutdown();
        AAX_ClearFaults();
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const Report& r : reports.log)
            out.push_back(r.file + ":" + std::to_string(r.line) + " " + r.text + " " + std::to_string(r.flags));
        return out;
    }
    Reports reports;
};

// ---------------------------------------------------------------------------
// Description

TEST(AaxDescribe, StemTableBothWays)
{
    for (uint32_t code = 1; code <= 14; ++code)
        EXPECT_EQ(channelFormatFromStemFormat(stemFormatFromChannelFormat(code)), code);
    EXPECT_EQ(stemFormatFromChannelFormat(0), kAAXStemNone);
    EXPECT_EQ(stemFormatFromChannelFormat(15), kAAXStemNone);
    EXPECT_EQ(stemFormatFromChannelFormat(11), 0xB0007u);
    EXPECT_EQ(stemFormatFromChannelFormat(12), 0xA0008u);
    EXPECT_EQ(stemFormatFromChannelFormat(14), 0xD000Au);
    EXPECT_EQ(channelFormatFromStemFormat(kAAXStemNone), 0u);
    EXPECT_EQ(channelFormatFromStemFormat(0x10003), 0u);
}

TEST(AaxDescribe, IdentifyingCodesAreDistinct)
{
    using namespace aaxTypeId;
    const std::vector<uint32_t> codes = {
        monoToStereo,   mono,           stereo,         lcr,           lcrs,          quad,
        surround50,     surround51,     surround60,     surround61,    surround70Sdds, surround71Sdds,
        surround70Dts,  surround71Dts,  surround712,    monoToStereoCode, monoCode,  stereoCode,
        fourCC("TvKv"), fourCC("TvKp")};
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t k = i + 1; k < codes.size(); ++k)
            EXPECT_NE(codes[i], codes[k]) << i << " " << k;
}

TEST(AaxDescribe, ParameterIdentifiers)
{
    EXPECT_STREQ(aaxParameterId(0).c_str(), "1");
    EXPECT_STREQ(aaxParameterId(11).c_str(), "12");
    EXPECT_STREQ(aaxParameterId(-1).c_str(), "0");
    EXPECT_STREQ(aaxParameterId(INT32_MAX).c_str(), "2147483648");
    EXPECT_EQ(controlIdFromAAXParameterId("12"), 11);
    EXPECT_EQ(controlIdFromAAXParameterId("1"), 0);
    EXPECT_EQ(controlIdFromAAXParameterId("MasterBypassID"), -1);
    EXPECT_EQ(controlIdFromAAXParameterId(" 7x"), 6);
    EXPECT_GT(controlIdFromAAXParameterId("99999999999999999999"), int64_t(UINT32_MAX));
}

class AaxDescribeFaults : public WithReports {};

TEST_F(AaxDescribeFaults, EveryFailureIsReportedAndNoUnusableEffectIsAdded)
{
    struct Case {
        const char* name;
        AAX_Fault fault;
        int32_t skip;
        int32_t times;
        int32_t result;
        int32_t effects;
        int32_t components;
        std::vector<std::string> reports;
    } cases[] = {
        {"nothing fails", AAX_Fault::Count, 0, 0, AAX_SUCCESS, 1, 3, {}},
        {"no effect descriptor", AAX_Fault::NewEffectDescriptor, 0, 1, AAX_ERROR_NULL_OBJECT, 0, 0, {}},
        {"no component descriptor", AAX_Fault::NewComponentDescriptor, 0, 1, AAX_ERROR_NULL_OBJECT, 0, 0, {}},
        {"no map for the unused property", AAX_Fault::NewPropertyMap, 0, 1, AAX_SUCCESS, 1, 3, {}},
        {"no map for the first component", AAX_Fault::NewPropertyMap, 1, 1, AAX_SUCCESS, 1, 2,
         {"AAXPluginDescribe.cpp:49 properties 1"}},
        {"no map for any component", AAX_Fault::NewPropertyMap, 1, 3, AAX_ERROR_NULL_OBJECT, 0, 0,
         {"AAXPluginDescribe.cpp:49 properties 1", "AAXPluginDescribe.cpp:49 properties 1",
          "AAXPluginDescribe.cpp:49 properties 1"}},
        {"one failing component add", AAX_Fault::AddComponent, 1, 1, AAX_SUCCESS, 1, 2,
         {"AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1"}},
        {"every component add fails", AAX_Fault::AddComponent, 0, 3, AAX_ERROR_NULL_OBJECT, 0, 0,
         {"AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1", "AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1",
          "AAXPluginDescribe.cpp:252 err == AAX_SUCCESS 1"}},
        {"failing factory registration", AAX_Fault::AddProcPtr, 0, 1, AAX_ERROR_NULL_OBJECT, 0, 0,
         {"AAXPluginDescribe.cpp:257 err == AAX_SUCCESS 1"}},
        {"failing effect add", AAX_Fault::AddEffect, 0, 1, AAX_ERROR_INJECTED_FAULT, 0, 0, {}},
        {"failing field of the mono component", AAX_Fault::FieldDeclaration, 0, 1, AAX_SUCCESS, 1, 3,
         {"AAXPluginDescribe.cpp:86 err == AAX_SUCCESS 1"}},
        {"failing field of the stereo component", AAX_Fault::FieldDeclaration, 14, 1, AAX_SUCCESS, 1, 3,
         {"AAXPluginDescribe.cpp:95 err == AAX_SUCCESS 1"}},
        {"failing field of the mono-to-stereo component", AAX_Fault::FieldDeclaration, 7, 1, AAX_SUCCESS, 1, 3,
         {"AAXPluginDescribe.cpp:74 err == AAX_SUCCESS 1"}},
        {"failing name", AAX_Fault::AddName, 0, 1, AAX_SUCCESS, 1, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.log.clear();
        AAX_ClearFaults();
        if (c.fault != AAX_Fault::Count)
            AAX_FailNext(c.fault, c.skip, c.times);
        AAX_ICollection* collection = AAX_NewCollection();
        EXPECT_EQ(describeEffects(collection), c.result);
        AAX_ClearFaults();
        AAX_EffectReadback readback;
        AAX_ReadEffect(collection, 0, &readback);
        EXPECT_EQ(readback.effectCount, c.effects);
        if (c.effects) {
            EXPECT_EQ(readback.componentCount, c.components);
        }
        EXPECT_EQ(lines(), c.reports);
        // The collection's own texts arrive whatever happened.
        EXPECT_STREQ(readback.manufacturer, "Corimant");
        EXPECT_EQ(readback.packageNameCount, 2);
        EXPECT_EQ(readback.packageVersion, 1u);
        AAX_DeleteCollection(collection);
    }
}

TEST_F(AaxDescribeFaults, HostDrawnCoreDeclaresProperty151)
{
    AAX_ICollection* collection = AAX_NewCollection();
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    PluginCore core;
    core.hasOwnEditor = false;
    ASSERT_EQ(describeEffect(effect, core), AAX_SUCCESS);
    ASSERT_EQ(collection->AddEffect("x", effect), AAX_SUCCESS);
    AAX_EffectReadback readback;
    ASSERT_EQ(AAX_ReadEffect(collection, 0, &readback), AAX_SUCCESS);
    ASSERT_EQ(readback.componentCount, 3);
    for (int i = 0; i < 3; ++i) {
        const AAX_ComponentReadback& c = readback.components[i];
        ASSERT_EQ(c.propertyCount, 8);
        EXPECT_EQ(c.properties[6].id, 151u);
        EXPECT_EQ(c.properties[6].value, 1);
    }
    EXPECT_EQ(readback.procCount, 1);
    AAX_DeleteCollection(collection);
}

// ---------------------------------------------------------------------------
// Taper delegates

TEST(AaxTaperDelegates, ConstrainSnapsToThousandthsAndLimits)
{
    LogTaperDelegate<double, 1000> wide(-1000.0, 1000.0);
    LogTaperDelegate<double, 1000> narrow(0.0, 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const AAX_ITaperDelegate<double>* delegate;
        double in;
        double out;
    } cases[] = {
        {&wide, 1.2345, std::floor(1.2345 * 1000 + 0.5) * 0.001},
        {&wide, 0.0005, 0.001},
        {&wide, -0.0005, 0.0},
        {&wide, -1.2345, std::floor(-1.2345 * 1000 + 0.5) * 0.001},
        {&wide, 123.4564, std::floor(123.4564 * 1000 + 0.5) * 0.001},
        {&wide, 5000.0, 1000.0},
        {&wide, -5000.0, -1000.0},
        {&wide, std::nan(""), -1000.0},
        {&wide, 1e300, 1000.0},
        {&wide, -1e300, -1000.0},
        {&wide, inf, 1000.0},
        {&narrow, 1.5, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.delegate->ConstrainRealValue(c.in), c.out) << c.in;
    EXPECT_EQ(std::floor(1.2345 * 1000 + 0.5) * 0.001, 1.235);
    EXPECT_EQ(std::floor(123.4564 * 1000 + 0.5) * 0.001, 123.456);
    // Far beyond the range of a wide delegate, a product beyond int64 passes unchanged.
    LogTaperDelegate<double, 1000> huge(-1e300, 1e300);
    EXPECT_EQ(huge.ConstrainRealValue(1e290), 1e290);
    EXPECT_EQ(huge.ConstrainRealValue(-1e290), -1e290);
}

TEST(AaxTaperDelegates, CurvesEndsInversesAndClones)
{
    const LogTaperDelegate<double, 1000> log(20.0, 20000.0);
    const AntiLogTaperDelegate<double, 1000> antiLog(20.0, 20000.0);
    const VoltOctaveTaperDelegate<double, 1000> voltOctave(20.0, 20000.0);
    for (const AAX_ITaperDelegate<double>* d :
         std::vector<const AAX_ITaperDelegate<double>*>{&log, &antiLog, &voltOctave}) {
        EXPECT_EQ(d->NormalizedToReal(0.0), 20.0);
        EXPECT_EQ(d->NormalizedToReal(1.0), 20000.0);
        EXPECT_EQ(d->NormalizedToReal(std::nan("")), 20.0);
        EXPECT_EQ(d->GetMinimumValue(), 20.0);
        EXPECT_EQ(d->GetMaximumValue(), 20000.0);
        std::unique_ptr<AAX_ITaperDelegate<double>> clone(d->Clone());
        for (double n : {0.0, 0.1, 0.37, 0.5, 0.99, 1.0}) {
            EXPECT_EQ(clone->NormalizedToReal(n), d->NormalizedToReal(n));
            EXPECT_EQ(clone->RealToNormalized(d->NormalizedToReal(n)), d->RealToNormalized(d->NormalizedToReal(n)));
        }
    }
    for (const AAX_ITaperDelegate<double>* d : std::vector<const AAX_ITaperDelegate<double>*>{&log, &antiLog}) {
        EXPECT_EQ(d->RealToNormalized(20.0), 0.0);
        EXPECT_EQ(d->RealToNormalized(10.0), 0.0);
        EXPECT_EQ(d->RealToNormalized(20000.0), 1.0);
        EXPECT_EQ(d->RealToNormalized(30000.0), 1.0);
        // The corrected curve and its inverse agree up to the floor terms.
        EXPECT_NEAR(d->RealToNormalized(d->NormalizedToReal(0.4)), 0.4, 1e-3);
    }
    EXPECT_EQ(voltOctave.NormalizedToReal(0.5), 632.456);
    EXPECT_GT(voltOctave.RealToNormalized(40000.0), 1.0);
}

} // namespace
