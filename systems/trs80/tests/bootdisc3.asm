; The boot test disc of the Model III.
MODEL: equ 3
BOOT_AT: equ 0x4300
        include "bootdisc.asm"
