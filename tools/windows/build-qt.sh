#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt 6.4.2 for 64-bit Windows (mingw-w64, posix threads) once, into a cache folder outside
# the tree, keeping only the parts Tabulor and Kestrune use. Prints the folder on its last line.
#   tools/windows/build-qt.sh            build unless the cache is complete
#   DDSGEN_QT_JOBS=N                     parallel jobs (default 6)
#   DDSGEN_QT_VENDOR=DIR                 where the add-on tarballs are (default ../shared/vendor)
# qtbase comes from Debian's source package (the version of the host Qt whose moc, rcc and uic
# the cross build uses); Qt Serial Port, Qt SVG and Qt Charts from the upstream tarballs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)

qt_version=6.4.2
triplet=x86_64-w64-mingw32
prefix=$("$here/qt-prefix.sh")
jobs=${DDSGEN_QT_JOBS:-6}
vendor=${DDSGEN_QT_VENDOR:-$tree/../shared/vendor}
modules=(qtserialport qtsvg qtcharts)

if [[ -f $prefix/.complete ]]; then
    echo "Cross Qt already built: $prefix"
    echo "$prefix"
    exit 0
fi

# The host Qt must be the same version: the cross build runs its moc, rcc and uic.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
if [[ $host_version != "$qt_version"* ]]; then
    echo "build-qt.sh: the host's qt6-base-dev-tools is '${host_version:-missing}', $qt_version is needed" >&2
    exit 1
fi

# The add-on modules' tarballs, checked before anything is unpacked.
for m in "${modules[@]}"; do
    if [[ ! -f $vendor/$m-everywhere-src-$qt_version.tar.xz ]]; then
        cat >&2 <<MSG
build-qt.sh: $vendor/$m-everywhere-src-$qt_version.tar.xz is missing.
Put the upstream release tarballs of Qt Serial Port, Qt SVG and Qt Charts $qt_version
(qtserialport-, qtsvg- and qtcharts-everywhere-src-$qt_version.tar.xz, from Qt's download
archive, official_releases/qt/6.4/$qt_version/submodules/) and a SHA256SUMS file listing them
into one folder, then run again with DDSGEN_QT_VENDOR=that-folder.
MSG
        exit 1
    fi
done
(cd "$vendor" && sha256sum --quiet -c SHA256SUMS)

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work"
log=$work/build.log
echo "Building Qt $qt_version for $triplet into $prefix (log: $log)"

# qtbase: Debian's source package through a deb-src entry made from the system's own sources, in
# a private apt state so the system's configuration and lists are left as they were.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$apt_dir/sources.list.d/debian-src.sources"
fi
if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list.d/debian-src.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
          -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "Debug::NoLocking=1")
apt-get "${apt_opts[@]}" -q update >>"$log" 2>&1
(cd "$work" && apt-get "${apt_opts[@]}" -q source "qt6-base=$host_version") >>"$log" 2>&1
rm -rf "$apt_dir"
src_base=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
[[ -n $src_base ]] || { echo "build-qt.sh: apt-get source qt6-base gave no folder (see $log)" >&2; exit 1; }

for m in "${modules[@]}"; do
    tar -xJf "$vendor/$m-everywhere-src-$qt_version.tar.xz" -C "$work"
done

# The toolchain file goes into the cache: Qt's own toolchain file keeps its path.
mkdir -p "$prefix/lib/cmake"
cp "$tree/cmake/toolchains/$triplet.cmake" "$prefix/lib/cmake/ddsgen-$triplet.cmake"

# Learned the hard way: Debian's +dfsg qtbase has no wintab (so no tablet events); OpenGL must be
# off as an input, not only as a feature, or qwindowswindow.cpp fails; the DirectWrite font engine
# needs direct2d, but not direct2d 1.1.
cmake -G Ninja -S "$src_base" -B "$work/build-qtbase" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ddsgen-$triplet.cmake" \
    -DDDSGEN_MINGW_QT="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    >>"$log" 2>&1
cmake --build "$work/build-qtbase" -j "$jobs" >>"$log" 2>&1
cmake --install "$work/build-qtbase" >>"$log" 2>&1

for m in "${modules[@]}"; do
    cmake -G Ninja -S "$work/$m-everywhere-src-$qt_version" -B "$work/build-$m" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        >>"$log" 2>&1
    cmake --build "$work/build-$m" -j "$jobs" >>"$log" 2>&1
    cmake --install "$work/build-$m" >>"$log" 2>&1
done

# Licences and where the sources came from, for the packages that bundle these DLLs.
mkdir -p "$prefix/licenses"
cp -r "$src_base/LICENSES" "$prefix/licenses/qtbase"
cp "$src_base/debian/copyright" "$prefix/licenses/qtbase/debian-copyright"
for m in "${modules[@]}"; do
    cp -r "$work/$m-everywhere-src-$qt_version/LICENSES" "$prefix/licenses/$m"
done
{
    echo "qtbase $host_version: Debian source package qt6-base ($(basename "$src_base"))"
    for m in "${modules[@]}"; do
        echo "$m $qt_version: $m-everywhere-src-$qt_version.tar.xz, sha256 $(grep " $m-" "$vendor/SHA256SUMS" | cut -d' ' -f1)"
    done
} >"$prefix/licenses/SOURCES.txt"

mv "$log" "$prefix/build.log"
rm -rf "$work"
date -u +%FT%TZ >"$prefix/.complete"
echo "$prefix"
