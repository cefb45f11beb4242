// The resources linked into a module: the UI description and the two meter
// images the view factory loads by name, byte for byte the generated files.
#include "vstgui/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

TEST(EmbeddedResources, DocumentAndMeterImagesRegisteredByName) {
    struct Entry {
        const char* name;
        std::string file;
    };
    const Entry entries[] = {{"PluginGUI.uidesc", TARVIK_UIDESC_PATH},
                             {"Analog_VU_266x101.png", std::string(TARVIK_IMAGE_DIR) + "/Analog_VU_266x101.png"},
                             {"vuledoff.png", std::string(TARVIK_IMAGE_DIR) + "/vuledoff.png"}};
    for (const Entry& e : entries) {
        const std::string expected = readFile(e.file);
        ASSERT_FALSE(expected.empty()) << e.file;
        const void* data = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(VSTGUI::findEmbeddedResource(e.name, data, size)) << e.name;
        ASSERT_EQ(size, expected.size()) << e.name;
        EXPECT_EQ(std::string(static_cast<const char*>(data), size), expected) << e.name;
    }
    // Names are found as module resources are: regardless of case.
    const void* data = nullptr;
    std::size_t size = 0;
    EXPECT_TRUE(VSTGUI::findEmbeddedResource("PLUGINGUI.UIDESC", data, size));
    EXPECT_FALSE(VSTGUI::findEmbeddedResource("Analog_VU_266x101", data, size));
}
