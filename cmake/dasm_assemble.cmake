# Test programs for the 6800 family and the 6805 are assembled at build time
# with dasm (Debian package dasm; scripts/setup installs it): raw bytes from
# the first ORG (-f3) and a symbol file with each label's address (-s).
find_program(DASM_ASSEMBLER dasm)
if(NOT DASM_ASSEMBLER)
  message(FATAL_ERROR
      "dasm not found: the 6800 and 6805 test programs are assembled with it "
      "(Debian package dasm; scripts/setup installs it)")
endif()

# kivo_dasm_assemble(<name> <source>): builds <name>.bin and <name>.sym in the
# current binary directory and a target <name>_asm that the tests depend on.
function(kivo_dasm_assemble name source)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}.bin ${out}.sym
      COMMAND ${DASM_ASSEMBLER} ${source} -f3 -o${out}.bin -s${out}.sym -l${out}.lst
      DEPENDS ${source}
      COMMENT "Assembling ${name} with dasm" VERBATIM)
  add_custom_target(${name}_asm ALL DEPENDS ${out}.bin ${out}.sym)
endfunction()
