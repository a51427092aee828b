/* The test cartridge from address 0: vectors, header, code and tables. */
SECTIONS
{
    . = 0;
    .text : { *(.text) *(.data) }
}
