/* The loader at its link address. The raw image is the one segment: code, messages, payload. */
#include "image/memory_map.h"

ENTRY(startup)

PHDRS { image PT_LOAD FLAGS(5); }

SECTIONS {
    . = LINK_ADDRESS;
    loader_link_base = .;

    /* The assembler asks for 16-byte boundaries. Four are enough, and leave no gaps. */
    .text : SUBALIGN(4) {
        *(.text.entry)
        *(.text .text.*)
    } :image

    .messages . : SUBALIGN(4) {
        messages_start = .;
        *(.rodata.empty_message)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    }

    .payload : {
        payload_start = .;
        *(.payload)
        payload_end = .;
    }

    .vars ALIGN(CACHE_LINE_SIZE) (NOLOAD) : {
        vars_start = .;
        *(.bss.payload_remaining)
        *(.bss.payload_cursor)
        *(.bss.lzma_state)
        *(.bss.unpacked_size)
        *(.bss.kernel_load_addr)
        vars_end = .;
    } :NONE

    stack_top = ABSOLUTE(vars_end) + STACK_SIZE;
    probs = stack_top;

    .stray : { *(.data .data.* .bss .bss.* COMMON .init_array .ctors .got) }

    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .mdebug.* .comment .note.*) }
}

ASSERT(startup == loader_link_base, "startup must be the image's first instruction")
ASSERT(loader_link_base % CACHE_LINE_SIZE == 0, "the link address must begin a cache line")
ASSERT(vars_end - vars_start == CACHE_LINE_SIZE, "the variables must fill exactly one cache line")
ASSERT(SIZEOF(.stray) == 0, "the image has no place for variables but those listed in .vars")
