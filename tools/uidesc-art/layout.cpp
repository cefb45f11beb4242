/*
 * Loads the UI description template with expat and turns it into an EditorTemplate holding every
 * view element inside the template named Editor, each with its attributes and its origin/size
 * rectangle. ParseState carries the parser, the partial result and any handler error between the C
 * callbacks and load, which reports that message or else expat's own. EditorLayout::from then
 * looks up each control by class and control tag, failing when a lookup finds none or two. It also
 * reads the filmstrip frame counts and heights from one representative view of each kind.
 */
#include "layout.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::art {

namespace {

// Reached through expat's user data. inEditor is true only between the start and end of the Editor
// template; sawEditor stays set afterwards, so load can tell a missing Editor template from an
// empty one.
struct ParseState {
    XML_Parser parser = nullptr;
    std::string error;
    EditorTemplate result;
    bool inEditor = false;
    bool sawEditor = false;
};

// expat passes attributes as a null-terminated array of name, value pairs; the loop stops at the
// first null in either slot.
std::map<std::string, std::string> attributeMap(const XML_Char** attrs) {
    std::map<std::string, std::string> map;
    for (int i = 0; attrs[i] && attrs[i + 1]; i += 2) map[attrs[i]] = attrs[i + 1];
    return map;
}

// Both attributes must be "x, y" whole-number pairs and the size must be positive: origin "10, 20"
// with size "60, 60" gives a 60×60 rect at 10,20. what only names the element in the error
// message.
Rect rectOf(const std::map<std::string, std::string>& attrs, const std::string& what) {
    Rect r;
    auto origin = attrs.find("origin");
    auto size = attrs.find("size");
    if (origin == attrs.end() || size == attrs.end() || !parsePair(origin->second, r.x, r.y) ||
        !parsePair(size->second, r.w, r.h) || r.w <= 0 || r.h <= 0)
        throw std::runtime_error(what + ": missing or unreadable origin/size");
    return r;
}

void startElement(ParseState* state, const XML_Char* name, const XML_Char** attrs) {
    if (std::strcmp(name, "template") == 0) {
        auto map = attributeMap(attrs);
        // Only the template named Editor counts, and its own origin and size become result.size.
        if (map["name"] == "Editor") {
            state->inEditor = true;
            state->sawEditor = true;
            state->result.size = rectOf(map, "template Editor");
        }
    } else if (state->inEditor && std::strcmp(name, "view") == 0) {
        TemplateView view;
        view.attributes = attributeMap(attrs);
        // The label names the view by class and control tag, so the error points at the failing
        // control.
        view.rect = rectOf(view.attributes, "view " + view.attributes["class"] + " " + view.attributes["control-tag"]);
        state->result.views.push_back(std::move(view));
    }
}

// Exceptions must not unwind through the C parser: keep the message and stop it.
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* state = static_cast<ParseState*>(data);
    try {
        startElement(state, name, attrs);
    } catch (const std::exception& e) {
        state->error = e.what();
        // XML_FALSE makes the stop final, so XML_Parse returns an error status and load reports
        // state.error instead of expat's generic message.
        XML_StopParser(state->parser, XML_FALSE);
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto* state = static_cast<ParseState*>(data);
    // Any closing template element ends the Editor section.
    if (std::strcmp(name, "template") == 0) state->inEditor = false;
}

// Reads a whole number after optional blanks; advances p. False when there is none.
bool readInt(const char*& p, double& out) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtol accepts an optional sign and stops at the first non-digit, so "-5" reads as -5 and
    // "20.5" reads 20, leaving p at the '.'.
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    out = static_cast<double>(v);
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    return true;
}

int wholeNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    // Only the leading digits count and the rest is ignored, so "32_Z0" gives 32; zero, negative
    // or missing numbers throw.
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v <= 0) throw std::runtime_error(what + ": not a positive number: '" + text + "'");
    return static_cast<int>(v);
}

}  // namespace

bool parsePair(const std::string& text, double& first, double& second) {
    const char* p = text.c_str();
    // "10 , 20" reads 10 and 20; "10,20.5" and "10,20x" fail because only the end of the string
    // may follow the second number.
    if (!readInt(p, first) || *p != ',') return false;
    ++p;
    return readInt(p, second) && *p == '\0';
}

const std::string& TemplateView::attribute(const std::string& name) const {
    auto it = attributes.find(name);
    if (it == attributes.end()) throw std::runtime_error("view lacks attribute " + name);
    return it->second;
}

