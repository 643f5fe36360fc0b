#!/usr/bin/env bash
# Regenerates the README's pictures from the real app: docs/screenshots/home.png (the home page after the
# first load), locations.png (the locations screen) and units.png (the unit screen). Beside them, for
# looking over a change rather than for the README: home, settings and units in French and German
# (home-fr.png, settings-fr.png, units-fr.png, and -de), the home page of a tablet in landscape
# (home-tablet.png, 1024x768) and the daily sheet opened on its third day, at rest (daily-2.png). And the
# home page opened again offline after every page had loaded: with the network gone (a network namespace
# with no route, offline-network.png), with the gateway answering 500 to everything
# (offline-gateway-500.png) and with the gateway stopped (offline-gateway-stopped.png).
#
#   scripts/screenshots.sh [OUTPUT_DIR]      (default: docs/screenshots)
#
# A local gateway of its own (a fresh data folder, a free port, a fixed clock so the forecasts are the same
# every time) serves a user with a few saved places; kivo-weather --screenshot draws each picture, under
# Xvfb when there is no display, so the background video draws too.
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

scripts/build.sh kivo-weather kivo-gateway kivo-tool >&2

work="$(mktemp -d)"
chmod 700 "$work"
cleanup() {
    scripts/gateway.sh stop --data-dir "$work/gateway" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

gateway="" ca=""
while read -r name value; do
    case "$name" in gateway) gateway="${value#https://}" ;; ca) ca="$value" ;; esac
done < <(scripts/gateway.sh start --data-dir "$work/gateway" --port 0 --admin-port off \
             --clock 2026-06-20T12:00:00Z)
[ -n "$gateway" ] && [ -n "$ca" ] || { echo "the local gateway did not start" >&2; exit 1; }

user="screenshots"
common=(--gateway "$gateway" --ca-file "$ca" --user-id "$user")

# The places the locations screen lists, saved as an earlier session of the app would have.
tool=build/tools/kivo-tool/kivo-tool
for place in Paris Tokyo "New York"; do
    "$tool" search "$place" "${common[@]}" --data-dir "$work/tool" >"$work/found.json"
    python3 - "$work/found.json" "$work/place.json" "$place" <<'EOF'
import json, sys
found = json.load(open(sys.argv[1]))
places = found if isinstance(found, list) else found.get("locationList", [])
exact = [p for p in places if p.get("locationName") == sys.argv[3]]
json.dump((exact or places)[0], open(sys.argv[2], "w"))
EOF
    "$tool" places add "$work/place.json" "${common[@]}" --data-dir "$work/tool" >/dev/null
done

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# shoot NAME LANGUAGE ARGS...: one picture; LANGUAGE empty for the machine's own. The app's texts follow
# the device's language (the locale), as on a first start, and the gateway is asked in the same language;
# each language keeps its own data folder, so no cached answer of another language is shown.
shoot() {
    local name="$1" language="${2:-}"
    shift 2
    local data="${shoot_data:-$work/app${language:+-$language}}"
    # A command the app runs under (unshare -rn for a namespace without network), from $shoot_wrap.
    local wrap=(${shoot_wrap:-})
    local args=("${common[@]}" --data-dir "$data" --position 38.7223,-9.1393 --location-permission granted
                --no-welcome --screenshot "$out/$name.png" ${language:+--language "$language"} "$@")
    local env=()
    if [ -n "$language" ]; then
        local locale
        case "$language" in fr) locale=fr_FR.UTF-8 ;; de) locale=de_DE.UTF-8 ;; *) locale="$language.UTF-8" ;; esac
        env=(env LANG="$locale" LC_ALL="$locale" LANGUAGE="$language")
    fi
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        "${env[@]}" ${wrap[@]+"${wrap[@]}"} build/src/app/kivo-weather "${args[@]}"
    else
        "${env[@]}" ${wrap[@]+"${wrap[@]}"} xvfb-run -a -s "-screen 0 1024x900x24" build/src/app/kivo-weather \
            "${args[@]}"
    fi
}

# The README's pictures.
shoot home "" --after-load
shoot locations "" --open search
shoot units "" --open units
# The others.
shoot home-tablet "" --after-load --size 1024x768
shoot daily-2 "" --after-load --open daily:2
for language in fr de; do
    shoot "home-$language" "$language" --after-load
    shoot "settings-$language" "$language" --open settings
    shoot "units-$language" "$language" --open units
done
# Offline. First every page loads online, in a data folder of its own: the app runs until its home
# report says each page has weather.
offline="$work/app-offline"
KIVO_REPORT_HOME=1 QT_QPA_PLATFORM=offscreen build/src/app/kivo-weather "${common[@]}" --data-dir "$offline" --position 38.7223,-9.1393 \
    --location-permission granted --no-welcome 2>"$work/offline.log" &
app=$!
for _ in $(seq 600); do
    grep -Eq 'home: .* pages with weather: ([0-9]+) of \1; notice: none' "$work/offline.log" && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
grep -Eq 'home: .* pages with weather: ([0-9]+) of \1; notice: none' "$work/offline.log" ||
    { echo "the pages did not load for the offline pictures:" >&2; tail -n 5 "$work/offline.log" >&2; exit 1; }
# Then opened again: the gateway on its port answering 500 to everything, the gateway stopped, and the
# network gone (the gateway's loopback is not there either).
port="${gateway##*:}"
scripts/gateway.sh start --data-dir "$work/gateway" --port "$port" --admin-port off \
    --clock 2026-06-20T12:00:00Z --status all:500 >/dev/null
shoot_data="$offline" shoot offline-gateway-500 "" --after-load
scripts/gateway.sh stop --data-dir "$work/gateway"
shoot_data="$offline" shoot offline-gateway-stopped "" --after-load
shoot_data="$offline" shoot_wrap="unshare -rn" shoot offline-network "" --after-load

ls -1 "$out"/home.png "$out"/locations.png "$out"/units.png "$out"/home-tablet.png "$out"/daily-2.png \
    "$out"/{home,settings,units}-{fr,de}.png "$out"/offline-{network,gateway-500,gateway-stopped}.png
