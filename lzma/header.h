// The header of an LZMA-alone stream. Its numbers are little-endian.
#pragma once

#include <stdint.h>

inline constexpr uint32_t header_properties_offset = 0;  // one byte: lc, lp and pb
inline constexpr uint32_t header_dictionary_offset = 1;  // 32 bits: the dictionary size
inline constexpr uint32_t header_size_offset = 5;        // 64 bits: the unpacked size
inline constexpr uint32_t header_length = 13;

// The range-coded data behind the header open with this many bytes.
inline constexpr uint32_t rc_start_bytes = 5;

struct lzma_props {
    int32_t lc;  // bits of the previous byte that choose a literal coder
    int32_t lp;  // bits of the position that choose a literal coder
    int32_t pb;  // bits of the position that make up pos_state
};

inline constexpr int32_t lc_values = 9;
inline constexpr int32_t lp_values = 5;
inline constexpr int32_t pb_values = 5;
inline constexpr int32_t properties_limit = lc_values * lp_values * pb_values;

constexpr uint8_t pack_properties(const lzma_props& props) {
    return (props.pb * lp_values + props.lp) * lc_values + props.lc;
}

// For a byte below properties_limit.
constexpr lzma_props unpack_properties(uint8_t properties) {
    lzma_props props{.lc = properties, .lp = 0, .pb = 0};
    for (; props.lc >= lp_values * lc_values; props.lc -= lp_values * lc_values) {
        ++props.pb;
    }
    for (; props.lc >= lc_values; props.lc -= lc_values) {
        ++props.lp;
    }
    return props;
}
