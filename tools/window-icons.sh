#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders each program's SVG icon into the PNGs its window shows (desktop/icons/), at the sizes X
# window managers are given. Run after changing an SVG icon; needs rsvg-convert (librsvg2-bin).
# The windows embed these rather than the SVG: drawing an SVG at start would load Qt's SVG
# support, a measurable share of a plain start.
set -euo pipefail
cd "$(dirname "$0")/../desktop"
for id in org.ddsgen.Tabulor org.ddsgen.Kestrune; do
    for size in 16 32 64 128; do
        rsvg-convert -w "$size" -h "$size" -o "icons/$id-$size.png" "$id.svg"
    done
done
