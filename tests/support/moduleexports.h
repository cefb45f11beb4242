// The names a module file exports, read from the file itself: an ELF shared
// object's defined dynamic symbols, or a PE DLL's export directory; and the
// DLLs a PE module imports from. Header-only; an unreadable or unknown file
// gives no names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tarviktest {

namespace moduleexports_detail {

// Copies sizeof(T) bytes at `offset` into `out` in host byte order, and fails if they would run
// past the end. The check subtracts instead of adding, so a huge offset cannot wrap: with 10
// bytes, offset 8 and a uint32_t, 10 - 8 = 2 < 4, so it fails.
template <typename T>
bool readAt (const std::vector<char>& bytes, uint64_t offset, T& out)
{
    if (offset > bytes.size () || bytes.size () - offset < sizeof (T))
        return false;
    std::memcpy (&out, bytes.data () + offset, sizeof (T));
    return true;
}

// Reads a NUL-terminated string. Text with no NUL runs to the end of the file, and an offset past
// the end gives the empty string.
inline std::string textAt (const std::vector<char>& bytes, uint64_t offset)
{
    std::string text;
    for (; offset < bytes.size () && bytes[offset] != 0; ++offset)
        text += bytes[offset];
    return text;
}

// ELF64, little-endian: the defined symbols of the SHT_DYNSYM section.
inline std::set<std::string> elfExports (const std::vector<char>& bytes)
{
    std::set<std::string> names;
    uint64_t sectionOffset = 0;
    uint16_t sectionSize = 0, sectionCount = 0;
    // Reads where the section header table starts, how large each entry is and how many there are.
    // An entry size under 64 is rejected because fields up to offset 44 are read from each entry.
    if (!readAt (bytes, 0x28, sectionOffset) || !readAt (bytes, 0x3A, sectionSize) ||
        !readAt (bytes, 0x3C, sectionCount) || sectionSize < 64)
        return names;
    for (uint16_t i = 0; i < sectionCount; ++i)
    {
        const uint64_t section = sectionOffset + uint64_t (i) * sectionSize;
        uint32_t type = 0, link = 0;
        uint64_t offset = 0, size = 0;
        // Keeps only dynamic-symbol sections; a header that cannot be read in full is skipped
        // instead of ending the scan.
        if (!readAt (bytes, section + 4, type) || type != 11 /* SHT_DYNSYM */ || !readAt (bytes, section + 24, offset) ||
            !readAt (bytes, section + 32, size) || !readAt (bytes, section + 40, link))
            continue;
        uint64_t strings = 0;
        // The section that `link` names holds the symbol names, and its file offset sits at 24 in
        // that section's header.
        if (!readAt (bytes, sectionOffset + uint64_t (link) * sectionSize + 24, strings))
            continue;
        // Symbols are 24-byte entries. The loop starts at the second entry, skipping the first,
        // and stops before a partial entry at the end.
        for (uint64_t symbol = offset + 24; symbol + 24 <= offset + size; symbol += 24)
        {
            uint32_t name = 0;
            uint16_t index = 0;
            // In each symbol the name offset is at 0 and the section index at 6. Index 0 marks an
            // undefined symbol, which is an import, not an export.
            if (readAt (bytes, symbol, name) && readAt (bytes, symbol + 6, index) && index != 0 /* SHN_UNDEF */)
                names.insert (textAt (bytes, strings + name));
        }
    }
    return names;
}

// A PE32+ file's data directories, read through its section table.
struct PeFile
{
    // Holds a reference to the bytes, so the vector must outlive it. valid stays false unless the
    // signature, section count, optional header size and magic 0x20B are all read; until then
    // every lookup gives 0 or false.
    explicit PeFile (const std::vector<char>& file) : bytes (file)
    {
        uint32_t pe = 0, signature = 0;
        uint16_t optionalSize = 0, magic = 0;
        if (!readAt (bytes, 0x3C, pe) || !readAt (bytes, pe, signature) || signature != 0x00004550 ||
            !readAt (bytes, pe + 6, sectionCount) || !readAt (bytes, pe + 20, optionalSize))
            return;
        // The optional header follows the signature and a 20-byte file header. The section table
        // follows the optional header, whose size the file states.
        optional = pe + 24;
        if (!readAt (bytes, optional, magic) || magic != 0x20B)
            return;
        sections = optional + optionalSize;
        valid = true;
    }

