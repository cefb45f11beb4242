// The generated PluginGUI.uidesc holds what the editor, the view factory and the
// meters read from it: sections, the "Editor" template and its views, control
// tags, custom attributes, fonts, colours, gradients and the bitmap list.
#include "uidesc_document.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using tarvik::test::Element;
using tarvik::test::shippedDocument;

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// A missing attribute becomes the marker "<absent>", so a failed expectation prints a readable
// value instead of dereferencing null. An attribute that is present but empty still compares equal
// to "".
std::string value(const Element& e, const std::string& key) {
    const std::string* v = e.attr(key);
    return v ? *v : "<absent>";
}

// Each expected key is checked with a non-fatal EXPECT, so one run reports every mismatch on a
// view; `where` names the element in each message. Attributes not in the list are never checked.
void expectAttributes(const Element& e, const Attrs& expected, const std::string& where) {
    for (const auto& [k, v] : expected) EXPECT_EQ(value(e, k), v) << where << " attribute " << k;
}

// The "view" children of the first "template" section, in document order. A missing template gives
// an empty list, so the tests that use this stop at their size ASSERT.
std::vector<const Element*> editorViews() {
    const Element* tmpl = shippedDocument().child("template");
    return tmpl ? tmpl->childrenNamed("view") : std::vector<const Element*>{};
}

}  // namespace

TEST(UiDescription, RootAndSectionsInOrder) {
    const Element& doc = shippedDocument();
    EXPECT_EQ(doc.name, "vstgui-ui-description");
    EXPECT_EQ(value(doc, "version"), "1");
    std::vector<std::string> sections;
    // Collects the top-level names in document order, so the comparison checks both which sections
    // exist and their order; an extra or repeated section also fails.
    for (const auto& c : doc.children) sections.push_back(c->name);
    EXPECT_EQ(sections, (std::vector<std::string>{"fonts", "colors", "template", "custom", "bitmaps", "control-tags",
                                                  "variables", "gradients"}));
    // ASSERT first, because the next line dereferences the section.
    ASSERT_NE(doc.child("variables"), nullptr);
    EXPECT_TRUE(doc.child("variables")->children.empty());
}

TEST(UiDescription, EditorTemplateAttributes) {
    const Element* tmpl = shippedDocument().child("template");
    ASSERT_NE(tmpl, nullptr);
    // The size must equal both minSize and maxSize, which fixes the editor at 749 by 617.
    expectAttributes(*tmpl,
                     {{"name", "Editor"},
                      {"class", "CViewContainer"},
                      {"origin", "0, 0"},
                      {"size", "749, 617"},
                      {"minSize", "749, 617"},
                      {"maxSize", "749, 617"},
                      {"bitmap", "TRVK_0721"},
                      {"background-color", "~ GreyCColor"},
                      {"background-color-draw-style", "filled and stroked"},
                      {"mouse-enabled", "true"},
                      {"opacity", "1"},
                      {"transparent", "false"}},
                     "template");
    // Counts every child element, not just "view" ones, so any other element inside the template
    // fails here.
    EXPECT_EQ(tmpl->children.size(), 16u) << "the template holds only its 16 views";
}

