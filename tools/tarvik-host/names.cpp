/*
 * Builds the key by which names match: each character that is not a blank, tab, '_' or '-', in
 * lower case.
 */
#include "names.h"

#include <cctype>

namespace tarvik::host {

bool isNameSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '_' || c == '-';
}

std::string looseKey(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!isNameSeparator(c))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace tarvik::host
