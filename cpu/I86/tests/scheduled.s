# Programs run under the scheduler by scheduled_test.cpp. Loaded at
# physical 0x10000 (CS = 0x1000); the reset vector jumps to offset 0
# (`maskable`) or 4 (`nmi`). Variables live at 0x3000:0000.
        .code16
        .arch i8086
        .intel_syntax noprefix

        .set flag, 0            # set by the MOV right after STI
        .set copied, 2          # the flag as the handler's first entry saw it
        .set entries, 4         # handler entries
        .set wakes, 6           # HLT loop passes
        .set first_count, 8     # the call count the first entry read

        .text
# Entry points at fixed offsets.
        jmp maskable
        .org 4
        jmp nmi
        .org 8

# The maskable request (vector 8) is held through a long CLI stretch.
maskable:
        cli
        call setup
        mov word ptr ds:[0x20], offset handler8
        mov word ptr ds:[0x22], 0x1000
        mov ax, 0x3000
        mov ds, ax
        mov cx, 2500            # 2500 LOOPs of 17 cycles: over four frames
busy:   loop busy
        sti
        mov word ptr ds:[flag], 1
idle:   hlt
        inc word ptr ds:[wakes]
        jmp idle

handler8:
        in al, 0x10             # the number of interrupt calls so far
        cmp word ptr ds:[entries], 0
        jne 1f
        xor ah, ah
        mov ds:[first_count], ax
        mov ax, ds:[flag]
        mov ds:[copied], ax
1:      inc word ptr ds:[entries]
        iret

# The NMI (vector 2) is entered with IF clear throughout.
nmi:
        cli
        call setup
        mov word ptr ds:[0x08], offset handler2
        mov word ptr ds:[0x0A], 0x1000
        mov ax, 0x3000
        mov ds, ax
spin:   inc word ptr ds:[wakes]
        jmp spin

handler2:
        inc word ptr ds:[entries]
        iret

# Stack at 0x2000:FFFE, DS = 0 for the vector table.
setup:
        pop bx
        mov ax, 0x2000
        mov ss, ax
        mov sp, 0xFFFE
        xor ax, ax
        mov ds, ax
        jmp bx
