#!/usr/bin/env bash
# with-xvfb.sh COMMAND...: runs COMMAND with a private X server of its own (Xvfb), so that
# editor tests can open real windows and read real key state on a machine without a display,
# and several such tests can run at once. The server's display number is chosen by Xvfb.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "with-xvfb.sh: Xvfb is not installed (Debian package xvfb)" >&2
    exit 1
fi

work="$(mktemp -d)"
fifo="$work/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if ! read -r -t 20 number <"$fifo"; then
    echo "with-xvfb.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY
status=0
"$@" || status=$?
exit "$status"
