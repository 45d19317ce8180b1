#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the README's screenshots under Xvfb: Tabulor with a preset and a stroke drawn over it,
# Kestrune connected to the virtual generator and running, and its knob disabled, enabled and
# focused. Needs xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
out=docs
mkdir -p "$out"

shoot() { # window-id file
    import -window "$1" "$2"
}

xvfb-run -a -s "-screen 0 1100x600x24" bash -s "$bin" "$out" <<'INNER'
set -euo pipefail
bin=$1 out=$2
"$bin/tabulor" & tab=$!
sleep 2
wid=$(xdotool search --sync --name "Draw Free Wave Form" | head -1)
xdotool windowmove "$wid" 0 0
sleep 0.5
# SIN preset (the first button of the presets box), then a stroke across the raster.
xdotool mousemove --window "$wid" 45 355 click 1
sleep 0.3
xdotool mousemove --window "$wid" 20 200 mousedown 1
for x in 40 70 100 130 160 190 220 250; do
    xdotool mousemove --window "$wid" "$x" $((230 - x / 2))
    sleep 0.05
done
xdotool mouseup 1
xdotool mousemove --window "$wid" 140 120
sleep 0.5
import -window "$wid" "$out/tabulor.png"
kill $tab

"$bin/dds-virtual-generator" > /tmp/generator.out 2>&1 & gen=$!
sleep 1
pty=$(grep -o '/dev/pts/[0-9]*' /tmp/generator.out | head -1)
"$bin/kestrune" & kes=$!
sleep 2
wid=$(xdotool search --sync --name "DDS AVR GEN" | head -1)
knob() { import -window "$wid" -crop 121x121+5+213 +repage "/tmp/knob-$1.png"; }
knob disabled
# Port box: type the generator's line, connect, pick SAW and start.
xdotool mousemove --window "$wid" 280 20 click --repeat 3 1
xdotool type --delay 20 "$pty"
xdotool mousemove --window "$wid" 60 20 click 1
sleep 0.5
# Focus to the frequency field, then to the knob (a click on its face, which also turns it).
xdotool mousemove --window "$wid" 50 57 click 1
sleep 0.3
knob enabled
xdotool mousemove --window "$wid" 95 235 click 1
sleep 0.5
knob focused
# SAW, in the middle of its row: a radio button answers only over its mark and caption.
xdotool mousemove --window "$wid" 30 164 click 1
sleep 0.5
xdotool mousemove --window "$wid" 248 58 click 1
sleep 0.6
import -window "$wid" "$out/kestrune.png"
kill $kes $gen
cat /tmp/generator.out
montage -label disabled /tmp/knob-disabled.png -label enabled /tmp/knob-enabled.png \
    -label focused /tmp/knob-focused.png -tile 3x1 -geometry +10+4 -font DejaVu-Sans -pointsize 13 "$out/knob.png"
INNER
echo "screenshots in $out/"
