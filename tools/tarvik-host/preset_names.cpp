/*
 * Maps the command line's preset names to program indices. The constructor pairs each menu entry
 * with at most one program, once. find then resolves a key against indices, program names and
 * those menu names, in that order, and accepted() lists the choices for its error messages.
 * Matching goes through looseKey, while the words helper keeps word boundaries so that a short
 * entry can match the start of a longer program name.
 */
#include "preset_names.h"

#include "host_session.h"
#include "names.h"

#include <algorithm>
#include <cctype>

namespace tarvik::host {

namespace {

// The words of a name, lower case, split at separators.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> list;
    std::string word;
    // The appended blank ends the last word, so "Kick In" gives "kick" and "in" without a check
    // after the loop.
    for (char c : text + ' ') {
        if (isNameSeparator(c)) {
            if (!word.empty())
                list.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return list;
}

bool startsWithWords(const std::vector<std::string>& name, const std::vector<std::string>& start)
{
    // The start must be strictly shorter, so equal word lists are left to the exact-key match; an
    // empty start never matches.
    return !start.empty() && start.size() < name.size() && std::equal(start.begin(), start.end(), name.begin());
}

}  // namespace

PresetNames::PresetNames(std::vector<std::string> programList, const std::vector<std::string>& menuEntries)
    : programs(std::move(programList)), menuNames(programs.size())
{
    const auto programNamed = [&](const std::string& key) {
        for (std::size_t i = 0; i < programs.size(); ++i)
            if (looseKey(programs[i]) == key)
                return static_cast<int>(i);
        return -1;
    };
    for (const auto& entry : menuEntries) {
        const auto key = looseKey(entry);
        int program = programNamed(key);
        if (program < 0) {
            const auto start = words(entry);
            for (std::size_t i = 0; i < programs.size(); ++i) {
                if (!startsWithWords(words(programs[i]), start))
                    continue;
                // A second prefix match marks the entry ambiguous with -2, which stays below zero
                // so no program gets it: "KICK" against KICK_IN and KICK_OUT loads neither.
                program = program < 0 ? static_cast<int>(i) : -2;  // -2: more than one
            }
        }
        if (program < 0 && key == "default" && !programs.empty())
            program = 0;
        // The first entry mapped to a program keeps it; later entries for the same program are
        // dropped.
        if (program >= 0 && menuNames[static_cast<std::size_t>(program)].empty())
            menuNames[static_cast<std::size_t>(program)] = entry;
    }
}

std::optional<int> PresetNames::find(const std::string& key) const
{
    const auto wanted = looseKey(key);
    // DEFAULT is checked first, so a program named Default can only be chosen by its index.
    if (wanted == "default")
        return std::nullopt;
    if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Keys of more than four digits are refused before stoi runs, so the conversion cannot
        // overflow: "12345" is rejected whatever the count.
        if (key.size() <= 4 && std::stoi(key) < count())
            return std::stoi(key);
        throw HostError("unknown preset index " + key + " (" + accepted() + ")");
    }
    // Program names are tried before menu names, so a menu name equal to another program's name
    // selects that program.
    for (int i = 0; i < count(); ++i)
        if (looseKey(programs[static_cast<std::size_t>(i)]) == wanted)
            return i;
    for (int i = 0; i < count(); ++i)
        if (!menuNames[static_cast<std::size_t>(i)].empty() && looseKey(menuNames[static_cast<std::size_t>(i)]) == wanted)
            return i;
    throw HostError("unknown preset '" + key + "' (" + accepted() + ")");
}

std::string PresetNames::accepted() const
{
    if (programs.empty())
        return "the plug-in has no programs; DEFAULT is accepted";
    std::string text = "use DEFAULT, an index 0 to " + std::to_string(count() - 1)
                       + " or a name, in any case, space and _ alike: ";
    for (int i = 0; i < count(); ++i) {
        const auto& program = programs[static_cast<std::size_t>(i)];
        const auto& menu = menuNames[static_cast<std::size_t>(i)];
        if (i > 0)
            text += ", ";
        text += program;
        // A menu name that differs from its program only in case or separators is not repeated.
        if (!menu.empty() && looseKey(menu) != looseKey(program))
            text += " or " + menu;
    }
    return text;
}

}  // namespace tarvik::host