TEST(UiDescription, SixteenViewsInDocumentOrder) {
    // One expected view. An empty `custom` means custom-view-name is present but empty; a null
    // `bitmap` means the view must have no bitmap attribute at all.
    struct Row {
        const char *cls, *tag, *custom, *bitmap, *origin, *size;
    };
    // Origins and sizes are the exact attribute text, including the space before each comma, e.g.
    // "526 ,24".
    const Row rows[] = {
        {"CAnimKnob", "controlID::lowShelfBoostCut_dB", "", "KNOB_Chicken_130x101", "526 ,24", "113 ,107"},
        {"CAnimKnob", "controlID::lowShelf_fc", "", "KNOB_Chicken_130x101", "399 ,25", "112 ,105"},
        {"CAnimKnob", "controlID::highShelf_fc", "", "KNOB_Chicken_130x101", "398 ,139", "121 ,108"},
        {"CAnimKnob", "controlID::highShelfBoostCut_dB", "", "KNOB_Chicken_130x101", "525 ,145", "119 ,124"},
        {"CAnimKnob", "controlID::inputLevel_dB", "", "IN_FADER_310x101", "139 ,299", "36 ,287"},
        {"CAnimKnob", "controlID::saturation", "", "DRIVE_FADER", "296 ,297", "35 ,286"},
        {"CAnimKnob", "controlID::outputLevel_dB", "", "OUT_FADER_310X101", "499 ,298", "37 ,286"},
        {"CTextEdit", "controlID::lowShelf_fc", "UnitsEdit", nullptr, "10 ,66", "60 ,29"},
        {"CTextEdit", "controlID::lowShelfBoostCut_dB", "UnitsEdit", nullptr, "11 ,131", "61 ,30"},
        {"CTextEdit", "controlID::highShelf_fc", "UnitsEdit", nullptr, "676 ,66", "61 ,30"},
        {"CTextEdit", "controlID::highShelfBoostCut_dB", "UnitsEdit", nullptr, "676 ,130", "61 ,31"},
        {"CVuMeter", "controlID::leftVUMeterIn", "AnalogMeterView_H266_Z52", "Analog_VU_266x101", "11 ,201", "61 ,262"},
        {"CVuMeter", "controlID::leftVUMeterOut", "AnalogMeterView_H266_Z52", "Analog_VU_266x101", "673 ,201",
         "56 ,247"},
        {"COptionMenu", "controlID::loadPreset", "", nullptr, "127 ,179", "220 ,29"},
        {"CTextEdit", "controlID::inputLevel_dB", "UnitsEdit", nullptr, "125 ,591", "67 ,15"},
        {"CTextEdit", "controlID::outputLevel_dB", "UnitsEdit", nullptr, "486 ,591", "67 ,15"},
    };
    const auto views = editorViews();
    // ASSERT keeps the loop from reading past rows when the document holds a different number of
    // views; with 16 of each, view i is matched with rows[i].
    ASSERT_EQ(views.size(), std::size(rows));
    for (size_t i = 0; i < views.size(); ++i) {
        const Row& r = rows[i];
        const std::string where = "view " + std::to_string(i + 1);
        const Element& v = *views[i];
        expectAttributes(v,
                         {{"class", r.cls},
                          {"control-tag", r.tag},
                          {"custom-view-name", r.custom},
                          {"origin", r.origin},
                          {"size", r.size}},
                         where);
        if (r.bitmap) {
            EXPECT_EQ(value(v, "bitmap"), r.bitmap) << where;
        } else {
            EXPECT_EQ(v.attr("bitmap"), nullptr) << where << " has no bitmap";
        }
        // Only meters are checked for an off-bitmap, and each meter must name "vuledoff".
        if (std::string(r.cls) == "CVuMeter") {
            EXPECT_EQ(value(v, "off-bitmap"), "vuledoff") << where;
        }
    }
}

