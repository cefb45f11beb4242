// Allocation failures during registration and during creation plus
// initialisation: every attempt fails cleanly or succeeds, with no crash and no
// leak. The global operator new of this test binary fails on request after a
// given count (failing_new.h).
#include "AAXPluginParameters.h"
#include "aax_stand_ins.h"
#include "failing_new.h"
#include "aax_layer/AAX_Description.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using tarviktest::allocationsLeft;

namespace {

using Controller = tarviktest::StandInController;

// Allows n allocations and raises n by one per attempt until registration succeeds, so each
// allocation inside describeEffects gets its turn to fail; the 100000 bound ends the loop if
// success never comes.
TEST(AaxAllocationFailure, RegistrationFailsCleanlyAtEveryAllocation)
{
    bool succeeded = false;
    for (long n = 0; n < 100000 && !succeeded; ++n) {
        AAX_ICollection* collection = AAX_NewCollection();
        ASSERT_NE(collection, nullptr);
        allocationsLeft.store(n);
        const int32_t result = describeEffects(collection);
        // The limit is lifted right after the call, so only describeEffects runs under it and the
        // readback and checks allocate normally.
        allocationsLeft.store(-1);
        AAX_EffectReadback readback;
        AAX_ReadEffect(collection, 0, &readback);
        if (result == AAX_SUCCESS) {
            EXPECT_EQ(readback.effectCount, 1);
            EXPECT_EQ(readback.componentCount, 3);
            succeeded = true;
        } else {
            // A failed attempt must leave no effect in the collection.
            EXPECT_EQ(readback.effectCount, 0) << n;
        }
        if (n == 0) {
            // With n = 0 the first allocation already fails, and that must be reported as
            // AAX_ERROR_NULL_OBJECT.
            EXPECT_EQ(result, AAX_ERROR_NULL_OBJECT); // no core
        }
        AAX_DeleteCollection(collection);
    }
    EXPECT_TRUE(succeeded);
}

TEST(AaxAllocationFailure, CreateAndInitialiseFailCleanlyAtEveryAllocation)
{
    bool succeeded = false;
    // Every attempt must return the live object count to this value, so partly built objects are
    // all released.
    const int64_t before = CACFUnknown::LiveObjects();
    for (long n = 0; n < 100000 && !succeeded; ++n) {
        Controller controller;
        allocationsLeft.store(n);
        AAX_IACFUnknown* object = createEffectParameters();
        // A null object from createEffectParameters counts as a failed attempt.
        int32_t result = AAX_ERROR_NULL_OBJECT;
        if (object)
            result = object->AsEffectParameters()->Initialize(&controller);
        allocationsLeft.store(-1);
        if (object) {
            if (result == AAX_SUCCESS) {
                int32_t count = 0;
                object->AsEffectParameters()->GetNumberOfParameters(&count);
                EXPECT_EQ(count, 11);
                succeeded = true;
            }
            // Uninitialize runs even after a failed Initialize, before the last Release.
            object->AsEffectParameters()->Uninitialize();
            object->Release();
        }
        EXPECT_EQ(CACFUnknown::LiveObjects(), before) << n;
    }
    EXPECT_TRUE(succeeded);
}

} // namespace
