; The stand-in system ROM of the Model III.
MODEL: equ 3
        include "monitor.asm"
