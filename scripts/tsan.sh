#!/usr/bin/env bash
# Builds the concurrency tests with ThreadSanitizer in a build folder of their own and runs them:
# a host thread automating a parameter while the message thread reads it, two threads setting one
# parameter at once, a host thread automating every parameter while the audio thread processes,
# the reverb's setters called from several threads at once and while another thread prepares it,
# the level meter's producer and consumer, and the shared timers stopped from a host thread while
# the message thread runs their callbacks.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORV_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_SANITIZE_THREAD=ON -DORV_BUILD_BENCHMARKS=OFF -DORV_LOG_ASSERTIONS=ON
cmake --build "$build" --target orv_framework_tests orv_plugin_tests orv_engine_tests --parallel "${ORV_TSAN_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/framework/orv_framework_tests" --gtest_filter='ParameterConcurrency.*:SharedTimer.*'
"$build/tests/plugin/orv_plugin_tests" --gtest_filter='ProcessBlock.HostThread*:LevelMeterConcurrency.*:EngineBinding.TwoThreads*'
"$build/tests/engine/orv_engine_tests" --gtest_filter='MegaOrvReverb.SettersFrom*:MegaOrvReverb.ASettingMadeBeforeABlock*'
