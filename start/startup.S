// The image's entry: sets up the processor, moves the image to its link address and goes on there.
//
// On entry   The image lies at any word boundary: either at the link address, or clear of the range
//            from there to vars_start. The processor is in kernel mode, with its caches
//            initialised. a0 to a3 hold the kernel's arguments.
// On exit    loader_run runs at its link address with interrupts off, kseg0 cached, the variables
//            cleared and sp set. Only at, t0 to t3, ra and sp have changed; without a copy, only
//            t0, t1, ra and sp.
//
// Until its last jump this code runs wherever the firmware put it, so its branches are relative.

#include "image/memory_map.h"
#include "loader/cache.h"

#define CP0_COUNT    $9
#define CP0_COMPARE  $11
#define CP0_STATUS   $12
#define CP0_CAUSE    $13
#define CP0_CONFIG   $16
#define CP0_WATCH_LO $18
#define CP0_WATCH_HI $19

#define STATUS_CU0  0x10000000  // coprocessor 0 usable
#define STATUS_KSU  0x18        // clear: kernel mode
#define STATUS_ERL  0x04        // error level
#define STATUS_EXL  0x02        // exception level
#define STATUS_IE   0x01        // interrupts enabled
#define STATUS_MODE (STATUS_KSU | STATUS_ERL | STATUS_EXL | STATUS_IE)

#define CONFIG_K0            7  // how kseg0 is cached
#define CONFIG_K0_WRITE_BACK 3

    .set noreorder              // Delay slots are filled by hand, and indented.
    .set noat

    .section .text.entry, "ax"
    .balign 4
    .globl  startup
    .type   startup, @function
startup:
    // Leave nothing armed or pending that could raise an exception: there is no handler.
    mtc0    $zero, CP0_WATCH_LO
    mtc0    $zero, CP0_WATCH_HI
    mtc0    $zero, CP0_CAUSE

    mfc0    $t0, CP0_STATUS
    li      $t1, STATUS_CU0 | STATUS_MODE
    or      $t0, $t1
    xori    $t0, STATUS_MODE
    mtc0    $t0, CP0_STATUS
    ehb

    mfc0    $t0, CP0_CONFIG
    li      $t1, ~CONFIG_K0
    and     $t0, $t1
    ori     $t0, CONFIG_K0_WRITE_BACK
    mtc0    $t0, CP0_CONFIG
    nop

    mtc0    $zero, CP0_COUNT
    mtc0    $zero, CP0_COMPARE
    ehb

    // Where are we? ra gets the address at which the return point runs, t0 the one it is linked at.
    la      $t0, .Lreturn_point
    bal     .Lreturn_point
     nop
.Lreturn_point:
    subu    $t0, $ra, $t0       // the displacement
    beqz    $t0, .Lclear_variables
     lui    $t1, %hi(loader_link_base)

    // Copy the image from t0 to t1, up to t2.
    addiu   $t1, %lo(loader_link_base)
    addu    $t0, $t1
    la      $t2, vars_start
.Lcopy_word:
    lw      $t3, 0($t0)
    addiu   $t1, 4
    sltu    $at, $t1, $t2
    sw      $t3, -4($t1)
    bnez    $at, .Lcopy_word
     addiu  $t0, 4

    // The copy went through the data cache; instruction fetch does not look there. The link layout
    // puts both ends of the range on line boundaries, and at least this code between them.
    la      $t1, loader_link_base
.Lflush_line:
    cache   HIT_WRITEBACK_INV_D, 0($t1)
    cache   HIT_INVALIDATE_I, 0($t1)
    addiu   $t1, CACHE_LINE_SIZE
    bne     $t1, $t2, .Lflush_line
     nop
    sync

.Lclear_variables:
    la      $t0, vars_start
    la      $t1, vars_end
.Lclear_word:
    addiu   $t0, 4
    bne     $t0, $t1, .Lclear_word
     sw     $zero, -4($t0)

    la      $sp, stack_top - ARGUMENT_AREA_SIZE
    la      $t0, loader_run
    jr      $t0
     nop
    .size   startup, . - startup
