#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

dir=build
skip=()
# The end-to-end tests (label "e2e") start whole programs with a window; the sanitized pass leaves them out.
[ "${1:-}" = "--sanitize" ] && dir=build-asan && skip=(-LE e2e)
scripts/build.sh "$@"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300 "${skip[@]}"
