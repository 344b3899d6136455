#!/usr/bin/env bash
# Debian 12 packages needed to build, test and benchmark (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
    g++ make cmake ninja-build pkg-config \
    juce-modules-source \
    libgtest-dev libgmock-dev libbenchmark-dev \
    lilv-utils

# ccache shares compiled JUCE objects between build folders and runs (the CMake files use it when present).
apt-get install -y --no-install-recommends ccache

# The editor tests paint text and check its pixels: they need a typeface JUCE picks by default.
apt-get install -y --no-install-recommends fonts-dejavu-core

# The fuzz targets (scripts/fuzz.sh) build with clang and link its libFuzzer runtime.
apt-get install -y --no-install-recommends clang libclang-rt-14-dev

# A real LV2 host no one here wrote (tests/lv2host): a JACK server with its dummy backend, the
# console and GTK hosts, file player and recorder, a virtual X display with a window manager,
# and key presses for the host's save dialog; the test script needs only python3's standard library.
apt-get install -y --no-install-recommends \
    jackd2 jalv jack-tools xvfb xdotool openbox wmctrl python3
