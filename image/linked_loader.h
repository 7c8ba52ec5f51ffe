/*
 * Derives the linked loader's sizes from the addresses of symbols in its debug ELF file.
 */
#pragma once

#include "host/elf.h"

namespace image {

// The loader as linked around one payload.
class LinkedLoader {
public:
    explicit LinkedLoader(const host::Path& debug_elf) : program_(debug_elf) {}

    // ElfFile refuses a file without a loadable segment, so there is a first one.
    const host::Bytes& raw_image() const { return program_.segments().front().bytes; }
    uint32_t address_of(std::string_view symbol) const { return program_.symbol(symbol); }

    uint32_t code_size() const { return between("loader_link_base", "messages_start"); }
    uint32_t messages_size() const { return between("messages_start", "payload_start"); }
    uint32_t self_copy_size() const { return between("loader_link_base", "vars_start"); }

private:
    // `end` must not lie below `start`, or the unsigned difference wraps.
    uint32_t between(std::string_view start, std::string_view end) const {
        return address_of(end) - address_of(start);
    }

    host::ElfFile program_;
};

}  // namespace image
