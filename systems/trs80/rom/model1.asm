; The stand-in system ROM of the Model I.
MODEL: equ 1
        include "monitor.asm"
