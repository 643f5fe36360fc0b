#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [--sanitize] [--fuzz] [--bench] [targets...]
# Build folders: build/ (plain), build-asan/ (AddressSanitizer + UBSan), build-fuzz/ (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DKIVO_WERROR=ON)
# ccache, when present, lets several checkouts share compiled objects.
command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
targets=()
for a in "$@"; do
    case "$a" in
        --sanitize) dir=build-asan; args+=(-DKIVO_SANITIZE=ON) ;;
        --fuzz) dir=build-fuzz; args+=(-DKIVO_FUZZ=ON -DKIVO_BUILD_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang) ;;
        --bench) dir=build-bench; args+=(-DKIVO_BENCH=ON -DKIVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release) ;;
        *) targets+=("$a") ;;
    esac
done

[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "${args[@]}" >/dev/null
cmake --build "$dir" ${targets:+--target "${targets[@]}"}
