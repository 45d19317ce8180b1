#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build folder into a scratch prefix and runs the desktop's own validators on what was
# installed: desktop-file-validate on the menu entries, appstreamcli on the metainfo.
#   validate.sh BUILD_DIR SCRATCH_DIR
# Exits 77 (skipped) when a validator is not installed.
set -euo pipefail
build=$1 prefix=$2/prefix
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

shopt -s nullglob
desktops=("$prefix"/share/applications/*.desktop)
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
((${#desktops[@]} == 2 && ${#metainfo[@]} == 2)) || {
    echo "expected two menu entries and two metainfo files, found:"
    find "$prefix" -type f
    exit 1
}
# desktop-file-validate prints only what is wrong; any output fails the test.
out=$(desktop-file-validate "${desktops[@]}" 2>&1) || true
[[ -z $out ]] || { echo "$out"; exit 1; }
appstreamcli validate --no-net "${metainfo[@]}"
echo "validated: ${desktops[*]##*/} ${metainfo[*]##*/}"
