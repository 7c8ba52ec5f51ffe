// The demo kernel. It is too small to need a stack of its own, and stays on the loader's.

#include <stdint.h>

#include "console/print.h"

extern "C" [[noreturn, gnu::section(".text.entry")]] void kernel_entry(uint32_t a0, uint32_t a1,
                                                                       uint32_t a2, uint32_t a3) {
    console_printf("Demo kernel: a0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
    for (;;) {
    }
}
