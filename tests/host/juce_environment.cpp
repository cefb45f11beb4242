// JUCE's runtime for a whole test program, on the main thread: linked into each
// test program that drives the bundle through tarvik-host's session.
#include "host_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { scope = std::make_unique<tarvik::host::JuceScope>(); }
    void TearDown() override { scope.reset(); }

private:
    std::unique_ptr<tarvik::host::JuceScope> scope;
};

const auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace
