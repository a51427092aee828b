# The program of `kivo-bench 8086`, loaded at 1000:0000. Every pass runs the
# same 66 instructions and ends with the same AX, which it adds to the
# checksum word at 3000:0000; the pass count is the double word at 3000:0002.
        .code16
        .arch i8086
        .intel_syntax noprefix

        .set sum, 0
        .set passes, 2

        .text
start:  mov ax, 0x2000
        mov ss, ax
        mov sp, 0xFFFE
        mov ax, 0x3000
        mov ds, ax
        mov es, ax
        cld
# 6 instructions
pass:   mov ax, 1
        mov bx, 0x100
        mov si, 0x10
        mov bp, 0x40
        mov di, 0x400
        mov cx, 4
# 14 instructions, 4 times
body:   add ax, bx
        xor ax, 0x5A5A
        add ax, [bx+si+4]
        sub ax, [bp+0x1000]
        inc dx
        dec dx
        cmp ax, 0x1234
        je 1f
1:      push ax
        pop dx
        call leaf
        movsb
        loop body
# 4 instructions
        add ds:[sum], ax
        add word ptr ds:[passes], 1
        adc word ptr ds:[passes+2], 0
        jmp pass

leaf:   ret
