// The fixed points of the memory map. They are macros so that the assembly and the link layout can
// share them with the C++ code; image/layout.ld derives all other addresses from them.
#pragma once

// Where the firmware places the image, and where the kernel is decoded and entered.
#define LOAD_ADDRESS 0x80060000

// Where the loader moves to be out of the kernel's way.
#define LINK_ADDRESS 0x81800000

#define KERNEL_ROOM (LINK_ADDRESS - LOAD_ADDRESS)

#define CACHE_LINE_SIZE 32
#define STACK_SIZE 8192

// The o32 convention lets a function keep its four argument registers just above its own frame.
#define ARGUMENT_AREA_SIZE 16
