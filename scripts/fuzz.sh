#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for SECONDS (default 20), starting from
# its seed corpus in fuzz/corpus/<target>/. New inputs go to a scratch folder; a crashing input is kept as
# build-fuzz/artifacts/<target>-crash-… and the script fails. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_info fuzz_snapshot fuzz_daily fuzz_hourly fuzz_location fuzz_locations fuzz_decrypt)
scripts/build.sh --fuzz "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/artifacts
# Every key of the field tables, so mutations can build documents the decoders read deeply.
{
    grep -o 'field("[A-Za-z]*"' src/model/json_schema.h | sed -E 's/^field\("([A-Za-z]+)"$/"\\"\1\\":"/'
    for name in AirQuality Grass Mold Ragweed Tree UVIndex; do echo "\"\\\"$name\\\"\""; done
} | sort -u >"$work/keys.dict"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    dict=()
    [ "$target" = fuzz_decrypt ] || dict=(-dict="$work/keys.dict")
    echo "fuzz: $target for ${seconds}s" >&2
    build-fuzz/fuzz/"$target" "$work/$target" "fuzz/corpus/$target" "${dict[@]}" -max_total_time="$seconds" \
        -artifact_prefix="build-fuzz/artifacts/$target-" -print_final_stats=1 2>"$work/$target.log" || {
        tail -n 40 "$work/$target.log" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$work/$target.log" | tr '\n' ' ' >&2
    echo >&2
done
