// Builds the UI description from its template: every "@BASE64:<file>@" becomes the
// base64 text of that file from the image folder.
//   tarvik_uidesc_assemble <template> <image folder> <output>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Reads the whole file as raw bytes, with binary mode leaving newlines as they are. A file that
// cannot be opened throws, and main reports that with exit status 1.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Each full group of three bytes becomes four characters, and a tail of one or two bytes becomes
// two or three characters padded with "==" or "=". For 4 bytes, one group is encoded, i stops at 3
// and the leftover byte gives two characters plus "==", 8 in all, the size reserved by (4 + 2) / 3
// * 4.
std::string base64(const std::string& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Casting through unsigned char keeps bytes above 0x7F from sign-extending into the upper
        // bits of v.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Only plain file names from the image folder: no folders, nothing hidden.
bool plainFileName(const std::string& name) {
    // The allowed set has no slash or backslash and a leading dot is refused, so the name stays
    // one entry directly in the image folder; an empty name from "@BASE64:@" fails here too.
    if (name.empty() || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// pos marks the start of text not yet copied, so "a@BASE64:k.png@b" becomes "a", the base64 of
// k.png, then "b". An '@' that does not start the marker is copied unchanged.
std::string assemble(const std::string& text, const std::string& imageFolder) {
    static const std::string marker = "@BASE64:";
    std::map<std::string, std::string> encoded;  // an image listed twice is read once
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t start = text.find(marker, pos);
        if (start == std::string::npos) break;
        const size_t nameStart = start + marker.size();
        // The name ends at the next '@', so it can never contain one.
        const size_t end = text.find('@', nameStart);
        if (end == std::string::npos) throw std::runtime_error("unterminated " + marker + " placeholder");
        const std::string name = text.substr(nameStart, end - nameStart);
        if (!plainFileName(name)) throw std::runtime_error("not a plain image file name: '" + name + "'");
        auto it = encoded.find(name);
        if (it == encoded.end()) it = encoded.emplace(name, base64(readFile(imageFolder + "/" + name))).first;
        out.append(text, pos, start - pos);
        out += it->second;
        pos = end + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <template> <image folder> <output>\n", argv[0]);
        return 2;
    }
    try {
        // The whole document is built in memory first, so a bad name or missing image fails before
        // any file is written.
        const std::string document = assemble(readFile(argv[1]), argv[2]);
        // Write beside the target and rename, so a failed run never leaves half a document.
        const std::string output = argv[3];
        const std::string partial = output + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(document.data(), static_cast<std::streamsize>(document.size()));
            out.close();
            // close() flushes, so checking the stream after it also catches errors from the final
            // write.
            if (!out) throw std::runtime_error("cannot write " + partial);
        }
        if (std::rename(partial.c_str(), output.c_str()) != 0) throw std::runtime_error("cannot rename to " + output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvik_uidesc_assemble: %s\n", e.what());
        return 1;
    }
    return 0;
}
