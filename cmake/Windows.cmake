# SPDX-License-Identifier: GPL-3.0-or-later
# What the programs carry on Windows: an icon and version information as resources (the .exe
# files are GUI programs already, through qt_add_executable's WIN32).

# FILEVERSION wants four numbers.
set(_ddsgen_version ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
        list(APPEND _ddsgen_version 0)
    else()
        list(APPEND _ddsgen_version ${PROJECT_VERSION_${part}})
    endif()
endforeach()
list(JOIN _ddsgen_version "," DDSGEN_RC_VERSION_COMMAS)

function(ddsgen_windows_resources target description)
    set(DDSGEN_RC_NAME ${target})
    set(DDSGEN_RC_DESCRIPTION "${description}")
    set(DDSGEN_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/${target}.ico)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    # windres reads the icon when it compiles the script.
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${DDSGEN_RC_ICON})
endfunction()

ddsgen_windows_resources(tabulor "Tabulor, the waveform table designer")
ddsgen_windows_resources(kestrune "Kestrune, the DDS generator control panel")

# The bare Qt window that start-up under Wine is measured against (tools/windows/startup.sh).
qt_add_executable(bare_window WIN32 ${PROJECT_SOURCE_DIR}/tools/windows/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
ddsgen_warnings(bare_window)
