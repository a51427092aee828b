SECTIONS
{
    . = 0;
    .text : { *(.text) }
    /DISCARD/ : { *(.data) *(.bss) }
}
