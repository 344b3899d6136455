#!/usr/bin/env bash
# Renders the editor of a fresh instance at its default values, alone and at its full design size
# (1594 x 661), into a PNG file: drawn offscreen, so no display is needed.
#
#   scripts/screenshot.sh [OUT.png, default docs/editor.png]
#
# Builds what it needs in ORV_BUILD_DIR (default build). The instance's product folder is a
# temporary folder, removed afterwards: the machine-wide one is never touched.
set -euo pipefail
# A given path is taken from where the script is called; the default lies in the repository.
out=${1:-}
case "$out" in "" | /*) ;; *) out="$PWD/$out" ;; esac
cd "$(dirname "$0")/.."
out=${out:-$PWD/docs/editor.png}

build=${ORV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target orv_screenshot --parallel "$(nproc)"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
ORV_REVERB_DATA_DIR="$data" "$build/tools/screenshot/orv_screenshot" "$out"
