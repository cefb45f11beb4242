# Shell functions of the scripts that start an Xvfb of their own (sourced).
#
# start_xvfb SCREEN: starts Xvfb on a display number it picks itself
# (-displayfd), e.g. start_xvfb 1280x1024x24, and waits until it takes
# connections; sets xvfb_pid and xvfb_display (":N"). Fails with a line on
# stderr when Xvfb does not come up.
start_xvfb() {
  local ready number i=0
  ready=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$ready" 2>/dev/null &
  xvfb_pid=$!
  while [ $i -lt 200 ] && [ ! -s "$ready" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.05
    i=$((i + 1))
  done
  number=$(head -n 1 "$ready")
  rm -f "$ready"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null
    return 1
  fi
  xvfb_display=":$number"
}
