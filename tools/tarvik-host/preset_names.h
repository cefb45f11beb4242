// The names a factory program goes by on the command line: its index, its
// name in the host's program list ("KICK_IN"), the name the editor's
// "Presets" menu shows for it ("KICK"), and DEFAULT for the plug-in's own
// defaults (no program change).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik::host {

class PresetNames {
public:
    // The host's program list and the entries of the editor's "Presets" menu
    // (empty when the plug-in has no such menu). The plug-in does not say
    // which entry loads which program; an entry is taken to load the program
    // of the same name (case, blanks, '_' and '-' ignored), else the one
    // program whose name begins with the entry's words ("KICK" loads
    // "KICK_IN"); "DEFAULT" loads the first program when no program has that
    // name.
    PresetNames(std::vector<std::string> programs, const std::vector<std::string>& menuEntries);

    int count() const { return static_cast<int>(programs.size()); }
    const std::string& programName(int index) const { return programs.at(static_cast<std::size_t>(index)); }
    // The menu entry that loads the program; empty when none does.
    const std::string& menuName(int index) const { return menuNames.at(static_cast<std::size_t>(index)); }

    // The program for an index, a program name or a menu name, ignoring case
    // and treating blanks, '_' and '-' alike; nullopt for DEFAULT. Throws
    // HostError naming every accepted name.
    std::optional<int> find(const std::string& key) const;

    // "DEFAULT, an index 0 to 10, or a name: Factory Preset or DEFAULT, OH, ..."
    std::string accepted() const;

private:
    std::vector<std::string> programs;
    std::vector<std::string> menuNames;
};

}  // namespace tarvik::host
