#!/usr/bin/env python3
"""Writes test_editor.uidesc: a small UI description for the GUI layer tests.
The image helpers here serve make_editor_test_uidesc.py too.

The bitmaps are generated so that one pixel tells what is drawn: frame k of a
filmstrip is a solid colour with red = 20 * k, green = 40 and blue = 255 - 20 * k.
Run it again after changing the layout; the output is committed.
"""
import base64
import os
import struct
import zlib


def png(width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def frame_colour(k):
    return (20 * k, 40, 255 - 20 * k, 255)


def filmstrip(width, frame_height, frames):
    return png(width, frame_height * frames, lambda x, y: frame_colour(y // frame_height))


def solid(width, height, rgba):
    return png(width, height, lambda x, y: rgba)


def background(width, height):
    # soft diagonal stripes, so a render shows where the views sit
    return png(width, height,
               lambda x, y: (60, 60, 70, 255) if ((x + y) // 8) % 2 else (80, 80, 92, 255))


def bitmap_entry(name, data, path):
    # one <bitmap> of a description, the image embedded as base64 lines
    encoded = base64.b64encode(data).decode("ascii")
    lines = "\n".join(encoded[i:i + 76] for i in range(0, len(encoded), 76))
    return ('    <bitmap name="%s" path="%s">\n'
            '      <data encoding="base64">\n%s\n      </data>\n    </bitmap>\n'
            % (name, path, lines))


BITMAPS = [
    ("background", background(320, 280)),
    ("knob_strip", filmstrip(40, 40, 11)),
    ("meter_on", solid(20, 100, (40, 220, 60, 255))),
    ("meter_off", solid(20, 100, (30, 30, 30, 255))),
    ("slider_back", solid(24, 120, (20, 20, 20, 255))),
    ("slider_handle", solid(24, 20, (230, 230, 230, 255))),
    ("kick_states", png(30, 60, lambda x, y: (0, 120, 0, 255) if y < 30 else (0, 250, 0, 255))),
    ("unused_picture", solid(4, 4, (1, 2, 3, 255))),
]

LAYOUT = """\
<?xml version="1.0" encoding="UTF-8"?>
<vstgui-ui-description version="1">
  <fonts>
    <font name="Small Font  " font-name="Arial" size="8" bold="false" italic="false"/>
  </fonts>
  <colors>
    <color name="panel" rgba="#20304080"/>
    <color name="text" rgba="#E0E0E0ff"/>
  </colors>
  <template name="Editor" class="CViewContainer" origin="0, 0" size="320, 280" bitmap="background"
            background-color="~ GreyCColor" background-color-draw-style="filled and stroked"
            mouse-enabled="true" opacity="1" transparent="false" minSize="320, 280" maxSize="320, 280">
    <view class="CAnimKnob" control-tag="tagKnob" origin="10 ,10" size="40 ,40" bitmap="knob_strip"
          sub-pixmaps="11" height-of-one-image="40" angle-start="135" angle-range="270"
          default-value="0.5" min-value="0" max-value="1" wheel-inc-value="0.1" zoom-factor="10.0"
          value-inset="0" mouse-enabled="true" transparent="false" circle-drawing="false"
          background-offset="0, 0" sub-controller="" tooltip=""/>
    <view class="CTextEdit" control-tag="tagKnob" custom-view-name="UnitsEdit" origin="60, 18" size="70, 20"
          title="1234.56" value-precision="2" back-color="~ BlackCColor" frame-color="~ BlackCColor"
          frame-width="1" style-no-frame="true" transparent="true" round-rect-radius="6"
          text-inset="0, 0" text-alignment="" font="~ NormalFontSmaller" font-color="text"
          font-antialias="true" immediate-text-change="false"/>
    <view class="COptionMenu" control-tag="tagMenu" origin="140, 14" size="100, 24" title="SEL 1"
          min-value="0" max-value="" default-value="0.5" font="~ SystemFont" font-color="~ WhiteCColor"
          back-color="~ BlackCColor" frame-color="~ WhiteCColor" frame-width="1" transparent="false"
          round-rect-radius="6" menu-popup-style="false" menu-check-style="false"/>
    <view class="CVuMeter" control-tag="tagMeter" custom-view-name="TestMeter" origin="260, 10" size="20, 100"
          bitmap="meter_on" off-bitmap="meter_off" num-led="11" orientation="vertical"
          decrease-step-value="0.1" default-value="0.5" min-value="0" max-value="1"
          mouse-enabled="false" transparent="false"/>
    <view class="CSlider" control-tag="tagSlider" origin="10, 70" size="24, 120" bitmap="slider_back"
          handle-bitmap="slider_handle" handle-offset="0, 0" orientation="vertical"
          default-value="0.5" min-value="0" max-value="1"/>
    <view class="CViewContainer" origin="50, 120" size="260, 150" background-color="panel"
          background-color-draw-style="filled" transparent="false">
      <view class="CKickButton" control-tag="tagKick" origin="10, 10" size="30, 30" bitmap="kick_states"/>
      <view class="CTextButton" control-tag="tagButton" origin="50, 10" size="80, 24" title="Link"
            kick-style="false" font="Small Font  " text-color="~ WhiteCColor"
            text-color-highlighted="~ BlackCColor" frame-color="~ WhiteCColor"
            frame-color-highlighted="~ WhiteCColor" frame-width="1" round-radius="4"
            gradient="" text-alignment="center"/>
      <view class="CXYPad" control-tag="tagPad" origin="140, 10" size="100, 100"
            back-color="~ BlackCColor" frame-color="~ WhiteCColor" font-color="~ RedCColor"
            round-rect-radius="10"/>
      <view class="CView" origin="10, 120" size="20, 20">
        <attribute id="opacity" value="0.5"/>
      </view>
    </view>
  </template>
  <custom>
    <attributes name="Settings" KnobAction="2"/>
    <attributes name="UIEditController" EditorSize="0, 0, 800, 600"/>
    <attributes name="UIGridController" Size="10, 10"/>
    <template name="DesignerOnly" class="CViewContainer" size="10, 10">
      <view class="CTextLabel" title="x"/>
    </template>
  </custom>
  <bitmaps>
@BITMAPS@  </bitmaps>
  <control-tags>
    <control-tag name="tagKnob" tag="3"/>
    <control-tag name="tagMenu" tag="11"/>
    <control-tag name="tagMeter" tag="7"/>
    <control-tag name="tagSlider" tag="4"/>
    <control-tag name="tagKick" tag="20"/>
    <control-tag name="tagButton" tag="21"/>
    <control-tag name="tagPad" tag="131073"/>
    <control-tag name="tagCode" tag="'Trvk'"/>
    <control-tag name="tagBroken" tag="twelve"/>
  </control-tags>
  <variables>
    <var name="unused" value="1"/>
  </variables>
  <gradients>
    <gradient name="grey">
      <color-stop rgba="#7F7F7Fff" start="0"/>
      <color-stop rgba="#7F7F7Fff" start="1"/>
    </gradient>
  </gradients>
  <designer-notes text="unknown sections are skipped"/>
</vstgui-ui-description>
"""


def main():
    entries = ""
    for name, data in BITMAPS:
        entries += bitmap_entry(name, data, "/no/such/folder/%s.png" % name)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_editor.uidesc")
    with open(out, "w", newline="\n") as f:
        f.write(LAYOUT.replace("@BITMAPS@", entries))


if __name__ == "__main__":
    main()
