#pragma once

#include <string>
#include <string_view>

#include "host/file.h"

namespace host {

// A 32-bit big-endian MIPS executable. Any other file, or one that is cut short, is a failure.
class ElfFile {
public:
    struct Segment {
        uint32_t address;
        uint32_t memory_size;  // What exceeds `bytes` is filled with zeros.
        Bytes bytes;
    };

    explicit ElfFile(const Path& path);

    static bool has_magic(ByteView file);

    uint32_t entry() const;
    const std::vector<Segment>& segments() const { return segments_; }
    uint32_t symbol(std::string_view name) const;

private:
    ByteView slice(uint64_t offset, uint64_t size) const;
    template <typename Record>
    Record record(uint64_t table, uint32_t index = 0) const;

    std::string name_;
    Bytes file_;
    std::vector<Segment> segments_;
};

}  // namespace host
