#!/usr/bin/env bash
# Checks the built plug-ins inside Ardour 7 (Debian's `ardour` package), headless with its
# Lua tool and Dummy backend, in a private home folder (nothing is installed for the user):
# - both formats' preset menus list Init and the 140 factory presets;
# - the LV2's generic controls show the plug-in's values: defaults after loading, the
#   preset's after loading one from Ardour's menu, the saved ones after reopening the
#   session; choices are menus (enumerations), Off/On switches toggles;
# - loading a preset from Ardour's menu changes the exported sound, and the reopened session
#   shows the preset's values, in both formats;
# - Ardour's own user presets save and load back in both formats.
# What needs Ardour's window (an editor drag recorded as automation) is the manual check
# described in the README.
#   bash scripts/ardour-check.sh [build folder]      (default: build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
artefacts="$build/plugin/Gravlox_artefacts/Release"
lua="$root/scripts/ardour"
command -v ardour7-lua > /dev/null || { echo "ardour7-lua not found: apt-get install ardour"; exit 2; }

work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.lv2" "$HOME/.vst3/presets/Gravlox/Gravlox" "$HOME/.config/ardour7/export"
cp -R "$artefacts/LV2/Gravlox.lv2" "$HOME/.lv2/"
cp -R "$artefacts/VST3/Gravlox.vst3" "$HOME/.vst3/"
cp "$build/plugin/vst3-presets/"*.vstpreset "$HOME/.vst3/presets/Gravlox/Gravlox/"
cp "$lua/float32-wav.preset" "$HOME/.config/ardour7/export/"
# Ardour's headless tools read only the VST3 cache, which counts only once Ardour has set up
# its configuration folder.
echo 'print("ready")' > "$work/ready.lua"
ardour7-lua "$work/ready.lua" > /dev/null 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Gravlox.vst3"

failures=0
check() { # description, then a command that succeeds when it holds
    local what="$1"; shift
    if "$@"; then echo "PASS $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
ardour() { (cd "$lua" && ardour7-lua "$@" 2>&1 | grep -v '^\[WARNING\]') }
control() { # log, label: the control's value as Ardour shows it
    sed -n "s/^ctrl .* label=\"$2\" value=\([^ ]*\) .*/\1/p" "$1" | head -1
}
flag() { # log, label, flag (enum|toggled)
    sed -n "s/^ctrl .* label=\"$2\" .* $3=\([a-z]*\) .*/\1/p" "$1" | head -1
}
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 1e-5 && d > -1e-5) }'; }
exported() { # session, name: the path of the session's export (10 s) as 32-bit float WAV
    mkdir -p "$work/out/$2"
    ardour export_session.lua "$work/$1" "$1" "$work/out/$2" "$2" 1024 480000 > "$work/$2.log"
    ls "$work/out/$2/"*.wav
}

for format in LV2 VST3; do
    session="gravlox-$format"
    ardour build_session.lua "$work/$session" "$session" "$format" notes.txt > "$work/$format-build.log"
    ardour inspect_session.lua "$work/$session" "$session" save > "$work/$format-new.log"
    check "$format: the preset menu lists 141 presets" \
        grep -q '^PluginInfo presets 141$' "$work/$format-new.log"
    check "$format: Init 808, Clean 01 and Last Light are among them" \
        bash -c "grep -q 'preset \"Init 808\"' '$work/$format-new.log' && grep -q 'preset \"Clean 01\"' '$work/$format-new.log' && grep -q 'preset \"Last Light\"' '$work/$format-new.log'"
    init_wav="$(exported "$session" "$format-init")"

    ardour load_preset.lua "$work/$session" "$session" preset "Trap 01" > "$work/$format-preset.log"
    check "$format: Ardour loads \"Trap 01\"" grep -q '^load_preset true' "$work/$format-preset.log"
    ardour inspect_session.lua "$work/$session" "$session" > "$work/$format-reopened.log"
    check "$format: the reopened session names \"Trap 01\" its last preset" \
        grep -q 'last preset valid=true label="Trap 01"' "$work/$format-reopened.log"
    preset_wav="$(exported "$session" "$format-trap")"
    check "$format: the export after loading the preset differs from Init's" \
        bash -c "! cmp -s '$init_wav' '$preset_wav'"
    check "$format: after \"Trap 01\" and reopening, Squeeze shows 0.394 and Level 0.558672" \
        bash -c "$(declare -f near control); near \$(control '$work/$format-reopened.log' Squeeze) 0.394 && near \$(control '$work/$format-reopened.log' Level) 0.558672"

    ardour user_preset.lua "$work/$session" "$session" > "$work/$format-user.log"
    check "$format: Ardour's own user preset saves and loads back (Squeeze 0.1 -> 0.8)" \
        bash -c "grep -q '^loaded true' '$work/$format-user.log' && grep -q 'squeeze before=0.1 after=0.8$' '$work/$format-user.log'"

    if [ "$format" = LV2 ]; then
        new="$work/$format-new.log" reopened="$work/$format-reopened.log"
        check "LV2: 52 parameter controls (and the wrapper's two)" grep -q '^automatable controls 54$' "$new"
        check "LV2: Squeeze shows its default 0.36 after loading" near "$(control "$new" Squeeze)" 0.36
        check "LV2: Engine is a menu, Sequencer and Safe Limiter toggles" \
            bash -c "[ '$(flag "$new" Engine enum)' = true ] && [ '$(flag "$new" Sequencer toggled)' = true ] && [ '$(flag "$new" 'Safe Limiter' toggled)' = true ]"
        check "LV2: after \"Trap 01\" and reopening, Tune shows 12 (semitones)" near "$(control "$reopened" Tune)" 12
    fi
done

echo "$failures failed"
[ "$failures" -eq 0 ]
