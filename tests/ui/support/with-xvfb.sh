#!/usr/bin/env bash
# with-xvfb.sh COMMAND...: runs COMMAND with a private X server of its own (Xvfb), so that
# editor tests can open real windows and read real key state on a machine without a display,
# and several such tests can run at once.
#
# The display number is picked at random from a high range rather than the first free one:
# JUCE programs started without DISPLAY connect to :0, and must not find (and then lose) a
# test's server there.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "with-xvfb.sh: Xvfb is not installed (Debian package xvfb)" >&2
    exit 1
fi

work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

for attempt in $(seq 1 20); do
    number=$((200 + RANDOM % 3000))
    Xvfb ":$number" -screen 0 1920x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    server=$!
    # Ready once its socket exists; gone if the number was taken.
    for _ in $(seq 1 200); do
        if [ -S "/tmp/.X11-unix/X$number" ] || ! kill -0 "$server" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    # The socket may be another test's server on the same number while ours is still on its
    # way out; the lock file names the server that owns the display.
    if kill -0 "$server" 2>/dev/null && [ -S "/tmp/.X11-unix/X$number" ] &&
        [ "$(tr -d ' \n' <"/tmp/.X$number-lock" 2>/dev/null)" = "$server" ]; then
        break
    fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
done

if [ -z "$server" ]; then
    echo "with-xvfb.sh: could not start Xvfb" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY
# The editor's settings and the user presets of the run stay in its own folder, never the
# user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

# With no window manager the EWMH atoms do not exist yet, and JUCE then sets a window property
# named by atom 0 and dies of the X error. Interning them (as any window manager would) avoids it.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
    _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
    xprop -root -f GRAVLOX_WM_ATOM 32a -set GRAVLOX_WM_ATOM "$atom"
done
status=0
"$@" || status=$?
exit "$status"
