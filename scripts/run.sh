#!/usr/bin/env bash
# Installs what is missing, builds, and runs the most complete thing the project has.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build/tools/kivo-tool/kivo-tool decode snapshot tests/fixtures/snapshot.json
