#!/usr/bin/env bash
# Debian 12 packages needed to build, test and benchmark (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
    g++ make cmake ninja-build pkg-config \
    juce-modules-source \
    libgtest-dev libgmock-dev libbenchmark-dev
