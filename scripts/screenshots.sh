#!/usr/bin/env bash
# scripts/screenshots.sh [BUILD_DIR]: starts the built standalone application on a private X
# server (Xvfb), shows each page and writes PNG pictures of the editor into docs/images/.
# Needs xvfb, x11-utils, xdotool and imagemagick (scripts/packages.sh, test packages).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
app="$build/plugin/Gravlox_artefacts/Release/Standalone/Gravlox"
out="$root/docs/images"

if [ ! -x "$app" ]; then
    echo "screenshots.sh: $app is not built" >&2
    exit 1
fi
mkdir -p "$out"

if [ "${GRAVLOX_SCREENSHOTS_INNER:-}" != 1 ]; then
    GRAVLOX_SCREENSHOTS_INNER=1 exec "$root/tests/ui/support/with-xvfb.sh" "$0" "$build"
fi

# A fresh settings folder: the wrapper starts with its defaults and leaves nothing behind.
home="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" "$app" >"$home/app.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 200); do
    window="$(xdotool search --onlyvisible --name '^Gravlox$' 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.05
done
if [ -z "$window" ]; then
    echo "screenshots.sh: the standalone window did not appear" >&2
    cat "$home/app.log" >&2
    exit 1
fi
sleep 1.5 # the first preview render

eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
editor_width=1040
editor_height=740
border=$(((WIDTH - editor_width) / 2))
top=$((HEIGHT - editor_height - border)) # below the wrapper's title bar
editor_x=$((X + border))
editor_y=$((Y + top))

click() { # x y in editor coordinates
    xdotool mousemove --sync $((editor_x + $1)) $((editor_y + $2)) click 1
    xdotool mousemove --sync $((editor_x + 1030)) $((editor_y + 735)) # off the controls: no hover
    sleep 0.4
}
shoot() { # name
    import -window root -crop "${editor_width}x${editor_height}+${editor_x}+${editor_y}" +repage "$out/$1.png"
    echo "wrote $out/$1.png"
}

# Page tabs sit in 112-px slots from x 22 on the row at y 76..114; the SCULPT page's tabs on
# the row at y 130..164, sized by their texts in the embedded typeface.
page_tab_y=95
sculpt_tab_y=147
click 75 $page_tab_y
shoot make
click 187 $page_tab_y
shoot sculpt-engine
click 183 $sculpt_tab_y
shoot sculpt-attack-tone
click 325 $sculpt_tab_y
shoot sculpt-dynamics-output
click 455 $sculpt_tab_y
shoot sculpt-tape
click 557 $sculpt_tab_y
shoot sculpt-curves-pitch
# The curve choice at (40, 224, 180 x 36); its menu opens below it, one 24-px row per curve.
xdotool mousemove --sync $((editor_x + 130)) $((editor_y + 242)) click 1
sleep 0.4
click 130 $((260 + 24 + 12))
shoot sculpt-curves-amplitude
click 299 $page_tab_y
# A busy pattern, entered as a user would at 1040 x 740: pads are 60 x 48 from (30, 212), with
# 4 px more after each group of four columns. A click toggles a step and selects it, so each
# step's slide and repeats are set right after the click that turns it on; a drag across pads
# paints them all as the first one became. The step editor's
# line (Accent, Slide) is at y 442..466; its knobs are 112 high from (42, 480) in 120-px slots.
# Steps start from the default pattern: 1, 5, 9, 12 and 15 play, 9 accented. The switch
# "Sequence" sits at (332, 150, 130 x 30) after the transport.
pad_x() { echo $((60 + ($1 % 16) * 60 + 4 * (($1 % 16) / 4))); }
pad_y() { echo $((236 + ($1 / 16) * 48)); }
step() { click "$(pad_x "$1")" "$(pad_y "$1")"; }
accent_step() { # Shift-click
    xdotool mousemove --sync $((editor_x + $(pad_x "$1"))) $((editor_y + $(pad_y "$1"))) \
        keydown shift click 1 keyup shift
    xdotool mousemove --sync $((editor_x + 1030)) $((editor_y + 735))
    sleep 0.3
}
drag_up() { # x y pixels
    xdotool mousemove --sync $((editor_x + $1)) $((editor_y + $2)) mousedown 1
    for dy in $(seq 4 4 "$3"); do xdotool mousemove --sync $((editor_x + $1)) $((editor_y + $2 - dy)); done
    xdotool mouseup 1
    xdotool mousemove --sync $((editor_x + 1030)) $((editor_y + 735))
    sleep 0.3
}
slide_toggle() { click 947 454; }
# A knob's dial takes 220 px of drag for its whole range.
repeats_knob_x=938
pitch_knob_x=98
step_knob_y=536
paint() { # from step $1 to step $2 in one drag: every pad crossed becomes what the first did
    xdotool mousemove --sync $((editor_x + $(pad_x "$1"))) $((editor_y + $(pad_y "$1"))) mousedown 1
    xdotool mousemove --sync $((editor_x + $(pad_x "$2"))) $((editor_y + $(pad_y "$2"))) mouseup 1
    xdotool mousemove --sync $((editor_x + 1030)) $((editor_y + 735))
    sleep 0.3
}
click 350 165           # the Sequence switch on
paint 2 3               # steps 3 and 4 on in one drag
for s in 16 20; do step $s; done
for s in 0 16 20; do accent_step $s; done # step 9 has its accent already
accent_step 12          # an accent on a resting step
step 6
drag_up $repeats_knob_x $step_knob_y 64 # 3x
step 10
slide_toggle
step 19
slide_toggle
# Steps, the compact knob of the top row: its 38-px dial at (602, 148); 28 px is 8 of 63 steps.
drag_up 621 167 28      # 16 -> 24
step 22                 # shown in the step editor
slide_toggle
drag_up $repeats_knob_x $step_knob_y 32 # 2x
drag_up $pitch_knob_x $step_knob_y 24   # +10 st
shoot sequence
click 411 $page_tab_y
# The EXPORT page after rendering 32-bit float stems (its first card's button).
click 184 342
sleep 2
shoot export
