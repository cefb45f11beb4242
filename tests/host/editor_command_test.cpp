// tarvik-host's editor command without a plug-in editor: its actions and
// options, how it finds a control's rectangle in the UI description and a
// menu entry's row, and its X connection (window tree, pixels, input) against
// an Xvfb server of the test's own.
#include "editor_command.h"
#include "x_display.h"
#include "xvfbserver.h"

#include "vstgui/controls/coptionmenu.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

using namespace tarvik::host;
using namespace tarvik::host::editor;

// Blanks before and after the action are accepted, and words are split on runs of blanks.
// Modifiers joined by + become one bit set, so "shift+ctrl" gives ModShift | ModCtrl.
TEST(EditorCommand, ActionsParseIntoTheirParts)
{
    const auto drag = parseAction("  drag Drive 0 -100 shift+ctrl ");
    EXPECT_EQ(drag.kind, ActionKind::Drag);
    EXPECT_EQ(drag.control, "Drive");
    EXPECT_EQ(drag.dx, 0);
    EXPECT_EQ(drag.dy, -100);
    EXPECT_EQ(drag.modifiers, ModShift | ModCtrl);

    // The last argument of type, shot and menu is the rest of the text.
    const auto type = parseAction("type Low_Gain/text 1 2  3");
    // Inside that rest the blanks stay as written: "1 2  3" keeps its double space.
    EXPECT_EQ(type.kind, ActionKind::Type);
    EXPECT_EQ(type.control, "Low_Gain/text");
    EXPECT_EQ(type.argument, "1 2  3");
    // With nothing after the control, the argument is empty rather than an error.
    EXPECT_EQ(parseAction("type Low_Gain/text").argument, "");
    EXPECT_EQ(parseAction("shot out dir/editor shot.png").argument, "out dir/editor shot.png");
    const auto menu = parseAction("menu Presets DRUM BUSS");
    EXPECT_EQ(menu.control, "Presets");
    EXPECT_EQ(menu.argument, "DRUM BUSS");
    // For set, the name goes into argument and the number into value, not into control as for
    // click or drag.
    const auto set = parseAction("set Low_Gain 10");
    EXPECT_EQ(set.argument, "Low_Gain");
    EXPECT_EQ(set.value, "10");

    // keys: named keys (any case), MODS+KEY, and words typed as they stand.
    const auto keys = parseAction("keys High/text End BackSpace shift+home ctrl+a +3 1e+3 Return");
    // Each word becomes strokes. A named key is one stroke with no character. MODS+KEY puts the
    // modifiers on that key only. Any other word is typed one character per stroke, so "+3" is
    // '+', '3' rather than a modifier, and "1e+3" is '1', 'e', '+', '3'.
    EXPECT_EQ(keys.kind, ActionKind::Keys);
    EXPECT_EQ(keys.control, "High/text");
    const std::vector<KeyStroke> pressed = {
        {Key::End, 0, 0},        {Key::BackSpace, 0, 0},  {Key::Home, 0, ModShift}, {std::nullopt, 'a', ModCtrl},
        {std::nullopt, '+', 0},  {std::nullopt, '3', 0},  {std::nullopt, '1', 0},   {std::nullopt, 'e', 0},
        {std::nullopt, '+', 0},  {std::nullopt, '3', 0},  {Key::Return, 0, 0}};
    // Each KeyStroke is the named key or nullopt, the character or 0, and the modifiers.
    EXPECT_EQ(keys.keys, pressed);
    // A keys action with no words is valid and presses nothing.
    EXPECT_TRUE(parseAction("keys Drive").keys.empty());
    EXPECT_EQ(parseAction("keys Low/text shift+ctrl+Left").keys,
              (std::vector<KeyStroke>{{Key::Left, 0, ModShift | ModCtrl}}));

    EXPECT_EQ(parseAction("wait 3000").milliseconds, 3000);
    EXPECT_EQ(parseAction("wheel High -2").steps, -2);
    EXPECT_EQ(parseAction("click Drive ctrl").modifiers, ModCtrl);
    EXPECT_EQ(parseAction("click Drive").modifiers, 0u);
    EXPECT_EQ(parseAction("play silence").argument, "silence");
    EXPECT_EQ(parseAction("program 4").argument, "4");
    // diff takes the grab's name first, then the control.
    const auto diff = parseAction("diff rest VU_IN");
    EXPECT_EQ(diff.argument, "rest");
    EXPECT_EQ(diff.control, "VU_IN");
}

