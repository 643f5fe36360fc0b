#!/usr/bin/env bash
# Builds the Debian package: a Release tree of the three programs only (build-package/, no tests), installed
# and packed by CPack's DEB generator with the dependencies dpkg-shlibdeps finds plus the QML modules and
# GStreamer elements loaded at run time (resources/desktop/CMakeLists.txt). Prints the path of the .deb.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

dir=build-package
args=(-DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF -DKIVO_WERROR=ON)
command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" >&2
rm -f "$dir"/weather-kivo_*.deb
(cd "$dir" && cpack -G DEB >cpack.log) || { cat "$dir/cpack.log" >&2; exit 1; }
deb="$(ls "$dir"/weather-kivo_*.deb)"
echo "$(pwd)/$deb"
