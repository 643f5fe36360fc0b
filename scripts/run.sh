#!/usr/bin/env bash
# Installs what is missing, builds, starts the local gateway and shows what the home page shows for a
# place, as the app's own code paths produce it: the position is resolved to a place, its weather is
# fetched and cached by the weather repository, and the page's texts and resource names are printed.
# Usage: scripts/run.sh [LAT LON]   (default: Lisbon)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh kivo-tool kivo-gateway >&2

lat="${1:-38.7223}"
lon="${2:--9.1393}"
gateway="" ca=""
while read -r name value; do
    case "$name" in gateway) gateway="${value#https://}" ;; ca) ca="$value" ;; esac
done < <(scripts/gateway.sh start)
echo "local gateway at https://$gateway (stop it with scripts/gateway.sh stop)" >&2

tool=build/tools/kivo-tool/kivo-tool
data="${KIVO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/weather-kivo}"
common=(--gateway "$gateway" --ca-file "$ca" --data-dir "$data" --user-id "${KIVO_USER_ID:-local-$(id -un)}")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$tool" locate "$lat" "$lon" "${common[@]}" >"$work/location.json"
code="$(grep -o '"code":"[^"]*"' "$work/location.json" | head -n 1 | cut -d'"' -f4)"
# One unit system for the fetched documents and the page (the app keeps both in its preferences).
"$tool" fetch "$code" "${common[@]}" --metric true >"$work/snapshot.json"
"$tool" page --snapshot "$work/snapshot.json" --location "$work/location.json" --locale en_GB --clock 24