// Rejected texts include: an unknown verb or a wrong case ("Wait"), missing, extra, negative or
// non-numeric numbers, wheel steps of zero or fractions, unknown modifiers, a trailing + or
// modifiers as separate words, a modifier on more than one character, text outside ASCII, an
// unnamed key, a missing value or argument, and unknown or extra play words.
TEST(EditorCommand, BadActionsAreCommandLineErrors)
{
    for (const char* text : {"", "   ", "jump Drive", "Wait 10", "wait", "wait ten", "wait -1", "wait 10 20",
                             "shot", "grab", "grab a b", "diff a", "drag Drive 0", "drag Drive x 1",
                             "drag Drive 0 1 meta", "drag Drive 0 1 shift+", "drag Drive 0 1 shift ctrl",
                             "click", "click Drive super", "wheel High", "wheel High 0", "wheel High 1.5",
                             "type", "type Low_Gain/text caf\xc3\xa9", "keys", "keys Low/text ctrl+Pause",
                             "keys Low/text shift+ab", "keys Low/text \xc3\xa9", "menu Presets", "set Drive",
                             "program", "play", "play whistle", "play sine loud"}) {
        // Names the failing text in the report.
        SCOPED_TRACE(text);
        EXPECT_THROW(parseAction(text), CommandLineError);
    }
}

// The list starts at the bundle path, followed by options in any order; --do may repeat and keeps
// its actions in order.
TEST(EditorCommand, CommandLineOptions)
{
    const auto o = parseCommandLine({"b.vst3", "--uidesc", "u.uidesc", "--rate", "44100", "--block", "64",
                                     "--timeout", "2.5", "--do", "grab a", "--do", "diff a Drive"});
    EXPECT_EQ(o.bundle, "b.vst3");
    EXPECT_EQ(o.uidesc, "u.uidesc");
    EXPECT_EQ(o.sampleRate, 44100.0);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_EQ(o.timeoutSeconds, 2.5);
    ASSERT_EQ(o.actions.size(), 2u);
    EXPECT_EQ(o.actions[1].kind, ActionKind::Diff);

    // Defaults: 48000 Hz, blocks of 256, a 10 s timeout and no uidesc path.
    const auto defaults = parseCommandLine({"b.vst3"});
    EXPECT_EQ(defaults.sampleRate, 48000.0);
    EXPECT_EQ(defaults.blockSize, 256);
    EXPECT_EQ(defaults.timeoutSeconds, 10.0);
    EXPECT_TRUE(defaults.uidesc.empty());

    // Rejected: no bundle, an option without its value, an unknown option, a block of zero or a
    // fraction, a rate of 10, a timeout of zero or nan, and an unknown action. A diff whose grab
    // is not taken earlier is also rejected, even when that grab follows later on the line.
    const std::vector<std::vector<std::string>> bad = {
        {}, {"--do", "wait 1"}, {"b.vst3", "--do"}, {"b.vst3", "--loud"}, {"b.vst3", "--block", "0"},
        {"b.vst3", "--block", "2.5"}, {"b.vst3", "--rate", "10"}, {"b.vst3", "--timeout", "0"},
        {"b.vst3", "--timeout", "nan"}, {"b.vst3", "--do", "diff a Drive"},
        {"b.vst3", "--do", "diff a Drive", "--do", "grab a"}, {"b.vst3", "--do", "frob"}};
    for (const auto& args : bad) {
        // The arguments joined with blanks, so the trace shows which list failed.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_THROW(parseCommandLine(args), CommandLineError);
    }
}

// The plug-in's parameters as the host lists them.
const std::vector<ParameterName> parameters = {
    {0, "Input"}, {1, "Drive"}, {2, "Low"}, {3, "Low Gain"}, {4, "High"}, {5, "High Gain"}, {6, "Output"},
    {7, "VU IN"}, {8, "VU OUT"}, {11, "Presets"}, {0x20000, "Bypass"}, {0x70727374, "Factory Presets"}};

