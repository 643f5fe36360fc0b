#!/usr/bin/env bash
# Installs a build tree into a temporary root (DESTDIR) and runs the programs from there: every file sits
# where the programs look for it, the desktop entry and AppStream metadata validate, no installed program
# names the source or build folder, and the installed kivo-weather, against the installed kivo-gateway,
# loads its pages and draws its settings page in English and in French offscreen.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
id=app.weatherkivo.WeatherKivo

work="$(mktemp -d)"
chmod 700 "$work"
gateway_pid=""
cleanup() {
    if [ -n "$gateway_pid" ]; then
        kill "$gateway_pid" 2>/dev/null || true
        wait "$gateway_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log"
prefix="$root/usr"

# The files, where the programs and the desktop look for them.
for file in bin/kivo-weather bin/kivo-gateway bin/kivo-tool \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" share/weather-kivo/cities15000.tsv \
    share/doc/weather-kivo/copyright share/doc/weather-kivo/changelog.gz; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256 512; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -s "$png" ] || fail "no ${size}px icon"
    # PNG: the width and height are the big-endian words at bytes 16 and 20.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}px icon is ${w}x${h}"
done
installed_clips=$(find "$prefix/share/weather-kivo/video" -name '*.mp4' | wc -l)
source_clips=$(find "$source/resources/video" -name '*.mp4' | wc -l)
[ "$installed_clips" -eq "$source_clips" ] || fail "$installed_clips of $source_clips clips installed"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
# The release is the project's version, without the commit the programs add to it.
version=$(sed -n 's/.*kVersion = "\([^"+]*\).*/\1/p' "$build/generated/kivo_version.h")
grep -q "<release version=\"$version\"" \
    "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not name this version"

# Nothing a program reads at run time names the source or build folder (debug sections aside, which
# only a debugger reads).
for program in kivo-weather kivo-gateway kivo-tool; do
    strip --strip-debug -o "$work/$program.stripped" "$prefix/bin/$program"
    for folder in "$source" "$build"; do
        ! grep -aqF "$folder" "$work/$program.stripped" || fail "$program names $folder"
    done
done

# The installed programs, run from the root. The gateway's first line names its port.
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$prefix/bin/kivo-weather" --help >"$work/help.txt" 2>&1 || fail "kivo-weather --help failed"
grep -q -- "--screenshot" "$work/help.txt" || fail "kivo-weather --help lists no options"
mkfifo "$work/gateway.out"
"$prefix/bin/kivo-gateway" --data-dir "$work/gateway" --port 0 --admin-port off --clock 2026-06-20T12:00:00Z \
    --quiet >"$work/gateway.out" 2>"$work/gateway.err" &
gateway_pid=$!
exec 3<"$work/gateway.out"
read -r -t 30 line <&3 || { cat "$work/gateway.err" >&2; fail "the installed gateway did not start"; }
port="${line##*:}"
[ -n "$port" ] || fail "the gateway said: $line"

# shoot NAME LANGUAGE ARGS...: the installed app draws one picture from a data folder of its own.
shoot() {
    local name="$1" language="$2"
    shift 2
    env LANG="$language.UTF-8" LANGUAGE="${language%%_*}" \
        "$prefix/bin/kivo-weather" --gateway "127.0.0.1:$port" --ca-file "$work/gateway/ca.pem" \
        --user-id install-test --data-dir "$work/app-$language" --position 38.7223,-9.1393 \
        --location-permission granted --no-welcome --screenshot "$work/$name.png" "$@" \
        >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; fail "the installed app could not draw $name"; }
    [ -s "$work/$name.png" ] || fail "no picture of $name"
}
shoot home en_US --after-load
grep -qi "could not\|not found\|no such file" "$work/home.log" &&
    { cat "$work/home.log" >&2; fail "the installed app is missing a file"; }
shoot settings-en en_US --open settings --language en
shoot settings-fr fr_FR --open settings --language fr
# The catalogues are found: the French page is not the English one.
! cmp -s "$work/settings-en.png" "$work/settings-fr.png" || fail "the French settings page is drawn in English"
echo "installed tree in $root: files, validators and the installed app all pass"
