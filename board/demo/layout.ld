/* A memory image that runs from its first byte, as the loader expects of a kernel. */
#include "image/memory_map.h"

ENTRY(kernel_entry)

SECTIONS {
    .image LOAD_ADDRESS : { *(.text.entry) *(.text .text.* .rodata .rodata.*) }
    /DISCARD/ : { *(*) }
}
