# Fails the build when FILE is not SIZE bytes long: the assembler's org does
# not pad, so a misplaced block would shift the whole image.
file(SIZE ${FILE} got)
if(NOT got EQUAL SIZE)
  message(FATAL_ERROR "${FILE} is ${got} bytes, not ${SIZE}")
endif()
