// Reads the view rectangles and filmstrip settings of the editor template from
// the UI description template, so the artwork is drawn around the same numbers
// the editor places its controls at.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvik::art {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    double centreX() const { return x + w / 2; }
    double centreY() const { return y + h / 2; }
};

struct TemplateView {
    std::map<std::string, std::string> attributes;
    Rect rect;
    const std::string& attribute(const std::string& name) const;  // throws when absent
};

class EditorTemplate {
public:
    // Parses the template file; throws std::runtime_error with the reason on failure.
    static EditorTemplate load(const std::string& path);

    Rect size;  // the template's own size ("size" of template "Editor")
    std::vector<TemplateView> views;

    // The one view of the given class bound to the given control tag; throws when
    // there is none or more than one, so a renamed control cannot go unnoticed.
    const TemplateView& view(const std::string& className, const std::string& controlTag) const;
};

// Two whole numbers from "x ,y" (blanks around the comma allowed).
bool parsePair(const std::string& text, double& first, double& second);

// The editor's controls by name, taken from the template.
struct EditorLayout {
    Rect panel;
    Rect lowFreqKnob, lowGainKnob, highFreqKnob, highGainKnob;
    Rect inputFader, driveFader, outputFader;
    Rect lowFreqField, lowGainField, highFreqField, highGainField;
    Rect inputField, outputField;
    Rect vuIn, vuOut;
    Rect presetMenu;

    int knobFrames = 0;
    double knobFrameHeight = 0;
    int faderFrames = 0;
    double faderFrameHeight = 0;
    int meterFrames = 0;
    double meterFrameHeight = 0;

    static EditorLayout from(const EditorTemplate& tmpl);
};

}  // namespace tarvik::art
