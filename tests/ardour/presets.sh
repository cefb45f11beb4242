#!/usr/bin/env bash
# Program changes of TRVK in Ardour 7.3 with the plug-in's editor never opened
# in that Ardour process: Ardour holds a lock inside its preset call and takes
# it again when the plug-in tells it that values changed, so a plug-in that
# told it from inside that call would hang it.
#
#   tests/ardour/presets.sh BUNDLE [headless|gui|all]
#
# headless: ardour7-lua (Ardour's headless session), one process per case: a
#   factory preset; two factory presets back to back; a factory preset, then a
#   user preset. Each must finish within its timeout, and the values Ardour
#   reads after each load must be the preset's (Ardour keeps values within the
#   ranges: DRUM_BUSS's Drive shows 3.0).
# gui: Ardour's GUI on its own Xvfb with the generic plug-in window (Ardour's
#   own controls, not the plug-in's editor) open from the session; presets
#   chosen from its preset menu with xdotool, back to back. Ardour must stay
#   responsive, and a saved session must hold the last preset's values.
#
# Needs Ardour 7.3 (ardour7-lua, ardour), and for gui Xvfb, openbox and xdotool.
# Runs in a private temporary HOME; nothing of the caller's Ardour setup is
# touched. Prints one PASS/FAIL line per case; exit status 1 when any failed.
# CI runs it in its Ardour stage (scripts/test-ardour.sh).
set -u
set -o pipefail

here=$(cd "$(dirname "$0")" && pwd)
bundle=${1:-}
what=${2:-all}
[ -d "$bundle" ] || { echo "usage: $0 BUNDLE [headless|gui|all]" >&2; exit 2; }
bundle=$(cd "$bundle" && pwd)
case $what in headless|gui|all) ;; *) echo "$0: unknown part '$what'" >&2; exit 2 ;; esac
command -v ardour7-lua > /dev/null || { echo "$0: ardour7-lua not found (Ardour 7.3)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-ardour.XXXXXX")
export HOME=$work/home
export XDG_CONFIG_HOME=$work/xdg/config XDG_CACHE_HOME=$work/xdg/cache XDG_DATA_HOME=$work/xdg/data
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
cp -a "$bundle" "$HOME/.vst3/" || exit 2
failures=0
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
    [ "${TARVIK_KEEP:-0}" = 1 ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f \
    "$HOME/.vst3/$(basename "$bundle")" > "$work/scan.log" 2>&1 || { echo "$0: Ardour's VST3 scan failed (see $work/scan.log)"; TARVIK_KEEP=1; exit 2; }

# The values Ardour shows for controls 0..6 of a preset (within the ranges).
expected() {
    case $1 in
        DRUM_BUSS) echo "-41.41 3.0 1201.12 0.13 2000.0 4.93 -5.0" ;;
        BASS_AMP) echo "-23.51 1.9 752.06 4.83 1000.0 13.09 0.0" ;;
        KICK_IN|tarvik-user-kick) echo "-11.98 1.83 360.54 2.31 3469.45 1.09 -2.0" ;;
        SNARE_TOP) echo "-20.0 1.79 1326.34 8.17 2242.18 7.57 -1.70" ;;
    esac
}

# same_values "a b c ..." "x y z ...": within 0.01 each
same_values() {
    awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x); m = split(b, y); if (n != m) exit 1;
        for (i = 1; i <= n; i++) { d = x[i] - y[i]; if (d < -0.01 || d > 0.01) exit 1 } }'
}

headless_case() {
    local case=$1 out=$work/headless-$1.log rc label got want line
    shift
    TARVIK_CASE=$case TARVIK_SESSION=$work/session-$case timeout 60 ardour7-lua "$here/presets.lua" \
        < /dev/null > "$out" 2>&1
    rc=$?
    if [ $rc = 124 ]; then fail "headless $case: Ardour hung (killed after 60 s; $out)"; return; fi
    if [ $rc != 0 ] || ! grep -q '^TARVIK_DONE' "$out"; then fail "headless $case: exit $rc (see $out)"; return; fi
    for label in "$@"; do
        line=$(grep "^VALUES $label " "$out" | tail -n 1)
        got=${line#VALUES $label }
        want=$(expected "$label")
        if [ -z "$line" ] || ! same_values "$got" "$want"; then
            fail "headless $case: after $label Ardour reads '$got', the preset holds '$want'"
            return
        fi
    done
    pass "headless $case"
}

if [ "$what" != gui ]; then
    headless_case factory DRUM_BUSS
    headless_case back-to-back BASS_AMP
    headless_case factory-then-user KICK_IN DRUM_BUSS tarvik-user-kick
fi

if [ "$what" != headless ]; then
    . "$here/presets_gui.sh"
fi

exit $((failures > 0))
