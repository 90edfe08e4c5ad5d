#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) and runs each for a
# bounded time from the seed corpus in fuzz/corpus. Anything found is left as
# build-fuzz/crash-* and makes the run fail.
# Usage: fuzz/run.sh [SECONDS-PER-TARGET]   (default 60)
# FUZZ_SEED=N fixes libFuzzer's random seed, so that a run can be repeated (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGKCONVERT_FUZZ=ON \
    -DGKCONVERT_BUILD_TESTS=OFF -DGKCONVERT_BUILD_BENCH=OFF >/dev/null
targets=(grid_line edited_text list_blocks datum_line survey_table place_reply service_query outlines transform)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
failed=0
for t in "${targets[@]}"; do
    work=build-fuzz/corpus-$t
    mkdir -p "$work"
    echo "== fuzz_$t for ${seconds}s"
    # The reply target needs full allocation stacks for its suppression of a leak in
    # Qt's JSON reader; full stacks slow the others down for nothing.
    unwind=1
    [ "$t" != place_reply ] || unwind=0
    if ! (cd build-fuzz && ASAN_OPTIONS=fast_unwind_on_malloc=$unwind QT_QPA_PLATFORM=offscreen "./fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -seed="${FUZZ_SEED:-0}" \
            -print_final_stats=0 "corpus-$t" "../fuzz/corpus/$t" 2>"fuzz-$t.log"); then
        echo "fuzz_$t found a fault:"
        tail -40 "build-fuzz/fuzz-$t.log"
        failed=1
    else
        grep -E "^Done|^#[0-9]+.*DONE" "build-fuzz/fuzz-$t.log" | tail -1
    fi
done
exit $failed
