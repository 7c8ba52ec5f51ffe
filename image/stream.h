// LZMA-alone streams on the host, by way of liblzma.
#pragma once

#include <optional>

#include "host/file.h"
#include "lzma/header.h"

namespace image {

inline constexpr uint64_t size_not_given = UINT64_MAX;

struct StreamHeader {
    uint8_t properties;
    uint32_t dictionary_size;
    uint64_t unpacked_size;
};

// For a stream of at least header_length bytes.
StreamHeader read_header(host::ByteView stream);
void write_header(std::span<uint8_t> stream, const StreamHeader& header);

// liblzma encodes and decodes only up to this lc + lp. The loader has no such limit.
inline constexpr int32_t liblzma_max_literal_bits = 4;

constexpr bool liblzma_handles(const lzma_props& props) {
    return props.lc + props.lp <= liblzma_max_literal_bits;
}

enum class EndMarker { without, with };

// A stream whose header gives the exact size.
host::Bytes compress(host::ByteView data, const lzma_props& props,
                     EndMarker end_marker = EndMarker::without);

// The data, if the stream decodes to exactly the size that its header gives; that size must be one
// that fits in memory. As on the board, the header's dictionary size plays no part.
std::optional<host::Bytes> decompress(host::ByteView stream);

}  // namespace image