// Chooses the shared list by each view's class, not its position, and then checks the few values
// that differ between views of the same class.
TEST(UiDescription, SharedAttributesPerClass) {
    // Every key must be present, even those with empty values such as tooltip, because value()
    // reports a missing key as "<absent>".
    const Attrs knob = {{"sub-pixmaps", "101"},        {"angle-range", "270"},        {"angle-start", "135"},
                        {"background-offset", "0, 0"}, {"default-value", "0.5"},     {"min-value", "0"},
                        {"max-value", "1"},            {"wheel-inc-value", "0.1"},   {"zoom-factor", "10.0"},
                        {"value-inset", "0"},          {"mouse-enabled", "true"},    {"transparent", "false"},
                        {"circle-drawing", "false"},   {"corona-drawing", "false"},  {"corona-inset", "0"},
                        {"handle-color", "~ WhiteCColor"}, {"handle-line-width", "1"},
                        {"handle-shadow-color", "~ GreyCColor"}, {"tooltip", ""}, {"sub-controller", ""}};
    const Attrs edit = {{"title", "1234.56"},       {"value-precision", "2"},       {"default-value", "0"},
                        {"min-value", "0"},         {"max-value", "1"},             {"back-color", "~ BlackCColor"},
                        {"frame-color", "~ BlackCColor"}, {"frame-width", "1"},     {"style-no-frame", "true"},
                        {"style-3D-in", "false"},   {"style-3D-out", "false"},      {"style-round-rect", "false"},
                        {"style-shadow-text", "false"}, {"style-no-text", "false"}, {"style-no-draw", "false"},
                        {"transparent", "true"},    {"immediate-text-change", "false"}, {"round-rect-radius", "6"},
                        {"shadow-color", "~ RedCColor"}, {"text-inset", "0, 0"},    {"text-alignment", ""},
                        {"font-antialias", "true"}};
    const Attrs meter = {{"num-led", "101"},           {"orientation", "vertical"}, {"decrease-step-value", "0.1"},
                         {"default-value", "0.5"},     {"min-value", "0"},          {"max-value", "1"},
                         {"mouse-enabled", "false"},   {"transparent", "false"},    {"background-offset", "0, 0"}};
    const Attrs menu = {{"title", "SEL 1"},           {"min-value", "0"},              {"max-value", ""},
                        {"default-value", "0.5"},     {"font", "~ SystemFont"},        {"font-color", "~ GreyCColor"},
                        {"back-color", "~ BlackCColor"}, {"frame-color", "~ BlackCColor"}, {"frame-width", "1"},
                        {"menu-popup-style", "false"}, {"menu-check-style", "false"},  {"transparent", "true"},
                        {"round-rect-radius", "6"}};
    const auto views = editorViews();
    ASSERT_EQ(views.size(), 16u);
    for (size_t i = 0; i < views.size(); ++i) {
        const Element& v = *views[i];
        const std::string cls = value(v, "class");
        const std::string where = "view " + std::to_string(i + 1);
        if (cls == "CAnimKnob") {
            expectAttributes(v, knob, where);
            // Views 1 to 4 are the knobs and expect "130"; views 5 to 7 are the faders and expect
            // "310". E.g. i = 5, the saturation fader, expects "310".
            EXPECT_EQ(value(v, "height-of-one-image"), i < 4 ? "130" : "310") << where;
        } else if (cls == "CTextEdit") {
            expectAttributes(v, edit, where);
            const bool eq = i < 11;  // rows 8 to 11; rows 15 and 16 are the level readouts
            EXPECT_EQ(value(v, "font"), eq ? "~ NormalFontSmaller" : "~ NormalFontVerySmall") << where;
            // The level readouts use a colour declared in the colors section, not a "~ " built-in
            // colour.
            EXPECT_EQ(value(v, "font-color"), eq ? "~ GreyCColor" : "kDarkGreyCColor") << where;
        } else if (cls == "CVuMeter") {
            expectAttributes(v, meter, where);
        } else if (cls == "COptionMenu") {
            expectAttributes(v, menu, where);
        } else {
            // A class outside these four fails the test instead of being skipped.
            ADD_FAILURE() << where << " has unexpected class " << cls;
        }
    }
}

