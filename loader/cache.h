// Making freshly written code safe to run. The operations are macros for the sake of startup.S.
#pragma once

#include "image/memory_map.h"

#define HIT_WRITEBACK_INV_D 0x15
#define HIT_INVALIDATE_I 0x10

#ifndef __ASSEMBLER__
#include <stdint.h>

// Writes back the data cache and invalidates the instruction cache, on each line that holds one of
// the `size` bytes from `start`.
inline void make_executable(uintptr_t start, uint32_t size) {
    if (size == 0) {
        return;
    }
    for (uintptr_t line = start & -CACHE_LINE_SIZE; line < start + size; line += CACHE_LINE_SIZE) {
        asm volatile(
            "cache %1, 0(%0)\n\t"
            "cache %2, 0(%0)"
            :
            : "r"(line), "i"(HIT_WRITEBACK_INV_D), "i"(HIT_INVALIDATE_I)
            : "memory");
    }
}
#endif
