# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSCRIPT=firmware/cmake/UserWaves.cmake -DWORK=DIR -P userwaves.cmake
# The check of a header of USER1..USER5: which headers it takes, the names it finds in order, and
# the message naming the file when it refuses one.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures 0)

# table(NAME COUNT [PREFIX]): `const uint8_t NAME[256] PROGMEM = {` COUNT numbers `};`
function(table out name count)
    set(numbers "")
    foreach(i RANGE 1 ${count})
        math(EXPR v "(${i} * 7) % 256")
        string(APPEND numbers "${v},")
        math(EXPR line "${i} % 16")
        if(line EQUAL 0)
            string(APPEND numbers "\n")
        endif()
    endforeach()
    string(REGEX REPLACE ",\n?$" "\n" numbers "${numbers}")
    set(${out} "const uint8_t ${name}[256] PROGMEM = {\n${numbers}};\n" PARENT_SCOPE)
endfunction()

# expect(CASE TEXT OK|REFUSED WANT): WANT is the USER_WAVES line, or a text the refusal must hold.
function(expect case text verdict want)
    set(header "${WORK}/${case}.h")
    set(out "${WORK}/${case}_index.h")
    file(WRITE "${header}" "${text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DOUT=${out} -P ${SCRIPT}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
    if(verdict STREQUAL "OK")
        if(NOT rc EQUAL 0)
            message(SEND_ERROR "${case}: refused: ${stderr}")
        else()
            file(READ "${out}" index)
            string(FIND "${index}" "#define USER_WAVES ${want}\n" at)
            if(at LESS 0)
                message(SEND_ERROR "${case}: expected USER_WAVES ${want}, got:\n${index}")
            endif()
        endif()
    else()
        string(REGEX REPLACE "[ \n]+" " " said "${stderr}")
        if(rc EQUAL 0)
            message(SEND_ERROR "${case}: taken, expected a refusal")
        elseif(NOT said MATCHES "${header}" OR NOT said MATCHES "${want}")
            message(SEND_ERROR "${case}: the refusal should name ${header} and say \"${want}\": ${said}")
        elseif(EXISTS "${out}")
            message(SEND_ERROR "${case}: refused, yet ${out} was written")
        endif()
    endif()
endfunction()

table(a a 256)
table(b b 256)
table(c c 256)
table(d d 256)
table(e e 256)
set(include "#include <avr/pgmspace.h>\n\n")

expect(five_tables "${include}/* five */\n${a}${b}${c}${d}${e}" OK "a, b, c, d, e")
table(heart heart 256)
table(z z 256)
expect(any_names_in_file_order "${include}${z}${heart}${c}${b}${a}" OK "z, heart, c, b, a")
expect(comments_do_not_count
       "${include}/* const uint8_t old[256] PROGMEM = {1, 2}; */\n// const uint8_t x[] = {3};\n${a}${b}${c}${d}${e}"
       OK "a, b, c, d, e")
string(REPLACE "0,\n" "0x00,\n" hexed "${a}")
string(REPLACE "\n};" ",\n};" trailing "${b}")
expect(hex_numbers_and_a_trailing_comma "${include}${hexed}${trailing}${c}${d}${e}" OK
       "a, b, c, d, e")

expect(four_tables "${include}${a}${b}${c}${d}" REFUSED "4 tables found")
expect(six_tables "${include}${a}${b}${c}${d}${e}${heart}" REFUSED "6 tables found")
expect(no_tables "int x;\n" REFUSED "0 tables found")
expect(an_empty_file "" REFUSED "empty, or not a regular file")
table(short short 255)
expect(a_table_of_255 "${include}${a}${b}${short}${d}${e}" REFUSED "table short \\(USER3\\) has 255 entries")
table(long long 257)
expect(a_table_of_257 "${include}${a}${b}${c}${d}${long}" REFUSED "table long \\(USER5\\) has 257 entries")
string(REPLACE "7,14," "7,," holed "${c}")
expect(an_empty_entry "${include}${a}${b}${holed}${d}${e}" REFUSED "table c has an empty entry")

# A FIFO is refused without waiting for a writer that never comes.
find_program(MKFIFO mkfifo)
if(MKFIFO)
    set(fifo "${WORK}/fifo.h")
    execute_process(COMMAND ${MKFIFO} "${fifo}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DHEADER=${fifo} -DOUT=${WORK}/fifo_index.h -P ${SCRIPT}
                    RESULT_VARIABLE rc ERROR_VARIABLE said TIMEOUT 20)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    if(rc EQUAL 0 OR NOT said MATCHES "not a regular file")
        message(SEND_ERROR "a FIFO as the header: ${rc} ${said}")
    endif()
endif()

# The header the firmware is built with by default.
get_filename_component(firmware "${SCRIPT}" DIRECTORY)
get_filename_component(firmware "${firmware}" DIRECTORY)
file(READ "${firmware}/user_waves.h" default)
expect(the_default_header "${default}" OK "ecg, square15, pulse8, halfsine, stairs8")
