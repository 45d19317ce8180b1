#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from the build folder into a scratch folder, unpacks it into a scratch root with
# dpkg -x, and checks it from the menu entries' side: each program and icon a .desktop file names
# is there, each entry has its metainfo, and the package asks for the libraries dpkg-shlibdeps
# found and for the fonts and SVG support the windows use.
#   package.sh BUILD_DIR SCRATCH_DIR
# Exits 77 (skipped) when Debian's packaging tools are not installed.
set -euo pipefail
build=$1 scratch=$2/package
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    exit 1
}
debs=("$scratch"/*.deb)
((${#debs[@]} == 1)) || { echo "expected one package, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
root=$scratch/root
dpkg -x "$deb" "$root"

status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# The value of KEY in a .desktop file's main group.
entry() { sed -n "s/^$2=//p" "$1" | head -1; }

shopt -s nullglob
desktops=("$root"/usr/share/applications/*.desktop)
((${#desktops[@]} == 2)) || fail "expected two menu entries, found ${#desktops[@]}"
for d in "${desktops[@]}"; do
    id=$(basename "$d" .desktop)
    exec=$(entry "$d" Exec)
    program=${exec%% *}
    # A bare program name is looked up on PATH, where the package's bin/ is.
    [[ $program == /* ]] && path=$root$program || path=$root/usr/bin/$program
    [[ -f $path && -x $path ]] || fail "$id: Exec=$exec, but $path is not an executable"
    file -b "$path" | grep -q '^ELF' || fail "$id: $path is not a program"
    icon=$(entry "$d" Icon)
    svg=$root/usr/share/icons/hicolor/scalable/apps/$icon.svg
    [[ -f $svg ]] && grep -q '<svg' "$svg" || fail "$id: Icon=$icon, but $svg is not an SVG icon"
    info=$root/usr/share/metainfo/$id.metainfo.xml
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$info" ||
        fail "$id: $info does not launch $id.desktop"
done
gen=$root/usr/bin/dds-virtual-generator
[[ -x $gen ]] || fail "the virtual generator is not in /usr/bin"

# The licence, machine-readable (DEP-5), where Debian keeps each package's.
copyright=$root/usr/share/doc/dds-generator-tools/copyright
if [[ ! -f $copyright ]]; then
    fail "no copyright file in /usr/share/doc/dds-generator-tools"
else
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$copyright" || fail "$copyright is not in the machine-readable format"
    grep -q '^License: GPL-3.0-or-later$' "$copyright" || fail "$copyright names no GPL-3.0-or-later"
fi

# The firmware image, when this build folder has one, exactly as built.
hex=$build/firmware/dds-generator.hex
if [[ -f $hex ]]; then
    cmp -s "$hex" "$root/usr/share/dds-generator-tools/firmware/dds-generator.hex" ||
        fail "the package does not hold $hex as built"
else
    echo "no firmware built in $build/firmware: its place in the package not checked"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6charts6 libqt6serialport6 fonts-wine fonts-crosextra-carlito; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
((status == 0)) && echo "$(basename "$deb"): ${#desktops[@]} menu entries, programs and icons in place"
exit $status
