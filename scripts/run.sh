#!/usr/bin/env bash
# Installs what is missing, builds, starts the local gateway and runs the app against it.
#
#   scripts/run.sh [LAT LON] [kivo-weather options...]
#       opens kivo-weather with the device position at LAT LON (default: Lisbon). With no display it runs
#       the app under Xvfb instead, saves a screenshot after the first weather load and prints its path
#       with the page's place, temperature and condition.
#   scripts/run.sh --real [--text] [LAT LON] [kivo-weather options...]
#       the same with real forecasts: the gateway asks Open-Meteo's public forecast service (needs an
#       internet connection; see "Real forecasts" in README.md for what is sent).
#   scripts/run.sh --text [LAT LON]
#       prints what the home page shows for a place through kivo-tool, without a window: the position is
#       resolved to a place, its weather fetched and cached by the weather repository, and the page's
#       texts and resource names printed.
#
# The gateway keeps running in the background; stop it with scripts/gateway.sh stop.
set -euo pipefail
cd "$(dirname "$0")/.."

text=false
provider=()
while [ $# -gt 0 ]; do
    case "$1" in
        --text) text=true; shift ;;
        --real) provider=(--provider open-meteo); shift ;;
        *) break ;;
    esac
done
lat="38.7223" lon="-9.1393"
if [ $# -ge 2 ] && [[ "$1" =~ ^-?[0-9.]+$ ]] && [[ "$2" =~ ^-?[0-9.]+$ ]]; then
    lat="$1" lon="$2"
    shift 2
fi

scripts/setup.sh
if $text; then
    scripts/build.sh kivo-tool kivo-gateway >&2
else
    scripts/build.sh kivo-weather kivo-gateway >&2
fi

gateway="" ca=""
while read -r name value; do
    case "$name" in gateway) gateway="${value#https://}" ;; ca) ca="$value" ;; esac
done < <(scripts/gateway.sh start ${provider[@]+"${provider[@]}"})
echo "local gateway at https://$gateway (stop it with scripts/gateway.sh stop)" >&2

data="${KIVO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/weather-kivo}"

if $text; then
    tool=build/tools/kivo-tool/kivo-tool
    common=(--gateway "$gateway" --ca-file "$ca" --data-dir "$data" --user-id "${KIVO_USER_ID:-local-$(id -un)}")
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    "$tool" locate "$lat" "$lon" "${common[@]}" >"$work/location.json"
    code="$(grep -o '"code":"[^"]*"' "$work/location.json" | head -n 1 | cut -d'"' -f4)"
    # One unit system for the fetched documents and the page (the app keeps both in its preferences).
    "$tool" fetch "$code" "${common[@]}" --metric true >"$work/snapshot.json"
    "$tool" page --snapshot "$work/snapshot.json" --location "$work/location.json" --locale en_GB --clock 24
    exit 0
fi

app=build/src/app/kivo-weather
args=(--gateway "$gateway" --ca-file "$ca" --data-dir "$data" --position "$lat,$lon"
      --location-permission granted "$@")
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "${args[@]}"
fi

# No display: draw under a virtual one (so the video draws too) and keep a picture of the first load.
mkdir -p build/screenshots
shot="$(pwd)/build/screenshots/home.png"
echo "no display: running kivo-weather under Xvfb for a screenshot" >&2
xvfb-run -a -s "-screen 0 1024x900x24" \
    "$app" "${args[@]}" --screenshot "$shot" --after-load --no-welcome
