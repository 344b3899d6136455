#!/usr/bin/env bash
# Builds the two fuzz targets (state chunk restore, preset reader) with clang, libFuzzer and the
# address and undefined-behaviour sanitizers in a build folder of their own, writes a seed corpus
# with the code itself, and runs each target for a bounded time.
#
#   scripts/fuzz.sh [seconds per target, default 60]
#
# Needs Debian's clang and libclang-rt-14-dev (libFuzzer). Exits non-zero on a finding; the
# input that caused it is left in the run folder as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${ORV_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORV_BUILD_FUZZERS=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCHMARKS=OFF -DORV_LOG_ASSERTIONS=ON
cmake --build "$build" --parallel "$(nproc)" --target orv_fuzz_seeds orv_fuzz_state_chunk orv_fuzz_preset_file

run="$(cd "$build" && pwd)/fuzz-run"
rm -rf "$run"
mkdir -p "$run/data" "$run/seeds" "$run/corpus/chunks" "$run/corpus/presets"

# The targets and the seed writer keep every file they make inside the run folder.
export ORV_REVERB_DATA_DIR="$run/data"
"$build/fuzz/orv_fuzz_seeds" "$run/seeds/chunks" "$run/seeds/presets"

for target in state_chunk:chunks preset_file:presets; do
    name=${target%%:*}
    corpus=${target##*:}
    echo "== orv_fuzz_$name for $seconds s"
    # -timeout catches a hang, -malloc_limit_mb an allocation far beyond any real state.
    "$build/fuzz/orv_fuzz_$name" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -max_len=16384 -dict=fuzz/state.dict -print_final_stats=1 \
        -artifact_prefix="$run/$name-" \
        "$run/corpus/$corpus" "$run/seeds/$corpus"
done

echo "fuzzing finished without a finding"
