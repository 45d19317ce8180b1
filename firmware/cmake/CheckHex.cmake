# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DOBJCOPY=avr-objcopy -DELF=x.elf -DHEX=x.hex -P CheckHex.cmake
# Fails unless the Intel HEX file holds exactly the ELF file's flash image (.text and .data).
execute_process(COMMAND ${OBJCOPY} -O binary -j .text -j .data ${ELF} ${HEX}.elf.bin
                RESULT_VARIABLE a)
execute_process(COMMAND ${OBJCOPY} -I ihex -O binary ${HEX} ${HEX}.hex.bin RESULT_VARIABLE b)
if(a OR b)
    message(FATAL_ERROR "could not turn ${ELF} and ${HEX} into bytes")
endif()
file(SHA256 ${HEX}.elf.bin elf_sum)
file(SHA256 ${HEX}.hex.bin hex_sum)
file(SIZE ${HEX}.elf.bin elf_size)
file(REMOVE ${HEX}.elf.bin ${HEX}.hex.bin)
if(NOT elf_sum STREQUAL hex_sum)
    message(FATAL_ERROR "${HEX} differs from the flash image of ${ELF}")
endif()
message(STATUS "${HEX}: the flash image of ${ELF}, ${elf_size} bytes")