// findControl resolves a name through the parameter list and then the layout. Case does not
// matter, and underscores, dashes and blanks are interchangeable ("drive", "low-gain", "VU OUT").
// A bare number is a parameter id ("3"). A "/text" suffix in any case picks the CTextEdit of that
// tag instead of the knob.
TEST(EditorCommand, ControlsOfTheShippedLayout)
{
    const auto layout = EditorLayout::load(defaultUidescPath());
    EXPECT_EQ(layout.width, 749);
    EXPECT_EQ(layout.height, 617);

    struct Case {
        const char* name;
        std::uint32_t id;
        const char* viewClass;
        Rect bounds;
    };
    // Bounds are x, y, width and height, in the order the checks below read them.
    const Case cases[] = {
        {"Drive", 1, "CAnimKnob", {296, 297, 35, 286}},
        {"drive", 1, "CAnimKnob", {296, 297, 35, 286}},
        {"Low_Gain", 3, "CAnimKnob", {526, 24, 113, 107}},
        {"low-gain", 3, "CAnimKnob", {526, 24, 113, 107}},
        {"3", 3, "CAnimKnob", {526, 24, 113, 107}},
        {"Low_Gain/text", 3, "CTextEdit", {11, 131, 61, 30}},
        {"Output/TEXT", 6, "CTextEdit", {486, 591, 67, 15}},
        {"Low/text", 2, "CTextEdit", {10, 66, 60, 29}},
        {"Presets", 11, "COptionMenu", {127, 179, 220, 29}},
        {"VU_IN", 7, "CVuMeter", {11, 201, 61, 262}},
        {"VU OUT", 8, "CVuMeter", {673, 201, 56, 247}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = findControl(layout, parameters, c.name);
        EXPECT_EQ(t.id, c.id);
        EXPECT_EQ(t.view.viewClass, c.viewClass);
        EXPECT_EQ(t.view.bounds.x, c.bounds.x);
        EXPECT_EQ(t.view.bounds.y, c.bounds.y);
        EXPECT_EQ(t.view.bounds.width, c.bounds.width);
        EXPECT_EQ(t.view.bounds.height, c.bounds.height);
    }

    // Each of these must throw HostError: a name of no parameter, an empty name, "/text" alone,
    // /text where the tag has no text field (Drive, VU_IN), parameters with no view in the layout
    // (Bypass, Factory Presets), and an id that is not listed.
    for (const char* name : {"Volume", "", "/text", "Drive/text", "VU_IN/text", "Bypass", "Factory_Presets", "99"}) {
        SCOPED_TRACE(name);
        try {
            findControl(layout, parameters, name);
            ADD_FAILURE() << "found a control";
        } catch (const HostError& e) {
            // rfind at position 0 is a starts-with test on the message.
            EXPECT_EQ(std::string(e.what()).rfind("unknown control '", 0), 0u) << e.what();
        }
    }
}

TEST(EditorCommand, NestedViewsNumericTagsAndBrokenDocuments)
{
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<vstgui-ui-description version="1">
  <template name="Other" class="CViewContainer" origin="0, 0" size="10, 10">
    <view class="CAnimKnob" origin="1, 1" size="5, 5" control-tag="Gain"/>
  </template>
  <template name="Editor" class="CViewContainer" origin="0, 0" size="400, 300">
    <view class="CViewContainer" origin="100, 50" size="200, 200">
      <view class="CTextLabel" origin="0, 0" size="50, 10" control-tag="Gain"/>
      <view class="CAnimKnob" origin="10 ,20" size="30 ,40" control-tag="Gain"/>
    </view>
    <view class="CHorizontalSlider" origin="5, 250" size="90, 20" control-tag="4"/>
  </template>
  <control-tags>
    <control-tag name="Gain" tag="3"/>
  </control-tags>
</vstgui-ui-description>)";
    const auto layout = EditorLayout::parse(document, "test");
    EXPECT_EQ(layout.width, 400);
    EXPECT_EQ(layout.height, 300);
    // Only the Editor template's views are listed: the inner container, its label, its knob and
    // the slider. The "Other" template's knob is not listed. The container has no control-tag and
    // reads as tag -1.
    ASSERT_EQ(layout.views.size(), 4u);
    EXPECT_EQ(layout.views[0].tag, -1);

    // A container's children are placed relative to it; the knob is the
    // control although a label of its tag comes first.
    const auto knob = findControl(layout, parameters, "Low Gain");
    // "Low Gain" is id 3 in the parameter list, and the control-tags table maps "Gain" to 3. The
    // knob's origin "10 ,20" is read despite the blank before the comma, and the container's 100,
    // 50 is added: 110, 70.
    EXPECT_EQ(knob.view.viewClass, "CAnimKnob");
    EXPECT_EQ(knob.view.bounds.x, 110);
    EXPECT_EQ(knob.view.bounds.y, 70);
    const auto label = findControl(layout, parameters, "Low Gain/text");
    EXPECT_EQ(label.view.bounds.x, 100);
    EXPECT_EQ(label.view.bounds.y, 50);
    // "High" is id 4, matched by the slider's numeric control-tag "4" with no control-tags entry.
    EXPECT_EQ(findControl(layout, parameters, "High").view.bounds.y, 250);

    // Unclosed XML, another root, no template, an unreadable size, a missing file and an empty
    // path all give HostError.
    EXPECT_THROW(EditorLayout::parse("<vstgui-ui-description><template name=\"Editor\"", "broken"), HostError);
    EXPECT_THROW(EditorLayout::parse("<other/>", "wrong root"), HostError);
    EXPECT_THROW(EditorLayout::parse("<vstgui-ui-description version=\"1\"/>", "no template"), HostError);
    EXPECT_THROW(EditorLayout::parse(
                     "<vstgui-ui-description><template name=\"Editor\" size=\"wide\"/></vstgui-ui-description>",
                     "no size"),
                 HostError);
    EXPECT_THROW(EditorLayout::load("/nonexistent/PluginGUI.uidesc"), HostError);
    EXPECT_THROW(EditorLayout::load(""), HostError);
}

