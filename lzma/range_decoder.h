// The range decoder: turns the input into bits, under the counters that it is handed.
#pragma once

#include "lzma/checked.h"
#include "lzma/header.h"
#include "lzma/probs.h"

inline constexpr uint32_t rc_top = 1 << 24;

struct range_decoder {
    uint32_t range;
    uint32_t code;  // The coded value's offset within the range.
    const uint8_t* input_next;
    const uint8_t* input_limit;
};

INLINE bool rc_input_used_up(const range_decoder& rc) {
    return rc.input_next == rc.input_limit;
}

// range < rc_top, put as a shift: a comparison would need the constant in a register.
INLINE bool rc_needs_byte(const range_decoder& rc) {
    return rc.range >> __builtin_ctz(rc_top) == 0;
}

INLINE checked rc_take_byte(range_decoder& rc) {
    if (rc_input_used_up(rc)) [[unlikely]] {
        return data_error;
    }
    rc.code = rc.code << 8 | *rc.input_next++;
    return done;
}

// The first of the start bytes is shifted out of `code` again, and so has no effect.
INLINE checked rc_init(range_decoder& rc, const uint8_t* start, const uint8_t* limit) {
    rc = {.range = 0xFFFFFFFF, .code = 0, .input_next = start, .input_limit = limit};
    for (uint32_t i = 0; i < rc_start_bytes; ++i) {
        TRY(rc_take_byte(rc));
    }
    return done;
}

// No decision narrows the range by as much as eight bits, so one byte is always enough.
INLINE checked rc_normalize(range_decoder& rc) {
    if (rc_needs_byte(rc)) {
        TRY(rc_take_byte(rc));
        rc.range <<= 8;
    }
    return done;
}

// An encoder always writes the byte that the last decision calls for, though no one reads it.
INLINE checked rc_finish(const range_decoder& rc) {
    return rc_needs_byte(rc) && rc_input_used_up(rc) ? data_error : done;
}

// The format's p + ((prob_total - p) >> prob_move_bits), turned round so that the constant is an
// immediate operand: MIPS can subtract a constant from a register, but not the reverse.
constexpr prob prob_after_0(prob p) {
    constexpr int32_t highest_prob = prob_total - (1 << prob_move_bits) + 1;
    return p - ((static_cast<int32_t>(p) - highest_prob) >> prob_move_bits);
}

constexpr prob prob_after_1(prob p) {
    return p - (p >> prob_move_bits);
}

INLINE checked rc_decode_bit(range_decoder& rc, prob& counter) {
    TRY(rc_normalize(rc));
    const uint32_t bound = (rc.range >> prob_bits) * counter;
    if (rc.code < bound) [[likely]] {  // Kernels have more zeros than ones.
        rc.range = bound;
        counter = prob_after_0(counter);
        return {0};
    }
    rc.range -= bound;
    rc.code -= bound;
    counter = prob_after_1(counter);
    return {1};
}

// A node of a bit tree: the root is 1, and the children of n are 2n and 2n + 1. It is held as the
// byte offset of its counter, which saves a shift in every decision.
struct tree_node {
    uint32_t offset = sizeof(prob);
};

INLINE bool is_leaf(tree_node node, uint32_t num_bits) {
    return node.offset >= sizeof(prob) << num_bits;
}

// Decodes the bit at `node`, and moves `node` on to that child. An `if` costs less than adding the
// bit, because it merges with the branch that has just decided it.
INLINE checked rc_descend(range_decoder& rc, prob* tree, tree_node& node) {
    const uint32_t bit = TRY(rc_decode_bit(rc, *prob_at_byte(tree, node.offset)));
    node.offset *= 2;
    if (bit) {
        node.offset += sizeof(prob);
    }
    return {bit};
}

// Several levels in straight code, with no loop around them.
template <uint32_t levels>
INLINE checked rc_descend_by(range_decoder& rc, prob* tree, tree_node& node) {
    if constexpr (levels > 0) {
        TRY(rc_descend(rc, tree, node));
        TRY(rc_descend_by<levels - 1>(rc, tree, node));
    }
    return done;
}

// A number of `num_bits` bits, highest first; from `node` on, if its first bits are known already.
// The busiest trees ask for several `bits_per_pass`, which must divide `num_bits`: each costs about
// 100 bytes of code and spares a test for the leaf.
template <uint32_t bits_per_pass = 1>
INLINE checked rc_decode_tree(range_decoder& rc, prob* tree, uint32_t num_bits,
                              tree_node node = {}) {
    // Tested at the bottom, a pass takes one branch, and a tree done in one pass takes none.
    if (!is_leaf(node, num_bits)) {
        do {
            TRY(rc_descend_by<bits_per_pass>(rc, tree, node));
        } while (bits_per_pass < num_bits && !is_leaf(node, num_bits));
    }
    return {node.offset / uint32_t{sizeof(prob)} - (1 << num_bits)};
}

// A number of `num_bits` bits, lowest first, filled in below the bits that `value` has already.
// Adding the two afterwards would take one register more than there is.
INLINE checked rc_decode_reverse_tree(range_decoder& rc, prob* tree, uint32_t num_bits,
                                      uint32_t value) {
    tree_node node;
    for (uint32_t weight = 1; weight != 1U << num_bits; weight <<= 1) {
        if (TRY(rc_descend(rc, tree, node))) {
            value |= weight;
        }
    }
    return {value};
}

// A number of 1 to 31 bits that are as likely 0 as 1, highest first. In place of a count, a marker
// travels ahead of the bits and reaches the sign with the last of them.
INLINE checked rc_decode_direct(range_decoder& rc, uint32_t num_bits) {
    constexpr uint32_t sign = 0x80000000;
    uint32_t value = sign >> num_bits;
    do {
        TRY(rc_normalize(rc));
        rc.range >>= 1;
        value <<= 1;
        if (rc.code >= rc.range) {
            rc.code -= rc.range;
            value |= 1;
        }
    } while (!(value & sign));
    return {value & ~sign};
}
