#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the programs' Windows icons from their SVG icons (Debian's librsvg2-bin and icoutils):
# 16 to 48 pixels as bitmaps for the shell's small views, 256 as PNG for the large ones.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for pair in tabulor:org.ddsgen.Tabulor kestrune:org.ddsgen.Kestrune; do
    name=${pair%%:*} id=${pair#*:}
    pngs=()
    for size in 16 24 32 48 256; do
        rsvg-convert -w "$size" -h "$size" "../../desktop/$id.svg" -o "$tmp/$name-$size.png"
        pngs+=("$tmp/$name-$size.png")
    done
    icotool -c -o "$name.ico" "${pngs[@]:0:4}" --raw="${pngs[4]}"
done
