#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows packages from a windows-mingw build:
#   BUILD/dds-generator-tools-VERSION-win64/       the folder ready to run
#   BUILD/dds-generator-tools-VERSION-win64.zip    the same folder, zipped
#   BUILD/dds-generator-tools-VERSION-win64-setup.exe  the installer (Debian's nsis)
# Usage: tools/windows/package.sh [BUILD-DIR]   (default build-windows)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$tree/build-windows}" && pwd)
qt=$("$here/qt-prefix.sh")
triplet=x86_64-w64-mingw32
runtime=/usr/lib/gcc/$triplet/12-posix

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=dds-generator-tools-$version-win64
dist=$build/$name
rm -rf "$dist" "$build/$name.zip" "$build/$name-setup.exe"
mkdir -p "$dist"

strip_copy() { # FILE DIR: copied without symbols, which the packages do not need
    install -m 644 "$1" "$2/"
    $triplet-strip --strip-unneeded "$2/$(basename "$1")"
}

strip_copy "$build/bin/tabulor.exe" "$dist"
strip_copy "$build/bin/kestrune.exe" "$dist"
# The generator's firmware image, from the Linux build (`./run firmware`): the AVR build is the
# same whichever desktop it ships for.
hex=${DDSGEN_FIRMWARE_HEX:-$tree/build/firmware/dds-generator.hex}
[[ -f $hex ]] || { echo "package.sh: no $hex: build it with ./run firmware" >&2; exit 1; }
mkdir -p "$dist/firmware"
install -m 644 "$hex" "$dist/firmware/"
# Qt's libraries the programs load (Svg for the SVG image and icon plugins that draw the window
# icons), then the plugins in the folders Qt looks for beside the program.
for lib in Core Gui Widgets SerialPort Charts Svg; do
    strip_copy "$qt/bin/Qt6$lib.dll" "$dist"
done
declare -A plugins=([platforms]=qwindows [styles]=qwindowsvistastyle [imageformats]=qsvg
                    [iconengines]=qsvgicon)
for dir in "${!plugins[@]}"; do
    mkdir -p "$dist/$dir"
    strip_copy "$qt/plugins/$dir/${plugins[$dir]}.dll" "$dist/$dir"
done
# The C and C++ runtime of mingw-w64 (posix threads).
strip_copy "$runtime/libgcc_s_seh-1.dll" "$dist"
strip_copy "$runtime/libstdc++-6.dll" "$dist"
strip_copy "/usr/$triplet/lib/libwinpthread-1.dll" "$dist"

# Every DLL a program or plugin imports is either in the folder or one of Windows' own.
missing=$(
    for f in "$dist"/*.exe "$dist"/*.dll "$dist"/*/*.dll; do
        $triplet-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p'
    done | sort -u | while read -r dll; do
        [[ -e $dist/$dll ]] || [[ ${dll,,} =~ ^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|winmm|ws2_32|uxtheme|dwmapi|imm32|shlwapi|version|setupapi|netapi32|userenv|mpr|authz|d2d1|d3d11|dxgi|dwrite|msvcrt|ntdll|wtsapi32|uuid|comctl32|shcore|d3d9|d3d12|dcomp|bcrypt|crypt32|winspool|api-ms-win-.*)\.(dll|drv)$ ]] || echo "$dll"
    done
)
if [[ -n $missing ]]; then
    echo "package.sh: not in the folder: $missing" >&2
    exit 1
fi

# Licences, and where the sources of everything in the folder are.
lic=$dist/licenses
mkdir -p "$lic/mingw-w64"
cp "$tree/LICENSE" "$lic/dds-generator-tools-GPL-3.0-or-later.txt"
cp -r "$qt/licenses/." "$lic/qt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$lic/mingw-w64/libgcc-libstdc++-copyright.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$lic/mingw-w64/winpthreads-copyright.txt" 2>/dev/null ||
    cp /usr/share/doc/mingw-w64-common/copyright "$lic/mingw-w64/winpthreads-copyright.txt"
runtime_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix-runtime)
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
sed -e "s/@VERSION@/$version/g" -e "s/@RUNTIME_VERSION@/$runtime_version/g" \
    -e "s/@MINGW_VERSION@/$mingw_version/g" "$tree/packaging/windows/LICENSES.txt.in" >"$dist/LICENSES.txt"
sed -n '1,200p' "$qt/licenses/SOURCES.txt" >>"$dist/LICENSES.txt"
# What each program is, COM ports, where settings live.
cp "$tree/packaging/windows/README.txt" "$dist/README.txt"
# Text for Windows' own editors.
sed -i 's/$/\r/' "$dist/LICENSES.txt" "$dist/README.txt"

(cd "$build" && zip -qr -X "$name.zip" "$name")

# The installer's file lists come from the folder, so the uninstaller removes exactly what was
# put down.
nsh=$build/installer-files.nsh
unnsh=$build/uninstaller-files.nsh
: >"$nsh"
: >"$unnsh"
while read -r dir; do
    rel=${dir#"$dist"}
    rel=${rel#/}
    win=${rel//\//\\}
    echo "SetOutPath \"\$INSTDIR${win:+\\$win}\"" >>"$nsh"
    for f in "$dir"/*; do
        [[ -f $f ]] || continue
        echo "File \"$f\"" >>"$nsh"
        echo "Delete \"\$INSTDIR${win:+\\$win}\\$(basename "$f")\"" >>"$unnsh"
    done
done < <(find "$dist" -type d | sort)
# Folders deepest first, and only when empty: anything the user put there stays.
find "$dist" -mindepth 1 -type d | sort -r | while read -r dir; do
    rel=${dir#"$dist"/}
    echo "RMDir \"\$INSTDIR\\${rel//\//\\}\"" >>"$unnsh"
done
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$nsh" -DUNFILES="$unnsh" \
    -DICON="$tree/packaging/windows/tabulor.ico" \
    -DOUTFILE="$build/$name-setup.exe" \
    "$tree/packaging/windows/installer.nsi"

ls -l "$build/$name.zip" "$build/$name-setup.exe"
