#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes firmware/user_waves.h, the generator's USER1..USER5, with the designer's own --export:
#   firmware/make-user-waves.sh [TABULOR]      (default build/bin/tabulor)
# Each table is written by tabulor into a file of its own; the header is their one include line,
# a comment, and the five tables in order.
set -euo pipefail
cd "$(dirname "$0")/.."
tabulor=${1:-build/bin/tabulor}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

waves=(
    "ecg|USER1: an electrocardiogram beat|--preset ECG"
    "square15|USER2: a square wave of harmonics 1 to 15 only, which does not alias up to 48 kHz|--harmonics 1,0,0.33333,0,0.2,0,0.14286,0,0.11111,0,0.09091,0,0.07692,0,0.06667"
    "pulse8|USER3: a pulse, high for the first 32 of 256 entries (12.5 %)|--clamp --formula y=255*(1-min(floor(x*8),1))"
    "halfsine|USER4: a half-wave rectified sine|--formula y=max(sin(2*pi*x),0)"
    "stairs8|USER5: a staircase of 8 equal steps|--formula y=floor(x*8)"
)
{
    echo '// SPDX-License-Identifier: GPL-3.0-or-later'
    echo '#include <avr/pgmspace.h>'
    echo
    echo '/* The generator'\''s waves 5-9 (USER1..USER5), made by firmware/make-user-waves.sh with'
    echo '   tabulor --export and these arguments:'
    # One line each, short enough that a formatter leaves the list as it is.
    for w in "${waves[@]}"; do
        IFS='|' read -r name what args <<<"$w"
        echo "   ${what}:"
        echo "       ${args}"
    done
    echo '   Any header of five such tables serves: ./run firmware HEADER.h */'
    for w in "${waves[@]}"; do
        IFS='|' read -r name what args <<<"$w"
        # shellcheck disable=SC2086
        "$tabulor" --export "$work/$name.h" $args
        echo
        sed -n '/^const uint8_t /,/^};/p' "$work/$name.h"
    done
} >"$work/user_waves.h"
mv "$work/user_waves.h" firmware/user_waves.h
