// All the variables that the loader has. The link layout places them by name.
#pragma once

#include "lzma/decode.h"

extern uint32_t payload_remaining;
extern const uint8_t* payload_cursor;
extern lzma_decoder_state lzma_state;
extern uint32_t unpacked_size;
extern uintptr_t kernel_load_addr;
