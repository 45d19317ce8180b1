#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cache folder of the cross Qt, keyed by Qt version and toolchain (the same rule as the
# toolchain file's default).
echo "${DDSGEN_MINGW_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/ddsgen/qt-6.4.2-x86_64-w64-mingw32-posix}"
