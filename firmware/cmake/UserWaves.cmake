# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DHEADER=waves.h [-DOUT=user_waves_index.h] -P UserWaves.cmake
# Finds the five tables of a header in Tabulor's form (`const uint8_t NAME[256] PROGMEM = {...};`,
# any names, other text around them allowed) and writes OUT, which includes the header and names
# them in order as USER_WAVES. The compiler reads the numbers; this only counts them, so that a
# short table is not silently padded with zeros. Without OUT it only checks.

function(refuse what)
    message(FATAL_ERROR "${HEADER}: ${what}; the firmware needs five tables of 256 entries "
                        "(const uint8_t NAME[256] PROGMEM = {...};), USER1 to USER5 in order")
endfunction()

if(NOT EXISTS "${HEADER}" OR IS_DIRECTORY "${HEADER}")
    message(FATAL_ERROR "${HEADER}: no such file")
endif()
file(SIZE "${HEADER}" size)
# The most a header of tables can need, as the designer reads them.
if(size GREATER 4194304)
    refuse("larger than 4 MiB")
endif()
# Nothing to read; also what a FIFO or a device reports, which reading would wait on forever.
if(size EQUAL 0)
    refuse("empty, or not a regular file")
endif()
file(READ "${HEADER}" text)

# Comments out, so a table in a comment does not count.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
string(REGEX REPLACE "//[^\n]*" " " text "${text}")

string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t\r\n]*\\[[^]]*\\][^=;{}]*=[ \t\r\n]*{[^}]*}"
       tables "${text}")
list(LENGTH tables count)
if(NOT count EQUAL 5)
    refuse("${count} tables found")
endif()

set(names)
set(checks)
set(index 1)
foreach(table IN LISTS tables)
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" name "${table}")
    string(REGEX REPLACE "^[^{]*{" "" body "${table}")
    string(REGEX REPLACE "}$" "" body "${body}")
    string(REGEX REPLACE "[ \t\r\n]" "" body "${body}")
    string(REGEX REPLACE ",$" "" body "${body}")
    set(entries 0)
    if(NOT body STREQUAL "")
        string(REGEX MATCHALL "," commas "${body}")
        list(LENGTH commas entries)
        math(EXPR entries "${entries} + 1")
        if(body MATCHES ",,")
            refuse("table ${name} has an empty entry")
        endif()
    endif()
    if(NOT entries EQUAL 256)
        refuse("table ${name} (USER${index}) has ${entries} entries")
    endif()
    list(APPEND names ${name})
    string(APPEND checks "_Static_assert(sizeof(${name}) == 256, \"USER${index}: ${name} is not 256 bytes\");\n")
    math(EXPR index "${index} + 1")
endforeach()

if(NOT OUT)
    return()
endif()
list(JOIN names ", " joined)
set(content "/* Made from ${HEADER} by UserWaves.cmake. */\n#include \"${HEADER}\"\n${checks}#define USER_WAVES ${joined}\n")
# Written only when it changes, so that an unchanged header rebuilds nothing.
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUT}" "${content}")
endif()
