# cmake -DIN=testcart.nes -DOUT=testcart_image.cpp -P embed.cmake: the test
# cartridge as a byte array in the emulator, so that a run without an image
# has it wherever the program was moved to.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT}.tmp "// Generated from the assembled test cartridge.
#include <cstddef>

extern const unsigned char nes_testcart_image[] = {${body}};
extern const size_t nes_testcart_size = ${bytes};
")
file(RENAME ${OUT}.tmp ${OUT})
