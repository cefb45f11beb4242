// The preset source export: the editor's current values written as source
// statements that create one factory preset in a plug-in core.
#include "plugingui.h"

#include "pluginparameter.h"

#include "vstgui/cfileselector.h"
#include "vstgui/platform/platformsupport.h"
#include "vstgui/uidescription/cstream.h"

#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

namespace VSTGUI {

namespace {

constexpr const char* kDefaultPresetName = "Preset_X";

// The name of a chosen file: the part after the last '\' or '/', then the
// part of that before its last '.'.
std::string presetNameFromPath(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Words a variable of the written statements cannot be named: the language's
// keywords, and the names the statements themselves use.
bool isTakenWord(const std::string& word)
{
    static const char* const words[] = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
        "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
        "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
        "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
        "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
        "wchar_t", "while", "xor", "xor_eq",
        // The statements' own names.
        "index", "PresetInfo", "initPresetParameters", "setPresetParameter", "addPreset"};
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

// The preset's variable: every character outside [A-Za-z0-9_] becomes '_', a
// leading digit gets a '_' before it, a taken word a '_' after it, and an
// empty name becomes the dialog's default name.
std::string presetIdentifier(const std::string& name)
{
    if (name.empty())
        return kDefaultPresetName;
    std::string id;
    for (const char c : name)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        id += plain ? c : '_';
    }
    if (id[0] >= '0' && id[0] <= '9')
        id.insert(id.begin(), '_');
    if (isTakenWord(id))
        id += '_';
    return id;
}

// The preset's name inside a string literal: '"' and '\' escaped, control
// characters as three-digit octal escapes (a line break in a file name must
// not end the literal).
std::string quotedPresetName(const std::string& name)
{
    std::string out;
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20 || u == 0x7f)
        {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", u);
            out += escape;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

// The path the user chose in a save dialog, or empty when there is none.
std::string chooseFile(CFrame* frame)
{
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectSaveFile);
    if (!selector)
        return {};
    selector->setTitle("Save Preset File");
    selector->setDefaultSaveName(std::string(kDefaultPresetName) + ".txt");
    std::string path;
    if (selector->runModal())
    {
        if (const char* chosen = selector->getSelectedFile(0))
            path = chosen;
    }
    selector->forget();
    return path;
}

} // namespace

void PluginGUI::writePresetSource()
{
    if (!guiConnector)
        return;
    const std::string path = chooseFile(getFrame());
    if (path.empty())
        return;

    const std::string name = presetNameFromPath(path);
    const std::string id = presetIdentifier(name);

    std::ostringstream text;
    // A host's global locale must not turn the decimal point into a comma.
    text.imbue(std::locale::classic());
    text << "\tint index = 0;\t/*** declare this once at the top of the presets function, comment out otherwise */\n";
    text << "\t// --- Plugin Preset: " << id << "\n";
    text << "\tPresetInfo* " << id << " = new PresetInfo(index++, \"" << quotedPresetName(name) << "\");\n";
    text << "\tinitPresetParameters(" << id << "->presetParameters);\n";
    // The last copy is the "Preset" switch itself.
    for (size_t i = 0; i + 1 < parameterCopies.size(); ++i)
    {
        const PluginParameter* parameter = parameterCopies[i];
        if (!parameter)
            continue;
        const auto controlID = static_cast<uint32_t>(parameter->controlID);
        text << "\tsetPresetParameter(" << id << "->presetParameters, " << controlID << ", "
             << guiConnector->getActualParameterValue(parameter->controlID) << ");\t// --- " << parameter->controlName
             << "\n";
    }
    if (parameterCopies.size() > 1)
        text << "\taddPreset(" << id << ");\n\n";

    // Only a regular file (or a new one) is written: opening a FIFO would
    // block the host's UI thread until some reader came, and a device is no
    // place for source text.
    if (!PlatformSupport::isMissingOrRegularFile(path))
        return;
    CFileStream stream;
    if (!stream.open(path.c_str(), CFileStream::kWriteMode | CFileStream::kTruncateMode))
        return;
    const std::string bytes = text.str();
    stream.writeRaw(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.close();
}

} // namespace VSTGUI
