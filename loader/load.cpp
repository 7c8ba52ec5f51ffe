// The loading sequence.

#include "console/print.h"
#include "image/memory_map.h"
#include "loader/cache.h"
#include "loader/payload.h"
#include "loader/variables.h"
#include "lzma/decode.h"

extern "C" [[noreturn]] void loader_halt() {
    console_printf("\nSystem halted!\n");
    for (;;) {
    }
}

// Called by loader_run. Returns the kernel's entry once the kernel is ready to run, or halts.
extern "C" uintptr_t load_kernel() {
    console_printf("\n\nLorvane kernel loader for AR7XXX/AR9XXX\n");
    console_printf("This image carries an LZMA-compressed kernel.\n");

    kernel_load_addr = LOAD_ADDRESS;
    payload_open();
    const uint8_t properties = payload_read_header();
    // A kernel that outgrew its room would be decoded over this very code.
    if (properties >= properties_limit || unpacked_size > KERNEL_ROOM) {
        console_printf("Incorrect LZMA stream properties!\n");
        loader_halt();
    }
    lzma_state.props = unpack_properties(properties);

    console_printf("Decompressing kernel... ");
    if (lzma_decode(payload_cursor, payload_remaining, lzma_state,
                    reinterpret_cast<uint8_t*>(kernel_load_addr), unpacked_size) != lzma_ok) {
        console_printf("failed, ");
        console_printf("data error!\n");
        loader_halt();
    }
    console_printf("done!\n");

    // The kernel was written through the data cache; instruction fetch does not look there.
    make_executable(kernel_load_addr, unpacked_size);

    console_printf("Starting kernel at %08x...\n\n", kernel_load_addr);
    return kernel_load_addr;
}
