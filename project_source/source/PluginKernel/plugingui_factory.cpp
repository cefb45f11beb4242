// The editor's view factory: elements whose "custom-view-name" names one of
// the editor's own controls or views are built here; every other element
// becomes its declared class. The description afterwards applies the
// element's attributes for its declared class to what is returned here (tag
// and listener of meters and XY pads among them).
//
// Every bitmap made here is the control's to keep: the factory drops its own
// reference on every path, also the paths that build nothing.

#include "plugingui.h"

#include "canimknobex.h"
#include "ckickbuttonex.h"
#include "csliderex.h"
#include "customknobview.h"
#include "cvumeterex.h"
#include "cxypadex.h"
#include "pluginparameter.h"
#include "textbuttonex.h"
#include "textnumbers.h"
#include "waveview.h"


namespace VSTGUI {

namespace {

constexpr float kMeterUpdateRate = 20.f; // the editor's timer ticks per second
constexpr int32 kTextButtonKickStyle = 0;
constexpr int32 kSliderVerticalStyle = kBottom; // origin at the bottom
constexpr int32 kSliderHorizontalStyle = kLeft; // origin at the left
constexpr int32 kMeterStyle = kVertical;

// A bitmap made from the named resource "<text>.png", released when the
// element is done whatever became of it.
class FactoryBitmap
{
public:
    explicit FactoryBitmap(const std::string& name)
    : bitmap(new CBitmap(CResourceDescription(name + ".png")))
    {
    }
    ~FactoryBitmap() { bitmap->forget(); }
    FactoryBitmap(const FactoryBitmap&) = delete;
    FactoryBitmap& operator=(const FactoryBitmap&) = delete;

    CBitmap* get() const { return bitmap; }

private:
    CBitmap* bitmap;
};

// The attributes of one element, read once.
struct ElementTexts
{
    explicit ElementTexts(const UIAttributes& attributes)
    : attributes(attributes)
    {
    }

    const std::string* operator[](const char* name) const { return attributes.getAttributeValue(name); }
    // All the named attributes are present.
    bool has(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
        {
            if (!attributes.hasAttribute(name))
                return false;
        }
        return true;
    }

