#include "loader/variables.h"

uint32_t payload_remaining;
const uint8_t* payload_cursor;
lzma_decoder_state lzma_state;
uint32_t unpacked_size;
uintptr_t kernel_load_addr;
