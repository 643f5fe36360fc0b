#!/usr/bin/env bash
# Installs Weather Kivo for the current user with the project's install rules (cmake --install of build/):
# kivo-weather, kivo-gateway and kivo-tool in PREFIX/bin, their files in PREFIX/share/weather-kivo, the
# desktop entry, icon and metainfo; then makes it the handler of "weatherkivo:" links, so such a link opens
# the app (the running one, when there is one).
# Usage: scripts/install-desktop.sh [PREFIX]   (default: ~/.local)
set -euo pipefail
cd "$(dirname "$0")/.."
id=app.weatherkivo.WeatherKivo

prefix="${1:-$HOME/.local}"
scripts/build.sh kivo-weather kivo-gateway kivo-tool kivo_changelog >&2
cmake --install build --prefix "$prefix" >/dev/null
prefix="$(cd "$prefix" && pwd)"
program="$prefix/bin/kivo-weather"
entry="$prefix/share/applications/$id.desktop"
echo "installed $program and $entry"

# The entry runs "kivo-weather" from PATH; when PREFIX/bin is not on it, the entry names the program by
# its full path instead. Exec is read by the desktop's own parser: the path goes in double quotes with \,
# ", ` and $ escaped by a backslash, and every backslash of the result doubled again (the value is itself
# an escaped string).
if [ "$(command -v kivo-weather || true)" != "$program" ]; then
    quoted="${program//\\/\\\\}"
    quoted="${quoted//\"/\\\"}"
    quoted="${quoted//\`/\\\`}"
    quoted="${quoted//\$/\\\$}"
    quoted="${quoted//\\/\\\\}"
    while IFS= read -r line; do
        case "$line" in
            Exec=*) printf 'Exec="%s" %%u\n' "$quoted" ;;
            *) printf '%s\n' "$line" ;;
        esac
    done <"$entry" >"$entry.new"
    mv "$entry.new" "$entry"
    chmod 644 "$entry"
    echo "$prefix/bin is not on PATH: the menu entry starts $program"
fi

if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$prefix/share/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q "$prefix/share/icons/hicolor" || true
fi
if command -v xdg-mime >/dev/null; then
    xdg-mime default "$id.desktop" x-scheme-handler/weatherkivo || true
    echo "weatherkivo: links now open $program"
else
    echo "xdg-mime not found: register x-scheme-handler/weatherkivo with your desktop by hand" >&2
fi
