# Debian 12 packages the project needs, in one place. Sourced by the other scripts.

# Building the engine, the plug-in (VST3, LV2, Standalone) and the command-line tools.
GRAVLOX_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config patch
    libgtest-dev libbenchmark-dev
    juce-modules-source juce-tools lv2-dev
    libjack-jackd2-dev
)

# Running the whole test suite: plug-in hosting checks, sanitizers, fuzzing and the
# tools the tests call.
GRAVLOX_TEST_PACKAGES=(
    lilv-utils xvfb xauth x11-utils xdotool xclip imagemagick
    clang libclang-rt-14-dev
    flac sox sndfile-programs python3 python3-mido locales libx11-dev
)

# gravlox_install_packages PACKAGE...: installs what is missing (apt-get, with sudo when
# not root). Does nothing, and needs no network, when everything is already there.
gravlox_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    # Without --no-install-recommends the framework's packages pull in twice as much.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

gravlox_jobs() {
    echo "${GRAVLOX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
