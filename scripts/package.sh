#!/usr/bin/env bash
# Builds the Debian package from the plain build tree (build/, optimised with debug information, as Debian
# builds its packages; CPack strips the programs), installed and packed by CPack's DEB generator with the
# dependencies dpkg-shlibdeps finds plus the QML modules and GStreamer elements loaded at run time
# (resources/desktop/CMakeLists.txt). Prints the path of the .deb.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

dir=build
# CPack installs every component, so everything the install rules name is built first.
scripts/build.sh >&2
rm -f "$dir"/weather-kivo_*.deb
(cd "$dir" && cpack -G DEB >cpack.log) || { cat "$dir/cpack.log" >&2; exit 1; }
deb="$(ls "$dir"/weather-kivo_*.deb)"
echo "$(pwd)/$deb"
