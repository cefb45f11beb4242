// The generated UI description read into a small element tree, for the tests.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {

struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // document order
    std::vector<std::unique_ptr<Element>> children;
    std::string text;

    // Attribute value, or null when absent.
    const std::string* attr(const std::string& key) const;
    std::vector<const Element*> childrenNamed(const std::string& n) const;
    const Element* child(const std::string& n) const;  // first of that name, or null
};

// Parses a file with expat; the error text is set and null returned on failure.
std::unique_ptr<Element> parseDocument(const std::string& path, std::string& error);

// The shipped document, parsed once for all tests.
const Element& shippedDocument();

std::string decodeBase64(const std::string& text, bool& ok);

// Owns a decoded PNG.
struct Image {
    cairo_surface_t* surface = nullptr;
    Image() = default;
    explicit Image(cairo_surface_t* s) : surface(s) {}
    Image(Image&& o) noexcept : surface(o.surface) { o.surface = nullptr; }
    Image& operator=(Image&& o) noexcept;
    ~Image();
    bool valid() const;
    int width() const;
    int height() const;
    // Premultiplied ARGB of one pixel.
    unsigned pixel(int x, int y) const;
};

Image decodePng(const std::string& bytes);
// The named bitmap of the shipped document, decoded.
Image documentBitmap(const std::string& name);

}  // namespace tarvik::test
