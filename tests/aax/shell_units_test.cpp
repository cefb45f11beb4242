// The AAX shell linked in directly: description seams, delegates, connectors, the
// MIDI queue, and publication and render units.
#include "AAXPluginDescribe.h"
#include "AAXPluginParameters.h"
#include "plugincore.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
