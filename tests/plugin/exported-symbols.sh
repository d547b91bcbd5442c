#!/usr/bin/env bash
# exported-symbols.sh BINARY SYMBOL...: fails unless the dynamic symbols BINARY defines are
# exactly the SYMBOLs given (a plug-in's format entry points), and lists any others.
set -euo pipefail
binary="$1"
shift
actual="$(nm -D --defined-only "$binary" | awk '{ print $NF }' | sort -u)"
expected="$(printf '%s\n' "$@" | sort -u)"
if [ "$actual" != "$expected" ]; then
    echo "$binary exports other symbols than its entry points:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "$binary exports only: $(echo "$actual" | tr '\n' ' ')"
