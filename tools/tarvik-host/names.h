// How the command line names things: parameters, presets, list entries and
// controls match in any case, with blanks (space, tab), '_' and '-' left out,
// so "Low Gain", "low_gain" and "LOWGAIN" are one name.
#pragma once

#include <string>

namespace tarvik::host {

// A blank, '_' or '-': what separates the words of a name.
bool isNameSeparator(char c);

// The name in lower case without separators; equal keys name the same thing.
std::string looseKey(const std::string& text);

}  // namespace tarvik::host
