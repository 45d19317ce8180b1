#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up under Wine, from starting the program to its window being mapped, of Tabulor and
# Kestrune against a bare Qt window with one label, all three started the same way from the
# packages' folder on a private Xvfb. Prints the median of RUNS starts each and the ratios.
# Usage: tools/windows/startup.sh [WINDOWS-BUILD] [RUNS]   (defaults build-windows, 7)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
win=$(cd "${1:-$tree/build-windows}" && pwd)
runs=${2:-7}
if [[ -z ${DDSGEN_STARTUP_DISPLAY:-} ]]; then
    export DDSGEN_STARTUP_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$win" "$runs"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
dist=$win/dds-generator-tools-$version-win64
export WINEPREFIX=$win/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The bare window runs from the same folder, beside the same DLLs.
cp "$win/bin/bare_window.exe" "$dist/"
trap 'rm -f "$dist/bare_window.exe"; wineserver -k 2>/dev/null || true' EXIT
# A running wineserver is kept between starts, as on a desktop where Wine is already up.
wine cmd /c exit >/dev/null 2>&1 || true

# once EXE TITLE: milliseconds from the start until a window named TITLE is visible.
once() {
    local t0 t1 pid
    t0=$(date +%s%N)
    wine "$dist/$1" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.01; done
    t1=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

declare -A ms
for round in $(seq 1 "$runs"); do
    # Interleaved, so a busy moment of the machine falls on all three alike.
    ms[bare]+="$(once bare_window.exe "Bare Qt window") "
    ms[tabulor]+="$(once tabulor.exe "Draw Free Wave Form") "
    ms[kestrune]+="$(once kestrune.exe "DDS AVR GEN") "
done
bare=$(tr ' ' '\n' <<<"${ms[bare]}" | grep . | median)
for p in bare tabulor kestrune; do
    m=$(tr ' ' '\n' <<<"${ms[$p]}" | grep . | median)
    printf '%-9s median %5d ms  (%s)  %s\n' "$p" "$m" "${ms[$p]% }" \
        "$(awk -v a="$m" -v b="$bare" 'BEGIN { printf "%.2fx the bare window", a / b }')"
done
