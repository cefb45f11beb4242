#!/usr/bin/env bash
# tarvik-host from the command line. Bad input: every case ends with a non-zero
# status (no crash, no hang) and exactly one line on stderr. With a bundle, the
# scan, render and state commands also run through once.
#   cli.sh <tarvik-host> [<bundle.vst3>]
set -u
host=$1
bundle=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/empty.vst3/Contents/x86_64-linux" "$work/junk.vst3/Contents/x86_64-linux"
echo "not a shared object" >"$work/junk.vst3/Contents/x86_64-linux/junk.so"
echo "RIFF but not really" >"$work/bad.wav"
printf 'x' >"$work/plain.vst3"

failures=0
# expect <wanted status> <description> -- <arguments...>
expect() {
  local want=$1 what=$2
  shift 3
  local rc lines
  timeout 60 "$host" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  lines=$(wc -l <"$work/err")
  if [ "$rc" -ne "$want" ] || [ "$lines" -ne 1 ] || ! grep -q '^tarvik-host: ' "$work/err"; then
    echo "FAIL: $what: status $rc (want $want), $lines stderr lines:"
    sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  else
    echo "ok:   $what: $(cat "$work/err")"
  fi
}

expect 2 "no command" --
expect 2 "unknown command" -- frobnicate x.vst3
expect 2 "scan without bundle" -- scan
expect 1 "missing bundle" -- scan "$work/missing.vst3"
expect 1 "file named .vst3" -- scan "$work/plain.vst3"
expect 1 "bundle without binary" -- scan "$work/empty.vst3"
expect 1 "bundle with junk binary" -- state "$work/junk.vst3"
expect 2 "render without --out" -- render "$work/junk.vst3" --signal sine
expect 2 "unknown render option" -- render "$work/junk.vst3" --out "$work/o.wav" --loud
expect 2 "bad block size" -- render "$work/junk.vst3" --out "$work/o.wav" --block 0
expect 2 "bad layout" -- render "$work/junk.vst3" --out "$work/o.wav" --layout quad
expect 2 "bad automation" -- render "$work/junk.vst3" --out "$work/o.wav" --automate Drive:1
expect 1 "unknown signal" -- render "$work/junk.vst3" --out "$work/o.wav" --signal whistle
expect 1 "unreadable WAV" -- render "$work/junk.vst3" --out "$work/o.wav" --in "$work/bad.wav"
expect 1 "missing WAV" -- render "$work/junk.vst3" --out "$work/o.wav" --in "$work/none.wav"

# The editor command's errors come before it connects to the X display, so a
# display name that no server answers does for them; the display check itself
# comes before the bundle is loaded.
unset DISPLAY
expect 1 "editor without \$DISPLAY" -- editor "$work/junk.vst3"
export DISPLAY=:9999
expect 2 "editor without bundle" -- editor --do "wait 1"
expect 2 "editor: unknown action" -- editor "$work/junk.vst3" --do "jump Drive"
expect 2 "editor: bad action arguments" -- editor "$work/junk.vst3" --do "drag Drive up"
expect 2 "editor: diff before its grab" -- editor "$work/junk.vst3" --do "diff a Drive" --do "grab a"
expect 2 "editor: unknown option" -- editor "$work/junk.vst3" --loud
expect 1 "editor: bundle with junk binary" -- editor "$work/junk.vst3" --do "wait 1"

if [ -n "$bundle" ]; then
  expect 1 "unknown preset" -- render "$bundle" --out "$work/o.wav" --preset NOPE
  expect 1 "preset index too large" -- render "$bundle" --out "$work/o.wav" --preset 11
  expect 1 "unknown parameter" -- render "$bundle" --out "$work/o.wav" --set Volume=1
  expect 1 "value out of range" -- render "$bundle" --out "$work/o.wav" --set Drive=99
  expect 1 "value not a number" -- render "$bundle" --out "$work/o.wav" --set Input=loud
  expect 1 "read-only parameter" -- render "$bundle" --out "$work/o.wav" --set "VU IN=0.5"
  # A host-side value of the editor's Presets menu loads nothing: refused.
  expect 2 "--set Presets" -- render "$bundle" --out "$work/o.wav" --set Presets=KICK
  expect 2 "--set of the menu by id" -- render "$bundle" --out "$work/o.wav" --set 11=3
  expect 2 "--automate Presets" -- render "$bundle" --out "$work/o.wav" --automate Presets:0:3
  expect 1 "automation out of range" -- render "$bundle" --out "$work/o.wav" --automate 2:20:20000
  expect 1 "output folder missing" -- render "$bundle" --out "$work/no/such/o.wav"
  expect 1 "unreadable WAV with bundle" -- render "$bundle" --out "$work/o.wav" --in "$work/bad.wav"
  expect 1 "editor: unknown control" -- editor "$bundle" --do "drag Volume 0 -10"
  expect 1 "editor: no value field" -- editor "$bundle" --do "type Drive/text 1"
  expect 1 "editor: unknown menu entry" -- editor "$bundle" --do "menu Presets JAZZ"
  expect 1 "editor: value out of range" -- editor "$bundle" --do "set Drive 99"
  expect 1 "editor: missing UI description" -- editor "$bundle" --uidesc "$work/none.uidesc"
  expect 1 "editor: screenshot into a missing folder" -- editor "$bundle" --do "shot $work/no/such/e.png"
  # Without an editor in the plug-in the command says so; once the plug-in has
  # one, the same run stops at the display that no server answers.
  expect 1 "editor: no editor, or no X server" -- editor "$bundle" --do "wait 1"
  if ! grep -q -e 'the plug-in offers no editor' -e "cannot open the X display ':9999'" "$work/err"; then
    echo "FAIL: editor: unexpected message: $(cat "$work/err")"
    failures=$((failures + 1))
  fi
  # expect_ok <description> <pattern wanted in stdout> -- <arguments...>
  expect_ok() {
    local what=$1 pattern=$2
    shift 3
    if timeout 60 "$host" "$@" >"$work/out" 2>"$work/err" && grep -q -- "$pattern" "$work/out" && [ ! -s "$work/err" ]; then
      echo "ok:   $what"
    else
      echo "FAIL: $what:"; cat "$work/out" "$work/err"
      failures=$((failures + 1))
    fi
  }
  expect_ok "scan lists the parameters" '^parameters: 12$' -- scan "$bundle"
  expect_ok "scan lists the programs" '^programs: 11$' -- scan "$bundle"
  expect_ok "scan names each program's menu entry" '^   7  KICK_IN  *editor menu: KICK$' -- scan "$bundle"
  expect_ok "a preset by its menu name" '^preset:  KICK_IN$' -- render "$bundle" --out "$work/r.wav" --preset "kick"
  expect_ok "state round trip" '^re-saved: .*byte-identical' -- state "$bundle"
  expect_ok "render with options" '^output: .*RMS' -- render "$bundle" --out "$work/r.wav" --signal sweep \
    --rate 44100 --block 100 --layout mono-stereo --preset KICK_IN --set "High Gain=3" --automate Drive:0.5:2.5
  # A good render of a refused layout still succeeds, on a layout the plug-in takes.
  if timeout 60 "$host" render "$bundle" --out "$work/o.wav" --layout stereo-mono --signal drums >"$work/out" 2>"$work/err" \
     && grep -q '^note: .*refused stereo-mono' "$work/out" && [ -s "$work/o.wav" ]; then
    echo "ok:   refused layout falls back"
  else
    echo "FAIL: refused layout did not fall back:"; cat "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
