#!/usr/bin/env bash
# Builds kivo-gateway and runs it in the background, or stops it.
# Usage: scripts/gateway.sh [start|stop|status] [--data-dir DIR] [kivo-gateway options...]
# The data folder (default: $KIVO_GATEWAY_DIR, else ~/.cache/weather-kivo/gateway) holds the certificate
# authority ca.pem that the app must trust, the saved places, gateway.log and gateway.pid.
# Prints the gateway's address and the CA file, each on a line of its own:
#   gateway https://127.0.0.1:47443
#   ca /home/me/.cache/weather-kivo/gateway/ca.pem
set -euo pipefail
cd "$(dirname "$0")/.."

action=start
case "${1:-}" in start|stop|status) action="$1"; shift ;; esac
dir="${KIVO_GATEWAY_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/weather-kivo/gateway}"
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --data-dir) dir="$2"; shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
mkdir -p "$dir"
chmod 700 "$dir"
dir="$(cd "$dir" && pwd)"
pidfile="$dir/gateway.pid"
log="$dir/gateway.log"
# The options of the running gateway: asked to start with others (another provider), it restarts.
optsfile="$dir/gateway.options"
wanted="${args[*]+"${args[*]}"}"

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }
report() {
    grep -m1 '^listening on ' "$log" | sed 's/^listening on /gateway /'
    echo "ca $dir/ca.pem"
}

case "$action" in
    stop)
        if running; then
            kill "$(cat "$pidfile")"
            for _ in $(seq 50); do running || break; sleep 0.1; done
        fi
        rm -f "$pidfile"
        exit 0 ;;
    status)
        if running; then report; exit 0; fi
        echo "kivo-gateway is not running" >&2
        exit 1 ;;
esac

if running; then
    if [ "$(cat "$optsfile" 2>/dev/null)" = "$wanted" ]; then
        report
        exit 0
    fi
    "$0" stop --data-dir "$dir"
fi
scripts/build.sh kivo-gateway >/dev/null
build/tools/gateway/kivo-gateway --data-dir "$dir" ${args[@]+"${args[@]}"} >"$log" 2>&1 &
echo $! >"$pidfile"
printf '%s' "$wanted" >"$optsfile"
for _ in $(seq 100); do
    grep -q '^listening on ' "$log" 2>/dev/null && { report; exit 0; }
    running || break
    sleep 0.1
done
echo "kivo-gateway did not start; see $log:" >&2
tail -n 5 "$log" >&2
rm -f "$pidfile"
exit 1
