#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The designer's rooms stand on each other from the bottom up: a file includes only from its own
# room or from a room of a lower rank (files and wave share a rank and stay apart). Prints every
# include that runs sideways or back up, and fails if there is one.
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
declare -A rank=([raster]=0 [wave]=1 [files]=1 [document]=2 [window]=3 [top]=4)
bad=0
while IFS= read -r -d '' file; do
    rel=${file#"$root"/designer/}
    room=top
    [[ $rel == */* ]] && room=${rel%%/*}
    [[ -n ${rank[$room]:-} ]] || { echo "$file: not in a known room"; bad=1; continue; }
    while IFS= read -r used; do
        if [[ $used != "$room" && ! ${rank[$used]:-9} -lt ${rank[$room]} ]]; then
            echo "designer/$rel ($room) includes from $used"
            bad=1
        fi
    done < <(sed -n 's|^#include "designer/\([a-z]*\)/.*|\1|p' "$file")
done < <(find "$root/designer" -name '*.h' -print0 -o -name '*.cpp' -print0)
exit $bad
