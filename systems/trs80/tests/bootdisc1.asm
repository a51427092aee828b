; The boot test disc of the Model I.
MODEL: equ 1
BOOT_AT: equ 0x4200
        include "bootdisc.asm"
