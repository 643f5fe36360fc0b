#!/usr/bin/env bash
# Registers kivo-weather with the desktop for the current user: its menu entry and the "weatherkivo:" link
# scheme, so a weatherkivo:// link opens the app (the running one, when there is one).
# Usage: scripts/install-desktop.sh [PATH-TO-kivo-weather]   (default: build/src/app/kivo-weather)
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-build/src/app/kivo-weather}"
if [ ! -x "$program" ]; then
    echo "no kivo-weather at $program; build it first (scripts/build.sh kivo-weather)" >&2
    exit 1
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
# Exec is read by the desktop's own parser: the path goes in double quotes with \, ", ` and $ escaped by a
# backslash, and every backslash of the result doubled again (the value is itself an escaped string).
quoted="${program//\\/\\\\}"
quoted="${quoted//\"/\\\"}"
quoted="${quoted//\`/\\\`}"
quoted="${quoted//\$/\\\$}"
quoted="${quoted//\\/\\\\}"

apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
target="$apps/weather-kivo.desktop"
while IFS= read -r line; do
    case "$line" in
        Exec=*) printf 'Exec="%s" %%u\n' "$quoted" ;;
        *) printf '%s\n' "$line" ;;
    esac
done <resources/weather-kivo.desktop >"$target"
chmod 644 "$target"
echo "installed $target"

if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" || true
fi
if command -v xdg-mime >/dev/null; then
    xdg-mime default weather-kivo.desktop x-scheme-handler/weatherkivo || true
    echo "weatherkivo: links now open $program"
else
    echo "xdg-mime not found: register x-scheme-handler/weatherkivo with your desktop by hand" >&2
fi
