#!/usr/bin/env bash
# Builds every plug-in format (VST3, LV2, Standalone) and installs the VST3 and LV2 bundles
# for the current user (~/.vst3, ~/.lv2); then starts the Standalone application when a
# display is available.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ORV_BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_LOG_ASSERTIONS=OFF
cmake --build "$build" --parallel "$(nproc)" --target OrvReverb_All

artefacts="$build/plugin/OrvReverb_artefacts/Release"
name="Tavrine Orv Reverb"

install_bundle() # <bundle> <destination folder>
{
    mkdir -p "$2"
    rm -rf "${2:?}/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "installed $2/$(basename "$1")"
}

install_bundle "$artefacts/VST3/$name.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/$name.lv2" "$HOME/.lv2"

standalone="$artefacts/Standalone/$name"
echo "Standalone application: $standalone"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$standalone"
fi
