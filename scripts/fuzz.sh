#!/usr/bin/env bash
# Builds the two fuzz targets (state chunk restore, preset reader) with clang, libFuzzer and the
# address and undefined-behaviour sanitizers in a build folder of their own, writes a seed corpus
# with the code itself, and runs each target for a bounded time: two thirds of it on inputs of up
# to 16 kB, where libFuzzer explores the format fastest, the rest on inputs of up to a megabyte,
# where a reader whose time or memory grows faster than its input runs into the timeout or the
# memory limit. A slow input is a finding: the time limit is a few seconds, a few times what the
# largest plain input takes in this instrumented build.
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

small_seconds=$(( seconds * 2 / 3 ))
large_seconds=$(( seconds - small_seconds ))

for target in state_chunk:chunks preset_file:presets; do
    name=${target%%:*}
    corpus=${target##*:}

    # -timeout catches a hang or a slow input, -malloc_limit_mb an allocation far beyond any real
    # state. With large inputs, -len_control=0 tries every length at once, and -use_counters=0
    # keeps inputs that merely repeat a piece more often out of the corpus, so that mutations go
    # on starting from small inputs with room to grow.
    for phase in "small $small_seconds 3 16384" "large $large_seconds 5 1048576 -len_control=0 -use_counters=0"; do
        read -r size phase_seconds timeout max_len extra <<< "$phase"
        echo "== orv_fuzz_$name for $phase_seconds s, inputs up to $max_len bytes"
        # shellcheck disable=SC2086 # $extra holds separate options
        "$build/fuzz/orv_fuzz_$name" \
            -max_total_time="$phase_seconds" -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=256 \
            -max_len="$max_len" $extra -dict=fuzz/state.dict -print_final_stats=1 \
            -artifact_prefix="$run/$name-$size-" \
            "$run/corpus/$corpus" "$run/seeds/$corpus"
    done
done

echo "fuzzing finished without a finding"
