#include "loader/payload.h"

#include "loader/variables.h"
#include "lzma/header.h"

// From the link layout.
extern "C" const uint8_t payload_start[];
extern "C" const uint8_t payload_end[];

void payload_open() {
    payload_cursor = payload_start;
    payload_remaining =
        reinterpret_cast<uintptr_t>(payload_end) - reinterpret_cast<uintptr_t>(payload_start);
}

uint32_t payload_read_byte() {
    --payload_remaining;
    return *payload_cursor++;
}

uint8_t payload_read_header() {
    // The output is its own dictionary, so the dictionary size in this block is of no use.
    uint8_t properties_block[header_size_offset];
    for (uint8_t& byte : properties_block) {
        byte = payload_read_byte();
    }

    uint32_t size = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        size |= payload_read_byte() << shift;
    }
    unpacked_size = size;

    // The size's high half means nothing to a 32-bit processor.
    for (uint32_t offset = header_size_offset + sizeof size; offset < header_length; ++offset) {
        payload_read_byte();
    }
    return properties_block[header_properties_offset];
}