TEST(UiDescription, ControlTags) {
    const Element* tags = shippedDocument().child("control-tags");
    ASSERT_NE(tags, nullptr);
    // Name and tag pairs in document order. The numbers skip 9 and 10, and the last five are large
    // values with no controlID prefix.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"controlID::inputLevel_dB", "0"},        {"controlID::saturation", "1"},
        {"controlID::lowShelf_fc", "2"},          {"controlID::lowShelfBoostCut_dB", "3"},
        {"controlID::highShelf_fc", "4"},         {"controlID::highShelfBoostCut_dB", "5"},
        {"controlID::outputLevel_dB", "6"},       {"controlID::leftVUMeterIn", "7"},
        {"controlID::leftVUMeterOut", "8"},       {"controlID::loadPreset", "11"},
        {"XY_TRACKPAD", "131073"},                {"VECTOR_JOYSTICK", "131074"},
        {"PRESET_NAME", "131075"},                {"WRITE_PRESET_FILE", "131076"},
        {"SCALE_GUI_SIZE", "131077"}};
    std::vector<std::pair<std::string, std::string>> actual;
    // A control-tag that lacks a name or tag shows as "<absent>" and so fails the comparison.
    for (const Element* t : tags->childrenNamed("control-tag")) actual.emplace_back(value(*t, "name"), value(*t, "tag"));
    EXPECT_EQ(actual, expected);
    // Every tag a view uses is declared.
    for (const Element* v : editorViews()) {
        bool declared = false;
        // A view's control-tag must equal a declared name exactly; a view with no control-tag
        // compares as "<absent>" and fails.
        for (const auto& [name, tag] : expected) declared = declared || name == value(*v, "control-tag");
        EXPECT_TRUE(declared) << value(*v, "control-tag");
    }
}

TEST(UiDescription, CustomAttributesTheEditorReads) {
    const Element* custom = shippedDocument().child("custom");
    ASSERT_NE(custom, nullptr);
    const Element* settings = nullptr;
    const Element* editController = nullptr;
    // Scans every attributes element; if a name occurs twice, the last one wins.
    for (const Element* a : custom->childrenNamed("attributes")) {
        if (value(*a, "name") == "Settings") settings = a;
        if (value(*a, "name") == "UIEditController") editController = a;
    }
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(editController, nullptr);
    EXPECT_EQ(value(*settings, "KnobAction"), "2");
    // The four comma-separated numbers are compared as exact text.
    EXPECT_EQ(value(*editController, "EditorSize"), "0, 0, 1024, 768");
}

TEST(UiDescription, FontsColoursAndGradients) {
    const Element& doc = shippedDocument();
    const std::vector<Attrs> fonts = {
        {{"name", "Lucida Console 10 bold "}, {"font-name", "Lucida Console"}, {"size", "10"}, {"bold", "true"},
         {"italic", "false"}},
        {{"name", "SimSun-ExtB 12  "}, {"font-name", "SimSun-ExtB"}, {"size", "12"}, {"bold", "false"},
         {"italic", "false"}},
        {{"name", "Arial 7  "}, {"font-name", "Arial"}, {"size", "7"}, {"bold", "false"}, {"italic", "false"}},
        {{"name", "Arial 8  "}, {"font-name", "Arial"}, {"size", "8"}, {"bold", "false"}, {"italic", "false"}}};
    const auto fontElements = doc.child("fonts")->childrenNamed("font");
    // Fonts are matched by position, so this ASSERT keeps the index inside both lists.
    ASSERT_EQ(fontElements.size(), fonts.size());
    // Font names keep their trailing spaces (e.g. "Arial 7  " has two) and are compared exactly.
    for (size_t i = 0; i < fonts.size(); ++i) expectAttributes(*fontElements[i], fonts[i], "font " + std::to_string(i));

    // Colour names and rgba text in document order. Hex case is compared as written, so
    // "#FFC800ff" must keep its mixed case.
    const std::vector<std::pair<std::string, std::string>> colours = {{"kLightGreyCColor", "#c8c8c8ff"},
                                                                      {"kDarkGreyCColor", "#646464ff"},
                                                                      {"Orange", "#FFC800ff"},
                                                                      {"BB", "#1278A8ff"},
                                                                      {"blok", "#212121ff"}};
    std::vector<std::pair<std::string, std::string>> actualColours;
    for (const Element* c : doc.child("colors")->childrenNamed("color"))
        actualColours.emplace_back(value(*c, "name"), value(*c, "rgba"));
    EXPECT_EQ(actualColours, colours);

    // Each gradient is named after a colour, and both of its stops carry that colour's rgba, so
    // every gradient is a flat fill.
    const std::vector<std::pair<std::string, std::string>> gradients = {{"kLightGreyCColor", "#c8c8c8ff"},
                                                                        {"kDarkGreyCColor", "#646464ff"},
                                                                        {"BB", "#1278A8ff"},
                                                                        {"~ BlackCColor", "#000000ff"},
                                                                        {"~ GreyCColor", "#7F7F7Fff"}};
    const auto gradientElements = doc.child("gradients")->childrenNamed("gradient");
    ASSERT_EQ(gradientElements.size(), gradients.size());
    for (size_t i = 0; i < gradients.size(); ++i) {
        const Element& g = *gradientElements[i];
        EXPECT_EQ(value(g, "name"), gradients[i].first);
        const auto stops = g.childrenNamed("color-stop");
        ASSERT_EQ(stops.size(), 2u) << gradients[i].first;
        // The stops must come in order, the first starting at 0 and the second at 1.
        EXPECT_EQ(value(*stops[0], "start"), "0");
        EXPECT_EQ(value(*stops[1], "start"), "1");
        for (const Element* s : stops) EXPECT_EQ(value(*s, "rgba"), gradients[i].second) << gradients[i].first;
    }
}