    // The RVA of data directory `index` (0 exports, 1 imports), or 0.
    uint32_t directory (int index) const
    {
        uint32_t rva = 0;
        // Data directory entries are 8 bytes each, starting 112 bytes into the optional header;
        // e.g. index 1 is read at optional + 120.
        return valid && readAt (bytes, optional + 112 + uint64_t (index) * 8, rva) ? rva : 0;
    }

    bool fileOffset (uint32_t rva, uint64_t& out) const
    {
        for (uint16_t i = 0; valid && i < sectionCount; ++i)
        {
            const uint64_t section = sections + uint64_t (i) * 40;
            uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawOffset = 0;
            if (!readAt (bytes, section + 8, virtualSize) || !readAt (bytes, section + 12, virtualAddress) ||
                !readAt (bytes, section + 16, rawSize) || !readAt (bytes, section + 20, rawOffset))
                return false;
            // Uses the first section whose range holds the RVA, taking the larger of its virtual
            // and raw sizes. E.g. rva 0x2010 in a section at 0x2000 with raw offset 0x600 gives
            // file offset 0x610.
            if (rva >= virtualAddress && rva < virtualAddress + std::max (virtualSize, rawSize))
            {
                out = uint64_t (rva - virtualAddress) + rawOffset;
                return true;
            }
        }
        return false;
    }

    std::string textAtRva (uint32_t rva) const
    {
        uint64_t offset = 0;
        return fileOffset (rva, offset) ? textAt (bytes, offset) : std::string ();
    }

    const std::vector<char>& bytes;
    uint64_t optional = 0;
    uint64_t sections = 0;
    uint16_t sectionCount = 0;
    bool valid = false;
};

inline std::set<std::string> peExports (const std::vector<char>& bytes)
{
    std::set<std::string> names;
    const PeFile file (bytes);
    uint64_t directory = 0, nameTable = 0;
    uint32_t nameCount = 0, nameTableRva = 0;
    const uint32_t rva = file.directory (0);
    // The export directory holds the name count at 24 and the RVA of the name pointer table at 32;
    // if any step fails, the result has no names.
    if (!rva || !file.fileOffset (rva, directory) || !readAt (bytes, directory + 24, nameCount) ||
        !readAt (bytes, directory + 32, nameTableRva) || !file.fileOffset (nameTableRva, nameTable))
        return names;
    for (uint32_t i = 0; i < nameCount; ++i)
    {
        uint32_t nameRva = 0;
        // Each entry is the 4-byte RVA of a name; an RVA that falls in no section adds the empty
        // string.
        if (readAt (bytes, nameTable + uint64_t (i) * 4, nameRva))
            names.insert (file.textAtRva (nameRva));
    }
    return names;
}

inline std::set<std::string> peImports (const std::vector<char>& bytes)
{
    std::set<std::string> names;
    const PeFile file (bytes);
    uint64_t descriptor = 0;
    const uint32_t rva = file.directory (1);
    if (!rva || !file.fileOffset (rva, descriptor))
        return names;
    // Import descriptors are 20 bytes, with the DLL name RVA at 12. The list ends at the first
    // zero name RVA or where the file runs out.
    for (;; descriptor += 20)
    {
        uint32_t nameRva = 0;
        if (!readAt (bytes, descriptor + 12, nameRva) || nameRva == 0)
            break;
        names.insert (file.textAtRva (nameRva));
    }
    return names;
}

inline std::vector<char> fileBytes (const char* path)
{
    std::ifstream file (path, std::ios::binary);
    // A missing or unreadable file gives an empty vector, which both callers treat as an unknown
    // file.
    return std::vector<char> ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
}

} // namespace moduleexports_detail

inline std::set<std::string> moduleExports (const char* path)
{
    const std::vector<char> bytes = moduleexports_detail::fileBytes (path);
    // The first bytes choose the format: "\x7f" "ELF" for ELF and "MZ" for PE. Anything else,
    // including a file too short to test, gives an empty set.
    if (bytes.size () >= 4 && std::memcmp (bytes.data (), "\x7f" "ELF", 4) == 0)
        return moduleexports_detail::elfExports (bytes);
    if (bytes.size () >= 2 && bytes[0] == 'M' && bytes[1] == 'Z')
        return moduleexports_detail::peExports (bytes);
    return {};
}

/** The DLLs a PE module imports from (as written in the file); none for other files. */
inline std::set<std::string> moduleImports (const char* path)
{
    const std::vector<char> bytes = moduleexports_detail::fileBytes (path);
    if (bytes.size () >= 2 && bytes[0] == 'M' && bytes[1] == 'Z')
        return moduleexports_detail::peImports (bytes);
    return {};
}

} // namespace tarviktest