    const UIAttributes& attributes;
};

// A rectangle from the "origin" and "size" texts (a text that does not read
// leaves its point at 0, 0).
CRect viewRectangle(const ElementTexts& texts)
{
    double origin[2] = {0, 0};
    double size[2] = {0, 0};
    if (const std::string* text = texts["origin"])
        PluginGUI::parsePoint(*text, origin);
    if (const std::string* text = texts["size"])
        PluginGUI::parsePoint(*text, size);
    return CRect(origin[0], origin[1], origin[0] + size[0], origin[1] + size[1]);
}

// An optional offset ("background-offset", "handle-offset"); 0, 0 when absent.
CPoint optionalOffset(const ElementTexts& texts, const char* name)
{
    double point[2] = {0, 0};
    if (const std::string* text = texts[name])
        PluginGUI::parsePoint(*text, point);
    return CPoint(point[0], point[1]);
}

// Button names end in nothing, "DU", "U" or "D".
int32 fireModeOf(const std::string& name)
{
    auto endsWith = [&name](const char* ending) {
        const std::string suffix(ending);
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith("DU"))
        return fireOnPressAndRelease;
    if (endsWith("D"))
        return fireOnPress;
    return fireOnRelease;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
    {
        if (name == candidate)
            return true;
    }
    return false;
}

// The number right after the first marker of the name; 0 without the marker.
double numberAfter(const std::string& name, const char* marker)
{
    const auto position = name.find(marker);
    if (position == std::string::npos)
        return 0.0;
    return leadingDouble(name.c_str() + position + std::char_traits<char>::length(marker));
}

} // namespace

//------------------------------------------------------------------------
CView* PluginGUI::buildCustomView(const UIAttributes& attributes, const IUIDescription* description)
{
    const ElementTexts texts(attributes);
    const std::string* nameText = texts["custom-view-name"];
    if (!nameText || nameText->empty())
        return nullptr;
    const std::string& name = *nameText;

    // Tag and listener of the element's "control-tag" (none: -1 and the editor).
    int32 tag = -1;
    IControlListener* listener = this;
    if (const std::string* tagText = texts["control-tag"]; tagText && description)
    {
        tag = description->getTagForName(tagText->c_str());
        listener = description->getControlListener(tagText->c_str());
    }
    const CRect rectangle = viewRectangle(texts);

    // Announces a custom view to the plug-in side; the view stays whatever the answer.
    auto attach = [this, &name](CView* view) {
        if (guiConnector && isCustomView(view))
            guiConnector->attachCustomView(std::string(name), dynamic_cast<ICustomView*>(view));
        return view;
    };

    if (texts.has({"size", "origin"}) && isOneOf(name, {"CustomWaveView", "CustomSpectrumView"}))
        return attach(new WaveView(rectangle, listener, tag));

    if (name == "CustomKnobView")
    {
        if (!texts.has({"size", "origin", "control-tag", "bitmap", "height-of-one-image", "sub-pixmaps"}))
            return nullptr;
        const FactoryBitmap bitmap(*texts["bitmap"]);
        if (!findParameterCopy(tag))
            return nullptr;
        return attach(new CustomKnobView(rectangle, listener, tag, leadingInt(*texts["sub-pixmaps"]),
                                         leadingDouble(*texts["height-of-one-image"]), bitmap.get(),
                                         optionalOffset(texts, "background-offset")));
    }

    if (name.find("TrackPad_") != std::string::npos)
    {
        if (!texts.has({"size", "origin"}))
            return nullptr;
        const auto x = name.find("_X");
        const auto y = name.find("_Y");
        if (x == std::string::npos || y == std::string::npos)
            return nullptr;
        if (x < y)
        {
            auto* pad = new CXYPadEx(rectangle);
            pad->xParameterTag = leadingInt(name.substr(x + 2, y - (x + 2)));
            pad->yParameterTag = leadingInt(name.c_str() + y + 2);
            return pad;
        }
        // "_Y" before "_X": not an XY pad; the later cases may still match.
    }

    if (isOneOf(name, {"CustomKickButton", "CustomKickButtonDU", "CustomKickButtonU", "CustomKickButtonD"}))
    {
        if (!texts.has({"size", "origin", "bitmap", "control-tag"}))
            return nullptr;
        const FactoryBitmap bitmap(*texts["bitmap"]);
        auto* button =
            new CKickButtonEx(rectangle, listener, tag, bitmap.get(), optionalOffset(texts, "background-offset"));
        button->fireMode = fireModeOf(name);
        return button;
    }

    if (isOneOf(name, {"CustomTextButton", "CustomTextButtonDU", "CustomTextButtonU", "CustomTextButtonD"}))
    {
        if (!texts.has({"size", "origin", "control-tag", "title"}))
            return nullptr;
        auto* button = new TextButtonEx(rectangle, listener, tag, texts["title"]->c_str(), kTextButtonKickStyle);
        button->fireMode = fireModeOf(name);
        return button;
    }

    if (isOneOf(name, {"KnobSwitchView", "UniversalAPIKnob"}))
    {
        if (!texts.has({"size", "origin", "bitmap", "control-tag", "height-of-one-image", "sub-pixmaps"}))
            return nullptr;
        const FactoryBitmap bitmap(*texts["bitmap"]);
        const PluginParameter* copy = findParameterCopy(tag);
        if (!copy)
            return nullptr;
        const bool isSwitch = name == "KnobSwitchView";
        auto* knob = new CAnimKnobEx(rectangle, listener, tag, leadingInt(*texts["sub-pixmaps"]),
                                     leadingDouble(*texts["height-of-one-image"]), bitmap.get(),
                                     optionalOffset(texts, "background-offset"), isSwitch);
        if (isSwitch)
            knob->switchMaximum = static_cast<float>(copy->maxValue);
#if TARVIK_AAX_EDITOR
        // In the AAX build fine adjustment is Ctrl and reset to default Alt.
        knob->alternateModifiers = !isSwitch;
#endif
        return knob;
    }

    if (name == "UniversalAPISlider")
    {
        if (!texts.has({"size", "origin", "bitmap", "handle-bitmap", "control-tag", "orientation"}))
            return nullptr;
        const FactoryBitmap background(*texts["bitmap"]);
        const FactoryBitmap handle(*texts["handle-bitmap"]);
        if (!findParameterCopy(tag))
            return nullptr;
        const CPoint offset = optionalOffset(texts, "handle-offset");
        if (*texts["orientation"] == "vertical")
        {
            auto* slider = new CVerticalSliderEx(rectangle, listener, tag, 0, 1, handle.get(), background.get(),
                                                 offset, kSliderVerticalStyle);
#if TARVIK_AAX_EDITOR
            slider->alternateModifiers = true;
#endif
            return slider;
        }
        auto* slider = new CHorizontalSliderEx(rectangle, listener, tag, 0, 1, handle.get(), background.get(),
                                               offset, kSliderHorizontalStyle);
#if TARVIK_AAX_EDITOR
        slider->alternateModifiers = true;
#endif
        return slider;
    }

    const bool analogMeter = name.find("AnalogMeterView") != std::string::npos;
    if (analogMeter || isOneOf(name, {"InvertedMeterView", "MeterView"}))
    {
        if (!texts.has({"size", "origin", "bitmap", "off-bitmap", "num-led", "control-tag"}))
            return nullptr;
        const std::string& ledText = *texts["num-led"];
        CVuMeterEx* meter = nullptr;
        {
            const FactoryBitmap on(*texts["bitmap"]);
            const FactoryBitmap off(*texts["off-bitmap"]);
            const bool inverted = analogMeter ? name.find("InvertedAnalogMeterView") != std::string::npos
                                              : name == "InvertedMeterView";
            meter = new CVuMeterEx(rectangle, on.get(), off.get(), leadingInt(ledText), inverted,
                                   analogMeter, kMeterStyle);
        }
        if (analogMeter)
        {
            meter->setImageHeight(numberAfter(name, "_H"));
            meter->setZeroFrame(numberAfter(name, "_Z"));
            meter->setFilmstripFrames(leadingDouble(ledText));
        }
        const PluginParameter* copy = findParameterCopy(tag);
        if (!copy)
        {
            meter->forget();
            return nullptr;
        }
        setupMeterDetector(meter, kMeterUpdateRate, static_cast<float>(copy->meterAttackMs),
                           static_cast<float>(copy->meterReleaseMs), true, static_cast<int32>(copy->meterMode),
                           copy->meterInDb);
        return meter;
    }

    return nullptr;
}

CView* PluginGUI::buildDesignerWaveView(const UIAttributes& attributes, const IUIDescription* description)
{
    const ElementTexts texts(attributes);
    const std::string* name = texts["custom-view-name"];
    if (!name || !isOneOf(*name, {"CustomWaveView", "CustomSpectrumView"}) || !texts.has({"size", "origin"}))
        return nullptr;
    int32 tag = -1;
    IControlListener* listener = this;
    if (const std::string* tagText = texts["control-tag"]; tagText && description)
    {
        tag = description->getTagForName(tagText->c_str());
        listener = description->getControlListener(tagText->c_str());
    }
    return new WaveView(viewRectangle(texts), listener, tag);
}

void PluginGUI::setupMeterDetector(CVuMeterEx* meter, float updateRate, float attackMs, float releaseMs,
                                   bool analogTimeConstant, int32 meterMode, bool dbOutput)
{
    if (!meter)
        return;
    MeterDetector& detector = meter->getMeterDetector();
    detector.configureDetector(updateRate, attackMs, releaseMs, analogTimeConstant, meterMode, dbOutput);
    detector.resetEnvelope();
}

} // namespace VSTGUI