TEST(EditorCommand, MenuRowsLieBelowTheMenuAtTheLayersRowHeight)
{
    // Both must be the same height, 18 by the sums below.
    EXPECT_EQ(popupRowHeight, VSTGUI::COptionMenu::kPopupRowHeight);

    const auto layout = EditorLayout::load(defaultUidescPath());
    const auto menu = findControl(layout, parameters, "Presets").view.bounds;
    // The point lies at the menu's horizontal middle, 127 + 220 / 2 = 237, and half a row (9)
    // below its bottom edge, 179 + 29 = 208. The last argument is the number of entries.
    const auto first = menuRowPoint(layout, menu, 0, 11);
    EXPECT_EQ(first.x, 127 + 110);
    EXPECT_EQ(first.y, 208 + 9);
    const auto drumBuss = menuRowPoint(layout, menu, 3, 11);
    EXPECT_EQ(drumBuss.y, 208 + 3 * 18 + 9);
    EXPECT_EQ(menuRowPoint(layout, menu, 10, 11).y, 208 + 10 * 18 + 9);
    // Rows run from 0 to count - 1; the count itself and negative rows throw.
    EXPECT_THROW(menuRowPoint(layout, menu, 11, 11), HostError);
    EXPECT_THROW(menuRowPoint(layout, menu, -1, 11), HostError);

    // A list that would not fit below the menu: the layer puts it elsewhere.
    const Rect low{127, 590, 220, 20};
    EXPECT_NO_THROW(menuRowPoint(layout, Rect{127, 570, 220, 11}, 1, 2));  // 581 + 36 = 617 fits exactly
    // Bottom 590 + 20 = 610, and two rows of 18 end at 646, past the height of 617.
    EXPECT_THROW(menuRowPoint(layout, low, 0, 2), HostError);

    const std::vector<std::string> entries = {"DEFAULT", "BASS AMP", "BASS DI", "DRUM BUSS", "EL GUITAR"};
    // Names match regardless of case, with _ standing for a blank; a number is an index from 0. An
    // index past the end, a negative index or an unknown name throws.
    EXPECT_EQ(findEntry(entries, "DRUM_BUSS"), 3);
    EXPECT_EQ(findEntry(entries, "drum buss"), 3);
    EXPECT_EQ(findEntry(entries, "4"), 4);
    EXPECT_EQ(findEntry(entries, "0"), 0);
    EXPECT_THROW(findEntry(entries, "5"), HostError);
    EXPECT_THROW(findEntry(entries, "-1"), HostError);
    EXPECT_THROW(findEntry(entries, "JAZZ"), HostError);
}

// ---------------------------------------------------------------------------
// The X connection, against an Xvfb of this test program's own.

