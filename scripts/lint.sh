#!/usr/bin/env bash
# Static checks over the built tree: qmllint on every QML module of the app, then clang-tidy on the C++ of
# src/ and tools/. Fails on any finding. Usage: scripts/lint.sh [--qml | --cpp] [clang-tidy file regex]
# Needs a configured build/ (scripts/build.sh); the QML check builds the type registrations it reads.
# Settings: .qmllint.ini (which QML warnings fail) and .clang-tidy (the checks, each with its reason).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=build

qml=1
cpp=1
files=()
for a in "$@"; do
    case "$a" in
        --qml) cpp=0 ;;
        --cpp) qml=0 ;;
        *) files+=("$a") ;;
    esac
done

[ -f "$dir/build.ninja" ] || scripts/build.sh kivo_app_qml >/dev/null
status=0

if [ "$qml" = 1 ]; then
    # One <module>_qmllint_json target per QML module (qt_add_qml_module makes them) runs qmllint with the
    # module's import paths and resources and writes build/<module>_qmllint.json; all_qmllint_json runs
    # them all (-k 0: every module, also after one with findings). Which categories are warnings is set in
    # .qmllint.ini at the root, which qmllint finds from each file's folder.
    start=$SECONDS
    rm -f "$dir"/*_qmllint.json
    cmake --build "$dir" --target all_qmllint_json -- -k 0 >/dev/null 2>&1 || true
    # qmllint 6.4 reports every id of the enclosing file used inside a delegate or inline component as an
    # unqualified access: it cannot yet be told that the component stays in its file's context (that
    # came with `pragma ComponentBehavior: Bound` in 6.5). Those, and only those, are left out here; any
    # other unqualified name (a model role read as a context property, a name from nowhere) still fails.
    python3 - "$dir" <<'PY' || status=1
import glob, json, re, sys
reports = sorted(glob.glob(sys.argv[1] + "/*_qmllint.json"))
if not reports:
    sys.exit("lint: qmllint wrote no report")
found = 0
for report in reports:
    for f in json.load(open(report))["files"]:
        text = open(f["filename"], encoding="utf-8").read()
        ids = set(re.findall(r"\bid:\s*([A-Za-z_]\w*)", text))
        for w in f["warnings"]:
            if w["type"] != "warning":
                continue
            if w["message"] == "Unqualified access" and "charOffset" in w:
                name = text[w["charOffset"]:w["charOffset"] + w["length"]]
                if name in ids:
                    continue
            found += 1
            print(f'{f["filename"]}:{w.get("line", 0)}:{w.get("column", 0)}: {w["message"]}')
            for s in w.get("suggestions", []):
                for line in s.get("message", "").splitlines():
                    if line.strip():
                        print("    " + line.strip())
sys.exit(1 if found else 0)
PY
    [ "$status" = 0 ] || echo "lint: qmllint found problems (above)" >&2
    echo "lint: qmllint took $((SECONDS - start)) s" >&2
fi

if [ "$cpp" = 1 ]; then
    # clang-tidy reads the compile commands CMake exports (CMAKE_EXPORT_COMPILE_COMMANDS) and needs the
    # generated headers (moc, QML type registrations, version), so the tree must have been built.
    [ -f "$dir/compile_commands.json" ] || { echo "lint: no $dir/compile_commands.json; run scripts/build.sh" >&2; exit 1; }
    tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
    [ -n "$tidy" ] || { echo "lint: run-clang-tidy is missing; run scripts/setup.sh" >&2; exit 1; }
    # The project's own sources; generated files (moc, registrations) live under build/ and are left out.
    regex="${files[0]:-^$root/(src|tools)/.*\\.cpp\$}"
    start=$SECONDS
    log=$(mktemp)
    # Headers are checked where src/ and tools/ sources include them; Qt's, QCoro's and the other system
    # headers, and the generated ones under build/, are never reported.
    "$tidy" -p "$dir" -j "$(nproc)" -quiet -header-filter="^$root/(src|tools)/" "$regex" >"$log" 2>&1 || status=1
    # run-clang-tidy colours its output whatever it writes to; the colours go, and a finding in a header,
    # reported once per source that includes it, is printed once.
    sed -i 's/\x1b\[[0-9;]*m//g' "$log"
    grep -E '^/.*: (warning|error): ' "$log" | sort -u || true
    if grep -qE ': (warning|error): ' "$log"; then
        status=1
    fi
    rm -f "$log"
    echo "lint: clang-tidy took $((SECONDS - start)) s" >&2
fi

[ "$status" = 0 ] && echo "lint: clean" >&2
exit "$status"
