#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark in a Release build folder and prints one table: each figure, its goal,
# what this run measured and, where there is one, the baseline measured beside it.
#   tools/bench-table.sh BUILD_DIR [--quick]
set -euo pipefail
dir=${1:?build folder}
shift || true
reps=3
[[ ${1:-} == --quick ]] && reps=1
out=$dir/bench-results
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
# The start-up benchmark also measures on a real X server: a private Xvfb when there is one.
xserver=()
if command -v xvfb-run >/dev/null; then
    xserver=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
    echo "xvfb-run not found: start-up on X is not measured" >&2
fi
for b in "$dir"/bench/bench_*; do
    [[ -x $b ]] || continue
    name=$(basename "$b")
    echo "running $name ..." >&2
    run=("$b")
    [[ $name == bench_startup ]] && run=("${xserver[@]}" "$b")
    "${run[@]}" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null
done
# The firmware's emulator tests as CI runs them, from the dev build beside (DDSGEN_TEST_BUILD),
# timed by CTest: their wall time is a figure of its own.
tests=${DDSGEN_TEST_BUILD:-build}
rm -f "$out/firmware_tests.txt"
if [[ -x $tests/tests/tst_firmware && -x $tests/tests/tst_firmware_e2e ]]; then
    echo "running the firmware tests in $tests ..." >&2
    if ctest --test-dir "$tests" -R '^tst_firmware' >"$out/firmware_tests.log" 2>&1; then
        sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec$/\1/p' "$out/firmware_tests.log" \
            >"$out/firmware_tests.txt"
    else
        echo "the firmware tests failed: $out/firmware_tests.log" >&2
    fi
else
    echo "no firmware tests in $tests: their time is not measured" >&2
fi
exec python3 "$(dirname "$0")/bench_table.py" "$out"
