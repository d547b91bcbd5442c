#!/usr/bin/env bash
# Checks in Ardour 7's own window (Debian's `ardour`, under Xvfb with the openbox window
# manager and a JACK server on the dummy driver) that a knob drag in the plug-in's editor is
# recorded as automation, for the LV2 and the VST3, in Touch and in Write mode, and that
# without automation Ardour's control keeps the value the drag left:
# the session's Squeeze lane is set to the mode (Lua tool), Ardour opens the session on its
# mixer page, the script double-clicks Gravlox in the strip to open its editor, starts the
# transport with the space bar, drags the Squeeze knob upwards, stops, saves and quits; the
# Lua tool then reads the lane back. Ardour reopens a lane left in Write as Off and turns
# Write into Touch when the transport stops, so Write is chosen from the lane's mode button in
# the window, and the screenshots (kept in the work folder with KEEP=1: *-opened.png shows the
# button, *-lane.png the lane as Ardour draws it) show which mode was recorded.
# Then, for each format, "Clean 01" is chosen from the preset menu of Ardour's plug-in window:
# the session names it its last preset, the controls show its values and the export changes.
# Without a window manager the embedded editor takes no clicks in Ardour.
#   bash scripts/ardour-gui-check.sh [build folder]      (default: build)
# Needs: apt-get install ardour jackd2 xvfb openbox xdotool x11-utils imagemagick
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
artefacts="$build/plugin/Gravlox_artefacts/Release"
lua="$root/scripts/ardour"
for tool in ardour ardour7-lua Xvfb openbox jackd xdotool import; do
    command -v "$tool" > /dev/null || { echo "$tool not found (see the header of this script)"; exit 2; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    [ -n "${KEEP:-}" ] && echo "work folder kept: $work" || rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME/.lv2" "$HOME/.vst3/presets/Gravlox/Gravlox" "$HOME/.config/ardour7"
cp -R "$artefacts/LV2/Gravlox.lv2" "$HOME/.lv2/"
cp -R "$artefacts/VST3/Gravlox.vst3" "$HOME/.vst3/"
cp "$build/plugin/vst3-presets/"*.vstpreset "$HOME/.vst3/presets/Gravlox/Gravlox/"
echo 'print("ready")' > "$work/ready.lua"
ardour7-lua "$work/ready.lua" > /dev/null 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Gravlox.vst3"

# Ardour's window: no welcome wizard, no locked-memory warning, the JACK server started
# below, opened on the mixer page at a known place.
touch "$HOME/.config/ardour7/.a7"
cat > "$HOME/.config/ardour7/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
cat > "$HOME/.config/ardour7/instant.xml" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
  <Main x="125" y="131" w="1348" h="713" current-tab="mixer"/>
</instant>
EOF

Xvfb -displayfd 4 -screen 0 1600x1000x24 -nolisten tcp 4> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
export JACK_DEFAULT_SERVER="gravlox-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 > "$work/jack.log" 2>&1 &
pids+=($!)
sleep 2

failures=0
check() { # description, then a command that succeeds when it holds
    local what="$1"; shift
    if "$@"; then echo "PASS $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
lua_tool() { (cd "$lua" && ardour7-lua "$@" 2>&1 | grep -v '^\[WARNING\]') }
wait_window() { # name pattern, seconds: prints the window id once it is shown
    for _ in $(seq $(($2 * 2))); do
        local id
        id="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    return 1
}
shot() { import -window root "$work/$1.png" 2> /dev/null || true; }

origin() { # window id: "X Y" of its top left corner on the screen (xdotool counts the frame twice)
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'
}
click_at() { # window id, x, y inside it, [click count]
    local ox oy
    read -r ox oy < <(origin "$1")
    xdotool windowactivate --sync "$1" mousemove --sync $((ox + $2)) $((oy + $3)) sleep 0.3 \
        click --repeat "${4:-1}" --delay 80 1
}

# Opens the session in Ardour's window; sets main (the window) and ardour_pid.
open_in_ardour() { # session folder, session name
    local dir="$1" name="$2"
    ardour -n "$dir/$name.ardour" > "$work/$name-ardour.log" 2>&1 &
    ardour_pid=$!
    pids+=("$ardour_pid")
    # A session last run on another engine opens with a warning; Return answers it.
    main=""
    for _ in $(seq 60); do
        main="$(xdotool search --onlyvisible --name "^$name - Ardour" 2> /dev/null | head -1 || true)"
        [ -n "$main" ] && break
        xdotool key Return 2> /dev/null || true
        sleep 1
    done
    [ -n "$main" ] || { shot "$name-no-window"; return 1; }
    sleep 3
}

# Opens Gravlox's editor from the track's mixer strip; sets editor.
open_editor() { # session name, format
    click_at "$main" 1326 72      # Mix
    sleep 2
    click_at "$main" 330 195 2    # Gravlox in the track's strip
    editor="$(wait_window "Gravlox $2: Gravlox" 20)" || { shot "$1-no-editor"; return 1; }
    sleep 2
}

save_and_quit() {
    xdotool windowactivate --sync "$main" key ctrl+s
    sleep 2
    xdotool windowactivate --sync "$main" key ctrl+q
    for _ in $(seq 20); do kill -0 "$ardour_pid" 2> /dev/null || return 0; sleep 0.5; done
    kill "$ardour_pid" 2> /dev/null || true
}

# One run of Ardour's window: open the session, put the Squeeze lane in MODE, open Gravlox's
# editor from the mixer strip, drag Squeeze while the transport rolls, save, quit. Places are
# those of Ardour 7.3's window at 1348x713 (the instant.xml above) and of the editor's knobs.
drag_in_ardour() { # session folder, session name, format, mode (the lane is in Touch already)
    local dir="$1" name="$2" format="$3" mode="$4"
    open_in_ardour "$dir" "$name" || return 1
    if [ "$mode" = Write ]; then
        # The lane's mode button on the editor page, then Write in its menu (one above Touch).
        click_at "$main" 183 438
        sleep 1
        click_at "$main" 171 420
        sleep 1
    fi
    shot "$name-opened"
    open_editor "$name" "$format" || return 1
    xdotool windowactivate --sync "$main" key space
    sleep 1
    local ox oy
    read -r ox oy < <(origin "$editor")
    xdotool windowactivate --sync "$editor" mousemove --sync $((ox + 703)) $((oy + 553)) sleep 0.3 mousedown 1
    for _ in $(seq 20); do xdotool mousemove_relative --sync -- 0 -4; sleep 0.05; done
    xdotool mouseup 1
    sleep 0.5
    shot "$name-dragged"
    xdotool windowactivate --sync "$main" key space
    sleep 1
    xdotool windowmove --sync "$editor" 1400 700 2> /dev/null || true
    click_at "$main" 1326 44      # Edit: the lane as Ardour draws it
    sleep 1
    shot "$name-lane"
    save_and_quit
}

# Loads "Clean 01" from the preset menu of Ardour's plug-in window (the menu of a session
# that has loaded no preset opens at its top; "Clean 01" is its 18th entry).
preset_in_ardour() { # session folder, session name, format
    local dir="$1" name="$2" format="$3"
    open_in_ardour "$dir" "$name" || return 1
    open_editor "$name" "$format" || return 1
    local menu_x=762
    [ "$format" = VST3 ] && menu_x=789
    click_at "$editor" "$menu_x" 16
    sleep 2
    shot "$name-menu"
    local ox oy
    read -r ox oy < <(origin "$editor")
    xdotool mousemove --sync $((ox + menu_x + 1)) $((oy + 344)) sleep 0.3 click 1
    sleep 3
    shot "$name-preset"
    save_and_quit
}

for format in LV2 VST3; do
    for mode in Off Touch Write; do
        name="gravlox-$format-$mode"
        lua_tool build_session.lua "$work/$name" "$name" "$format" notes.txt > "$work/$name-build.log"
        # Ardour reopens a lane left in Write as Off, so Write is chosen in its window.
        [ "$mode" = Off ] || lua_tool automation_lane.lua "$work/$name" "$name" Squeeze Touch > /dev/null
        drag_in_ardour "$work/$name" "$name" "$format" "$mode" || echo "($format $mode: Ardour's window could not be driven)"
        lua_tool automation_lane.lua "$work/$name" "$name" Squeeze > "$work/$name-lane.log"
        grep '^lane' "$work/$name-lane.log" || true
        log="$work/$name-lane.log"
        if [ "$mode" = Off ]; then
            check "$format, no automation: after the editor drag Ardour's Squeeze control holds the editor's value (above 0.7)" \
                awk -v v="$(sed -n 's/^lane .* value=\([^ ]*\).*/\1/p' "$log")" 'BEGIN { exit !(v > 0.7) }'
            continue
        fi
        check "$format $mode: the editor drag is recorded on the Squeeze lane (more than 5 points, rising above the default 0.36)" \
            bash -c "[ \"\$(sed -n 's/^lane .* points=\([0-9]*\).*/\1/p' '$log')\" -gt 5 ] && awk -v m=\"\$(sed -n 's/^lane .* max=\([^ ]*\).*/\1/p' '$log')\" 'BEGIN { exit !(m > 0.45) }'"
    done
done

control() { sed -n "s/^ctrl .* label=\"$2\" value=\([^ ]*\) .*/\1/p" "$1" | head -1; }
audio_of() { # export: the md5 of its samples (the header carries the time of the export)
    python3 -c '
import hashlib, struct, sys
b = open(sys.argv[1], "rb").read()
i = 12
while i < len(b):
    cid, size = b[i:i + 4], struct.unpack("<I", b[i + 4:i + 8])[0]
    if cid == b"data":
        print(hashlib.md5(b[i + 8:i + 8 + size]).hexdigest())
    i += 8 + size + (size & 1)
' "$1"
}
exported() { # session, label: the md5 of the samples of the session's export (10 s)
    mkdir -p "$work/out/$2"
    lua_tool export_session.lua "$work/$1" "$1" "$work/out/$2" "$2" 1024 480000 > "$work/$2-export.log"
    audio_of "$(ls "$work/out/$2/"*.wav)"
}
mkdir -p "$HOME/.config/ardour7/export"
cp "$lua/float32-wav.preset" "$HOME/.config/ardour7/export/"
for format in LV2 VST3; do
    name="gravlox-$format-preset"
    lua_tool build_session.lua "$work/$name" "$name" "$format" notes.txt > "$work/$name-build.log"
    before="$(exported "$name" "$name-init")"
    preset_in_ardour "$work/$name" "$name" "$format" || echo "($format preset: Ardour's window could not be driven)"
    lua_tool inspect_session.lua "$work/$name" "$name" > "$work/$name-inspect.log"
    after="$(exported "$name" "$name-clean")"
    check "$format: \"Clean 01\" chosen in the plug-in window's preset menu is the session's last preset" \
        grep -q 'last preset valid=true label="Clean 01"' "$work/$name-inspect.log"
    squeeze="$(control "$work/$name-inspect.log" Squeeze)" weight="$(control "$work/$name-inspect.log" Weight)"
    check "$format: the controls show its values (Squeeze 0.094, Weight 0.6536)" \
        awk -v s="$squeeze" -v w="$weight" 'BEGIN { exit !(s > 0.0939 && s < 0.0941 && w > 0.6535 && w < 0.6537) }'
    check "$format: the export after it differs from Init's" test -n "$after" -a "$before" != "$after"
done

echo "$failures failed"
[ "$failures" -eq 0 ]
