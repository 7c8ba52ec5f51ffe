// Reading the LZMA-alone stream at the image's tail.
#pragma once

#include <stdint.h>

extern "C" {

// Sets payload_cursor and payload_remaining to the whole payload.
void payload_open();

// The next byte. Nothing is tested: the image build sees to it that the header is whole.
uint32_t payload_read_byte();

// Reads the whole header, sets unpacked_size and returns the properties byte.
uint8_t payload_read_header();
}