TEST(EditorCommandX11, WindowTreePixelsAndInput)
{
    TarvikTest::XvfbServer* server = nullptr;
    TARVIK_REQUIRE_XVFB(server);
    const std::string displayName = server->getName();
    // Two clients of their own: a "host" with a top-level window and a
    // "plug-in" that puts its window inside it.
    Display* host = XOpenDisplay(displayName.c_str());
    // A second connection, so the window made below belongs to another client than the host's
    // windows.
    Display* plugin = XOpenDisplay(displayName.c_str());
    ASSERT_NE(host, nullptr);
    ASSERT_NE(plugin, nullptr);
    const unsigned long red = 0xff0000, blue = 0x0000ff;
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window exactly at 40, 30, since no window manager moves it.
    attributes.override_redirect = True;
    attributes.background_pixel = red;
    const Window top = XCreateWindow(host, DefaultRootWindow(host), 40, 30, 200, 100, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    const Window hostChild = XCreateSimpleWindow(host, top, 0, 0, 200, 100, 0, 0, red);
    XMapWindow(host, hostChild);
    XMapWindow(host, top);
    XSync(host, False);

    // A third connection: the one under test.
    XDisplay x(displayName);
    x.sync();
    int ox = 0, oy = 0;
    x.windowOrigin(top, ox, oy);
    EXPECT_EQ(ox, 40);
    EXPECT_EQ(oy, 30);
    // The host's own windows do not count as the plug-in's.
    EXPECT_FALSE(x.hasForeignViewableDescendant(top));

    // At 50, 20 inside hostChild and 60×40, it covers grab pixels 50..109 by 20..59. The checks at
    // 109, 59 and 110, 60 test its last pixel and the first one outside it.
    const Window pluginWindow = XCreateSimpleWindow(plugin, hostChild, 50, 20, 60, 40, 0, 0, blue);
    XSync(plugin, False);
    EXPECT_FALSE(x.hasForeignViewableDescendant(top)) << "not mapped yet";
    XMapWindow(plugin, pluginWindow);
    XSync(plugin, False);
    EXPECT_TRUE(x.hasForeignViewableDescendant(top));

    // Pixels of the root window within the top-level window's rectangle,
    // clipped at the screen's edge.
    const auto image = x.grab(ox, oy, 200, 100);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 100);
    EXPECT_EQ(image.at(0, 0), red);
    EXPECT_EQ(image.at(50, 20), blue);
    EXPECT_EQ(image.at(109, 59), blue);
    EXPECT_EQ(image.at(110, 60), red);
    EXPECT_FALSE(image.isUniform());
    // The image keeps the requested 10×2 size; a pixel beyond the screen's edge reads 0.
    const auto edge = x.grab(1020, 0, 10, 2);
    EXPECT_EQ(edge.pixels.size(), 20u);
    EXPECT_EQ(edge.at(9, 0), 0u);

    // Pointer, buttons and keys reach the window under the pointer.
    XSelectInput(plugin, pluginWindow, ButtonPressMask | ButtonReleaseMask | KeyPressMask);
    XSync(plugin, False);
    // The plug-in window starts on screen at 40 + 50, 30 + 20 = 90, 50. The pointer at 40 + 60, 30
    // + 30 = 100, 60 is therefore at 10, 10 inside it, as the button events must report.
    x.movePointer(ox + 60, oy + 30);
    x.button(1, true);
    x.button(1, false);
    // In X, button 4 is a wheel step up.
    x.button(4, true);
    x.button(4, false);
    // Keys go to the focused window, so the plug-in window takes the focus first.
    XSetInputFocus(plugin, pluginWindow, RevertToParent, CurrentTime);
    XSync(plugin, False);
    EXPECT_FALSE(x.needsShift('a'));
    EXPECT_TRUE(x.needsShift('A'));
    EXPECT_TRUE(x.needsShift('+'));
    EXPECT_TRUE(x.canType(' '));
    EXPECT_FALSE(x.canType('\n'));
    x.characterKey('A', true);
    x.characterKey('A', false);
    x.key(Key::Return, true);
    x.key(Key::Return, false);
    // Flushes the tested connection's requests before the plug-in's queue is read.
    x.sync();

    std::vector<int> buttons;
    std::vector<unsigned> keys;
    XSync(plugin, False);
    // Drains every event now queued; only two key presses are expected, with Return second.
    while (XPending(plugin) > 0) {
        XEvent e;
        XNextEvent(plugin, &e);
        if (e.type == ButtonPress) {
            buttons.push_back(static_cast<int>(e.xbutton.button));
            EXPECT_EQ(e.xbutton.x, 10);
            EXPECT_EQ(e.xbutton.y, 10);
        } else if (e.type == KeyPress) {
            keys.push_back(e.xkey.keycode);
        }
    }
    EXPECT_EQ(buttons, (std::vector<int>{1, 4}));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], XKeysymToKeycode(plugin, XStringToKeysym("Return")));

    // Closing the plug-in's connection first also destroys its window inside the host's tree.
    XCloseDisplay(plugin);
    XCloseDisplay(host);
}

}  // namespace
