# Writes objdump's reference listing of the instruction stream to a file.
# --insn-width=10 keeps every instruction, however long, on one line.
execute_process(
    COMMAND ${OBJDUMP} -d -m m68k:68000 --insn-width=10 ${OBJECT}
    OUTPUT_FILE ${LISTING}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${LISTING})
  message(FATAL_ERROR "${OBJDUMP} failed on ${OBJECT}: ${result}")
endif()
