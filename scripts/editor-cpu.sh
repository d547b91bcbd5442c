#!/usr/bin/env bash
# scripts/editor-cpu.sh [-s SECONDS] [-r ROUNDS] [-c "idle drag play"] APP_OR_BUILD_DIR...
#
# What the standalone application's editor costs, in percent of one core: the process's CPU
# time (utime + stime from /proc/PID/stat, all threads; in brackets the message thread's alone)
# over SECONDS of real time, on a private
# X server (Xvfb) with no audio device, in three cases:
#   idle  the MAKE page shown, nothing touched
#   drag  the first MAKE knob dragged up and down without pause by real pointer input (xdotool)
#   play  the SEQUENCE page shown with the pattern playing from the local transport; for this
#         case only, the application runs on a private JACK server with the dummy driver, so
#         that the sequencer runs in real time and the playhead moves
# Each argument is a built Standalone executable or a build directory. With several, each round
# measures every case for each of them in turn, so that two builds are compared under the same
# machine load (see `uptime`, printed at the start and end).
#
# With GRAVLOX_EDITOR_CPU_SHOTS=DIR it also writes a picture of the screen after the drag and
# while the pattern plays, to check that the input did what it should.
#
# With GRAVLOX_EDITOR_CPU_PERF=DIR each case is also recorded by `perf record -g` into
# DIR/CASE-ROUND.data, for `perf report -i` (GRAVLOX_EDITOR_CPU_PERF_OPTIONS replaces -g, e.g.
# with "--call-graph dwarf" to see through JUCE's frames).
#
# Needs xvfb, xdotool, jackd (jackd2), and imagemagick for the pictures (scripts/packages.sh, test packages).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=15
rounds=2
cases="idle drag play"
while getopts "s:r:c:" option; do
    case "$option" in
    s) seconds="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    c) cases="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- "$root/build"

apps=()
for target in "$@"; do
    if [ -d "$target" ]; then
        target="$target/plugin/Gravlox_artefacts/Release/Standalone/Gravlox"
    fi
    if [ ! -x "$target" ]; then
        echo "editor-cpu.sh: $target is not an executable" >&2
        exit 1
    fi
    apps+=("$(cd "$(dirname "$target")" && pwd)/$(basename "$target")")
done

if [ "${GRAVLOX_EDITOR_CPU_INNER:-}" != 1 ]; then
    uptime
    GRAVLOX_EDITOR_CPU_INNER=1 exec "$root/tests/ui/support/with-xvfb.sh" "$0" -s "$seconds" -r "$rounds" -c "$cases" "${apps[@]}"
fi

ticks_per_second="$(getconf CLK_TCK)"
home=""
pid=""
jack=""
stop_app() {
    for process in "$pid" "$jack"; do
        if [ -n "$process" ]; then
            kill "$process" 2>/dev/null || true
            wait "$process" 2>/dev/null || true
        fi
    done
    pid=""
    jack=""
    [ -z "$home" ] || rm -rf "$home"
    home=""
}
trap stop_app EXIT

# A JACK server of this run's own; the application started after it finds no ALSA device and
# opens JACK.
start_jack() {
    export JACK_DEFAULT_SERVER="gravlox-cpu-$$"
    jackd --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
    jack=$!
    sleep 1
}

cpu_ticks() { # FILE: utime + stime from a stat file; the fields after the command's bracket
    local stat
    stat="$(cat "$1")"
    stat="${stat##*) }"
    # shellcheck disable=SC2086
    set -- $stat
    echo $((${12} + ${13}))
}