TEST(UiDescription, FortySixBitmapsWithPathAndPngData) {
    // Expected bitmap names in document order. "zelvoornge" appears twice, so the list is compared
    // as a vector rather than a set, and its size is checked as 46.
    const std::vector<std::string> names = {
        "TRVK_0721", "KNOB_Chicken_130x101", "IN_FADER_310x101", "DRIVE_FADER", "OUT_FADER_310X101",
        "Analog_VU_266x101", "vuledoff", "s6green", "s6blue", "sslblue", "s6purple", "s6yellow", "halfspacehairline",
        "sifter", "zelvogreen", "singlerackhairline", "s6orange", "zelvoornge", "zelvoornge", "tube1", "TRVk",
        "Drive_A", "medtoggleswitch", "medanalogvumeter", "TRVk_4", "VU_INknob_AA", "VU_INknob_BB", "assignbamber",
        "medprophetbutton", "PRESETS", "TRVk_5", "TRVk_6", "TRVk_7", "Black", "Grey", "TRVk_8", "TRVk_16", "vuledon",
        "Bck_1", "Bck_2", "MOVR_2", "TRVk_bck_RC1", "TRVK_V2_749x617", "TRVK_V2_2_749x617", "TRVK_V1_BCK_RC",
        "TRVK_0720"};
    ASSERT_EQ(names.size(), 46u);
    // The count is not asserted before the loop; the comparison with names after the loop catches
    // a missing or extra bitmap.
    const auto bitmaps = shippedDocument().child("bitmaps")->childrenNamed("bitmap");
    std::vector<std::string> actual;
    for (const Element* b : bitmaps) {
        const std::string name = value(*b, "name");
        actual.push_back(name);
        // A plain relative file name: nothing may read it as a place on disk.
        const std::string path = value(*b, "path");
        // E.g. the bitmap "TRVK_0721" must have the path "TRVK_0721.png".
        EXPECT_EQ(path, name + ".png");
        const Element* data = b->child("data");
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(value(*data, "encoding"), "base64") << name;
        bool ok = false;
        // The element's text content is decoded; ok says whether it was valid base64, and the
        // ASSERT stops on this bitmap before the bytes are used.
        const std::string png = tarvik::test::decodeBase64(data->text, ok);
        ASSERT_TRUE(ok) << name << ": data is not base64";
        // Only the eight-byte PNG signature is checked, not whether the image decodes. Data
        // shorter than eight bytes gives a shorter substring and fails.
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
    // This check runs after the loop, so every bitmap is checked even when the names differ; an
    // ASSERT failing inside the loop still ends the test at that bitmap.
    EXPECT_EQ(actual, names);
}
