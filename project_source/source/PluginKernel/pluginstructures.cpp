/*
 * Converts channel-format codes to channel counts by table lookup, and counts back to one code
 * each. For every count the switch lists, channelCountOf returns it from the chosen code: 4 gives
 * 5, and counts[5] is 4.
 */
#include "pluginstructures.h"

uint32_t channelCountOf(uint32_t channelFormat)
{
    static constexpr uint32_t counts[] = {
        0, 1, 2, 3, 4, 4, 5, 6, 6, 7,       // 0..9
        7, 7, 8, 8, 8, 9, 9, 10, 10, 11,    // 10..19
        12, 0, 12, 13, 13, 14, 24,          // 20..26
    };
    // Codes from 27 up fall outside the table and give 0.
    if (channelFormat >= sizeof(counts) / sizeof(counts[0]))
        return 0;
    return counts[channelFormat];
}

uint32_t channelFormatFromChannelCount(uint32_t channelCount)
{
    switch (channelCount) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 7: return 9;
    case 8: return 13;
    case 9: return 15;
    case 10: return 17;
    case 11: return 19;
    case 12: return 22;
    case 13: return 24;
    case 14: return 25;
    case 24: return 26;
    default: return 0;
    }
}
