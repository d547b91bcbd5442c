#!/usr/bin/env bash
# Builds and runs the whole test suite:
#   1. Release build of everything (engine, plug-in, tools, tests, benchmarks) and its tests,
#      including the host tests that load the built VST3 and LV2 binaries;
#   2. the engine's tests, the plug-in's in-process tests and the host tests of the built VST3
#      and LV2 binaries under AddressSanitizer and UndefinedBehaviorSanitizer, in one build;
#   3. tests labelled "tsan" under ThreadSanitizer, when there are any;
#   4. the fuzzers' smoke run (tests/fuzz/run.sh), when there is one.
# Each stage's wall time is printed when it ends, and all of them at the end of the run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"

gravlox_install_packages "${GRAVLOX_BUILD_PACKAGES[@]}" "${GRAVLOX_TEST_PACKAGES[@]}"

jobs="$(gravlox_jobs)"
builds="$root/build-test"
logs="$builds/logs"
mkdir -p "$logs"
passed=0
failed=0

# Stage times: the running stage's name and start, and the finished stages' lines.
stage_name=""
stage_start=0
stage_times=()

end_stage() {
    if [ -n "$stage_name" ]; then
        local seconds=$(($(date +%s) - stage_start))
        local line
        line="$(printf '%3d min %02d s  %s' $((seconds / 60)) $((seconds % 60)) "$stage_name")"
        stage_times+=("$line")
        echo "=== done in ${line}"
        stage_name=""
    fi
}

stage() {
    end_stage
    stage_name="$*"
    stage_start=$(date +%s)
    echo
    echo "=== $* ($(date +%H:%M:%S))"
}

run_start=$(date +%s)
print_stage_times() {
    end_stage
    local seconds=$(($(date +%s) - run_start))
    echo
    echo "Stage wall times ($jobs jobs):"
    local line
    for line in "${stage_times[@]}"; do
        echo "  $line"
    done
    printf '  %3d min %02d s  total\n' $((seconds / 60)) $((seconds % 60))
}
# Also when a build fails and ends the run early.
trap print_stage_times EXIT

# Warnings in our own code fail the build, and an interoperability test whose outside tool is
# missing fails instead of skipping.
export GRAVLOX_REQUIRE_TOOLS=1

configure_and_build() { # directory cmake-options...
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVLOX_WARNINGS_AS_ERRORS=ON "$@"
    cmake --build "$dir" -j "$jobs"
}

# run_ctest directory log ctest-options...: runs the tests and adds up their results.
run_ctest() {
    local dir="$1" log="$2"
    shift 2
    local status=0
    (cd "$dir" && ctest --output-on-failure --timeout 900 -j "$jobs" "$@") 2>&1 | tee "$log" || status=$?
    local summary
    summary="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)"
    if [ -n "$summary" ]; then
        local total bad
        total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
        bad="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    fi
    return "$status"
}

overall=0

stage "Release build and tests"
configure_and_build "$builds/release" -DGRAVLOX_BUILD_PLUGIN=ON -DGRAVLOX_BUILD_BENCH=ON
run_ctest "$builds/release" "$logs/release.log" || overall=1

# The engine's tests, then the plug-in under the same sanitizers: its in-process tests, and the
# VST3 and LV2 binaries as the host tests load them (damaged host state goes through the
# framework's wrappers there). One build directory, so the engine is compiled once; of the
# plug-in only these targets are built: the rest of it adds build time, not checks.
# Tests of targets not built here are registered as "<target>_NOT_BUILT" and skipped; so is the
# editor's typeface test, a plain test of a binary this stage does not build. The hosted editor's
# test is skipped too: with a display, JUCE 7.0.5 decodes its built-in GIF cursors when the editor
# is built, and its GIF loader indexes an array at -2, which UndefinedBehaviorSanitizer stops at.
asan_targets=(tests_without_juce plugin_tests plugin_host_tests)
stage "AddressSanitizer + UndefinedBehaviorSanitizer: the engine, the plug-in and its host tests"
cmake -S "$root" -B "$builds/asan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVLOX_WARNINGS_AS_ERRORS=ON \
    -DGRAVLOX_SANITIZE=address,undefined -DGRAVLOX_BUILD_PLUGIN=ON -DGRAVLOX_BUILD_BENCH=OFF
# The LV2 bundle's post-link step runs the plug-in, which builds its editor when an X server is
# reachable; the GIF loader then stops the build as above. A display that cannot exist keeps
# that step headless.
DISPLAY=:65535 cmake --build "$builds/asan" -j "$jobs" --target "${asan_targets[@]}"
# The standalone's damaged-settings test needs the standalone binary, which is not built here.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp" \
    run_ctest "$builds/asan" "$logs/asan.log" \
    -E '_NOT_BUILT$|^ui_|^plugin_host_editor_tests$|^standalone_damaged_settings$' ||
    overall=1

# --- ThreadSanitizer stage -------------------------------------------------------------
# Runs the tests labelled "tsan" (for example through gtest_discover_tests(... PROPERTIES
# LABELS tsan)) in a ThreadSanitizer build. Skipped while no test carries that label.
# Only the targets holding such tests are built: the plug-in's JUCE code is needed by them,
# and building all of it under ThreadSanitizer would take long.
tsan_targets=(plugin_tsan_tests plugin_export_tests ui_tsan_tests)
if grep -rqsw --include=CMakeLists.txt tsan "$root/tests"; then
    stage "ThreadSanitizer build and tests labelled tsan"
    cmake -S "$root" -B "$builds/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVLOX_SANITIZE=thread \
        -DGRAVLOX_BUILD_PLUGIN=ON -DGRAVLOX_BUILD_BENCH=OFF
    cmake --build "$builds/tsan" -j "$jobs" --target "${tsan_targets[@]}"
    if (cd "$builds/tsan" && ctest -N -L tsan | grep -q 'Total Tests: [1-9]'); then
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
            run_ctest "$builds/tsan" "$logs/tsan.log" -L tsan || overall=1
    else
        echo "No test is labelled tsan."
    fi
else
    stage "ThreadSanitizer: no test is labelled tsan, stage skipped"
fi
# ----------------------------------------------------------------------------------------

if [ -f "$root/tests/fuzz/run.sh" ]; then
    stage "Fuzzers"
    bash "$root/tests/fuzz/run.sh" || overall=1
fi
end_stage

echo
if [ "$overall" -ne 0 ]; then
    echo "Some stage failed; see the output above."
fi
echo "tests: $passed passed, $failed failed"
exit "$overall"
