#pragma once

#include "lzma/header.h"
#include "lzma/probs.h"

struct lzma_decoder_state {
    lzma_props props;
    prob* probs;  // Written for whoever inspects the memory; the decoder does not read it back.
};

enum lzma_result { lzma_ok, lzma_data_error };

// Decodes the range-coded data of an LZMA stream to `out_base`, until `unpacked_size` bytes are
// written or an end marker comes. The output is its own dictionary. Whatever the data, nothing is
// written but those bytes, the workspace `probs` and `lzma_state.probs`.
//
// The caller sees to valid properties, and to room for the output and the workspace.
extern "C" [[nodiscard]] lzma_result lzma_decode(const uint8_t* input, uint32_t input_length,
                                                 lzma_decoder_state& lzma_state, uint8_t* out_base,
                                                 uint32_t unpacked_size);
