#!/usr/bin/env python3
"""Writes editor/editor_test.uidesc and its images: a small UI description for
the editor tests that uses every custom view name of the editor's view factory.

Frame k of every filmstrip is a solid colour with red = 20 * k, green = 40 and
blue = 255 - 20 * k, so one pixel tells which frame is drawn. Each image is
written as a PNG file (linked into the tests under "<name>.png") and embedded
in the description as a bitmap of the same name.
Run it again after changing the layout; the output is committed.
"""
import os

from make_test_uidesc import background, bitmap_entry, filmstrip, solid

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "editor")


IMAGES = [
    ("ed_background", background(400, 320)),
    ("ed_knob_strip", filmstrip(40, 40, 11)),
    ("ed_switch_strip", filmstrip(40, 40, 4)),
    ("ed_slider_back_v", solid(24, 120, (20, 20, 20, 255))),
    ("ed_slider_back_h", solid(120, 24, (20, 20, 20, 255))),
    ("ed_slider_handle_v", solid(24, 20, (230, 230, 230, 255))),
    ("ed_slider_handle_h", solid(20, 24, (230, 230, 230, 255))),
    ("ed_kick_strip", filmstrip(30, 30, 2)),
    ("ed_meter_on", solid(20, 100, (40, 220, 60, 255))),
    ("ed_meter_off", solid(20, 100, (30, 30, 30, 255))),
    ("ed_meter_strip", filmstrip(20, 10, 11)),
]

KICK = ('    <view class="CKickButton" control-tag="tagKick%(i)d" custom-view-name="%(name)s"'
        ' origin="%(x)d, 140" size="30, 30" bitmap="ed_kick_strip"/>\n')
TEXT = ('    <view class="CTextButton" control-tag="tagText%(i)d" custom-view-name="%(name)s"'
        ' origin="%(x)d, 180" size="80, 24" title="B%(i)d" kick-style="true" font="~ NormalFontSmall"'
        ' text-color="~ WhiteCColor" text-color-highlighted="~ BlackCColor" frame-color="~ WhiteCColor"'
        ' frame-color-highlighted="~ WhiteCColor" frame-width="1" round-radius="4" text-alignment="center"/>\n')
ENDINGS = ["", "DU", "U", "D"]

LAYOUT = """\
<?xml version="1.0" encoding="UTF-8"?>
<vstgui-ui-description version="1">
  <template name="Editor" class="CViewContainer" origin="0, 0" size="400, 320" bitmap="ed_background"
            background-color="~ GreyCColor" background-color-draw-style="filled" mouse-enabled="true"
            opacity="1" transparent="false">
    <view class="CAnimKnob" control-tag="tagKnob" custom-view-name="UniversalAPIKnob" origin="10, 10"
          size="40, 40" bitmap="ed_knob_strip" sub-pixmaps="11" height-of-one-image="40"
          default-value="0.5" min-value="0" max-value="1" background-offset="0, 0"/>
    <view class="CAnimKnob" control-tag="tagSwitch" custom-view-name="KnobSwitchView" origin="60, 10"
          size="40, 40" bitmap="ed_switch_strip" sub-pixmaps="4" height-of-one-image="40"
          min-value="0" max-value="1"/>
    <view class="CSlider" control-tag="tagSliderV" custom-view-name="UniversalAPISlider" origin="110, 10"
          size="24, 120" bitmap="ed_slider_back_v" handle-bitmap="ed_slider_handle_v" handle-offset="0, 0"
          orientation="vertical" min-value="0" max-value="1"/>
    <view class="CSlider" control-tag="tagSliderH" custom-view-name="UniversalAPISlider" origin="140, 10"
          size="120, 24" bitmap="ed_slider_back_h" handle-bitmap="ed_slider_handle_h" handle-offset="0, 0"
          orientation="horizontal" min-value="0" max-value="1"/>
    <view class="CXYPad" control-tag="XY_TRACKPAD" custom-view-name="TrackPad_X2_Y3" origin="280, 10"
          size="100, 100" back-color="~ BlackCColor" frame-color="~ WhiteCColor" font-color="~ RedCColor"
          round-rect-radius="10"/>
@BUTTONS@    <view class="CVuMeter" control-tag="tagMeterIn" custom-view-name="MeterView" origin="280, 130"
          size="20, 100" bitmap="ed_meter_on" off-bitmap="ed_meter_off" num-led="10" orientation="vertical"
          min-value="0" max-value="1" mouse-enabled="false"/>
    <view class="CVuMeter" control-tag="tagMeterOut" custom-view-name="InvertedMeterView" origin="310, 130"
          size="20, 100" bitmap="ed_meter_on" off-bitmap="ed_meter_off" num-led="10" orientation="vertical"
          min-value="0" max-value="1" mouse-enabled="false"/>
    <view class="CVuMeter" control-tag="tagMeterOut" custom-view-name="AnalogMeterView_H10_Z5" origin="340, 130"
          size="20, 10" bitmap="ed_meter_strip" off-bitmap="ed_meter_off" num-led="11" orientation="vertical"
          min-value="0" max-value="1" mouse-enabled="false"/>
    <view class="CAnimKnob" control-tag="tagCustomKnob" custom-view-name="CustomKnobView" origin="10, 230"
          size="40, 40" bitmap="ed_knob_strip" sub-pixmaps="11" height-of-one-image="40"
          min-value="0" max-value="1" background-offset="0, 0"/>
    <view class="CView" control-tag="tagWave" custom-view-name="CustomWaveView" origin="60, 230"
          size="100, 40"/>
  </template>
  <custom>
    <attributes name="Settings" KnobAction="2"/>
    <attributes name="UIEditController" EditorSize="0, 0, 640, 480"/>
  </custom>
  <bitmaps>
@BITMAPS@  </bitmaps>
  <control-tags>
    <control-tag name="tagKnob" tag="0"/>
    <control-tag name="tagSliderV" tag="1"/>
    <control-tag name="tagSliderH" tag="2"/>
    <control-tag name="tagCustomKnob" tag="3"/>
    <control-tag name="tagWave" tag="5"/>
    <control-tag name="tagMeterIn" tag="7"/>
    <control-tag name="tagMeterOut" tag="8"/>
    <control-tag name="tagSwitch" tag="20"/>
@TAGS@    <control-tag name="XY_TRACKPAD" tag="131073"/>
  </control-tags>
</vstgui-ui-description>
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    entries = ""
    for name, data in IMAGES:
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(data)
        entries += bitmap_entry(name, data, name + ".png")
    buttons = ""
    tags = ""
    for i, ending in enumerate(ENDINGS):
        buttons += KICK % {"i": i, "name": "CustomKickButton" + ending, "x": 10 + 40 * i}
        tags += '    <control-tag name="tagKick%d" tag="%d"/>\n' % (i, 30 + i)
    for i, ending in enumerate(ENDINGS):
        buttons += TEXT % {"i": i, "name": "CustomTextButton" + ending, "x": 10 + 90 * i}
        tags += '    <control-tag name="tagText%d" tag="%d"/>\n' % (i, 40 + i)
    text = LAYOUT.replace("@BITMAPS@", entries).replace("@BUTTONS@", buttons).replace("@TAGS@", tags)
    with open(os.path.join(OUT, "editor_test.uidesc"), "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
