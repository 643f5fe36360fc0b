#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and quiet when all are present.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev pkg-config git
    qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qt6-positioning-dev qt6-svg-dev qt6-l10n-tools qt6-tools-dev
    qt6-declarative-dev-tools qml6-module-qtqml qml6-module-qtqml-models
    qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
    qml6-module-qtqml-workerscript qml6-module-qtquick-templates qml6-module-qtmultimedia
    qml6-module-qttest qml6-module-qtpositioning qt6-qpa-plugins
    qcoro-qt6-dev libsodium-dev libsqlite3-dev libsimdjson-dev libbenchmark-dev
    libcpp-httplib-dev libnghttp2-dev libssl-dev openssl
    xvfb xauth xdotool ffmpeg gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    libgl1-mesa-dri fonts-dejavu-core
    dpkg-dev fakeroot lintian desktop-file-utils appstream xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
