// Builds the shipped "Editor" template through the GUI layer into an offscreen
// frame and writes the whole panel as PNG at a few control positions, so a
// person can look at what the editor shows.
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace VSTGUI;

namespace {

class TestEditor : public VSTGUIEditorInterface {};

// Shows one frame of the needle filmstrip per value, as the plug-in's analog
// meter does (the meter's on bitmap is the filmstrip, 101 frames of 266 px).
class FilmstripMeter : public CVuMeter {
public:
    explicit FilmstripMeter(const CRect& r) : CVuMeter(r, nullptr, nullptr, 101, kVertical) {}
    void draw(CDrawContext* context) override {
        if (CBitmap* strip = getDrawBackground()) {
            const double frame = std::lround(std::clamp(getValue(), 0.f, 1.f) * 100);
            strip->draw(context, getViewSize(), CPoint(0, frame * 266));
        }
        setDirty(false);
    }
};

// Stands in for the plug-in's editor: builds the meters, fills the preset menu
// and writes value texts into the readouts when their tags are set.
class TestController : public IController {
public:
    int meters = 0;
    void valueChanged(CControl*) override {}
    void controlTagDidChange(CControl* c) override {
        if (auto* menu = dynamic_cast<COptionMenu*>(c)) {
            for (const char* entry : {"DEFAULT", "BASS AMP", "BASS DI", "DRUM BUSS", "EL GUITAR", "FEMALE VOX", "KICK",
                                      "MALE VOX", "SNARE BOTTOM", "SNARE TOP", "OH"})
                menu->addEntry(entry);
            menu->setCurrent(0);
        } else if (auto* label = dynamic_cast<CTextLabel*>(c)) {
            const char* texts[] = {"0.00", "", "500.00", "0.00", "2000.00", "0.00", "0.00"};
            if (c->getTag() >= 0 && c->getTag() <= 6) label->setText(texts[c->getTag()]);
        }
    }
    CView* createView(const UIAttributes& a, const IUIDescription*) override {
        const std::string* name = a.getAttributeValue("custom-view-name");
        if (!name || name->find("AnalogMeterView") == std::string::npos) return nullptr;
        CPoint origin, size;
        a.getPointAttribute("origin", origin);
        a.getPointAttribute("size", size);
        ++meters;
        return new FilmstripMeter(CRect(origin, size));
    }
};

}  // namespace

TEST(EditorRender, WholePanelAtControlPositions) {
    TestEditor editor;
    TestController controller;
    auto* description = new UIDescription(CResourceDescription("PluginGUI.uidesc"));
    ASSERT_TRUE(description->parse());
    auto* frame = new CFrame(CRect(0, 0, 0, 0), &editor);
    frame->open(nullptr);
    CView* view = description->createView("Editor", &controller);
    ASSERT_NE(view, nullptr);
    auto* root = dynamic_cast<CViewContainer*>(view);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNbViews(), 16u);
    EXPECT_EQ(controller.meters, 2);
    EXPECT_EQ(view->getViewSize().getWidth(), 749);
    EXPECT_EQ(view->getViewSize().getHeight(), 617);
    frame->setSize(view->getViewSize().getWidth(), view->getViewSize().getHeight());
    frame->addView(view);
    auto* offscreen = OffscreenPlatformFrame::of(frame);
    ASSERT_NE(offscreen, nullptr);

    struct Position {
        const char* file;
        float knobs, meters;
    };
    for (const Position& p : {Position{"editor_knobs0_meters0.png", 0.f, 0.f},
                              Position{"editor_knobs05_meters1.png", 0.5f, 1.f},
                              Position{"editor_knobs1_meters1.png", 1.f, 1.f}}) {
        for (uint32 i = 0; i < root->getNbViews(); ++i) {
            auto* control = dynamic_cast<CControl*>(root->getView(i));
            if (!control || dynamic_cast<CTextLabel*>(control)) continue;
            if (dynamic_cast<CVuMeter*>(control)) control->setValue(p.meters);
            else if (dynamic_cast<CAnimKnob*>(control)) control->setValue(p.knobs);
            control->invalid();
        }
        ASSERT_TRUE(offscreen->renderAll());
        EXPECT_TRUE(offscreen->writePNG(std::string(TARVIK_PREVIEW_DIR) + "/" + p.file)) << p.file;
    }
    // The panel itself shows: the corner of the plate is the faceplate's ivory.
    CColor corner;
    ASSERT_TRUE(offscreen->getPixel(60, 600, corner));
    EXPECT_GT(corner.red, 180);
    EXPECT_GT(corner.green, 170);

    frame->forget();
    description->forget();
}
