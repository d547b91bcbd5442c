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
click 411 $page_tab_y
shoot sequence
click 523 $page_tab_y
# The EXPORT page after rendering 32-bit float stems (its first card's button).
click 184 342
sleep 2
shoot export
