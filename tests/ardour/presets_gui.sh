# Sourced by presets.sh: the GUI case. Ardour's GUI on its own Xvfb, the
# generic plug-in window (Ardour's own controls) open from the session, the
# plug-in's editor never opened; three presets chosen back to back from the
# window's preset menu. Ardour must stay responsive (it saves the session on
# Ctrl+S) and the saved session must hold the last preset's values.

gui_case() {
    local tool out=$work/gui-make-session.log session=$work/gui-session ids rid pid cfg file
    local display xvfb openbox ardour w t menu geom mx my mw mh i before line got want label index
    for tool in ardour Xvfb openbox xdotool xwininfo; do
        command -v "$tool" > /dev/null || { fail "gui: $tool not found"; return; }
    done
    # Only the factory presets in the menu (the headless cases save a user preset).
    find "$HOME" -name 'tarvik-user-*' -delete
    TARVIK_CASE=session TARVIK_SESSION=$session timeout 60 ardour7-lua "$here/presets.lua" < /dev/null > "$out" 2>&1
    ids=$(awk '$1 == "TARVIK_IDS" {print $2, $3}' "$out")
    read -r rid pid <<< "$ids"
    file=$session/presets.ardour
    if [ -z "$pid" ] || [ ! -f "$file" ]; then fail "gui: no session (see $out)"; return; fi
    # The generic window (custom-ui 0) open at start, at a known place.
    sed -i "s#^</Session>#  <Extra>\n    <UI>\n      <Window name=\"P-$rid-$pid\" visible=\"1\" x-off=\"300\" y-off=\"150\" x-size=\"700\" y-size=\"500\" custom-ui=\"0\"/>\n    </UI>\n  </Extra>\n</Session>#" "$file"

    cfg=$XDG_CONFIG_HOME/ardour7
    touch "$cfg/.a7"
    echo 0 > "$cfg/.translate"
    cat > "$cfg/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="discover-plugins-on-start" value="0"/>
    <Option name="use-plugin-own-gui" value="0"/>
    <Option name="use-vst3" value="1"/>
    <Option name="periodic-safety-backups" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <Main x="0" y="0" w="1278" h="930" current-tab="editor"/>\n</instant>\n' > "$cfg/instant.xml"

    for display in $(seq 150 199); do
        [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] || break
    done
    Xvfb ":$display" -screen 0 1280x960x24 -nolisten tcp -noreset < /dev/null > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    export DISPLAY=:$display
    for t in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.2; done
    openbox --sm-disable < /dev/null > "$work/openbox.log" 2>&1 &
    openbox=$!
    pids+=("$openbox")
    sleep 1
    ( cd "$session" && exec ardour -n -a "$file" ) < /dev/null > "$work/ardour.log" 2>&1 &
    ardour=$!
    pids+=("$ardour")

    w=""
    for t in $(seq 180); do
        w=$(xdotool search --onlyvisible --name '^T: TRVK' 2> /dev/null | head -n 1)
        [ -n "$w" ] && break
        kill -0 "$ardour" 2> /dev/null || break
        sleep 0.5
    done
    if [ -z "$w" ]; then fail "gui: Ardour's plug-in window did not appear (see $work/ardour.log)"; return; fi
    sleep 3

    # The preset menu lists the presets by name: DRUM_BUSS, BASS_AMP and
    # SNARE_TOP are its entries 2, 0 and 10.
    for label in DRUM_BUSS:2 BASS_AMP:0 SNARE_TOP:10; do
        index=${label#*:}
        label=${label%:*}
        # The menu button ends left of the "+" button at the window's top.
        xdotool mousemove --window "$w" 514 17 click 1
        menu=""
        for t in $(seq 30); do
            menu=$(xwininfo -root -children 2> /dev/null |
                   awk '/"ardour-7/ { split($NF, g, "+"); split($(NF-1), s, "x"); if (s[2] > 150 && s[1] < 400) print $(NF-1), $NF }' |
                   head -n 1)
            [ -n "$menu" ] && break
            sleep 0.1
        done
        if [ -z "$menu" ]; then fail "gui: the preset menu did not open for $label"; return; fi
        geom=${menu%% *}
        mw=${geom%x*}
        mh=${geom#*x}; mh=${mh%%+*}
        mx=$(awk -v g="${menu##* }" 'BEGIN { split(g, p, "+"); print p[2] }')
        my=$(awk -v g="${menu##* }" 'BEGIN { split(g, p, "+"); print p[3] }')
        # Eleven entries of equal height above a small margin.
        if [ $(((mh - 22) / 18)) != 11 ]; then fail "gui: the preset menu is ${mh} px high, not eleven entries"; return; fi
        xdotool mousemove $((mx + mw / 2)) $((my + 11 + (mh - 22) * index / 11)) click 1
        sleep 0.3
    done
    sleep 2

    if ! kill -0 "$ardour" 2> /dev/null; then fail "gui: Ardour exited (see $work/ardour.log)"; return; fi
    before=$(stat -c %Y.%s "$file")
    sleep 1
    xdotool search --onlyvisible --name 'presets - Ardour$' windowactivate --sync key ctrl+s 2> /dev/null
    for t in $(seq 40); do
        [ "$(stat -c %Y.%s "$file")" != "$before" ] && break
        sleep 0.25
    done
    if [ "$(stat -c %Y.%s "$file")" = "$before" ]; then
        fail "gui: Ardour did not save the session after the presets (hung? main thread waits in $(cat "/proc/$ardour/wchan" 2> /dev/null))"
        return
    fi
    sleep 1
    got=$(awk -v pid="$pid" '$0 ~ "<Processor id=\"" pid "\"" { on = 1 } on && /<Port id="[0-6]"/ { match($0, /value="[^"]*"/); v[n++] = substr($0, RSTART + 7, RLENGTH - 8) } on && /<\/Processor>/ { on = 0 } END { for (i = 0; i < n; i++) printf "%s%s", (i ? " " : ""), v[i] }' "$file")
    want=$(expected SNARE_TOP)
    if ! same_values "$got" "$want"; then
        fail "gui: the saved session holds '$got', SNARE_TOP holds '$want'"
        return
    fi
    pass "gui: presets from Ardour's menu, editor never opened"
    kill "$ardour" "$openbox" "$xvfb" 2> /dev/null
}

gui_case