EditorTemplate EditorTemplate::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    ParseState state;
    // The callbacks reach state through the user data; state.parser is set so onStart can stop
    // this very parser.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    state.parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    std::string error;
    // The whole text goes in one call marked final. On error the message joins the path, expat's
    // current line and the handler's message when there is one.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
        error = path + ":" + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                (state.error.empty() ? std::string(XML_ErrorString(XML_GetErrorCode(parser))) : state.error);
    }
    // The parser is freed before any throw, so neither path leaks it.
    XML_ParserFree(parser);
    if (!error.empty()) throw std::runtime_error(error);
    if (!state.sawEditor) throw std::runtime_error(path + ": no template named Editor");
    return std::move(state.result);
}

const TemplateView& EditorTemplate::view(const std::string& className, const std::string& controlTag) const {
    const TemplateView* found = nullptr;
    // Every view is scanned rather than stopping at the first match, so a duplicate is caught. The
    // returned reference points into views and lives as long as this template.
    for (const auto& v : views) {
        auto cls = v.attributes.find("class");
        auto tag = v.attributes.find("control-tag");
        if (cls == v.attributes.end() || tag == v.attributes.end()) continue;
        if (cls->second == className && tag->second == controlTag) {
            if (found) throw std::runtime_error("two " + className + " views for " + controlTag);
            found = &v;
        }
    }
    if (!found) throw std::runtime_error("no " + className + " view for " + controlTag);
    return *found;
}

EditorLayout EditorLayout::from(const EditorTemplate& t) {
    EditorLayout l;
    l.panel = t.size;
    // Kept as a reference because the knob filmstrip settings are read from it below.
    const auto& lowGain = t.view("CAnimKnob", "controlID::lowShelfBoostCut_dB");
    l.lowGainKnob = lowGain.rect;
    l.lowFreqKnob = t.view("CAnimKnob", "controlID::lowShelf_fc").rect;
    l.highFreqKnob = t.view("CAnimKnob", "controlID::highShelf_fc").rect;
    l.highGainKnob = t.view("CAnimKnob", "controlID::highShelfBoostCut_dB").rect;
    const auto& input = t.view("CAnimKnob", "controlID::inputLevel_dB");
    l.inputFader = input.rect;
    l.driveFader = t.view("CAnimKnob", "controlID::saturation").rect;
    l.outputFader = t.view("CAnimKnob", "controlID::outputLevel_dB").rect;
    l.lowFreqField = t.view("CTextEdit", "controlID::lowShelf_fc").rect;
    l.lowGainField = t.view("CTextEdit", "controlID::lowShelfBoostCut_dB").rect;
    l.highFreqField = t.view("CTextEdit", "controlID::highShelf_fc").rect;
    l.highGainField = t.view("CTextEdit", "controlID::highShelfBoostCut_dB").rect;
    l.inputField = t.view("CTextEdit", "controlID::inputLevel_dB").rect;
    l.outputField = t.view("CTextEdit", "controlID::outputLevel_dB").rect;
    const auto& meterIn = t.view("CVuMeter", "controlID::leftVUMeterIn");
    l.vuIn = meterIn.rect;
    l.vuOut = t.view("CVuMeter", "controlID::leftVUMeterOut").rect;
    l.presetMenu = t.view("COptionMenu", "controlID::loadPreset").rect;

    // Filmstrip settings come from one view per kind: the low-shelf gain knob for knobs, the
    // input-level knob for faders and the left input meter for meters. Other views of the same
    // kind are not checked against them.
    l.knobFrames = wholeNumber(lowGain.attribute("sub-pixmaps"), "knob sub-pixmaps");
    l.knobFrameHeight = wholeNumber(lowGain.attribute("height-of-one-image"), "knob height-of-one-image");
    l.faderFrames = wholeNumber(input.attribute("sub-pixmaps"), "fader sub-pixmaps");
    l.faderFrameHeight = wholeNumber(input.attribute("height-of-one-image"), "fader height-of-one-image");
    l.meterFrames = wholeNumber(meterIn.attribute("num-led"), "meter num-led");
    // The meter's frame height travels in its custom view name: "..._H<height>_Z<frame>".
    const std::string& name = meterIn.attribute("custom-view-name");
    auto h = name.find("_H");
    if (h == std::string::npos) throw std::runtime_error("meter name without _H: " + name);
    // find returns the first "_H", and wholeNumber reads only the digits after it, so a name
    // ending "_H32_Z0" gives 32.
    l.meterFrameHeight = wholeNumber(name.substr(h + 2), "meter frame height");
    return l;
}

}  // namespace tarvik::art
