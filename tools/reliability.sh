#!/usr/bin/env bash
# The reliability half of `./run test`: the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short bounded run of each libFuzzer target.
#   FUZZ_RUNS=N    inputs per fuzz target (default 20000; the README's figures use 100000)
#   SKIP_SANITIZE=1 / SKIP_FUZZ=1 to leave a half out
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

if [[ ${SKIP_SANITIZE:-0} != 1 ]]; then
    echo "== Sanitizer build (address, undefined)"
    cmake -S "$ROOT" -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDDSGEN_BUILD_TESTS=ON \
        -DDDSGEN_SANITIZE=address,undefined >/dev/null
    cmake --build build-asan -j "$JOBS"
    # Qt and the font stack keep process-lifetime caches that LeakSanitizer would list as leaks;
    # only those libraries are suppressed, never this project's code.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
    export LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-asan && ctest --output-on-failure -j "$JOBS")
fi

if [[ ${SKIP_FUZZ:-0} != 1 ]]; then
    echo "== Fuzz targets (libFuzzer, ${FUZZ_RUNS:=20000} inputs each)"
    CC=clang CXX=clang++ cmake -S "$ROOT" -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDDSGEN_BUILD_TESTS=OFF -DDDSGEN_BUILD_FUZZ=ON -DDDSGEN_FUZZ_RUNS="$FUZZ_RUNS" >/dev/null
    cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
    (cd build-fuzz && ctest --output-on-failure -j "$JOBS")
fi
