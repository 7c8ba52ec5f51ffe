// Writes LZMA data symbol by symbol, sound or not. It shares no code or constant with the decoder.
#pragma once

#include "host/file.h"
#include "lzma/header.h"

namespace tests {

struct Symbol {
    enum Kind { literal, match, rep, short_rep };

    Kind kind;
    uint32_t value = 0;  // The byte, the distance less 1, or which of the four reps.
    uint32_t length = 1;
};
using Symbols = std::vector<Symbol>;

inline constexpr Symbol end_marker{Symbol::match, 0xFFFFFFFF, 2};

// What a decoder must leave in memory.
struct Progress {
    host::Bytes output;
    std::vector<uint32_t> probs;
};

struct Encoded {
    host::Bytes data;  // No header; and not a byte more than a decoder needs.
    Progress progress;
};

// The progress is taken where a decoder has to stop: behind the first match that reaches too far
// back, at the first decision that needs more than `window` bytes of the data, or else at the end.
Encoded encode(const lzma_props& props, const Symbols& symbols, size_t window = SIZE_MAX);

// A sound sequence with all kinds of symbol.
Symbols random_symbols(size_t count, uint32_t seed);

}  // namespace tests
