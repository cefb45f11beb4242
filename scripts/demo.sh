#!/usr/bin/env bash
# The main job: renders the built-in test signals through the built plug-in in
# tarvik-host, at the default setting and with contrasting factory presets, into
# $BUILD_DIR/demo/<preset>_<signal>.wav, and prints a table of the levels. Then
# takes two screenshots of the plug-in's editor in an X server of its own
# (editor_default.png, and editor_drum_buss.png after choosing DRUM BUSS in its
# Presets menu).
# Skips with a message (exit 0) when the build has no plug-in bundle or no host;
# the screenshots are skipped with a message when Xvfb is missing or the
# plug-in has no editor.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
host="$BUILD_DIR/tools/tarvik-host/tarvik-host"
bundle=""
for candidate in $(find "$BUILD_DIR" -maxdepth 4 -type d -name 'Tarvik_VST.vst3' 2>/dev/null); do
  if ls "$candidate"/Contents/*-linux/Tarvik_VST.so >/dev/null 2>&1; then
    bundle=$candidate
    break
  fi
done

if [ ! -x "$host" ]; then
  echo "demo: skipped (no tarvik-host in $BUILD_DIR)"
  exit 0
fi
if [ -z "$bundle" ]; then
  echo "demo: skipped (no built Tarvik_VST.vst3 bundle in $BUILD_DIR yet)"
  exit 0
fi

presets=(DEFAULT BASS_AMP DRUM_BUSS EL_GUITAR SNARE_BOTTOM)
signals=(sine pluck drums sweep)
out="$BUILD_DIR/demo"
mkdir -p "$out"
rm -f "$out"/*.wav

echo
echo "Demo: built-in signals through $bundle (48 kHz, stereo, block 256)"
printf '%-14s %-7s %12s %12s %12s\n' "preset" "signal" "in RMS dBFS" "out RMS dBFS" "out peak"
printf '%-14s %-7s %12s %12s %12s\n' "--------------" "-------" "-----------" "------------" "--------"
status=0
for preset in "${presets[@]}"; do
  for signal in "${signals[@]}"; do
    wav="$out/${preset}_${signal}.wav"
    if ! report=$("$host" render "$bundle" --signal "$signal" --preset "$preset" --out "$wav" 2>&1); then
      echo "demo: render of $signal with $preset failed: $report" >&2
      status=1
      continue
    fi
    # "input:   NAME: RMS x dBFS, peak y dBFS" and the same for "output:".
    in_rms=$(awk '/^input:/ {for (i = 1; i <= NF; i++) if ($i == "RMS") print $(i + 1)}' <<<"$report")
    out_rms=$(awk '/^output:/ {for (i = 1; i <= NF; i++) if ($i == "RMS") print $(i + 1)}' <<<"$report")
    out_peak=$(awk '/^output:/ {for (i = 1; i <= NF; i++) if ($i == "peak") print $(i + 1)}' <<<"$report")
    printf '%-14s %-7s %12s %12s %12s\n' "$preset" "$signal" "$in_rms" "$out_rms" "$out_peak"
  done
done
echo "DEFAULT is the plug-in's initial setting (Drive 1.0, flat EQ). The presets drive the"
echo "tubes harder and shape the tone: BASS_AMP lifts the lows and +13 dB of highs, DRUM_BUSS"
echo "pushes Drive to 4.37, EL_GUITAR is a moderate crunch, SNARE_BOTTOM adds +19.4 dB below 2 kHz."
echo "WAV files (32-bit float): $out/"

echo
rm -f "$out/editor_default.png" "$out/editor_drum_buss.png"
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "demo: editor screenshots skipped (no Xvfb; install xvfb and xauth)"
elif report=$(xvfb-run -a -s "-screen 0 1024x768x24" "$host" editor "$bundle" \
                --do "shot $out/editor_default.png" \
                --do "menu Presets DRUM_BUSS" \
                --do "shot $out/editor_drum_buss.png" 2>&1); then
  echo "Editor screenshots: $out/editor_default.png (defaults), $out/editor_drum_buss.png (DRUM BUSS"
  echo "chosen in the editor's Presets menu)"
elif grep -q 'the plug-in offers no editor' <<<"$report"; then
  echo "demo: editor screenshots skipped (the plug-in offers no editor yet)"
else
  echo "demo: editor screenshots failed: $(tail -n 1 <<<"$report")" >&2
  status=1
fi
exit "$status"
