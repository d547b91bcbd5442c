#!/usr/bin/env bash
# Installs what the build needs, builds the instrument, installs the VST3 and LV2 plug-ins
# where Linux hosts look for them (~/.vst3, ~/.lv2), the VST3 preset files where VST3 hosts
# look for a plug-in's presets (~/.vst3/presets/<maker>/<plug-in>), and starts the standalone
# application.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"

gravlox_install_packages "${GRAVLOX_BUILD_PACKAGES[@]}"

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGRAVLOX_BUILD_PLUGIN=ON -DGRAVLOX_BUILD_TESTS=OFF -DGRAVLOX_BUILD_BENCH=OFF
cmake --build "$build" -j "$(gravlox_jobs)"

artefacts="$build/plugin/Gravlox_artefacts/Release"
install_bundle() { # source-bundle destination-folder
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed $2/$(basename "$1")"
}
install_bundle "$artefacts/VST3/Gravlox.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Gravlox.lv2" "$HOME/.lv2"

# Init and the factory presets for the VST3's preset menu (the LV2 bundle carries its own).
# The host's own user presets are kept: only files of our preset names are replaced.
vst3_presets="$HOME/.vst3/presets/Gravlox/Gravlox"
mkdir -p "$vst3_presets"
cp "$build/plugin/vst3-presets/"*.vstpreset "$vst3_presets/"
echo "Installed the VST3 presets into $vst3_presets"

standalone="$artefacts/Standalone/Gravlox"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: start the standalone instrument later with $standalone"
    exit 0
fi
echo "Starting $standalone"
exec "$standalone"