# Percent of one core the application used while COMMAND runs, all threads and (in brackets)
# the message thread alone.
measure() {
    local before after main_before main_after start end recorder=""
    if [ -n "${GRAVLOX_EDITOR_CPU_PERF:-}" ]; then
        mkdir -p "$GRAVLOX_EDITOR_CPU_PERF"
        # shellcheck disable=SC2086
        perf record ${GRAVLOX_EDITOR_CPU_PERF_OPTIONS:--g} -q -p "$pid" -o "$GRAVLOX_EDITOR_CPU_PERF/$1-$round.data" >/dev/null 2>&1 &
        recorder=$!
        sleep 0.5
    fi
    before="$(cpu_ticks "/proc/$pid/stat")"
    main_before="$(cpu_ticks "/proc/$pid/task/$pid/stat")"
    start="$(date +%s.%N)"
    "$@"
    end="$(date +%s.%N)"
    after="$(cpu_ticks "/proc/$pid/stat")"
    main_after="$(cpu_ticks "/proc/$pid/task/$pid/stat")"
    if [ -n "$recorder" ]; then
        kill -INT "$recorder"
        wait "$recorder" || true
    fi
    awk -v t=$((after - before)) -v m=$((main_after - main_before)) -v hz="$ticks_per_second" \
        -v s="$start" -v e="$end" \
        'BEGIN { printf "%.1f (%.1f)", 100 * t / hz / (e - s), 100 * m / hz / (e - s) }'
}

start_app() {
    home="$(mktemp -d)"
    HOME="$home" "$1" >"$home/app.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 200); do
        window="$(xdotool search --onlyvisible --name '^Gravlox$' 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
        sleep 0.05
    done
    if [ -z "$window" ]; then
        echo "editor-cpu.sh: the standalone window did not appear" >&2
        cat "$home/app.log" >&2
        exit 1
    fi
    eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
    local border=$(((WIDTH - 1040) / 2))
    editor_x=$((X + border))
    editor_y=$((Y + HEIGHT - 740 - border))
    sleep 3 # the first preview render, the window settled
}

at() { # x y in editor coordinates
    echo "$((editor_x + $1)) $((editor_y + $2))"
}
click() {
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(at "$1" "$2") click 1
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(at 1030 735) # off the controls: no hover
    sleep 0.5
}

idle() { sleep "$seconds"; }
play() { sleep "$seconds"; }
shot() { # name
    if [ -n "${GRAVLOX_EDITOR_CPU_SHOTS:-}" ]; then
        mkdir -p "$GRAVLOX_EDITOR_CPU_SHOTS"
        import -window root -crop "1040x740+${editor_x}+${editor_y}" +repage \
            "$GRAVLOX_EDITOR_CPU_SHOTS/$1.png"
    fi
}

# The first MAKE knob's dial, dragged 60 pixels up and down at about 60 moves a second.
knob_x=84
knob_y=505
drag() {
    local moves=() end
    end=$(($(date +%s) + seconds))
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(at $knob_x $knob_y) mousedown 1
    for dy in $(seq 0 3 60) $(seq 57 -3 3); do
        # shellcheck disable=SC2046
        moves+=(mousemove $(at $knob_x $((knob_y - dy))) sleep 0.016)
    done
    while [ "$(date +%s)" -lt "$end" ]; do
        xdotool "${moves[@]}"
    done
    xdotool mouseup 1
}

page_tab_y=95
play_button=(97 167)

wants() { [[ " $cases " == *" $1 "* ]]; }

for round in $(seq 1 "$rounds"); do
    for app in "${apps[@]}"; do
        line="round $round"
        if wants idle || wants drag; then
            start_app "$app"
            click 75 $page_tab_y # MAKE
            if wants idle; then
                line+="  idle $(measure idle) %"
            fi
            if wants drag; then
                line+="  drag $(measure drag) %"
                shot "round$round-$(basename "$app")-drag"
            fi
            stop_app
        fi
        if wants play; then
            start_jack
            start_app "$app"
            click 299 $page_tab_y # SEQUENCE
            click "${play_button[@]}"
            sleep 1
            line+="  play $(measure play) %"
            shot "round$round-$(basename "$app")-play"
            stop_app
        fi
        echo "$line  $app"
    done
done
uptime
