# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread and
# the C++ runtime's mutexes work). Used for the cached Qt build and, through the windows-mingw
# preset, for the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DDSGEN_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${DDSGEN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DDSGEN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DDSGEN_MINGW_TRIPLET}-windres)

# The cross Qt made by tools/windows/build-qt.sh, unless the caller names another one.
if(NOT DEFINED DDSGEN_MINGW_QT)
    if(DEFINED ENV{DDSGEN_MINGW_QT})
        set(DDSGEN_MINGW_QT "$ENV{DDSGEN_MINGW_QT}")
    elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(DDSGEN_MINGW_QT "$ENV{XDG_CACHE_HOME}/ddsgen/qt-6.4.2-${DDSGEN_MINGW_TRIPLET}-posix")
    else()
        set(DDSGEN_MINGW_QT "$ENV{HOME}/.cache/ddsgen/qt-6.4.2-${DDSGEN_MINGW_TRIPLET}-posix")
    endif()
endif()
# try_compile() projects get a toolchain file too; hand them the same Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DDSGEN_MINGW_QT)

set(CMAKE_FIND_ROOT_PATH /usr/${DDSGEN_MINGW_TRIPLET} ${DDSGEN_MINGW_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's code generators (moc, rcc, uic) come from the build machine's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
