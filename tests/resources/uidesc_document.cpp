/*
 * Reads the generated UI description into an in-memory element tree with expat, then pulls
 * embedded PNG images back out of it for the tests. parseDocument feeds the file through three
 * callbacks that share a Builder, whose stack of open elements lets each new element be attached
 * to its parent. shippedDocument parses once and keeps the tree for the rest of the process.
 * documentBitmap finds a bitmap by name, base64-decodes its data text, and hands the bytes to
 * cairo through a reader that serves them in chunks. Image owns one cairo surface and reports zero
 * size when the surface is absent or failed.
 */
#include "uidesc_document.h"

#include <expat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::test {

// Returns the first matching attribute in document order, or null if there is none; the pointer
// lives as long as the element.
const std::string* Element::attr(const std::string& key) const {
    for (const auto& [k, v] : attributes)
        if (k == key) return &v;
    return nullptr;
}

std::vector<const Element*> Element::childrenNamed(const std::string& n) const {
    std::vector<const Element*> out;
    for (const auto& c : children)
        if (c->name == n) out.push_back(c.get());
    return out;
}

const Element* Element::child(const std::string& n) const {
    for (const auto& c : children)
        if (c->name == n) return c.get();
    return nullptr;
}

namespace {

// root owns the whole tree; stack holds non-owning pointers to the elements still open, innermost
// last.
struct Builder {
    std::unique_ptr<Element> root;
    std::vector<Element*> stack;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* b = static_cast<Builder*>(data);
    auto element = std::make_unique<Element>();
    element->name = name;
    // expat passes attributes as a null-terminated array of name/value pairs, so the index steps
    // by two.
    for (int i = 0; attrs[i]; i += 2) element->attributes.emplace_back(attrs[i], attrs[i + 1]);
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    Element* raw = element.get();
    if (b->stack.empty()) b->root = std::move(element);
    else b->stack.back()->children.push_back(std::move(element));
    b->stack.push_back(raw);
}

void XMLCALL onEnd(void* data, const XML_Char*) { static_cast<Builder*>(data)->stack.pop_back(); }

// Character data can arrive in several pieces per element, so it is appended; whitespace between
// child tags lands here too.
void XMLCALL onText(void* data, const XML_Char* s, int len) {
    auto* b = static_cast<Builder*>(data);
    if (!b->stack.empty()) b->stack.back()->text.append(s, static_cast<size_t>(len));
}

}  // namespace

std::unique_ptr<Element> parseDocument(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    Builder b;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &b);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    // The final flag of 1 marks this as the whole input, so an unclosed element is reported as an
    // error.
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_ERROR;
    if (!ok)
        error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return ok ? std::move(b.root) : nullptr;
}

const Element& shippedDocument() {
    // The lambda runs on the first call only; if it throws, the next call runs it again.
    static const std::unique_ptr<Element> doc = [] {
        std::string error;
        auto d = parseDocument(TARVIK_UIDESC_PATH, error);
        if (!d) throw std::runtime_error("PluginGUI.uidesc does not parse: " + error);
        return d;
    }();
    return *doc;
}

// Each character shifts 6 bits into buffer, and whenever 8 or more are pending the top byte is
// emitted. For example, "TWE=" gives 19, 22, 4: the second character yields 0x4D ('M'), the third
// yields 0x61 ('a'), and 2 bits are left over and dropped.
std::string decodeBase64(const std::string& text, bool& ok) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    int padding = 0;
    ok = true;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        else {
            ok = false;
            return {};
        }
        // Once an '=' has been seen, any further data character rejects the whole input.
        if (padding) {  // data after padding
            ok = false;
            return {};
        }
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// Swapping hands the old surface to o, whose destructor releases it.
Image& Image::operator=(Image&& o) noexcept {
    std::swap(surface, o.surface);
    return *this;
}

Image::~Image() {
    if (surface) cairo_surface_destroy(surface);
}

bool Image::valid() const { return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
int Image::width() const { return valid() ? cairo_image_surface_get_width(surface) : 0; }
int Image::height() const { return valid() ? cairo_image_surface_get_height(surface) : 0; }

unsigned Image::pixel(int x, int y) const {
    // The flush makes cairo's pending drawing visible in memory; each pixel is then read as one
    // native-endian 32-bit ARGB word, with alpha in the top byte.
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t px;
    std::memcpy(&px, row + x * 4, 4);
    return px;
}

namespace {
struct Reader {
    const std::string* bytes;
    size_t pos = 0;
};
cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    // A request past the end fails the read, which leaves cairo's result surface in an error state
    // so valid() is false.
    if (r->pos + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

Image decodePng(const std::string& bytes) {
    Reader r{&bytes};
    return Image(cairo_image_surface_create_from_png_stream(readChunk, &r));
}

// Uses the first bitmap that has this name and a data child; a missing bitmaps section, an unknown
// name or bad base64 gives an empty Image.
Image documentBitmap(const std::string& name) {
    const Element* bitmaps = shippedDocument().child("bitmaps");
    if (!bitmaps) return {};
    for (const Element* b : bitmaps->childrenNamed("bitmap")) {
        if (!b->attr("name") || *b->attr("name") != name || !b->child("data")) continue;
        bool ok = false;
        const std::string png = decodeBase64(b->child("data")->text, ok);
        return ok ? decodePng(png) : Image();
    }
    return {};
}

}  // namespace tarvik::test
