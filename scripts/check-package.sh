#!/usr/bin/env bash
# CI's package check: makes the Debian package (scripts/package.sh), lists it, and runs lintian on it, which
# must report no error. The installed files themselves (desktop entry, metainfo, the app run from an
# installed tree) are checked by the test suite's install_destdir_test.
# Usage: scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
deb="$(scripts/package.sh)"
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg -c "$deb"
# Errors fail the check; warnings and notes are printed for the record.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian: no errors"
