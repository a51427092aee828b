# The Colour Genie's ROM, font and test files, made from the project's own
# sources into build/roms/cgenie/: the runs, tests and benchmark find them
# with --rompath build/roms. The tests' own font, whose characters all differ,
# goes to build/testfonts/cgenie/, which a test names before build/roms.
find_program(Z80ASM z80asm REQUIRED)
set(cgenie_media_src ${CMAKE_SOURCE_DIR}/systems/cgenie/media)
set(CGENIE_MEDIA_DIR ${CMAKE_BINARY_DIR}/roms/cgenie)
set(CGENIE_TESTFONT_DIR ${CMAKE_BINARY_DIR}/testfonts/cgenie)

add_executable(cgenie_mkmedia ${cgenie_media_src}/mkmedia.cpp ${CMAKE_SOURCE_DIR}/ui/font.cpp)
target_include_directories(cgenie_mkmedia PRIVATE ${CMAKE_SOURCE_DIR})

set(cgenie_media_files
    ${CGENIE_MEDIA_DIR}/cgenie.rom ${CGENIE_MEDIA_DIR}/cgtest.cmd ${CGENIE_MEDIA_DIR}/cgslots.cmd
    ${CGENIE_MEDIA_DIR}/cgenie1.fnt ${CGENIE_MEDIA_DIR}/cgdos.rom ${CGENIE_MEDIA_DIR}/pdrive0.dsk
    ${CGENIE_MEDIA_DIR}/unknown.dsk ${CGENIE_TESTFONT_DIR}/cgenie1.fnt)
add_custom_command(OUTPUT ${cgenie_media_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CGENIE_MEDIA_DIR} ${CGENIE_TESTFONT_DIR}
    COMMAND ${Z80ASM} -I ${cgenie_media_src} -o ${CGENIE_MEDIA_DIR}/cgenie.rom ${cgenie_media_src}/cgenie.asm
    COMMAND ${CMAKE_COMMAND} -DFILE=${CGENIE_MEDIA_DIR}/cgenie.rom -DSIZE=16384 -P ${cgenie_media_src}/size.cmake
    COMMAND ${Z80ASM} -o ${CGENIE_MEDIA_DIR}/cgtest.cmd ${cgenie_media_src}/cgtest.asm
    COMMAND ${Z80ASM} -I ${cgenie_media_src} -o ${CGENIE_MEDIA_DIR}/cgslots.cmd ${cgenie_media_src}/cgslots.asm
    COMMAND cgenie_mkmedia ${CGENIE_MEDIA_DIR} ${CGENIE_TESTFONT_DIR}
    DEPENDS ${cgenie_media_src}/cgenie.asm ${cgenie_media_src}/cgtest.asm ${cgenie_media_src}/cgslots.asm
            ${cgenie_media_src}/text.inc
            ${cgenie_media_src}/size.cmake
            cgenie_mkmedia
    VERBATIM)
add_custom_target(cgenie_media ALL DEPENDS ${cgenie_media_files})
