# cmake -DINPUT=file.bin -DOUTPUT=file.cpp -DSYMBOL=name -P embed.cmake
# Writes the bytes of INPUT as `const unsigned char SYMBOL[]` and its length
# as `const unsigned SYMBOL_size`.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
     "// Generated from ${INPUT}.\n"
     "extern const unsigned char ${SYMBOL}[] = {${bytes}};\n"
     "extern const unsigned ${SYMBOL}_size = ${size};\n")
