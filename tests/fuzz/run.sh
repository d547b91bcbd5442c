#!/usr/bin/env bash
# Builds the saved-state, wrapper-state and pasted-pattern fuzz targets with clang's libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer), seeds them with documents and FLAC streams written by our own
# writer, and runs each for FUZZ_SECONDS seconds (default 60). Exits non-zero on any crash,
# sanitizer report, broken property or build failure.
#
# Needs clang++ and clang's runtime libraries (Debian 12: clang, libclang-rt-14-dev).
# Run from anywhere; everything goes to build-fuzz/ in the repository.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$repo/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"
cxx="${FUZZ_CXX:-clang++}"
jobs="${FUZZ_JOBS:-4}"

if ! command -v "$cxx" > /dev/null; then
    echo "fuzz: $cxx not found (install Debian packages clang and libclang-rt-14-dev)" >&2
    exit 1
fi

mkdir -p "$out/obj" "$out/artifacts"
common=(-std=c++20 -g -O1 -ffp-contract=off -fno-omit-frame-pointer -I"$repo" -I"$repo/engine" -I"$repo/tests"
        -fno-sanitize-recover=undefined)

# Probe for libFuzzer first, so a missing runtime gets a clear message.
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    > "$out/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$out/probe.cpp" -o "$out/probe" 2> "$out/probe.log"; then
    cat "$out/probe.log" >&2
    echo "fuzz: $cxx cannot link libFuzzer (install Debian package libclang-rt-14-dev)" >&2
    exit 1
fi

# Engine sources and the wrappers' state framing, compiled once for all targets.
sources=("$repo"/engine/model/*.cpp "$repo"/engine/state/*.cpp "$repo"/plugin/wrapper/HostStateFraming.cpp)
objects=()
pids=()
for source in "${sources[@]}"; do
    object="$out/obj/$(basename "$(dirname "$source")")-$(basename "$source" .cpp).o"
    objects+=("$object")
    "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$source" -o "$object" &
    pids+=($!)
    if (( ${#pids[@]} >= jobs )); then
        wait "${pids[0]}"
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

for target in RestoreSavedStateFuzzer ResidualFlacFuzzer WrapperStateFuzzer PatternTextFuzzer; do
    "$cxx" "${common[@]}" -fsanitize=fuzzer,address,undefined "$repo/tests/fuzz/$target.cpp" "${objects[@]}" \
        -o "$out/$target"
done
"$cxx" "${common[@]}" -fsanitize=fuzzer-no-link,address,undefined "$repo/tests/fuzz/MakeSeeds.cpp" "${objects[@]}" \
    -o "$out/MakeSeeds"
rm -rf "$out/seeds"
mkdir -p "$out/seeds/documents" "$out/seeds/streams" "$out/seeds/wrapper" "$out/seeds/patterns" \
    "$out/corpus/documents" "$out/corpus/streams" "$out/corpus/wrapper" "$out/corpus/patterns"
"$out/MakeSeeds" "$out/seeds/documents" "$out/seeds/streams"
# Wrapper-level seeds: a format byte (even: VST3, odd: LV2) before the host's bytes.
printf '\x00AAAAAAAAJUCEPrivateData' > "$out/seeds/wrapper/vst3-marker"
printf '\x00{}\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00JUCEPrivateData' \
    > "$out/seeds/wrapper/vst3-trailer"
printf '\x013.AAAA' > "$out/seeds/wrapper/lv2-text"
printf '\x012147483647.AAAA' > "$out/seeds/wrapper/lv2-huge"
# Pattern text as the SEQUENCE page copies it.
printf 'Gravlox pattern v1\nlength 16\nstep 1 on accent\nstep 5 on pitch=+12 repeats=3 slide\nstep 6 off timing=-0.25 decay=0.5\n' \
    > "$out/seeds/patterns/copied"

status=0
run_target() {
    local target="$1" corpus="$2" seeds="$3"
    shift 3
    echo "fuzz: running $target for $seconds s"
    if ! "$out/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$target-" "$@" "$corpus" "$seeds" > "$out/$target.log" 2>&1; then
        tail -n 60 "$out/$target.log" >&2
        echo "fuzz: $target FAILED (log: $out/$target.log, inputs: $out/artifacts/)" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^Done' "$out/$target.log" || true
        echo "fuzz: $target passed"
    fi
}
run_target RestoreSavedStateFuzzer "$out/corpus/documents" "$out/seeds/documents" \
    -dict="$repo/tests/fuzz/restore.dict" -max_len=16384
run_target ResidualFlacFuzzer "$out/corpus/streams" "$out/seeds/streams" -max_len=16384
run_target WrapperStateFuzzer "$out/corpus/wrapper" "$out/seeds/wrapper" \
    -dict="$repo/tests/fuzz/wrapper.dict" -max_len=16384
run_target PatternTextFuzzer "$out/corpus/patterns" "$out/seeds/patterns" \
    -dict="$repo/tests/fuzz/pattern.dict" -max_len=8192
exit "$status"
