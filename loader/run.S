// loader_run: the frame around the loading sequence, and the hand-over to the kernel.
//
// On entry   startup has jumped here, with sp set and the firmware's arguments in a0 to a3.
// On exit    The kernel runs from the address in t9, with a0 to a3, s0 to s7, fp, ra and sp as they
//            were on entry. Nothing in the loader writes gp, k0 or k1.
//
// C++ cannot promise a jump with given registers, which is why this much is assembly.

#include "image/memory_map.h"

#define KEPT_REGISTERS $a0, $a1, $a2, $a3, $s0, $s1, $s2, $s3, $s4, $s5, $s6, $s7, $fp, $ra
#define FRAME_SIZE     (ARGUMENT_AREA_SIZE + 14 * 4)

// Applies a load or a store to each kept register and its slot in the frame.
.macro for_kept_registers access
    .set .Lslot, ARGUMENT_AREA_SIZE
    .irp register, KEPT_REGISTERS
    \access \register, .Lslot($sp)
    .set .Lslot, .Lslot + 4
    .endr
    .if .Lslot != FRAME_SIZE
    .error "FRAME_SIZE must match the number of KEPT_REGISTERS"
    .endif
.endm

    .set noreorder              // Delay slots are filled by hand, and indented.

    .section .text.loader_run, "ax"
    .balign 4
    .globl  loader_run
    .type   loader_run, @function
loader_run:
    addiu   $sp, -FRAME_SIZE
    for_kept_registers sw

    jal     load_kernel
     nop

    for_kept_registers lw
    move    $t9, $v0
    jr      $t9
     addiu  $sp, FRAME_SIZE
    .size   loader_run, . - loader_run
