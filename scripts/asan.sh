#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its
# own, as a debug build (so JUCE's debug-only checks run too), and runs the whole test suite,
# the hosts that load the built VST3 and LV2 bundles included. The first finding stops the
# program that made it, and its test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORV_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DORV_SANITIZE_ADDRESS=ON -DORV_BUILD_BENCHMARKS=OFF -DORV_LOG_ASSERTIONS=ON
cmake --build "$build" --parallel "$(nproc)"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
